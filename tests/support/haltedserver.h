#pragma once
// A hung database server for tests: the test server stopped (SIGSTOP) keeps its socket open and
// answers nothing until it is continued (SIGCONT). And a measure of how long the event loop of the
// thread that made it was held.
#include "tests/support/testdb.h"
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>

namespace testsupport {

// The server stopped for as long as this lives. It is continued when this goes, whatever the test
// did, and at the latest after hoechstensMs by a thread of its own: a test whose thread is held by
// the stopped server (the fault it looks for) goes on to fail instead of hanging the run.
class AngehaltenerServer {
public:
    explicit AngehaltenerServer(int hoechstensMs)
        : m_angehalten(TestServer::instance().signalServer(SIGSTOP)),
          m_waechter([this, hoechstensMs] {
              std::unique_lock lock(m_mutex);
              if (m_cv.wait_for(lock, std::chrono::milliseconds(hoechstensMs), [this] { return m_fort; }))
                  return;
              m_vomWaechter = true;
              fortsetzen(lock);
          })
    {
    }
    ~AngehaltenerServer()
    {
        {
            std::unique_lock lock(m_mutex);
            fortsetzen(lock);
        }
        m_cv.notify_all();
        m_waechter.join();
    }
    AngehaltenerServer(const AngehaltenerServer&) = delete;
    AngehaltenerServer& operator=(const AngehaltenerServer&) = delete;

    int angehalten() const { return m_angehalten; }   // servers stopped
    bool vomWaechter()
    {
        std::lock_guard lock(m_mutex);
        return m_vomWaechter;
    }

private:
    void fortsetzen(std::unique_lock<std::mutex>&)
    {
        if (m_fort)
            return;
        m_fort = true;
        TestServer::instance().signalServer(SIGCONT);
    }

    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_fort = false;
    bool m_vomWaechter = false;
    const int m_angehalten;
    std::thread m_waechter;
};

// The longest gap between two ticks of a 50 ms timer on this thread since it was made.
class Takt : public QObject {
public:
    Takt()
    {
        m_seit.start();
        m_timer.setInterval(50);
        connect(&m_timer, &QTimer::timeout, this, [this] { m_laengste = std::max(m_laengste, m_seit.restart()); });
        m_timer.start();
    }
    qint64 laengste() const { return std::max(m_laengste, m_seit.elapsed()); }

private:
    QTimer m_timer;
    QElapsedTimer m_seit;
    qint64 m_laengste = 0;
};

}
