#pragma once
#include "db/query.h"
#include "common/aktivierungsdialog.h"
#include <QString>
#include <array>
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

    // A side of a game as stored: team name, team id ("" for none) and display name.
    struct Seite {
        QString Name;
        QString Id;
        QString Anzeige;
    };

    // Reads both lists for the competition and chooses the first team in both.
    void LeseMannschaften(const QString& Wettbewerb);
    // Shows a game's stored side in a list (1 or 2), after LeseMannschaften: its team when the list
    // offers the team's id; else (a placeholder of the plan such as "Sieger Spiel 12", or a side
    // without a team) an entry of its own, named as stored.
    void ZeigeSeite(int Liste, const Seite& gespeichert);
    // What OK stores for a list: the stored side, unchanged, while the list still shows it; else the
    // chosen team, its name also as display name; empty when no team is chosen.
    Seite GewaehlteSeite(int Liste);

public slots:
    void FormActivate() override;

private:
    void FuelleListe(db::Query& query, QComboBox* box, const QString& Wettbewerb);
    db::Query& Abfrage(int Nr) { return Nr == 1 ? IBQMannschaften1 : IBQMannschaften2; }
    QComboBox* Auswahl(int Nr) const { return Nr == 1 ? DBLookupComboBoxMannschaft1 : DBLookupComboBoxMannschaft2; }

    std::array<Seite, 2> m_gespeichert;   // the stored sides ZeigeSeite showed
};

extern TFormSpielBearbeiten* FormSpielBearbeiten;
