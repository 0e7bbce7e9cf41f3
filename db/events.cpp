#include "db/events.h"
#include "db/database.h"
#include "db/error.h"
#include "db/fb.h"
#include <QMetaObject>
#include <QPointer>
#include <QTimer>
#include <atomic>
#include <mutex>

using namespace Firebird;

namespace db {

// State shared with Firebird's callback thread: the owner pointer is cleared under the mutex
// before the owner goes away, so a late callback never touches a destroyed object.
struct Events::Shared {
    std::mutex mutex;
    Events* owner = nullptr;
};

// Filled by the call that queues the request, which may still be under way when the request is
// cancelled (a server that does not answer): the cancel comes after it on the same thread.
struct Events::Anfrage {
    IEvents* p = nullptr;
};

class Events::Callback final : public IEventCallbackImpl<Events::Callback, ThrowStatusWrapper> {
public:
    Callback(std::shared_ptr<Shared> shared, quint64 generation) : m_shared(std::move(shared)), m_generation(generation) {}

    void addRef() override { ++m_refs; }
    int release() override
    {
        int left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }

    void eventCallbackFunction(unsigned length, const ISC_UCHAR* events) override
    {
        QByteArray counts(reinterpret_cast<const char*>(events), static_cast<int>(length));
        std::lock_guard lock(m_shared->mutex);
        Events* owner = m_shared->owner;
        if (!owner)
            return;
        quint64 gen = m_generation;
        // Queued to the owner's thread; Qt drops it if the owner is deleted before it runs.
        QMetaObject::invokeMethod(owner, [owner, gen, counts] { owner->delivered(gen, counts); }, Qt::QueuedConnection);
    }

private:
    std::shared_ptr<Shared> m_shared;
    quint64 m_generation;
    std::atomic<int> m_refs{1};
};

namespace {

// Event parameter block: version byte, then per name its length, the name and a 4-byte count.
QByteArray buildBlock(const QStringList& names)
{
    QByteArray b;
    b.append(char(1));
    for (const QString& n : names) {
        QByteArray latin = n.toLatin1();
        b.append(char(latin.size()));
        b.append(latin);
        b.append(4, char(0));
    }
    return b;
}

quint32 countAt(const QByteArray& block, int pos)
{
    const auto* p = reinterpret_cast<const unsigned char*>(block.constData() + pos);
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

}

Events::Events(Database& db, QObject* parent)
    : QObject(parent), m_db(db), m_shared(std::make_shared<Shared>()), m_ping(new QTimer(this))
{
    m_shared->owner = this;
    m_ping->setInterval(5000);
    connect(m_ping, &QTimer::timeout, this, &Events::ping);
    // A closing connection takes its event requests with it. When it closes because it was found
    // lost, a registered listener says so, later on its own thread: the close is still under way.
    m_db.addCloseListener(this, [this](const Error* lostBy) {
        const bool was = m_registered;
        unregisterEvents();
        if (lostBy && was)
            QMetaObject::invokeMethod(this, [this, m = lostBy->message()] { emit error(m); }, Qt::QueuedConnection);
    });
}

Events::~Events()
{
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->owner = nullptr;
    }
    m_db.removeCloseListener(this);
    cancel();
}

void Events::setEvents(const QStringList& names)
{
    if (names.size() > 15)
        throw Error(QStringLiteral("Höchstens 15 Ereignisse je Anmeldung"));
    bool wasRegistered = m_registered;
    if (wasRegistered)
        unregisterEvents();
    m_names = names;
    if (wasRegistered)
        registerEvents();
}

void Events::registerEvents()
{
    if (m_registered || m_names.isEmpty())
        return;
    m_request = buildBlock(m_names);
    m_baselinePending = true;
    m_registered = true;
    ++m_registration;
    try {
        queue();
    } catch (const Error& e) {
        m_registered = false;
        if (e.connectionLost())
            m_db.drop(e);   // the next use connects anew
        throw;
    } catch (...) {
        m_registered = false;
        throw;
    }
    if (m_ping->interval() > 0)
        m_ping->start();
}

void Events::setPingInterval(int ms)
{
    m_ping->setInterval(ms);
    if (ms <= 0)
        m_ping->stop();
    else if (m_registered)
        m_ping->start();
}

void Events::ping()
{
    if (!m_registered || !m_db.connected()) {
        m_ping->stop();
        return;
    }
    if (m_pinging)
        return;   // the server has not answered the last one yet
    m_pinging = true;
    IAttachment* att = m_db.attachment();
    m_db.imHintergrund([att, shared = m_shared, registration = m_registration] {
        bool answered = true;
        QString failure;
        try {
            fb::call([&](ThrowStatusWrapper& st) { att->ping(&st); });
        } catch (const Error& e) {
            answered = false;
            failure = e.message();
        }
        std::lock_guard lock(shared->mutex);
        if (Events* owner = shared->owner)
            QMetaObject::invokeMethod(
                owner, [owner, registration, answered, failure] { owner->pinged(registration, answered, failure); },
                Qt::QueuedConnection);
    });
}

void Events::pinged(quint64 registration, bool answered, const QString& failure)
{
    m_pinging = false;
    if (!answered && m_registered && registration == m_registration)
        lost(failure);
}

void Events::lost(const QString& message)
{
    unregisterEvents();
    m_db.drop(Error(message, true));   // a broken connection is reopened by the next use
    emit error(message);
}

void Events::unregisterEvents()
{
    if (!m_registered)
        return;
    m_registered = false;
    ++m_registration;
    m_ping->stop();
    cancel();
}

void Events::queue()
{
    ++m_generation;
    IAttachment* att = m_db.attachment();
    auto anfrage = std::make_shared<Anfrage>();
    m_handle = anfrage;
    // A call of the connection: after the cancel of the request before, and no longer than the
    // connection lets a call hold its caller.
    m_db.rufe([att, anfrage, shared = m_shared, generation = m_generation, request = m_request] {
        auto* cb = new Callback(shared, generation);
        try {
            fb::call([&](ThrowStatusWrapper& st) {
                anfrage->p = att->queEvents(&st, cb, static_cast<unsigned>(request.size()),
                                            reinterpret_cast<const unsigned char*>(request.constData()));
            });
        } catch (...) {
            cb->release();
            throw;
        }
        cb->release();   // Firebird holds its own reference while the request is queued
    });
}

void Events::cancel()
{
    ++m_generation;   // whatever is still on its way belongs to the old request
    const std::shared_ptr<Anfrage> anfrage = std::move(m_handle);
    if (!anfrage)
        return;
    // The cancel asks the server; a server that hangs must not hold the owner's thread for it.
    m_db.imHintergrund([anfrage] {
        IEvents* handle = std::exchange(anfrage->p, nullptr);
        if (!handle)
            return;   // never queued
        try {
            fb::call([&](ThrowStatusWrapper& st) { handle->cancel(&st); });
        } catch (const Error&) {
            // The request may have fired already or the connection is gone; nothing is left to cancel.
            handle->release();
        }
    });
}

void Events::delivered(quint64 generation, const QByteArray& counts)
{
    if (generation != m_generation || !m_registered)
        return;
    if (const std::shared_ptr<Anfrage> anfrage = std::move(m_handle); anfrage && anfrage->p) {
        anfrage->p->release();   // the request has fired; Firebird is done with it
        anfrage->p = nullptr;
    }

    QList<QPair<QString, int>> fired;
    if (counts.size() == m_request.size()) {
        int pos = 1;
        for (const QString& name : m_names) {
            int len = static_cast<unsigned char>(m_request[pos]);
            int at = pos + 1 + len;
            quint32 before = countAt(m_request, at), now = countAt(counts, at);
            if (!m_baselinePending && now != before)
                fired.append({name, int(now - before)});
            pos = at + 4;
        }
        m_request = counts;
    }
    m_baselinePending = false;

    try {
        queue();
    } catch (const Error& e) {
        lost(e.message());
    }
    QPointer<Events> self(this);
    for (const auto& f : fired) {
        emit eventAlert(f.first, f.second);
        if (!self || generation + 1 != m_generation)
            return;   // deleted or re-registered by a receiver
    }
}

}
