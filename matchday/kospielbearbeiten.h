#pragma once
#include "db/query.h"
#include "common/aktivierungsdialog.h"
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The small dialog of "Spiel Einfügen" and "Spiel Ändern": the two sides, chosen from the
// competition's teams in seeding order, and the game's name. The caller sets the caption.
class TFormSpielBearbeiten : public TAktivierungsDialog {
    Q_OBJECT
public:
    explicit TFormSpielBearbeiten(QWidget* owner = nullptr);

    QLabel* LMannschaft1 = nullptr;
    QComboBox* DBLookupComboBoxMannschaft1 = nullptr;
    QLabel* LMannschaft2 = nullptr;
    QComboBox* DBLookupComboBoxMannschaft2 = nullptr;
    QLabel* LSpielname = nullptr;
    QLineEdit* ESpielname = nullptr;
    QPushButton* BitBtnOK = nullptr;
    QPushButton* BitBtnAbbrechen = nullptr;
    QPushButton* BitBtnHilfe = nullptr;

    // The teams of the two lists; the current row is the team chosen in its list.
    db::Query IBQMannschaften1;
    db::Query IBQMannschaften2;

    // Reads both lists for the competition and chooses the first team in both.
    void LeseMannschaften(const QString& Wettbewerb);
    // Chooses the team with that id in a list (1 or 2); false when it is not in the list.
    bool WaehleMannschaft(int Liste, const QString& MannschaftenId);

public slots:
    void FormActivate() override;

private:
    void FuelleListe(db::Query& query, QComboBox* box, const QString& Wettbewerb);
};

extern TFormSpielBearbeiten* FormSpielBearbeiten;
