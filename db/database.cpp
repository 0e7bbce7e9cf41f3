#include "db/database.h"
#include "db/error.h"
#include "db/fb.h"
#include "db/transaction.h"
#include <ibase.h>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

using namespace Firebird;

namespace db {

namespace {

// How long connecting again waits for a call that did not answer: should it never come back (a
// socket the client library waits on for good), the next connect tries the server once more.
constexpr qint64 kStummHoechstensMs = 10000;

// The background threads that were let go of and still run (a release after them, or a call that
// did not answer), so that a normal end of the process waits for them instead of taking the
// client library away under them.
struct Laufende {
    std::mutex mutex;
    std::condition_variable cv;
    int anzahl = 0;
};

Laufende& laufende()
{
    static Laufende* l = new Laufende;   // never destroyed: threads may outlive static destruction
    return *l;
}

void amEnde() { Database::hintergrundBeendet(2000); }

// Rolls back and frees what a connection lets go of; nothing of it is used afterwards.
void freigeben(const std::vector<std::shared_ptr<Griff<ITransaction>>>& transaktionen,
               const std::shared_ptr<Griff<IAttachment>>& anbindung)
{
    for (const auto& t : transaktionen) {
        if (!t->p)
            continue;   // ended meanwhile by the call that was under way
        ITransaction* tra = std::exchange(t->p, nullptr);
        try {
            fb::call([&](ThrowStatusWrapper& st) { tra->rollback(&st); });
        } catch (const Error&) {
            tra->release();
        }
    }
    if (!anbindung || !anbindung->p)
        return;
    IAttachment* att = std::exchange(anbindung->p, nullptr);
    try {
        fb::call([&](ThrowStatusWrapper& st) { att->detach(&st); });
    } catch (const Error&) {
        att->release();   // a connection that broke cannot be detached cleanly; freed all the same
    }
}

}

// One thread that runs the queued calls in order. It ends once its owner has let go of it and the
// queue is empty; it keeps itself alive until then, so a call the owner no longer waits for still
// finds what it needs.
struct Database::Strang : std::enable_shared_from_this<Strang> {
    std::mutex mutex;
    std::condition_variable cv;
    std::deque<std::function<void()>> auftraege;
    bool beschaeftigt = false;
    bool ende = false;
    bool gestartet = false;

    void anstellen(std::function<void()> f)
    {
        std::unique_lock lock(mutex);
        auftraege.push_back(std::move(f));
        if (!gestartet) {
            gestartet = true;
            std::thread([selbst = shared_from_this()] { selbst->laufen(); }).detach();
        }
        cv.notify_all();
    }

    // Until everything queued has run, at most ms (< 0: without a bound).
    bool warten(int ms)
    {
        std::unique_lock lock(mutex);
        const auto frei = [this] { return auftraege.empty() && !beschaeftigt; };
        if (ms < 0) {
            cv.wait(lock, frei);
            return true;
        }
        return cv.wait_for(lock, std::chrono::milliseconds(ms), frei);
    }

    // Once let go of, the thread is counted until it has ended.
    void beenden()
    {
        std::lock_guard lock(mutex);
        if (ende)
            return;
        ende = true;
        if (gestartet) {
            std::lock_guard zaehlen(laufende().mutex);
            static const bool registriert = std::atexit(amEnde) == 0;
            (void)registriert;
            ++laufende().anzahl;
        }
        cv.notify_all();
    }

    void laufen()
    {
        std::unique_lock lock(mutex);
        for (;;) {
            cv.wait(lock, [this] { return ende || !auftraege.empty(); });
            if (auftraege.empty())
                break;
            std::function<void()> f = std::move(auftraege.front());
            auftraege.pop_front();
            beschaeftigt = true;
            lock.unlock();
            try {
                f();
            } catch (...) {
            }
            f = nullptr;   // what it holds goes here, not under the lock
            lock.lock();
            beschaeftigt = false;
            cv.notify_all();
        }
        lock.unlock();
        std::lock_guard zaehlen(laufende().mutex);
        --laufende().anzahl;
        laufende().cv.notify_all();
    }
};

bool Database::hintergrundBeendet(int waitMs)
{
    std::unique_lock lock(laufende().mutex);
    return laufende().cv.wait_for(lock, std::chrono::milliseconds(waitMs), [] { return laufende().anzahl == 0; });
}

Database::Database() = default;

Database::~Database()
{
    try { close(); } catch (const Error&) {}
    for (Transaction* t : m_transactions)
        t->m_db = nullptr;
    if (m_strang)
        m_strang->beenden();   // runs what is still queued (it needs no attachment any more)
}

Database::Strang& Database::strang()
{
    if (!m_strang)
        m_strang = std::make_shared<Strang>();
    return *m_strang;
}

void Database::imHintergrund(std::function<void()> f) { strang().anstellen(std::move(f)); }

bool Database::hintergrundFrei(int waitMs) { return !m_strang || m_strang->warten(waitMs); }

void Database::rufe(std::function<void()> aufruf)
{
    if (m_fristMs <= 0) {
        // The calls queued before go first, as the client library would have them take turns.
        if (m_strang)
            m_strang->warten(-1);
        aufruf();
        return;
    }
    struct Ausgang {
        std::mutex mutex;
        std::condition_variable cv;
        bool fertig = false;
        std::exception_ptr fehler;
    };
    auto ausgang = std::make_shared<Ausgang>();
    auto zurueck = std::make_shared<std::atomic<bool>>(false);
    strang().anstellen([ausgang, zurueck, f = std::move(aufruf)] {
        std::exception_ptr fehler;
        try {
            f();
        } catch (...) {
            fehler = std::current_exception();
        }
        *zurueck = true;
        std::lock_guard lock(ausgang->mutex);
        ausgang->fertig = true;
        ausgang->fehler = fehler;
        ausgang->cv.notify_all();
    });
    std::unique_lock lock(ausgang->mutex);
    if (!ausgang->cv.wait_for(lock, std::chrono::milliseconds(m_fristMs), [&] { return ausgang->fertig; })) {
        lock.unlock();
        const Error keine(keineAntwort(m_fristMs), true, true);
        m_stumm = zurueck;
        m_stummSeit.start();
        drop(keine);
        throw keine;
    }
    if (ausgang->fehler)
        std::rethrow_exception(ausgang->fehler);
}

void Database::open()
{
    if (m_attachment)
        return;
    if (m_stumm && !*m_stumm && m_stummSeit.elapsed() < kStummHoechstensMs)
        throw Error(keineAntwort(m_fristMs), true, true);
    m_stumm.reset();
    // Whatever keeps the connection from being made, the database cannot be reached: the error
    // says so as a lost connection does, so callers tell both apart from a refused statement alike.
    try {
        if (beforeConnect)
            beforeConnect(*this);   // e.g. the server could not be started
        if (m_name.isEmpty())
            throw Error(QStringLiteral("Keine Datenbank angegeben"));
        attach();
    } catch (const Error& e) {
        if (e.noAnswer())
            throw;
        throw Error(e.message(), true);
    } catch (const std::exception& e) {
        throw Error(QString::fromUtf8(e.what()), true);
    }
}

void Database::attach()
{
    // Held from the start: a connect that does not answer is let go of as every attachment is,
    // once it has come back.
    auto neu = std::make_shared<Griff<IAttachment>>();
    m_attachment = neu;
    try {
        rufe([neu, name = m_name.toUtf8(), user = m_user.toUtf8(), password = m_password.toUtf8()] {
            fb::call([&](ThrowStatusWrapper& st) {
                IXpbBuilder* dpb = fb::util()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
                try {
                    dpb->insertString(&st, isc_dpb_user_name, user.constData());
                    dpb->insertString(&st, isc_dpb_password, password.constData());
                    dpb->insertString(&st, isc_dpb_lc_ctype, "UTF8");
                    dpb->insertInt(&st, isc_dpb_sql_dialect, 3);
                    neu->p = fb::provider()->attachDatabase(&st, name.constData(), dpb->getBufferLength(&st),
                                                            dpb->getBuffer(&st));
                } catch (...) {
                    dpb->dispose();
                    throw;
                }
                dpb->dispose();
            });
        });
    } catch (...) {
        if (m_attachment == neu)
            m_attachment.reset();   // nothing was made
        throw;
    }
}

void Database::close() { loslassen(nullptr, true); }

void Database::drop(const Error& reason) { loslassen(&reason, false); }

void Database::loslassen(const Error* lostBy, bool warten)
{
    if (m_attachment) {
        for (const auto& listener : std::vector(m_closeListeners))
            listener.second(lostBy);
    }
    // The close listeners may have queued calls on the attachment (the cancel of an event
    // request); they run before the release, on the same thread.
    std::vector<std::shared_ptr<Griff<ITransaction>>> transaktionen;
    for (Transaction* t : m_transactions)
        if (t->m_tra)
            transaktionen.push_back(std::move(t->m_tra));
    auto anbindung = std::move(m_attachment);
    if (!anbindung && transaktionen.empty())
        return;
    strang().anstellen([transaktionen, anbindung] { freigeben(transaktionen, anbindung); });
    if (warten && m_strang->warten(kLoslassenMs))
        return;   // done; the thread serves the next attachment
    // A lost connection is not waited for at all, and a close that takes longer goes on by itself:
    // the next attachment gets a thread of its own.
    m_strang->beenden();
    m_strang.reset();
}

IAttachment* Database::attachment()
{
    open();
    return m_attachment->p;
}

QByteArray Database::info(unsigned char item)
{
    struct Auskunft {
        unsigned char items[2];
        unsigned char buf[256] = {};
    };
    auto a = std::make_shared<Auskunft>();
    a->items[0] = item;
    a->items[1] = isc_info_end;
    IAttachment* att = attachment();
    guard([&] {
        rufe([att, a] {
            fb::call([&](ThrowStatusWrapper& st) { att->getInfo(&st, sizeof a->items, a->items, sizeof a->buf, a->buf); });
        });
    });
    if (a->buf[0] != item)
        throw Error(QStringLiteral("Datenbankinformation %1 nicht verfügbar").arg(item));
    int len = isc_portable_integer(a->buf + 1, 2);
    return QByteArray(reinterpret_cast<const char*>(a->buf + 3), len);
}

static long long number(const QByteArray& b)
{
    return isc_portable_integer(reinterpret_cast<const ISC_UCHAR*>(b.constData()), static_cast<short>(b.size()));
}

int Database::sqlDialect() { return static_cast<int>(number(info(isc_info_db_sql_dialect))); }
int Database::pageSize() { return static_cast<int>(number(info(isc_info_page_size))); }
long long Database::currentMemory() { return number(info(isc_info_current_memory)); }

QString Database::odsVersion()
{
    return QStringLiteral("%1.%2").arg(number(info(isc_info_ods_version))).arg(number(info(isc_info_ods_minor_version)));
}

QString Database::engineVersion()
{
    // isc_info_firebird_version: count, then length-prefixed texts such as "LI-V3.0.11.33703 Firebird 3.0"
    QByteArray b = info(isc_info_firebird_version);
    if (b.size() < 2)
        return {};
    int len = static_cast<unsigned char>(b[1]);
    QString text = QString::fromLatin1(b.mid(2, len));
    QString ver = text.section(' ', 0, 0).section('-', 1);   // "V3.0.11.33703"
    if (ver.startsWith('V') || ver.startsWith('T'))
        ver = ver.mid(1);
    return ver.section('.', 0, 2);
}

}
