// KorvatSpiel, the matchday program at the scorer's table.
#include "common/defaulthandler.h"
#include "common/dialogseam.h"
#include "matchday/amethyst.h"
#include "matchday/dmkospiel.h"
#include "matchday/kospiel.h"
#include <QTextStream>
#include <cstdio>

namespace {

// With KORVATSPIEL_MELDUNGEN=stdout the program shows no message or question box: each one is
// written to standard output as "kind|caption|text" (questions answered No), for scripted runs
// of the start-up's outcomes, which end in a box before any window could be driven.
bool meldungenProtokollieren()
{
    return qEnvironmentVariable("KORVATSPIEL_MELDUNGEN") == QLatin1String("stdout");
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

    // The main window first (its creation needs no database), then the data module.
    auto* hauptfenster = new TFormKorvatSpiel;
    if (hauptfenster->Beendet()) {
        delete hauptfenster;
        schreibeMeldungen();
        return 0;
    }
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
