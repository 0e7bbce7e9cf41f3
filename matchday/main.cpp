// KorvatSpiel, the matchday program at the scorer's table.
#include "common/defaulthandler.h"
#include "common/dialogseam.h"
#include "common/signalende.h"
#include "matchday/amethyst.h"
#include "matchday/dmkospiel.h"
#include "matchday/kospiel.h"
#include <QPointer>
#include <QTextStream>

namespace {

// With KORVATSPIEL_MELDUNGEN=stdout the program shows no message or question box: each one is
// written to standard output as "kind|caption|text" (questions answered No), for scripted runs
// of the start-up's outcomes, which end in a box before any window could be driven.
bool meldungenProtokollieren()
{
    return qEnvironmentVariable("KORVATSPIEL_MELDUNGEN") == QLatin1String("stdout");
}

// The main window, once it is made; a signal before that ends the program without it.
QPointer<TFormKorvatSpiel> g_hauptfenster;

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

    // A signal ends the program as "Beenden" does.
    BeendenBeiSignal(app, [] {
        if (g_hauptfenster)
            g_hauptfenster->BeendenClick();
    });

    // The main window first (its creation needs no database), then the data module.
    auto* hauptfenster = new TFormKorvatSpiel;
    if (hauptfenster->Beendet() || SignalEmpfangen()) {
        delete hauptfenster;
        schreibeMeldungen();
        return NachProgrammende(0);
    }
    g_hauptfenster = hauptfenster;
    QObject::connect(hauptfenster, &TFormKorvatSpiel::ProgrammEndeVerlangt, &app, [] { QCoreApplication::exit(0); });
    DMKorvatSpiel = new TDMKorvatSpiel(&app);
    hauptfenster->setAttribute(Qt::WA_QuitOnClose);
    hauptfenster->ZeigeMaximiert();

    const int code = app.exec();
    EndeBegonnen();
    delete hauptfenster;
    delete DMKorvatSpiel;
    schreibeMeldungen();
    return NachProgrammende(code);
}
