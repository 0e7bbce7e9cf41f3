/*
 * Turns the local database's state into the live XML and posts it without holding up the user
 * interface. BaueLiveXML builds the bytes and SchreibeAPI packs them into a numbered job for one
 * sending thread, which runs Sende and posts the outcome back to Behandle on the publisher's
 * thread. When another thread builds the XML, a Bestellung carries it: Bauen fills it, then
 * Zugestellt or Abholen, whichever runs first, passes it to SchreibeAPI. Versand and Briefkasten
 * hold the state that threads share, each under its own mutex. Beenden has to run before the
 * publisher's members go, since it cuts off the builders and joins the sending thread.
 */
#include "matchday/kolive.h"
#include "common/dialogseam.h"
#include "common/hilfen.h"
#include "common/installation.h"
#include "common/mifehler.h"
#include "db/query.h"
#include "platform/http.h"
#include "platform/xml.h"
#include <QApplication>
#include <QList>
#include <QPair>
#include <QUrl>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace kolive {

namespace {

const QString kLiveMeldung = QStringLiteral("Live - Meldung");

}

void SetzeBlitzdaten(db::Database& db, const Blitzdaten& d)
{
    db::Query q(db, QStringLiteral("update spiele set gespielt = :Gespielt, tore1 = :Tore1, tore2 = :Tore2 "
                                   "where spiel_id = :Spiel"));
    q.setParam(QStringLiteral("Gespielt"), d.Aktuell ? d.spieltag2 : (d.Bereitsgespielt ? QStringLiteral("J") : QStringLiteral("N")));
    // With the sides changed and the captions left "3" and right "1", team 1 stands on the right,
    // so tore1 becomes "1" and tore2 "3".
    q.setParam(QStringLiteral("Tore1"), d.SeitenTausch ? d.Spielstandrechts : d.Spielstandlinks);
    q.setParam(QStringLiteral("Tore2"), d.SeitenTausch ? d.Spielstandlinks : d.Spielstandrechts);
    q.setParam(QStringLiteral("Spiel"), d.Spiel);
    q.exec();
}

QByteArray BaueLiveXML(db::Database& db, const QString& Wettbew, const QString& LiveUpload, const QDateTime& Zeit)
{
    using namespace platform::xml;

    // The inner join drops a competition whose diszi_id has no row in disziplin; the name element
    // is then written empty, as it is for an unknown id.
    db::Query wettb(db, QStringLiteral("select w.wettbewerbsname from wettbewerb w "
                                       "join disziplin d on d.diszi_id = w.diszi_id where w.id = :Wettbewerb"));
    wettb.setParam(QStringLiteral("Wettbewerb"), Wettbew);
    wettb.open();

    Document doc;
    xmlNodePtr root = doc.setRoot(QStringLiteral("KorvatSpiel"));
    setAttribute(root, QStringLiteral("xsi:noNamespaceSchemaLocation"),
                 Installation::current().schemaBaseUrl + QStringLiteral("korvatspiel.xsd"));
    setAttribute(root, QStringLiteral("xmlns:xsi"), QStringLiteral("http://www.w3.org/2001/XMLSchema-instance"));
    addElement(root, QStringLiteral("Hauptversion"), QStringLiteral("1"));
    addElement(root, QStringLiteral("Nebenversion"), QStringLiteral("1"));
    addElement(root, QStringLiteral("DatumZeit"), Zeit.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz")) + 'Z');
    addElement(root, QStringLiteral("Wettbewerbsname"), wettb.eof() ? QString() : wettb.text(QStringLiteral("wettbewerbsname")));

    xmlNodePtr mannschaften = addElement(root, QStringLiteral("Mannschaften"));
    // A team that is not active gets no Live element, so a running game of such a team marks
    // nothing further down.
    db::Query teams(db, QStringLiteral("select name, mannschaften_id from mannschaften where aktiv = '1'"));
    teams.open();
    QList<QPair<QString, xmlNodePtr>> live;   // trimmed team name, its Live element
    for (teams.first(); !teams.eof(); teams.next()) {
        const QString name = Getrimmt(teams.text(QStringLiteral("name")));
        xmlNodePtr l = addElement(mannschaften, QStringLiteral("Live"));
        setAttribute(l, QStringLiteral("Mannschaft"), name);
        setAttribute(l, QStringLiteral("Aktiv"), QStringLiteral("0"));
        live.append({name, l});
    }

    xmlNodePtr spiele = addElement(root, QStringLiteral("Spiele"));
    db::Query games(db, QStringLiteral("select reihenfolge, mannschaft1, mannschaft2, tore1, tore2, gespielt, spiel_id, "
                                       "nichtanwesend1, nichtanwesend2, art, spielname from spiele order by reihenfolge"));
    games.open();
    for (games.first(); !games.eof(); games.next()) {
        xmlNodePtr s = addElement(spiele, QStringLiteral("Spiel"));
        addElement(s, QStringLiteral("Reihenfolge"), games.text(QStringLiteral("reihenfolge")));
        static const char* const trimmedFields[][2] = {
            {"Mannschaft1", "mannschaft1"}, {"Mannschaft2", "mannschaft2"}, {"Tore1", "tore1"},
            {"Tore2", "tore2"}, {"Nichtanwesend1", "nichtanwesend1"}, {"Nichtanwesend2", "nichtanwesend2"},
            {"Gespielt", "gespielt"}, {"Art", "art"}, {"Spielname", "spielname"}};
        // These values are trimmed, so the names written here match the trimmed Mannschaft
        // attributes of the Live elements.
        for (const auto& f : trimmedFields)
            addElement(s, QString::fromLatin1(f[0]), Getrimmt(games.text(QString::fromLatin1(f[1]))));

        // Per goal, the teams of a running game carry its flag; a later game overwrites.
        const QString gespielt = Getrimmt(games.text(QStringLiteral("gespielt")));
        // With LiveUpload "2", a team in a game flagged "1" and in a later one flagged "2" ends
        // with Aktiv "2". Games with another flag, such as "J" or "N", leave the attribute as it
        // is, so "0" stays for a team without a running game.
        if (LiveUpload == QLatin1String("2") && (gespielt == QLatin1String("1") || gespielt == QLatin1String("2"))) {
            for (const QString& team : {Getrimmt(games.text(QStringLiteral("mannschaft1"))),
                                        Getrimmt(games.text(QStringLiteral("mannschaft2")))})
                for (const auto& [name, node] : live)
                    if (name == team)
                        setAttribute(node, QStringLiteral("Aktiv"), gespielt);
        }
    }
    return doc.toUtf8(true);
}

// The key "a~b/ü" becomes "a%7Eb%2F%C3%BC": the umlaut is two bytes in UTF-8 and gives two
// escapes.
QByteArray KodiereSchluessel(const QString& key)
{
    // Qt leaves letters, digits and "-._~" as they are; the tilde is encoded too.
    return QUrl::toPercentEncoding(key, QByteArray(), QByteArrayLiteral("~"));
}

namespace {

// One publication as the sending thread needs it, all taken on the user-interface thread.
struct Auftrag {
    quint64 nummer = 0;
    QString Link;
    QByteArray Xml;
    QByteArray Schluessel;   // the X-API-Key value, encoded
    QString caBundle;
    std::function<bool()> internetOK;
    ApiZeiten zeiten;
};

// status stays 0 when no request was made, as with a failed connectivity check or an empty
// address.
struct Antwort {
    Ergebnis ergebnis = Ergebnis::ServerAntwortetNicht;
    int status = 0;
};

// The connectivity check, then the POST; on the calling thread, showing nothing.
Antwort Sende(const Auftrag& a, const std::atomic<bool>& abbrechen)
{
    // Calling an empty std::function throws, so a missing check is tested first and counts as no
    // connection. This comes before the address test: offline with an empty address gives
    // KeineVerbindung, which shows a message, and not the silent KeinLink.
    if (!a.internetOK || !a.internetOK())
        return {Ergebnis::KeineVerbindung};
    if (a.Link.isEmpty())
        return {Ergebnis::KeinLink};
    platform::http::Options o;
    o.protocols = {QStringLiteral("http"), QStringLiteral("https")};
    o.followRedirects = false;   // the key would travel to wherever the answer points
    o.connectTimeoutMs = a.zeiten.VerbindenMs;
    o.responseTimeoutMs = a.zeiten.AntwortMs;
    o.caBundle = a.caBundle;
    o.maxBodyBytes = kMaxAntwortBytes;
    // The flag is passed by address and has to outlive the request; it does, because it lives in
    // Versand and Beenden joins the thread before that is destroyed.
    o.cancel = &abbrechen;
    const platform::http::Response r = platform::http::post(
        a.Link, a.Xml,
        {{QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/xml")}, {QByteArrayLiteral("X-API-Key"), a.Schluessel}},
        o);
    // Success is 200 alone. A 204, or a 302 that is not followed, falls to ApiFehler below; a 503
    // or no answer falls to ServerAntwortetNicht.
    if (r.answered() && r.status == 200)
        return {Ergebnis::Angenommen, r.status};
    if (r.answered() && r.status < 500)
        return {Ergebnis::ApiFehler, r.status};
    return {Ergebnis::ServerAntwortetNicht, r.status};
}

}

// The sending thread and what it shares with the user-interface thread.
struct Veroeffentlicher::Versand {
    // Guards wartend, unterwegs and ende. abbrechen is atomic instead, because the request reads
    // it while the mutex is free.
    std::mutex mutex;
    std::condition_variable geaendert;
    std::optional<Auftrag> wartend;   // the newest publication not yet sent
    bool unterwegs = false;           // a request is under way
    bool ende = false;
    std::atomic<bool> abbrechen{false};
    std::thread thread;

    void laufen(Veroeffentlicher* v)
    {
        std::unique_lock lock(mutex);
        for (;;) {
            // The predicate is checked before sleeping, so a job stored before the thread got here
            // is not missed, and a spurious wake-up goes back to sleep.
            geaendert.wait(lock, [this] { return ende || wartend; });
            if (ende)
                return;
            const Auftrag a = std::move(*wartend);
            // Moving out of the value leaves the optional filled; without the reset the next wait
            // would return at once with an emptied job.
            wartend.reset();
            // Set under the same lock that took the job, so Beenden cannot find both members clear
            // while a job is still to be sent.
            unterwegs = true;
            // The lock is free during the request, so SchreibeAPI on the user-interface thread can
            // leave a newer job without waiting for the network.
            lock.unlock();
            const Antwort antwort = Sende(a, abbrechen);
            // Queued to the publisher's thread; dropped when the publisher is gone by then.
            QMetaObject::invokeMethod(
                v, [v, nummer = a.nummer, antwort] { v->Behandle(nummer, antwort.ergebnis, antwort.status); },
                Qt::QueuedConnection);
            lock.lock();
            unterwegs = false;
            // Wakes Beenden, which may be waiting for the sender to become idle. The outcome was
            // queued before this point.
            geaendert.notify_all();
        }
    }
};

// Where the building threads hand their outcome over: to the publisher while it has not ended.
struct Bestellung::Briefkasten {
    // Order and publisher share ownership of this box, so a builder can still lock it and read a
    // null an after the publisher is gone.
    std::mutex mutex;
    Veroeffentlicher* an = nullptr;
};

void Bestellung::Bauen(const std::function<QByteArray()>& Bauen)
{
    // Kept and thrown on only after the hand-over, so that a failed build also reaches Zugestellt
    // and is taken off the publisher's count of open orders.
    std::exception_ptr geworfen;
    try {
        m_xml = Bauen();
    } catch (const db::Error& e) {
        m_fehler = e;
        geworfen = std::current_exception();
    } catch (const std::exception& e) {
        m_fehler = db::Error(QString::fromUtf8(e.what()));
        geworfen = std::current_exception();
    }
    {
        // Under the lock: the publisher cannot end while the hand-over is posted to it.
        std::lock_guard lock(m_kasten->mutex);
        // The captured shared pointer keeps the order alive until Zugestellt has run, even if the
        // one who ordered it has let go.
        if (m_kasten->an)
            QMetaObject::invokeMethod(
                m_kasten->an, [selbst = shared_from_this()] { selbst->Zugestellt(); }, Qt::QueuedConnection);
    }
    if (geworfen)
        std::rethrow_exception(geworfen);
}

// Runs from both Zugestellt and Abholen, in either order; the exchange makes the second call do
// nothing, so one order lowers m_bestellt once. After Beenden the count is already 0 and must not
// drop to -1.
void Bestellung::Angekommen()
{
    if (std::exchange(m_angekommen, true))
        return;
    if (m_an && !m_an->m_beendet)
        --m_an->m_bestellt;
}

void Bestellung::Senden()
{
    if (m_an)
        m_an->SchreibeAPI(m_link, m_xml, m_internetOK, m_besitzer);
}

void Bestellung::Zugestellt()
{
    Angekommen();
    // Abholen was quicker and has already dealt with the outcome; sending here again would publish
    // the XML twice.
    if (m_erledigt)
        return;
    if (!m_fehler) {
        m_erledigt = true;
        Senden();
    } else if (m_nichtGebaut) {
        m_erledigt = true;
        m_nichtGebaut(*m_fehler);
    }
    // Otherwise the failure is for the one who waits for the build.
}

// Must not run before Bauen has finished, because m_xml and m_fehler are read without a lock. The
// returned pointer leads into this order, so the caller has to keep the order while using it.
const db::Error* Bestellung::Abholen()
{
    Angekommen();
    // Marks the order as done, so the queued Zugestellt still to come sends nothing, and a second
    // call returns nullptr.
    if (std::exchange(m_erledigt, true))
        return nullptr;
    if (!m_fehler) {
        Senden();
        return nullptr;
    }
    if (m_nichtGebaut) {
        m_nichtGebaut(*m_fehler);
        return nullptr;
    }
    return &*m_fehler;
}

Veroeffentlicher::Veroeffentlicher(QObject* parent)
    : QObject(parent), m_briefkasten(std::make_shared<Bestellung::Briefkasten>())
{
    m_briefkasten->an = this;
}

std::shared_ptr<Bestellung> Veroeffentlicher::Bestellen(const QString& Link, const std::function<bool()>& internetOK,
                                                        QWidget* owner, std::function<void(const db::Error&)> NichtGebaut)
{
    // The constructor is private, which std::make_shared cannot reach; shared ownership is still
    // needed for shared_from_this in Bauen.
    std::shared_ptr<Bestellung> b(new Bestellung);
    b->m_link = Link;
    b->m_internetOK = internetOK;
    b->m_besitzer = owner;
    b->m_nichtGebaut = std::move(NichtGebaut);
    b->m_kasten = m_briefkasten;
    if (m_beendet) {
        b->m_angekommen = b->m_erledigt = true;   // nothing goes out any more
    } else {
        b->m_an = this;
        // Counted from the order on, so Beschaeftigt is already true while the XML is still being
        // built.
        ++m_bestellt;
    }
    return b;
}

Veroeffentlicher::~Veroeffentlicher() { Beenden(kAbschlussMs); }

void Veroeffentlicher::SchreibeAPI(const QString& Link, const QByteArray& Xml, const std::function<bool()>& internetOK,
                                   QWidget* owner)
{
    if (m_beendet)
        return;
    const Installation& inst = Installation::current();
    Auftrag a;
    // Numbers rise by one per publication. If 5 is under way, 6 waits and 7 replaces it, Behandle
    // sees 5 and then 7; Sendet stays true until 7 is handled, so the dropped 6 leaves nothing
    // open.
    a.nummer = ++m_letzte;
    a.Link = Link;
    a.Xml = Xml;
    a.Schluessel = KodiereSchluessel(inst.liveApiKey);
    a.caBundle = inst.caBundle;
    a.internetOK = internetOK;
    a.zeiten = Zeiten;
    m_besitzer = owner;
    // Qt stacks override cursors, so setting one per publication would need as many restores; the
    // flag keeps it to one.
    if (!m_zeiger) {
        // The busy pointer, not the wait pointer: the scorer goes on working meanwhile.
        QApplication::setOverrideCursor(Qt::BusyCursor);
        m_zeiger = true;
    }
    if (!m_versand) {
        m_versand = std::make_unique<Versand>();
        m_versand->thread = std::thread([versand = m_versand.get(), this] { versand->laufen(this); });
    }
    std::lock_guard lock(m_versand->mutex);
    m_versand->wartend = std::move(a);   // replaces one not yet sent
    m_versand->geaendert.notify_all();
}

// Blocks the calling thread for up to ms while a job waits or is under way, then until the request
// has broken off. A second call finds no joinable thread and skips that part.
void Veroeffentlicher::Beenden(int ms)
{
    {
        // A build that comes back from now on is not handed over.
        std::lock_guard lock(m_briefkasten->mutex);
        m_briefkasten->an = nullptr;
    }
    m_bestellt = 0;
    if (m_versand && m_versand->thread.joinable()) {
        {
            std::unique_lock lock(m_versand->mutex);
            m_versand->geaendert.wait_for(lock, std::chrono::milliseconds(ms),
                                          [this] { return !m_versand->wartend && !m_versand->unterwegs; });
            m_versand->ende = true;
            m_versand->wartend.reset();
            m_versand->abbrechen = true;
            m_versand->geaendert.notify_all();
        }
        // Joined after the lock is released: laufen has to take the mutex again before it can see
        // ende and return.
        m_versand->thread.join();
    }
    // Outcomes queued during the wait are delivered after this, and Behandle then drops them.
    m_beendet = true;
    ZeigerEnde();
}

void Veroeffentlicher::ZeigerEnde()
{
    // Without the flag this could take away an override cursor that other code has set.
    if (m_zeiger)
        QApplication::restoreOverrideCursor();
    m_zeiger = false;
}

void Veroeffentlicher::Behandle(quint64 nummer, Ergebnis ergebnis, int status)
{
    if (m_beendet)
        return;
    m_erledigt = nummer;
    if (!Sendet())
        ZeigerEnde();   // before any message: the normal pointer is back when it shows
    if (ergebnis == Ergebnis::Angenommen) {
        m_gemeldet = false;
    } else if (ergebnis != Ergebnis::KeinLink && !m_gemeldet) {
        m_gemeldet = true;   // set first: outcomes arriving while the box is open show nothing
        // A window closed meanwhile is no owner; the box then belongs to the active window.
        QWidget* owner = m_besitzer && m_besitzer->isVisible() ? m_besitzer.data() : nullptr;
        // The outcome comes whenever the service answers, in the middle of whatever the scorer
        // does: during a game it never takes the keyboard.
        if (ergebnis == Ergebnis::KeineVerbindung)
            ZeigeHinweis(owner, HinweisArt::Meldung, kLiveMeldung, QStringLiteral("Bitte Internetverbindung aufbauen !!!"));
        else if (ergebnis == Ergebnis::ApiFehler)
            ZeigeHinweis(owner, HinweisArt::Info, QString(), QStringLiteral("API Fehler --- ") + QString::number(status));
        else
            ZeigeHinweis(owner, HinweisArt::Meldung, kLiveMeldung,
                         QStringLiteral("Live-Upload kann NICHT durchgeführt werden werden, Server antwortet NICHT!"));
    }
    emit Beantwortet(ergebnis);
}

// The XML is built on the calling thread before anything is handed over, so a database error
// leaves here with nothing queued.
void XMLLiveStandard(Veroeffentlicher& veroeffentlicher, db::Database& db, const QString& Wettbew,
                     const QString& LiveUpload, const QString& APILink, const std::function<bool()>& internetOK,
                     QWidget* owner)
{
    veroeffentlicher.SchreibeAPI(APILink, BaueLiveXML(db, Wettbew, LiveUpload), internetOK, owner);
}

}
