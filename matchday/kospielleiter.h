#pragma once
#include "db/query.h"
#include "common/aktivierungsdialog.h"
#include <QString>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TSpielenSchnittstelle;

// The game's officials and kick-off right: chief, referee 1 and 2, a remark and the team with
// the kick-off, written into the game's row of `spiele` on OK.
class TFormSpielleiter : public TAktivierungsDialog {
    Q_OBJECT
public:
    explicit TFormSpielleiter(QWidget* owner = nullptr);
    ~TFormSpielleiter() override;

    QString SpielId;        // set by the caller
    QString Anspielrecht;   // after OK: the kick-off team's name, empty when none is chosen

    QLabel* LChief = nullptr;
    QComboBox* DBLookupComboBoxChief = nullptr;
    QLabel* LSpielleiter = nullptr;
    QComboBox* DBLookupComboBoxSpielleiter = nullptr;
    QLabel* LSpielleiter2 = nullptr;
    QComboBox* DBLookupComboBoxSpielleiter2 = nullptr;
    QLabel* LVorkommnisse = nullptr;
    QLineEdit* EVorkommnisse = nullptr;
    QGroupBox* RGAnspielRecht = nullptr;
    QRadioButton* RGAnspielRecht1 = nullptr;   // team 1
    QRadioButton* RGAnspielRecht2 = nullptr;   // team 2
    QPushButton* BitBtnOK = nullptr;
    QPushButton* BitBtnAbbrechen = nullptr;
    QPushButton* BitBtnHilfe = nullptr;

    db::Query IBQSpiel;
    db::Query IBQChief, IBQSpielleiter, IBQSpielleiter2;
    db::Query IBQSpielleiterEinfueg;

    void FormActivate() override;
    void BitBtnOKClick();

    // Index of the chosen radio item: -1 none, 0 team 1, 1 team 2.
    int AnspielIndex() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fuelleListe(QComboBox* box, db::Query& liste, const QString& gewaehlt);
    void waehleAnspiel(int index);

    QButtonGroup* m_anspiel = nullptr;
};

// The dialog while it is open.
extern TFormSpielleiter* FormSpielleiter;

namespace kospielleiter {
// The name a referee's box shows for a stored referee that its list does not offer: the person's
// full name, or the id itself when no person has it.
QString SpielleiterName(const QString& personId);

// The match window's `SBSpielprotokollinformationenClick`: the dialog for the window's game, and
// after OK the kick-off label "Anspiel:" with the chosen team on the next line.
void Spielprotokollinformationen(TSpielenSchnittstelle& fenster);
}
