#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <functional>

class QWidget;
namespace db { class Database; }

// The live result publication: the running game's row for the live standings, the live XML
// (root KorvatSpiel) built from the local database, and its POST to the live result service.
// The match window and the main window's results commands both publish through this unit.
namespace kolive {

// What the match window knows when it writes its game's row for the live standings.
struct Blitzdaten {
    QString Spiel;               // spiel_id of the window's game
    bool Aktuell = false;        // true while the game runs, false when it is being ended
    QString spieltag2;           // the game's spieltag2 (the running game's played flag)
    bool Bereitsgespielt = false;
    bool SeitenTausch = false;   // team 2 shown on the left
    QString Spielstandlinks;     // captions of the two score labels, as they stand
    QString Spielstandrechts;
};

// Writes gespielt, tore1 and tore2 of the game row: gespielt is spieltag2 while the game runs,
// else "J" or "N" by Bereitsgespielt; the left caption belongs to team 1 unless the sides are
// changed. Database errors are not caught.
void SetzeBlitzdaten(db::Database& db, const Blitzdaten& daten);

// The live XML of the competition `Wettbew` as UTF-8 bytes (declaration version "1.0",
// encoding "UTF-8", indented by two blanks), `Zeit` as its DatumZeit. `LiveUpload` "2" marks the
// teams of running games as active. The schema location is the installation's schema base
// address followed by "korvatspiel.xsd". Database errors are not caught.
QByteArray BaueLiveXML(db::Database& db, const QString& Wettbew, const QString& LiveUpload,
                       const QDateTime& Zeit = QDateTime::currentDateTime());

// The value of the X-API-Key header: every character other than ASCII letters, digits, "-", "."
// and "_" as "%" and two upper-case hex digits per byte of its UTF-8 form.
QByteArray KodiereSchluessel(const QString& key);

// Time-outs of the POST; the tests shorten them.
struct ApiZeiten {
    int VerbindenMs = 3000;
    int AntwortMs = 30000;
};

enum class Ergebnis {
    KeineVerbindung,        // connectivity check failed: "Bitte Internetverbindung aufbauen !!!"
    KeinLink,               // empty address: nothing sent, nothing shown
    Angenommen,             // status 200
    ApiFehler,              // another status below 500: "API Fehler --- <code>"
    ServerAntwortetNicht    // no connection, no answer in time, TLS failure, status 500 or above
};

// Posts `Xml` to `Link` (http or https; redirects are not followed) with content type
// "application/xml" and the installation's live API key, after `internetOK` reported a
// connection. Shows the outcome's message over `owner` and the wait cursor during the request.
Ergebnis SchreibeAPI(const QString& Link, const QByteArray& Xml, const std::function<bool()>& internetOK,
                     QWidget* owner = nullptr, const ApiZeiten& zeiten = {});

// BaueLiveXML for the competition, posted to `APILink` with SchreibeAPI.
Ergebnis XMLLiveStandard(db::Database& db, const QString& Wettbew, const QString& LiveUpload, const QString& APILink,
                         const std::function<bool()>& internetOK, QWidget* owner = nullptr,
                         const ApiZeiten& zeiten = {});

}
