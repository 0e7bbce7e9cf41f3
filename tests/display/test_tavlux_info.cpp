// The information window as Tavlux opens it: every label filled from the database connection,
// the program file and the machine, anew at each activation.
#include "common/info.h"
#include "common/versionen.h"
#include "tests/display/scoreboard_helper.h"
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <unistd.h>

using tavluxtest::Umgebung;

// Checks the label texts of TFormInfo against values read separately from the database connection,
// Qt and the operating system. Except for the address test, which calls only the static
// GetLocalIPs, the tests build the form on a connection and fill it through FormActivate, called
// directly or set off by showing and activating the window. Errors are read back from the
// dialogseam record, which init empties so that each test counts its boxes from zero.
class TestTavluxInfo : public QObject {
    Q_OBJECT

private slots:
    void init() { dialogseam::clear(); }

    void everyLabel()
    {
        Umgebung u;
        TFormInfo info(nullptr, u.dm.IBDBInfoKorvat.Database, QStringLiteral("Tavlux"), QCoreApplication::applicationFilePath());
        info.FormActivate();
        QCOMPARE(info.windowTitle(), QStringLiteral("Info"));
        QCOMPARE(info.ProductName->text(), QStringLiteral("Tavlux"));
        QCOMPARE(info.Version->text(), QStringLiteral("Version " KORVAT_VERSION));
        QCOMPARE(info.BitBtnAbbrechen->text(), QStringLiteral("OK"));
        QCOMPARE(info.LServerClientMapping->text(),
                 QStringLiteral("SQL-Dialect Server: 3    Client:     PageSize: %1").arg(u.dm.IBDBKorvat.pageSize()));
        QVERIFY2(QRegularExpression(QStringLiteral("^Firebirdversion: 3\\.0\\.\\d+$")).match(info.LDatenbank->text()).hasMatch(),
                 qPrintable(info.LDatenbank->text()));
        // The private server's configuration sets no mode: Firebird 3's default.
        const QRegularExpression speicher(QStringLiteral("^Datenbankspeicher: (\\d+) KB - Servermode: Super - ODS: 12\\.\\d$"));
        const auto m = speicher.match(info.LSpeicher->text());
        QVERIFY2(m.hasMatch(), qPrintable(info.LSpeicher->text()));
        // Read after the form took its own figure, and memory use moves in between, hence the wide
        // tolerance. With kb = 20000 the label may show 10000 to 30000; the + 1 keeps the bound
        // above zero for tiny values.
        const long long kb = u.dm.IBDBKorvat.currentMemory() / 1024;
        QVERIFY(qAbs(m.captured(1).toLongLong() - kb) < kb / 2 + 1);
        // The width spans both screens: 1920 + 1920 = 3840.
        QCOMPARE(info.LWindowsAufloesung->text(), QStringLiteral("Bilschirmauflösung: 3840 x 1080 - 96 DPI"));
        QVERIFY(info.LWindows->text().startsWith(QStringLiteral("Windows: ")));
        QVERIFY(info.LWindows->text().contains(QSysInfo::kernelVersion()));
        // Shows only that the label passes the function's result on; the format of the addresses
        // is checked in addressesAreIPv4JoinedByComma.
        QCOMPARE(info.LIP->text(), QStringLiteral("IP-Adresse: ") + TFormInfo::GetLocalIPs());
        // Zeroed and filled to at most 255 characters, so a name cut short still ends in a null
        // byte.
        char name[256] = {};
        ::gethostname(name, sizeof name - 1);
        QCOMPARE(info.LComputername->text(), QStringLiteral("Computername: ") + QString::fromLocal8Bit(name));
        // Plain text keeps a path or name containing < or & from being read as markup.
        for (QLabel* l : info.findChildren<QLabel*>())
            QCOMPARE(l->textFormat(), Qt::PlainText);
    }

    void pathsAreShownAsTheyAre()
    {
        Umgebung u;
        QTemporaryDir ordner;
        QDir(ordner.path()).mkpath(QStringLiteral("Halle Süd/Programm"));
        // Only the folder is created, not this file; the space and the umlaut must reach the
        // labels unchanged.
        const QString datei = ordner.path() + QStringLiteral("/Halle Süd/Programm/Tavlux");
        TFormInfo info(nullptr, u.dm.IBDBKorvat, QStringLiteral("Tavlux"), datei);
        info.FormActivate();
        QCOMPARE(info.LInstallationsordner->text(), QStringLiteral("Installationsordner: ") + ordner.path() + QStringLiteral("/Halle Süd/Programm"));
        QCOMPARE(info.LModul->text(), QStringLiteral("Modul: ") + datei);
        // A file that is not one of this system's programs has no version.
        QCOMPARE(info.Version->text(), QStringLiteral("Version "));
    }

    void addressesAreIPv4JoinedByComma()
    {
        const QString ips = TFormInfo::GetLocalIPs();
        // An empty result yields no parts, so a machine without an address passes.
        for (const QString& ip : ips.split(QStringLiteral(", "), Qt::SkipEmptyParts))
            QVERIFY2(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+\\.\\d+$")).match(ip).hasMatch(), qPrintable(ips));
    }

    void eachActivationFillsTheLabelsAnew()
    {
        Umgebung u;
        TFormInfo info(nullptr, u.dm.IBDBKorvat, QStringLiteral("Tavlux"), QCoreApplication::applicationFilePath());
        info.show();
        QTRY_VERIFY(info.LDatenbank->text().startsWith(QStringLiteral("Firebirdversion: ")));
        // A marker without the expected prefix: the last check can pass only if the label was
        // filled again.
        info.LDatenbank->setText(QStringLiteral("alt"));
        // Qt ignores activating the window that is already active, so it has to lose activation
        // first.
        QApplication::setActiveWindow(nullptr);
        QApplication::setActiveWindow(&info);
        QTRY_VERIFY(info.LDatenbank->text().startsWith(QStringLiteral("Firebirdversion: ")));
    }

    void aFailingQueryReachesTheDefaultHandlerAndLeavesTheLaterLabels()
    {
        Umgebung u;
        // A connection to a database that does not exist fails at the first statement.
        db::Database kaputt;
        testsupport::TestServer::instance().configure(kaputt, u.connection() + QStringLiteral(".fehlt"));
        TFormInfo fehler(nullptr, kaputt, QStringLiteral("Tavlux"), QCoreApplication::applicationFilePath());
        // Must survive, since the failing query ends the filling before this label's turn.
        fehler.LModul->setText(QStringLiteral("vorher"));
        fehler.show();
        QTRY_COMPARE(dialogseam::shown().size(), 1);
        QCOMPARE(dialogseam::shown().first().kind, QStringLiteral("fehler"));
        QCOMPARE(fehler.LModul->text(), QStringLiteral("vorher"));
        // The same failure at the next activations is not shown again.
        QApplication::setActiveWindow(nullptr);
        QApplication::setActiveWindow(&fehler);
        QApplication::setActiveWindow(nullptr);
        QApplication::setActiveWindow(&fehler);
        // Delivers pending events before the count; a waiting comparison would succeed at once and
        // miss a late second box.
        QCoreApplication::processEvents();
        QCOMPARE(dialogseam::shown().size(), 1);
    }
};

// everyLabel relies on these two screens for its resolution text.
TAVLUX_TEST_MAIN_SCREENS(TestTavluxInfo, "1920x1080,1920x1080")
#include "test_tavlux_info.moc"
