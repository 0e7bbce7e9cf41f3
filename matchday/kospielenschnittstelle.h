#pragma once
#include <QString>

class QWidget;

// What the match window's dialogs (cards, goal protocol and four-metre shoot-out, referees) need
// from the match window while it plays a game. The match window implements it; the dialogs read
// its state, raise or lower its goal counters, and have it rewrite the scoreboard row.
//
// Left and right are screen sides: after a side change team 2 of the game is on the left.
class TSpielenSchnittstelle {
public:
    virtual ~TSpielenSchnittstelle() = default;

    // The match window itself, owner of the dialogs and of their message boxes.
    virtual QWidget* HoleFenster() = 0;

    // Game id (`Spiel`) and the team ids shown left and right (`MLinksId`, `MRechtsId`).
    virtual QString HoleSpiel() const = 0;
    virtual QString HoleMLinksId() const = 0;
    virtual QString HoleMRechtsId() const = 0;

    // Whole minutes left of the playing time of the current period (`MRest`).
    virtual int HoleMRest() const = 0;
    // True while team 2 is shown on the left (`SeitenTausch`).
    virtual bool HoleSeitenTausch() const = 0;

    // Goal counters of the two sides (`TLinks`, `TRechts`).
    virtual int HoleTLinks() const = 0;
    virtual int HoleTRechts() const = 0;
    virtual void SetzeTLinks(int tore) = 0;
    virtual void SetzeTRechts(int tore) = 0;

    // Captions of `STHalbzeit` ("1", "2" or "Verlängerung"), of the team names
    // (`STMannschaftLinks`, `STMannschaftrechts`) and of the scores (`STSpielstandlinks`,
    // `STSpielstandrechts`).
    virtual QString HoleSTHalbzeit() const = 0;
    virtual QString HoleSTMannschaftLinks() const = 0;
    virtual QString HoleSTMannschaftrechts() const = 0;
    virtual QString HoleSTSpielstandlinks() const = 0;
    virtual QString HoleSTSpielstandrechts() const = 0;
    virtual void SetzeSTSpielstandlinks(const QString& text) = 0;
    virtual void SetzeSTSpielstandrechts(const QString& text) = 0;
    // Caption of `StAnspiel`.
    virtual void SetzeStAnspiel(const QString& text) = 0;

    // Columns `ReihenFolge`, `Mannschaft1`, `Mannschaft2` of the window's game query `IBQSpiel`.
    virtual QString HoleReihenFolge() const = 0;
    virtual QString HoleMannschaft1() const = 0;
    virtual QString HoleMannschaft2() const = 0;

    // `Blitztabelle` of the options row the window loaded when it was shown.
    virtual QString HoleBlitztabelle() const = 0;

    // The immediate score write with the window's `IBQToreUpdate` (committed): `tore1` := links and
    // `tore2` := rechts, exchanged while the sides are changed, so that `tore1` always holds the
    // goals of team 1. links and rechts are score texts of the left and the right side.
    virtual void SetzeToreSofort(const QString& links, const QString& rechts) = 0;

    // Rewrites the court's scoreboard row from the counters; with AnzeigeEvent the scoreboard is
    // signalled (`TOR1`).
    virtual void SetzeAnzeigeKomplett(bool AnzeigeEvent) = 0;
};
