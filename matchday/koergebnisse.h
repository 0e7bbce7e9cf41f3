#pragma once
#include "db/query.h"
#include "common/aktivierungsdialog.h"
#include <QString>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

// The results dialog "Ergebnisse": results of games that were not played in the match window
// (played elsewhere, decided at the table, or a team did not appear), typed in and saved one
// game after the other; the arrows save and step through the competition's games in order.
class TFormErgebnisse : public TAktivierungsDialog {
    Q_OBJECT
public:
    explicit TFormErgebnisse(QWidget* owner = nullptr);

    QString Wettbew;   // wettbewerb.id
    QString Spiel;     // spiel_id of the game shown first

    QLabel* StSpielmannschaften = nullptr;
    QCheckBox* CBNichtanwesend1 = nullptr;
    QCheckBox* CBNichtanwesend2 = nullptr;
    QLabel* StHalbzeit = nullptr;
    QLineEdit* EHalbzeit1 = nullptr;
    QLineEdit* EHalbzeit2 = nullptr;
    QLabel* StEndstand = nullptr;
    QLineEdit* EGesamt1 = nullptr;
    QLineEdit* EGesamt2 = nullptr;
    QLabel* LSpielleiter = nullptr;
    QComboBox* DBLookupComboBoxSpielleiter = nullptr;
    QLabel* LSpielleiter2 = nullptr;
    QComboBox* DBLookupComboBoxSpielleiter2 = nullptr;
    QToolButton* SBHoch = nullptr;
    QToolButton* SBDown = nullptr;
    QPushButton* BitBtnOK = nullptr;
    QPushButton* BitBtnAbbrechen = nullptr;

    db::Query IBQSpiele;
    db::Query IBQSpiel;
    db::Query IBQSpielleiter;
    db::Query IBQSpielleiter2;
    db::Query IBQErgebnisEintragen;

    // Validates and saves the shown game; true when it was saved.
    bool ErgebnisEintragen();
    // Loads the current game of IBQSpiele into the fields.
    void Aktivieren();
    // Enables the arrows by the game's place in the list.
    void SetzeMenu();

    // Whether any game was saved while the dialog was open (also with the arrows).
    bool Gespeichert() const { return m_gespeichert; }
    // spiel_id of the game shown now, "" when there is none.
    QString AktuellesSpiel();

protected:
    // The list again and the game the dialog stands on (the one the arrows went to).
    void Nachladen() override;

public slots:
    void FormActivate() override;
    void BitBtnOKClick();
    void SBHochClick();
    void SBDownClick();
    void CBNichtanwesend1Click();
    void CBNichtanwesend2Click();

private:
    void NichtanwesendGeaendert(QCheckBox* box, QCheckBox* andere);
    void SetzeEndstandFelder(bool nichtanwesend);
    void LeseSpielleiter(db::Query& query, QComboBox* box, const QString& schluessel);
    bool SucheSpiel(const QString& spielId);
    void Melde(const QString& text);

    int m_pos = -1;     // row of IBQSpiele shown
    QString m_spiel;    // spiel_id of the game whose values the fields show
    bool m_gespeichert = false;
};

extern TFormErgebnisse* FormErgebnisse;
