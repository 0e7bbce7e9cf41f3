#pragma once
#include "db/error.h"
#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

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

// Most bytes of the service's answer that are read: only its status counts.
constexpr qint64 kMaxAntwortBytes = 64 * 1024;

class Veroeffentlicher;

// A publication whose live XML another thread builds (the match window's writer, after the writes
// the XML has to show). Ordered on the publisher's thread (Veroeffentlicher::Bestellen), it goes
// out once built, however long that takes, also when the one who ordered it is gone by then; it
// is dropped only when the publisher has ended meanwhile.
class Bestellung : public std::enable_shared_from_this<Bestellung> {
public:
    // On the building thread, once: runs Bauen and hands its XML, or what it threw, to the
    // publisher's thread, where it goes out (or its failure to NichtGebaut) as soon as that thread
    // runs again; what Bauen threw is thrown on.
    void Bauen(const std::function<QByteArray()>& Bauen);
    // On the publisher's thread, by the one who waited for the build, once it has run: the XML goes
    // out now unless it went already. The error that stopped the build is returned when it is the
    // caller's to handle (no NichtGebaut was given); else nullptr.
    const db::Error* Abholen();

private:
    friend class Veroeffentlicher;
    struct Briefkasten;
    Bestellung() = default;
    void Zugestellt();
    void Angekommen();
    void Senden();

    // The publisher's thread alone uses these.
    QPointer<Veroeffentlicher> m_an;
    QString m_link;
    std::function<bool()> m_internetOK;
    QPointer<QWidget> m_besitzer;
    std::function<void(const db::Error&)> m_nichtGebaut;
    bool m_angekommen = false;   // the build's outcome reached the publisher's thread
    bool m_erledigt = false;     // the XML went out, or its failure was handed on
    // Written by the building thread before its hand-over, read here only after it.
    QByteArray m_xml;
    std::optional<db::Error> m_fehler;
    std::shared_ptr<Briefkasten> m_kasten;
};

// Sends the live XML beside the user interface, which never waits for the live result service.
// A publication handed over is sent by one thread of its own: first the connectivity check, then
// the POST. One request is under way at a time; a publication handed over meanwhile waits, and a
// newer one replaces it, so what is sent never goes back in time and the newest state goes last.
// The outcome is handled on the user-interface thread: the busy pointer while a publication is
// open, and the outcome's message, which is shown once while publications keep failing, and
// again only after one was accepted. The message is a notice that arrives on its own
// (ZeigeHinweis): during a game it never takes the scorer's keys.
class Veroeffentlicher : public QObject {
    Q_OBJECT
public:
    // What is still open when the program ends gets this long to go out.
    static constexpr int kAbschlussMs = 2000;

    explicit Veroeffentlicher(QObject* parent = nullptr);
    ~Veroeffentlicher() override;   // Beenden(kAbschlussMs)

    ApiZeiten Zeiten;   // for the publications handed over from now on

    // Hands `Xml` for `Link` (http or https; redirects are not followed) over for sending with
    // content type "application/xml" and the installation's live API key, and returns at once.
    // `internetOK` runs on the sending thread. Messages are shown over `owner` (while it exists;
    // else over the active window).
    void SchreibeAPI(const QString& Link, const QByteArray& Xml, const std::function<bool()>& internetOK,
                     QWidget* owner = nullptr);

    // A publication whose XML another thread builds (see Bestellung), for `Link`, with messages
    // over `owner` as SchreibeAPI shows them. The build's failure goes to NichtGebaut on this
    // thread when given (it must not need the one who ordered it, who may be gone by then);
    // else it is left to the one who waits for the build (Bestellung::Abholen).
    std::shared_ptr<Bestellung> Bestellen(const QString& Link, const std::function<bool()>& internetOK,
                                          QWidget* owner = nullptr,
                                          std::function<void(const db::Error&)> NichtGebaut = {});

    // A publication was ordered or handed over whose outcome has not been handled yet.
    bool Beschaeftigt() const { return Sendet() || m_bestellt > 0; }

    // A new game is played: a failure is news again, also when the last one was said already.
    void NeuesSpiel() { m_gemeldet = false; }

    // Gives what is open at most `ms` to go out, then ends the request under way and the thread.
    // Nothing is sent or shown afterwards.
    void Beenden(int ms);

signals:
    // The outcome of one request, after it was handled.
    void Beantwortet(kolive::Ergebnis ergebnis);

private:
    friend class Bestellung;
    struct Versand;
    void Behandle(quint64 nummer, Ergebnis ergebnis, int status);
    void ZeigerEnde();
    bool Sendet() const { return m_erledigt != m_letzte; }

    std::unique_ptr<Versand> m_versand;   // the sending thread, started with the first publication
    std::shared_ptr<Bestellung::Briefkasten> m_briefkasten;   // where the building threads hand over
    int m_bestellt = 0;       // orders whose build has not come back yet
    quint64 m_letzte = 0;     // number of the publication handed over last
    quint64 m_erledigt = 0;   // number of the last one whose outcome was handled
    QPointer<QWidget> m_besitzer;
    bool m_gemeldet = false;  // a failure was shown and nothing was accepted since
    bool m_zeiger = false;    // the busy pointer is set
    bool m_beendet = false;
};

// BaueLiveXML for the competition, built now, handed to the publisher for `APILink`.
void XMLLiveStandard(Veroeffentlicher& veroeffentlicher, db::Database& db, const QString& Wettbew,
                     const QString& LiveUpload, const QString& APILink, const std::function<bool()>& internetOK,
                     QWidget* owner = nullptr);

}

Q_DECLARE_METATYPE(kolive::Ergebnis)
