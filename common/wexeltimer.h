#pragma once
#include <QObject>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

class QSocketNotifier;
class TMyThreadTimer;

// The worker of one enabled timer: sleeps the timer's interval, then hands a tick to the timer's
// thread. It exists exactly while the timer is enabled; the timer ends and frees it.
class TTimerWorkerThread {
public:
    explicit TTimerWorkerThread(TMyThreadTimer* owner);   // starts at once
    ~TTimerWorkerThread();                                  // terminates and joins

    void terminate();      // wakes a pause under way, so ending never waits for a whole interval
    void waitFor();

private:
    void execute();

    TMyThreadTimer* m_owner;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_terminated = false;      // guarded by m_mutex
    std::thread m_thread;
};

// A timer whose ticks come from a worker thread of its own and run on the thread the timer was
// created in (the user-interface thread). The first tick comes one interval after enabling; ticks
// are not compensated for drift and not merged: when that thread was busy, the ticks waiting run
// one after another. Callers that measure time read the clock themselves. Ticks still waiting
// when the timer is switched off or destroyed are dropped.
//
// The worker hands its ticks over through an event counter (eventfd) that the timer's thread
// watches; the worker never calls into Qt.
class TMyThreadTimer : public QObject {
    Q_OBJECT
    Q_PROPERTY(uint Interval READ Interval WRITE SetInterval)
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
public:
    explicit TMyThreadTimer(QObject* owner = nullptr);
    ~TMyThreadTimer() override;     // disables first; ticks not yet delivered are dropped

    static constexpr std::uint32_t MaxInterval = 2147483647u;

    std::uint32_t Interval() const { return m_interval.load(); }
    // Milliseconds; below 1 counts as 1, above MaxInterval as MaxInterval. A running worker takes
    // the new value at its next pause; the pause under way is not shortened.
    void SetInterval(std::uint32_t ms);

    bool Enabled() const { return m_enabled.load(); }
    // Enabling starts a worker unless one runs; disabling ends the worker and waits for it.
    void SetEnabled(bool on);

    const TTimerWorkerThread* Thread() const { return m_thread; }

    // Run at each tick on the timer's thread, with the timer as sender; then timer() is emitted.
    std::function<void(TMyThreadTimer* sender)> OnTimer;
    void DoTimer();

signals:
    void timer();

private:
    friend class TTimerWorkerThread;
    void queueTick();        // called by the worker
    void deliverTicks();     // on the timer's thread
    void dropWaitingTicks();

    std::atomic<std::uint32_t> m_interval{1000};
    std::atomic<bool> m_enabled{false};
    int m_ticks = -1;                          // eventfd: ticks handed over, not yet delivered
    QSocketNotifier* m_notifier = nullptr;
    TTimerWorkerThread* m_thread = nullptr;   // touched only by the timer's thread
};
