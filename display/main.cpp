// Tavlux, the scoreboard program: the launcher, then the data module, then the message loop.
#include "common/defaulthandler.h"
#include "display/anzeige.h"
#include "display/dmanzeige.h"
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

    FormTavlux = new TFormTavlux(KorvatApplication::arguments().mid(1));
    DMTavlux = new TDMTavlux;
    FormTavlux->show();
    const int rc = app.exec();
    delete FormTavlux;
    delete DMTavlux;
    return rc;
}
