#pragma once
#include "db/database.h"
#include "db/query.h"
#include "db/schreiber.h"
#include "matchday/kolive.h"
#include <QObject>
#include <QString>
#include <functional>

class QWidget;

// Court index "0", "1" or "2"; set to "0" at start-up and never changed.
extern QString Spielflaeche;
// The audio output came up at start-up.
extern bool SoundVorhanden;

// KorvatSpiel's data module: the local and the federation connection, the statements several
// windows share, and the operations around them. One instance, DMKorvatSpiel, lives from the
// start to the end of the program.
class TDMKorvatSpiel : public QObject {
    Q_OBJECT
public:
    explicit TDMKorvatSpiel(QObject* parent = nullptr);
    ~TDMKorvatSpiel() override;

    db::Database IBDBKorvat;   // local database, user sysdba

    // minutes per half of the competition's discipline: :Wettbewerb
    db::Query IBQSpielzeit{IBDBKorvat,
        "select d.spielzeit from wettbewerb w join disziplin d on d.diszi_id = w.diszi_id where w.id = :Wettbewerb"};
    db::StoredProc IBStPTor1{IBDBKorvat, "TOR1"};
    db::StoredProc IBStPSpielende1{IBDBKorvat, "SPIELENDE1"};
    db::Query IBQSpielErgebnis{IBDBKorvat,
        "update spiele set tore1 = :Tore1, tore2 = :Tore2, gespielt = :Gespielt, spielende = :Spielende "
        "where spiel_id = :Spiel"};
    db::StoredProc IBStPStopZeit1{IBDBKorvat, "STOPZEIT1"};
    db::StoredProc IBStPStartZeit1{IBDBKorvat, "STARTZEIT1"};
    db::StoredProc IBStPSpiel1{IBDBKorvat, "SPIELSTART1"};

    // The match window's writes to the local database, beside the user-interface thread: a
    // server that stops answering never holds the window (an attachment of its own).
    db::Schreiber Schreiber;

    db::Database IBDBExtern;   // federation database, user USER_UPDOWN

    // The settings row; readers take the first row, in the order of its key.
    db::Query IBQKorvatSpiel{IBDBKorvat, "select * from korvatspiel order by korvatspiel_id"};
    db::Query IBQKorvatSpielEinfueg{IBDBKorvat,
        "insert into korvatspiel (token, apilink, liveupload) values (:Token, :apilink, '1')"};
    db::Query IBQKorvatSpielLoeschen{IBDBKorvat, "delete from korvatspiel"};
    db::Query IBQSoftwareVersionKorvatSpiel{IBDBExtern,
        "select * from softwareversion where application = 'korvatspiel'"};
    db::Query IBQSpieltagExternVorhanden{IBDBExtern,
        "select * from wettbewerbextern where token = :Token and art = 'Spieltag'"};
    // Applies the upload's edit of the row found above, identified by its old token and kind.
    db::Query IBUSpieltagExternVorhanden{IBDBExtern,
        "update wettbewerbextern set XMLDATEIERGEBNIS = :XMLDATEIERGEBNIS, UPLOADZEITPUNKT = :UPLOADZEITPUNKT "
        "where TOKEN = :OLD_TOKEN and ART = :OLD_ART"};

    void IBDBKorvatBeforeConnect(db::Database& database);
    void IBDBExternBeforeConnect(db::Database& database);
    // Before a write is handed to the writer once it found the database out of reach: a server
    // that died comes back (started here, on the user-interface thread, at most a moment's look;
    // a start that fails is said by the write).
    void SchreiberVorbereiten();
    // The writer's answer to a write (nullptr: written). One that found the connection lost drops
    // the local connection as well: both go to one server.
    void SchreiberAntwort(const db::Error* e);

    // Whether the network answers; callers pass the public test host name.
    bool InternetOK(const QString& Ziel);
    // InternetOK for the public test host name with the installation's hosts as they are now, to
    // be run on another thread (the live publication's).
    std::function<bool()> InternetPruefung() const;
    // The public test host name every caller passes to InternetOK.
    static QString TestHost();
    // Fetches the named schema file into the program folder (callers: XMLCheck).
    void HoleXSDDatei(const QString& XSDDatei);
    // Validates XMLDatei against the schema file XSDDatei of the program folder, fetched anew
    // when the network answers; false after a message box.
    bool XMLCheck(const QString& XMLDatei, const QString& XSDDatei);

    // Owner for message boxes shown by the module's operations (the active window).
    QWidget* MeldungsBesitzer() const;

    // Sends the live standings beside the user interface for every window that publishes. Last
    // member: ended first, giving what is still open a short time to go out as the program ends.
    kolive::Veroeffentlicher Liveversand;

private:
    bool m_schreiberVerloren = false;
};

extern TDMKorvatSpiel* DMKorvatSpiel;
