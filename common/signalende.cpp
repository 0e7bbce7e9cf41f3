#include "common/signalende.h"
#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <thread>
#include <csignal>
#include <fcntl.h>
#include <ibase.h>
#include <unistd.h>

namespace {

int g_signalRohr[2] = {-1, -1};
// From the signal to the end of the process at the latest: a shutdown's grace period is longer.
constexpr int kEndeSpaetestensMs = 2500;
bool g_signalEmpfangen = false;
std::function<void()> g_programmende;

void beiSignal(int)
{
    const int fehler = errno;
    const char c = 1;
    (void)!::write(g_signalRohr[1], &c, 1);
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
    ISC_STATUS_ARRAY status{};
    fb_shutdown_callback(status, keinDatenbankEndeBeiSignal, fb_shut_confirmation, nullptr);
    auto* melder = new QSocketNotifier(g_signalRohr[0], QSocketNotifier::Read, &app);
    QObject::connect(melder, &QSocketNotifier::activated, &app, [] {
        char c;
        while (::read(g_signalRohr[0], &c, 1) > 0) {
        }
        g_signalEmpfangen = true;
        // The end asked for from outside comes within its bound whatever waits meanwhile: a
        // server that has stopped answering holds the closing of a connection (the client
        // library's detach waits for it, also at the process's exit). What the orderly end has not
        // done by then stays undone, as after an outage.
        std::thread([] {
            std::this_thread::sleep_for(std::chrono::milliseconds(kEndeSpaetestensMs));
            std::fflush(nullptr);
            ::_exit(0);
        }).detach();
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

bool SignalEmpfangen() { return g_signalEmpfangen; }
