#include "db/schreiber.h"
#include "db/error.h"
#include <atomic>
#include <chrono>
#include <utility>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace db {

struct Schreiber::Zustand {
    std::mutex mutex;
    std::condition_variable cv;
    std::deque<Auftrag> auftraege;
    unsigned long long angestellt = 0;   // number of the last job handed over
    unsigned long long erledigt = 0;     // number of the last job that has run
    bool ende = false;
    bool beendet = false;                // the thread has closed its connection and returns
    std::atomic<bool> verwerfen = false;
    bool laeuft = false;
    std::chrono::steady_clock::time_point begonnen;
    Database db;                         // the writer's thread alone uses it once it runs

    void laufen()
    {
        std::unique_lock lock(mutex);
        for (;;) {
            cv.wait(lock, [this] { return ende || !auftraege.empty(); });
            if (auftraege.empty())
                break;
            Auftrag f = std::move(auftraege.front());
            auftraege.pop_front();
            laeuft = true;
            begonnen = std::chrono::steady_clock::now();
            lock.unlock();
            if (verwerfen.exchange(false) && db.connected())
                db.drop(Error(QStringLiteral("Die Verbindung ist verloren"), true));
            try {
                db.guard([&] { f(db); });
            } catch (...) {
                // f reports its outcome itself; the lost connection is dropped already.
            }
            f = nullptr;   // what it holds goes here, not under the lock
            lock.lock();
            laeuft = false;
            ++erledigt;
            cv.notify_all();
        }
        lock.unlock();
        try {
            db.close();
        } catch (const Error&) {
        }
        lock.lock();
        beendet = true;
        cv.notify_all();
    }
};

Schreiber::Schreiber() : m_zustand(std::make_shared<Zustand>())
{
    // The thread keeps the state alive for as long as it runs, also when it is left to itself.
    std::thread([z = m_zustand] { z->laufen(); }).detach();
}

Schreiber::~Schreiber()
{
    std::unique_lock lock(m_zustand->mutex);
    m_zustand->ende = true;
    m_zustand->cv.notify_all();
    if (m_zustand->cv.wait_for(lock, std::chrono::milliseconds(kEndeMs), [this] { return m_zustand->beendet; }))
        return;
    // A thread still waiting on the server keeps what it needs and ends with the process; what
    // has not begun is not begun any more (it may need its owner, which goes now).
    m_zustand->auftraege.clear();
}

void Schreiber::setUser(const QString& user)
{
    std::lock_guard lock(m_zustand->mutex);
    m_zustand->db.setUser(user);
}

void Schreiber::setBeforeConnect(std::function<void(Database&)> beforeConnect)
{
    std::lock_guard lock(m_zustand->mutex);
    m_zustand->db.beforeConnect = std::move(beforeConnect);
}

void Schreiber::verwerfen() { m_zustand->verwerfen = true; }

unsigned long long Schreiber::anstellen(Auftrag f)
{
    std::lock_guard lock(m_zustand->mutex);
    m_zustand->auftraege.push_back(std::move(f));
    m_zustand->cv.notify_all();
    return ++m_zustand->angestellt;
}

bool Schreiber::abwarten(unsigned long long nummer, int waitMs)
{
    std::unique_lock lock(m_zustand->mutex);
    return m_zustand->cv.wait_for(lock, std::chrono::milliseconds(waitMs),
                                  [this, nummer] { return m_zustand->erledigt >= nummer; });
}

long long Schreiber::laeuftSeitMs() const
{
    std::lock_guard lock(m_zustand->mutex);
    if (!m_zustand->laeuft)
        return -1;
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_zustand->begonnen)
        .count();
}

bool Schreiber::frei(int waitMs)
{
    std::unique_lock lock(m_zustand->mutex);
    return m_zustand->cv.wait_for(lock, std::chrono::milliseconds(waitMs),
                                  [this] { return m_zustand->erledigt == m_zustand->angestellt; });
}

}
