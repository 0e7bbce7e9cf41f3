#pragma once
#include "db/query.h"
#include "common/aktivierungsdialog.h"
#include <QString>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The small dialog of "Spiel Einfügen" and "Spiel Ändern": the two sides, chosen from the
// competition's teams in seeding order, and the game's name. The caller sets the caption and what
// OK stores (Speichern); the dialog closes with OK only once that is stored, so a failed save
// keeps the choices on screen for saving again.
class TFormSpielBearbeiten : public TAktivierungsDialog {
    Q_OBJECT
public:
    explicit TFormSpielBearbeiten(QWidget* owner = nullptr);
    ~TFormSpielBearbeiten() override;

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

    // Runs on OK; an exception keeps the dialog open (it reaches the default exception handler).
    std::function<void()> Speichern;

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
