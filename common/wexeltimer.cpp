/*
 * Turns the pauses of a worker thread into handler calls on the timer's thread. After each pause
 * the worker adds one to an event counter; the notifier, which needs that thread's event loop
 * running, reads the sum and runs as many ticks. Interval and enabled flag are atomic because both
 * threads use them, while the worker's end flag is guarded by its mutex.
 */
#include "common/wexeltimer.h"
#include <QPointer>
#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <sys/eventfd.h>
#include <unistd.h>

TTimerWorkerThread::TTimerWorkerThread(TMyThreadTimer* owner) : m_owner(owner)
{
    m_thread = std::thread([this] { execute(); });
}

TTimerWorkerThread::~TTimerWorkerThread()
{
    terminate();
    waitFor();
}

void TTimerWorkerThread::terminate()
{
    {
        // Without the lock the wake-up could fall between the worker's check of the flag and its
        // sleep, and the join would last a whole interval.
        std::lock_guard lock(m_mutex);
        m_terminated = true;
    }
    m_wake.notify_all();
}

void TTimerWorkerThread::waitFor()
{
    if (m_thread.joinable())
        m_thread.join();
}

void TTimerWorkerThread::execute()
{
    std::unique_lock lock(m_mutex);
    while (!m_terminated) {
        const auto pause = std::chrono::milliseconds(m_owner->m_interval.load());
        if (m_wake.wait_for(lock, pause, [this] { return m_terminated; }))
            break;
        if (m_owner->m_enabled.load())
            m_owner->queueTick();
    }
}

TMyThreadTimer::TMyThreadTimer(QObject* owner) : QObject(owner)
{
    m_ticks = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_ticks < 0)
        throw std::runtime_error("Zeitgeber: kein Ereigniszähler verfügbar");
    m_notifier = new QSocketNotifier(m_ticks, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TMyThreadTimer::deliverTicks);
}

TMyThreadTimer::~TMyThreadTimer()
{
    // The worker has ended before the counter goes, so no tick reaches a destroyed timer.
    SetEnabled(false);
    // The notifier goes before the descriptor it watches is closed.
    delete m_notifier;
    ::close(m_ticks);
}

void TMyThreadTimer::SetInterval(std::uint32_t ms)
{
    m_interval.store(std::clamp<std::uint32_t>(ms, 1u, MaxInterval));
}

void TMyThreadTimer::SetEnabled(bool on)
{
    if (on == m_enabled.load())
        return;
    m_enabled.store(on);
    if (on) {
        if (!m_thread)
            m_thread = new TTimerWorkerThread(this);
    } else if (m_thread) {
        TTimerWorkerThread* worker = m_thread;
        // The join has to come before the counter is emptied: a worker still running could add a
        // tick that would then be delivered after the next enabling.
        worker->terminate();
        worker->waitFor();
        m_thread = nullptr;
        delete worker;
        // A tick handed over just before the switch-off is not delivered afterwards.
        dropWaitingTicks();
    }
}

void TMyThreadTimer::queueTick()
{
    const std::uint64_t one = 1;
    while (::write(m_ticks, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

void TMyThreadTimer::dropWaitingTicks()
{
    std::uint64_t waiting = 0;
    while (::read(m_ticks, &waiting, sizeof waiting) < 0 && errno == EINTR) {
    }
}

void TMyThreadTimer::deliverTicks()
{
    std::uint64_t waiting = 0;
    // Reading returns the sum and resets it to zero: three ticks handed over give one read with
    // waiting = 3 and up to three DoTimer calls.
    if (::read(m_ticks, &waiting, sizeof waiting) != sizeof waiting)
        return;
    QPointer<TMyThreadTimer> self(this);
    for (std::uint64_t i = 0; i < waiting; ++i) {
        if (!self || !m_enabled.load())
            return;
        DoTimer();
    }
}

void TMyThreadTimer::DoTimer()
{
    // The handler may switch the timer off, change OnTimer or even destroy the timer.
    QPointer<TMyThreadTimer> self(this);
    if (OnTimer) {
        // The copy keeps the running function alive when it assigns a new OnTimer.
        const auto handler = OnTimer;
        handler(this);
    }
    if (self)
        emit timer();
}
