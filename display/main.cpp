// Tavlux, the scoreboard program: the launcher, then the data module, then the message loop.
#include "common/defaulthandler.h"
#include "common/signalende.h"
#include "display/anzeige.h"
#include "display/dmanzeige.h"
#include "display/kospiel.h"
#include <QFont>

int main(int argc, char** argv)
{
    // The layouts place every element in pixels of a 1920 x 1080 screen; no scaling between.
    if (qEnvironmentVariableIsEmpty("QT_ENABLE_HIGHDPI_SCALING"))
        qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    KorvatApplication app(argc, argv);
    KorvatApplication::setApplicationName(QStringLiteral("Tavlux"));
    QFont::insertSubstitution(QStringLiteral("Arial Narrow"), QStringLiteral("Liberation Sans Narrow"));
    QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));

    // A signal (KorvatSpiel's "Anzeige Beenden", a system shutdown) ends the program as "Beenden"
    // does, with the scoreboard or a box open too. Installed before the launcher is made.
    BeendenBeiSignal(app, [] {
        if (FormKorvatSpiel)
            FormKorvatSpiel->close();
        if (FormTavlux)
            FormTavlux->BeendenClick();
    });

    FormTavlux = new TFormTavlux(KorvatApplication::arguments().mid(1));
    DMTavlux = new TDMTavlux;
    // Showing runs the first activation, whose failure is reported in a box of its own loop; a
    // signal taken there has ended the program already.
    FormTavlux->show();
    const int rc = SignalEmpfangen() ? 0 : app.exec();
    EndeBegonnen();
    delete FormTavlux;
    delete DMTavlux;
    return NachProgrammende(rc);
}
