#include "common/signalende.h"
#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <thread>
#include <csignal>
#include <fcntl.h>
#include <semaphore.h>
#include <ibase.h>
#include <unistd.h>

namespace {

int g_signalRohr[2] = {-1, -1};
// From the signal to the end of the process at the latest: a shutdown's grace period is longer.
constexpr int kEndeSpaetestensMs = 2500;
bool g_signalEmpfangen = false;
std::function<void()> g_programmende;
// Wakes the thread that keeps the bound. It is counted from the signal itself, not from the
// moment the user-interface thread gets to it: that thread may be the one held by the server.
sem_t g_frist;

void beiSignal(int)
{
    const int fehler = errno;
    const char c = 1;
    (void)!::write(g_signalRohr[1], &c, 1);
    ::sem_post(&g_frist);
    errno = fehler;
}

int keinDatenbankEndeBeiSignal(const int grund, const int, void*)
{
    return grund == fb_shutrsn_signal ? 1 : 0;
}

}

void BeendenBeiSignal(QCoreApplication& app, std::function<void()> programmende)
{
    if (g_signalRohr[0] >= 0 || ::pipe2(g_signalRohr, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    g_programmende = std::move(programmende);
    ::sem_init(&g_frist, 0, 0);
    // What the program's end steps have not done by the bound (they wait on a server that has
    // stopped answering: the client library's detach waits for it, also at the process's exit)
    // stays undone, as after an outage.
    std::thread([] {
        while (::sem_wait(&g_frist) != 0) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kEndeSpaetestensMs));
        std::fflush(nullptr);
        ::_exit(0);
    }).detach();
    ISC_STATUS_ARRAY status{};
    fb_shutdown_callback(status, keinDatenbankEndeBeiSignal, fb_shut_confirmation, nullptr);
    auto* melder = new QSocketNotifier(g_signalRohr[0], QSocketNotifier::Read, &app);
    QObject::connect(melder, &QSocketNotifier::activated, &app, [] {
        char c;
        while (::read(g_signalRohr[0], &c, 1) > 0) {
        }
        g_signalEmpfangen = true;
        // A failing end step must not keep the program: the end was asked for from outside.
        try {
            if (g_programmende)
                g_programmende();
        } catch (...) {
        }
        QCoreApplication::exit(0);
    });
    struct sigaction sa {};
    sa.sa_handler = beiSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
}

void EndeBegonnen()
{
    if (g_signalRohr[0] >= 0)
        ::sem_post(&g_frist);
}

bool SignalEmpfangen() { return g_signalEmpfangen; }

int NachProgrammende(int code)
{
    std::fflush(nullptr);
    ::_exit(code);
}
