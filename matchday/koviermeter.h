#pragma once
#include "db/query.h"
#include "common/aktivierungsdialog.h"
#include <QString>
#include <QVector>
#include <functional>

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QStandardItemModel;
class QToolButton;
class TScrollDBGrid;
class TSpielenSchnittstelle;

// Records who scored: in the goal protocol every goal of the match window with its scorer and
// minute, in the four-metre shoot-out every shot with its shooter and whether it hit. The rows go
// to `viermeter`; hits raise the match window's counters and rewrite the scoreboard row at once.
class TFormVierMeter : public TAktivierungsDialog {
    Q_OBJECT
public:
    explicit TFormVierMeter(QWidget* owner = nullptr);
    ~TFormVierMeter() override;

    // Set before the dialog is shown.
    TSpielenSchnittstelle* FormSpielen = nullptr;   // the match window the counters belong to
    QString Spiel;                                   // game id
    QString MannschaftLinks, MannschaftRechts;       // teams shown left and right
    QString VierMeterSchiessen;                      // "ja" shoot-out, "nein" goal protocol
    QString ZeitTor;                                 // minute of play of each new row
    // Filled at activation: the first two players of each team (person ids).
    QString Spieler1Links, Spieler2Links, Spieler1Rechts, Spieler2Rechts;

    QLabel* STMannschaftlinks = nullptr;
    QLabel* STMannschaftrechts = nullptr;
    QLabel* STSpielstandlinks = nullptr;
    QLabel* STSpielstandrechts = nullptr;
    QLabel* StMannschaftLinks2 = nullptr;
    QLabel* StMannschaftRechts2 = nullptr;
    QLabel* STSpieler1MannschaftLinks = nullptr;
    QLabel* STSpieler2MannschaftLinks = nullptr;
    QLabel* STSpieler1MannschaftRechts = nullptr;
    QLabel* STSpieler2MannschaftRechts = nullptr;
    QToolButton* SBTreffer1Links = nullptr;
    QToolButton* SBTreffer2Links = nullptr;
    QToolButton* SBTreffer1Rechts = nullptr;
    QToolButton* SBTreffer2Rechts = nullptr;
    QToolButton* SBDaneben1Links = nullptr;
    QToolButton* SBDaneben2Links = nullptr;
    QToolButton* SBDaneben1Rechts = nullptr;
    QToolButton* SBDaneben2Rechts = nullptr;
    TScrollDBGrid* DBGridVierMeter = nullptr;
    QToolButton* SBHoch = nullptr;
    QToolButton* SBDown = nullptr;
    QPushButton* BitBtnOK = nullptr;
    QMenu* PMVierMeter = nullptr;
    QAction* Torlinks = nullptr;
    QAction* Torrechts = nullptr;
    QAction* TorLinkszurueck = nullptr;
    QAction* Torrechtszurueck = nullptr;
    QMenu* PMSpieler = nullptr;
    QAction* VierMeterLoeschen = nullptr;

    db::Query IBQVierMeter;
    db::Query IBQSpielerM1, IBQSpielerM2;
    db::Query IBQVierMeterEinfueg;
    db::Query IBQOptionen;

    void FormActivate() override;
    void HoleVierMeter();

    void SBTreffer1LinksClick();
    void SBTreffer2LinksClick();
    void SBTreffer1RechtsClick();
    void SBTreffer2RechtsClick();
    void SBDaneben1LinksClick();
    void SBDaneben2LinksClick();
    void SBDaneben1RechtsClick();
    void SBDaneben2RechtsClick();
    void SBHochClick();
    void SBDownClick();
    void VierMeterLoeschenClick();
    void TorlinksClick();
    void TorrechtsClick();
    void TorLinkszurueckClick();
    void TorrechtszurueckClick();

    // The list as the grid shows it: one entry per row, in its order.
    struct Zeile {
        QString viermeterId, reihenfolge, vollname, getroffen, zeit, art, mannschaft;
    };
    QVector<Zeile> Liste() const { return m_liste; }
    // Index of the selected grid row, -1 when none is selected.
    int GewaehlteZeile() const;
    void WaehleZeile(int zeile);

public slots:
    // The dialog is left only with OK.
    void reject() override {}

private:
    void Laden();
    // True once the list and the players are loaded; loads them when they are not. False when the
    // database could not be reached, which is reported as the press not stored.
    bool ListeGeladen();
    // Runs an entry that writes to the database, on the loaded list (loaded first when needed):
    // false when it did not take effect, which is reported.
    bool Eingabe(const std::function<void()>& speichern);
    // The list loaded again (by default with HoleVierMeter) after an entry was saved.
    void ListeNeu(const std::function<void()>& laden = {});
    void treffer(const QString& spieler, const QString& mannschaft, bool links);
    void daneben(const QString& spieler, const QString& mannschaft);
    bool schuss(const QString& spieler, const QString& mannschaft, const QString& getroffen);
    void verschiebe(int richtung);
    void korrektur(bool links, int schritt);
    void zeigeListe(const QString& auswahlId);
    void holeSpieler(db::Query& spieler, const QString& mannschaft, QLabel* name1, QString& id1, QLabel* name2,
                     QString& id2);
    void gruppeGedrueckt(QToolButton* knopf, bool gedrueckt);

    QStandardItemModel* m_modell = nullptr;
    QVector<Zeile> m_liste;
    QVector<QToolButton*> m_gruppe;
    bool m_geladen = false;   // list and players are the stored ones
};

// The dialog while it is open.
extern TFormVierMeter* FormVierMeter;

namespace koviermeter {
// The match window's `ToreProtokollieren`: the minute of play from the half and the remaining
// minutes, the dialog in shoot-out mode (VierMeter true) or as goal protocol for Spielseite
// "links", "rechts" or both sides (any other text), and the score captions taken back afterwards.
void ToreProtokollieren(TSpielenSchnittstelle& fenster, bool VierMeter, const QString& Spielseite);

// Minute of play: (S - MRest) + S * (P - 1) for S minutes per half and the period P (1, 2, or 3
// for a half caption beginning with "V"), at most S * P.
int SpielMinute(int spielzeit, int mRest, const QString& halbzeit);
}
