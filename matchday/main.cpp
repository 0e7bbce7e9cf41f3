// KorvatSpiel, the matchday program at the scorer's table.
#include "common/defaulthandler.h"
#include "common/dialogseam.h"
#include "matchday/amethyst.h"
#include "matchday/dmkospiel.h"
#include "matchday/kospiel.h"
#include <QPointer>
#include <QSocketNotifier>
#include <QTextStream>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <ibase.h>
#include <unistd.h>

namespace {

// With KORVATSPIEL_MELDUNGEN=stdout the program shows no message or question box: each one is
// written to standard output as "kind|caption|text" (questions answered No), for scripted runs
// of the start-up's outcomes, which end in a box before any window could be driven.
bool meldungenProtokollieren()
{
    return qEnvironmentVariable("KORVATSPIEL_MELDUNGEN") == QLatin1String("stdout");
}

int g_signalRohr[2] = {-1, -1};

void beiSignal(int)
{
    const int fehler = errno;
    const char c = 1;
    (void)!::write(g_signalRohr[1], &c, 1);
    errno = fehler;
}

// The database client library reacts to SIGTERM as well: it would shut every connection down
// from a thread of its own while the program still works on them. The program ends itself.
int keinDatenbankEndeBeiSignal(const int grund, const int, void*)
{
    return grund == fb_shutrsn_signal ? 1 : 0;
}

// SIGTERM (a system shutdown) and SIGINT end the program as "Beenden" does: the handler only writes to a
// pipe, and the main window is closed on the user-interface thread. A modal window open over it
// (a game, a dialog) has its own event loop; every loop ends, so the program ends all the same.
// Installed before the main window exists: its creation may already wait in a box.
QPointer<TFormKorvatSpiel> g_hauptfenster;
bool g_signalEmpfangen = false;

void beendenBeiSignal(QCoreApplication& app)
{
    if (::pipe2(g_signalRohr, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    ISC_STATUS_ARRAY status{};
    fb_shutdown_callback(status, keinDatenbankEndeBeiSignal, fb_shut_confirmation, nullptr);
    auto* melder = new QSocketNotifier(g_signalRohr[0], QSocketNotifier::Read, &app);
    QObject::connect(melder, &QSocketNotifier::activated, &app, [] {
        char c;
        while (::read(g_signalRohr[0], &c, 1) > 0) {
        }
        g_signalEmpfangen = true;
        if (g_hauptfenster)
            g_hauptfenster->BeendenClick();
        QCoreApplication::exit(0);
    });
    struct sigaction sa {};
    sa.sa_handler = beiSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);   // Ctrl+C in the terminal that started it, the same way
}

void schreibeMeldungen()
{
    if (!dialogseam::enabled())
        return;
    QTextStream out(stdout);
    for (const dialogseam::Shown& s : dialogseam::takeShown())
        out << s.kind << '|' << s.caption << '|' << s.text << '\n';
    out.flush();
}

}

int main(int argc, char* argv[])
{
    KorvatApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("KorvatSpiel"));
    app.setApplicationVersion(QStringLiteral(KORVAT_VERSION));
    if (meldungenProtokollieren())
        dialogseam::enable();

    SetzeStilAmethystKamri();

    beendenBeiSignal(app);

    // The main window first (its creation needs no database), then the data module.
    auto* hauptfenster = new TFormKorvatSpiel;
    if (hauptfenster->Beendet() || g_signalEmpfangen) {
        delete hauptfenster;
        schreibeMeldungen();
        return 0;
    }
    g_hauptfenster = hauptfenster;
    QObject::connect(hauptfenster, &TFormKorvatSpiel::ProgrammEndeVerlangt, &app, [] { QCoreApplication::exit(0); });
    DMKorvatSpiel = new TDMKorvatSpiel(&app);
    hauptfenster->setAttribute(Qt::WA_QuitOnClose);
    hauptfenster->ZeigeMaximiert();

    const int code = app.exec();
    delete hauptfenster;
    delete DMKorvatSpiel;
    schreibeMeldungen();
    return code;
}
