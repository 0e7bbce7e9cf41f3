#pragma once
#include <QString>
#include <QtGlobal>
#include <functional>

class QWidget;
namespace db { class Error; }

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

    // The immediate score write with the window's `IBQToreUpdate` (committed): `tore1` and `tore2`
    // from the two goal counters, exchanged while the sides are changed, so that `tore1` always
    // holds the goals of team 1.
    virtual void SetzeToreSofort() = 0;

    // Rewrites the court's scoreboard row from the counters; with AnzeigeEvent the scoreboard is
    // signalled (`TOR1`).
    //
    // While the database cannot be reached, the match window keeps these two writes as owed, says
    // so once and writes its state again every few seconds until the database answers; they throw
    // only when the database refuses a value.
    virtual void SetzeAnzeigeKomplett(bool AnzeigeEvent) = 0;
};

// Clock values as the database holds them (playing time, injury and pause allowances, in whole
// minutes), bounded alike by the match window and its dialogs.
namespace spielzeit {
// The most minutes a countdown can have: with 59 seconds and the extra second of a start it still
// fits into 31 bits of milliseconds, as the scoreboard bounds its countdown.
constexpr int kMaxMinuten = 35790;
// Stored minutes: below zero count as zero, above kMaxMinuten as kMaxMinuten.
int Minuten(int gespeichert);
// The length in ms of a countdown of M minutes and S seconds: never negative, never beyond 31 bits.
quint32 Laenge(qint64 M, qint64 S);
// The playing time of a half in minutes, bounded, as the match window loaded it for its competition
// (the data module's `IBQSpielzeit`); 0 for a competition without its discipline.
int Spielzeit();
}

// The local database out of reach while the match window plays.
namespace datenbank {
// Runs a command or an entry that writes or reads the database. When the database cannot be
// reached, it reports that the command did not take effect (Was says what did not happen, and the
// scorer is asked to repeat it once the database answers) and returns false. A value the database
// refuses is thrown on, to be reported with the database's text.
//
// The dialogs' statements run on the user-interface thread, on the connection whose bound holds
// them no longer than about a second while the server does not answer.
bool Versuche(const QString& Was, const std::function<void()>& Befehl);
// Versuche's report: Was did not take effect, the database could not be reached (e).
void MeldeNichtAusgefuehrt(const QString& Was, const db::Error& e);
}
