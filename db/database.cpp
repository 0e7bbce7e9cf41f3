#include "db/database.h"
#include "db/error.h"
#include "db/fb.h"
#include "db/transaction.h"
#include <ibase.h>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

using namespace Firebird;

namespace db {

// One thread that runs the queued calls in order; it ends once the queue is empty after its owner
// has said so.
struct Database::Hintergrund {
    std::mutex mutex;
    std::condition_variable cv;
    std::deque<std::function<void()>> auftraege;
    bool beschaeftigt = false;
    bool ende = false;
    std::thread thread{[this] { laufen(); }};   // last: everything above is ready when it starts

    ~Hintergrund()
    {
        {
            std::lock_guard lock(mutex);
            ende = true;
        }
        cv.notify_all();
        thread.join();
    }

    void anstellen(std::function<void()> f)
    {
        {
            std::lock_guard lock(mutex);
            auftraege.push_back(std::move(f));
        }
        cv.notify_all();
    }

    void warten()
    {
        std::unique_lock lock(mutex);
        cv.wait(lock, [this] { return frei(); });
    }

    bool warten(int ms)
    {
        std::unique_lock lock(mutex);
        return cv.wait_for(lock, std::chrono::milliseconds(ms), [this] { return frei(); });
    }

    bool frei() const { return auftraege.empty() && !beschaeftigt; }

    void laufen()
    {
        std::unique_lock lock(mutex);
        for (;;) {
            cv.wait(lock, [this] { return ende || !auftraege.empty(); });
            if (auftraege.empty())
                return;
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
    }
};

Database::Database() = default;

Database::~Database()
{
    for (Transaction* t : m_transactions)
        t->m_db = nullptr;
    try { close(); } catch (const Error&) {}
    m_hintergrund.reset();   // runs what is still queued (it needs no attachment any more)
}

void Database::imHintergrund(std::function<void()> f)
{
    if (!m_hintergrund)
        m_hintergrund = std::make_unique<Hintergrund>();
    m_hintergrund->anstellen(std::move(f));
}

void Database::hintergrundAbwarten()
{
    if (m_hintergrund)
        m_hintergrund->warten();
}

bool Database::hintergrundFrei(int waitMs)
{
    return !m_hintergrund || m_hintergrund->warten(waitMs);
}

void Database::open()
{
    if (m_attachment)
        return;
    // Whatever keeps the connection from being made, the database cannot be reached: the error
    // says so as a lost connection does, so callers tell both apart from a refused statement alike.
    try {
        if (beforeConnect)
            beforeConnect(*this);   // e.g. the server could not be started
        if (m_name.isEmpty())
            throw Error(QStringLiteral("Keine Datenbank angegeben"));
        attach();
    } catch (const Error& e) {
        throw Error(e.message(), true);
    } catch (const std::exception& e) {
        throw Error(QString::fromUtf8(e.what()), true);
    }
}

void Database::attach()
{
    fb::call([&](ThrowStatusWrapper& st) {
        IXpbBuilder* dpb = fb::util()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
        try {
            dpb->insertString(&st, isc_dpb_user_name, m_user.toUtf8().constData());
            dpb->insertString(&st, isc_dpb_password, m_password.toUtf8().constData());
            dpb->insertString(&st, isc_dpb_lc_ctype, "UTF8");
            dpb->insertInt(&st, isc_dpb_sql_dialect, 3);
            m_attachment = fb::provider()->attachDatabase(&st, m_name.toUtf8().constData(),
                                                           dpb->getBufferLength(&st), dpb->getBuffer(&st));
        } catch (...) {
            dpb->dispose();
            throw;
        }
        dpb->dispose();
    });
}

void Database::close() { close(nullptr); }

void Database::close(const Error* lostBy)
{
    if (!m_attachment)
        return;
    for (const auto& listener : std::vector(m_closeListeners))
        listener.second(lostBy);
    for (Transaction* t : m_transactions)
        t->abandon();
    hintergrundAbwarten();   // nothing queued may meet the attachment detached
    IAttachment* att = m_attachment;
    m_attachment = nullptr;
    try {
        fb::call([&](ThrowStatusWrapper& st) { att->detach(&st); });
    } catch (const Error&) {
        // A connection that broke cannot be detached cleanly; free it all the same.
        fb::call([&](ThrowStatusWrapper&) { att->release(); });
        throw;
    }
}

void Database::drop(const Error& reason)
{
    try {
        close(&reason);
    } catch (const Error&) {
        // close() has freed the attachment already; the failure is the lost connection itself.
    }
}

IAttachment* Database::attachment()
{
    open();
    return m_attachment;
}

QByteArray Database::info(unsigned char item)
{
    unsigned char items[] = {item, isc_info_end};
    unsigned char buf[256] = {};
    IAttachment* att = attachment();
    guard([&] { fb::call([&](ThrowStatusWrapper& st) { att->getInfo(&st, sizeof items, items, sizeof buf, buf); }); });
    if (buf[0] != item)
        throw Error(QStringLiteral("Datenbankinformation %1 nicht verfügbar").arg(item));
    int len = isc_portable_integer(buf + 1, 2);
    return QByteArray(reinterpret_cast<const char*>(buf + 3), len);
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
