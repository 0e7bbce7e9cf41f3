#pragma once
#include "db/query.h"
#include "common/aktivierungsdialog.h"
#include <QHash>
#include <QString>
#include <array>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TSpielenSchnittstelle;

// The cards dialog of the match window: yellow, yellow-red and red cards with reason and time for
// up to seven players of one team in one game. It edits the game's card rows in `kartevergeben`,
// which the match window created when it first opened the game.
class TFormKartenVergeben : public TAktivierungsDialog {
    Q_OBJECT
public:
    static constexpr int Zeilen = 7;

    explicit TFormKartenVergeben(QWidget* owner = nullptr);
    ~TFormKartenVergeben() override;

    // Set by the caller before the dialog is shown.
    QString KartenMannschaft;   // id of the edited team
    QString Spielid;            // id of the game
    // After OK: the red-card box of player row 1 or 2 is ticked.
    bool RoteKarteGesetzt = false;

    QLabel* DBTMannschaft = nullptr;
    // One entry per player row 1 to 7 (index 0 is row 1).
    std::array<QLabel*, Zeilen> DBTSpieler{};
    std::array<QCheckBox*, Zeilen> DBCBGelb{}, DBCBGelbRot{}, DBCBRot{};
    std::array<QLineEdit*, Zeilen> DBEZeitGelb{}, DBEZeitGelbRot{}, DBEZeitRot{};
    std::array<QComboBox*, Zeilen> DBLBGelb{}, DBLBGelbRot{}, DBLBRot{};
    QPushButton* BitBtnOK = nullptr;
    QPushButton* BitBtnAbbrechen = nullptr;
    QPushButton* BitBtnHilfe = nullptr;

    // Active players of :Mannschaft; the caller's test whether the dialog is worth showing.
    db::Query IBQPersonenMannschaft;
    // The team's card rows of the game (:Mannschaft, :Spiel) in the order they are shown.
    db::Query IBQPersonenSpiel;
    db::Query IBQSpiel;
    // The card row of each player row (:Kartevergeben).
    std::array<std::unique_ptr<db::Query>, Zeilen> IBQKarten;
    // Reason lists of the three card kinds.
    db::Query IBQKGGelb, IBQKGGelbRot, IBQKGRot;

    void FormActivate() override;
    void BitBtnOKClick();

    // The card row id shown in a player row (index 0 is row 1); empty for a hidden row.
    QString KartenZeileId(int zeile) const { return m_zeilen[zeile].id; }

private:
    // What a player row holds: the nine card columns as read and as edited.
    struct Zeile {
        QString id;
        QHash<QString, QString> gelesen;
        QHash<QString, QString> werte;
    };
    void Laden();
    bool Speichern();   // false when a row is gone (said so, nothing stored)
    void baueZeile(int zeile);
    void zeigeZeile(int zeile, bool sichtbar);
    void fuelleGruende(QComboBox* box, db::Query& liste, const QString& gewaehlt);

    std::array<Zeile, Zeilen> m_zeilen;
    bool m_geladen = false;   // the rows shown are the stored ones
};

namespace kokartenvergeben {
// The match window's card buttons (`SBKartenvergebenLinksClick` with links true,
// `SBKartenvergebenrechtsClick` with false): opens the dialog for the team on that side, and after
// a red card in the first two player rows offers the final score 0:5 or 5:0 against that team.
void KartenVergeben(TSpielenSchnittstelle& fenster, bool links);
}
