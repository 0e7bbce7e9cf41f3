// Tavlux's start-up: the picture-format test of the data module, the launcher with its button
// and menus, the database opened at its activation, the scoreboard opened at once and again after
// every Esc when started without arguments, also after an Esc during an outage (the launcher
// brings it back by itself once the database answers), and the placement on one, two or three
// screens (each screen setup in a process of its own, since the platform reads its screens at
// start).
#include "common/info.h"
#include "common/mifehler.h"
#include "display/anzeige.h"
#include "platform/dbserver.h"
#include "tests/display/scoreboard_helper.h"
#include <QAction>
#include <QDialog>
#include <QElapsedTimer>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTimer>

using tavluxtest::Spielzeile;
using tavluxtest::Umgebung;

namespace {

void spielVorbereiten(Umgebung& u) { tavluxtest::spielAufDemFeld(u, false); }

QString rechteck(const QRect& r) { return QStringLiteral("%1 %2 %3 %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()); }

// Centred on the other rectangle, to a pixel or two of rounding.
bool mittig(const QRect& innen, const QRect& aussen)
{
    const QPoint d = innen.center() - aussen.center();
    return qAbs(d.x()) <= 2 && qAbs(d.y()) <= 2;
}

// Child process: the launcher (with an argument, so it only waits) and one scoreboard on the
// given screens; prints what the parent checks.
int kindPlatzierung(int argc, char** argv)
{
    tavluxtest::plattformEinrichten(argv[2]);
    KorvatApplication app(argc, argv);
    KorvatApplication::setApplicationName(QStringLiteral("Tavlux"));
    dialogseam::enable();
    Installation::setCurrent(Installation::load(QString::fromLocal8Bit(argv[3])));
    TDMTavlux dm;
    TFormTavlux launcher({QStringLiteral("warten")});
    launcher.show();
    QCoreApplication::processEvents();
    std::printf("launcher %s\n", qPrintable(rechteck(launcher.frameGeometry())));
    std::printf("server %lld\n", static_cast<long long>(launcher.gestarteterServer()));
    {
        TFormKorvatSpiel brett(&launcher);
        brett.show();
        QCoreApplication::processEvents();
        std::printf("brett %s\n", qPrintable(rechteck(brett.geometry())));
        std::printf("aktiv %d\n", brett.aktiv() ? 1 : 0);
    }
    for (const dialogseam::Shown& s : dialogseam::shown())
        std::printf("box %s|%s|%s\n", qPrintable(s.kind), qPrintable(s.caption), qPrintable(s.text));
    // The real message: on the board, centred, neither modal nor taking the focus.
    dialogseam::enable(false);
    {
        TFormKorvatSpiel brett(&launcher);
        brett.show();
        QCoreApplication::processEvents();
        for (QMessageBox* m : brett.findChildren<QMessageBox*>())
            if (m->isVisible())
                std::printf("hinweis %s|%d|%d|%d\n", qPrintable(m->text()), m->isModal() ? 1 : 0,
                            m->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus) ? 1 : 0,
                            mittig(m->frameGeometry(), brett.frameGeometry()) ? 1 : 0);
    }
    std::fflush(stdout);
    return 0;
}

// Child process for the outage runs of the matchday tests: Tavlux's launcher and board on a program
// folder, starting the server as Tavlux does (but its servers end with this process), until it is
// ended.
int kindAusfall(int argc, char** argv)
{
    tavluxtest::plattformEinrichten("1920x1080");
    KorvatApplication app(argc, argv);
    KorvatApplication::setApplicationName(QStringLiteral("Tavlux"));
    dialogseam::enable();
    Installation::setCurrent(Installation::load(QString::fromLocal8Bit(argv[2])));
    Installation::setServersDetached(false);
    TDMTavlux dm;
    TFormTavlux launcher({QStringLiteral("warten")});
    launcher.show();
    TFormKorvatSpiel brett(&launcher);
    brett.show();
    std::printf("bereit\n");
    std::fflush(stdout);
    return app.exec();
}

// Child process on a real X server of separate screens: the launcher and one scoreboard, each
// with the index of the screen its window is on and its place there.
int kindXBildschirme(int argc, char** argv)
{
    KorvatApplication app(argc, argv);
    KorvatApplication::setApplicationName(QStringLiteral("Tavlux"));
    dialogseam::enable();
    Installation::setCurrent(Installation::load(QString::fromLocal8Bit(argv[2])));
    TDMTavlux dm;
    TFormTavlux launcher({QStringLiteral("warten")});
    launcher.show();
    if (!QTest::qWaitForWindowExposed(&launcher))
        return 1;
    auto bildschirm = [](QWidget* w) { return QGuiApplication::screens().indexOf(w->windowHandle()->screen()); };
    std::printf("launcher %lld %s\n", qlonglong(bildschirm(&launcher)), qPrintable(rechteck(launcher.frameGeometry())));
    {
        TFormKorvatSpiel brett(&launcher);
        brett.show();
        if (!QTest::qWaitForWindowExposed(&brett))
            return 1;
        std::printf("brett %lld %s\n", qlonglong(bildschirm(&brett)), qPrintable(rechteck(brett.geometry())));
    }
    std::fflush(stdout);
    return 0;
}

}

class TestTavluxLauncher : public QObject {
    Q_OBJECT

private slots:
    void init() { dialogseam::clear(); }

    void imageFormat_data()
    {
        QTest::addColumn<QByteArray>("daten");
        QTest::addColumn<qint64>("position");
        QTest::addColumn<int>("format");
        QTest::addColumn<qint64>("danach");
        QTest::newRow("seven bytes") << QByteArray("\xFF\xD8\xFF\xE0\x00\x10J", 7) << qint64(3) << int(ifUnknown) << qint64(3);
        QTest::newRow("JPEG") << QByteArray("\xFF\xD8\xFF\xE0\x01\x02\x03\x04", 8) << qint64(5) << int(ifJPG) << qint64(0);
        QTest::newRow("PNG signature") << QByteArray("\x89PNG\r\n\x1a\n\x00\x00", 10) << qint64(2) << int(ifPNG) << qint64(0);
        QTest::newRow("PNG without its full signature") << QByteArray("\x89PNG\r\n\x1a\x0b", 8) << qint64(0) << int(ifUnknown) << qint64(0);
        QTest::newRow("GIF") << QByteArray("GIF89a\x01\x00", 8) << qint64(0) << int(ifGIF) << qint64(0);
        QTest::newRow("bitmap") << QByteArray("BM\x36\x00\x00\x00\x00\x00", 8) << qint64(4) << int(ifBMP) << qint64(0);
        QTest::newRow("FF D9") << QByteArray("\xFF\xD9\xFF\xE0\x00\x00\x00\x00", 8) << qint64(0) << int(ifUnknown) << qint64(0);
        QTest::newRow("text") << QByteArray("Kirchberg") << qint64(0) << int(ifUnknown) << qint64(0);
        QTest::newRow("a real PNG") << tavluxtest::png(Qt::red) << qint64(0) << int(ifPNG) << qint64(0);
        QTest::newRow("a real JPEG") << tavluxtest::jpeg(Qt::red) << qint64(0) << int(ifJPG) << qint64(0);
    }
    void imageFormat()
    {
        QFETCH(QByteArray, daten);
        QFETCH(qint64, position);
        QFETCH(int, format);
        QFETCH(qint64, danach);
        TDMTavlux dm;
        QBuffer strom(&daten);
        QVERIFY(strom.open(QIODevice::ReadOnly));
        strom.seek(position);
        QCOMPARE(int(dm.GetImageFormat(strom)), format);
        QCOMPARE(strom.pos(), danach);
    }

    void launcherWindow()
    {
        Umgebung u;
        TFormTavlux launcher({QStringLiteral("1")});
        QCOMPARE(launcher.windowTitle(), QStringLiteral("Tavlux"));
        QCOMPARE(launcher.Anzeigen->text(), QStringLiteral("Anzeige Starten"));
        QCOMPARE(launcher.Anzeigen->geometry(), QRect(400, 255, 145, 25));
        QVERIFY(launcher.Anzeigen->isDefault());
        QCOMPARE(launcher.AnzeigeStarten->text(), QStringLiteral("Anzeige Starten"));
        QCOMPARE(launcher.Beenden->text(), QStringLiteral("&Beenden"));
        QCOMPARE(launcher.Beenden->shortcut(), QKeySequence(Qt::ALT | Qt::Key_F4));
        QCOMPARE(launcher.Info->text(), QStringLiteral("Info"));
        QStringList menues;
        for (QAction* a : launcher.menuBar()->actions())
            menues << a->text();
        QCOMPARE(menues, QStringList({"Anzeige", "Hilfe"}));
        // The test server answers on the installation's port: nothing is started.
        QCOMPARE(launcher.gestarteterServer(), 0);
    }

    void activationOpensAndClosingClosesTheDatabase()
    {
        Umgebung u;
        u.dm.IBDBKorvat.close();
        TFormTavlux launcher({QStringLiteral("1")});
        QVERIFY(!u.dm.IBDBKorvat.connected());
        launcher.show();
        QVERIFY(u.dm.IBDBKorvat.connected());
        QTest::qWait(100);
        QVERIFY(!FormKorvatSpiel);   // with an argument the launcher waits
        launcher.Beenden->trigger();
        QVERIFY(!launcher.isVisible());
        QVERIFY(!u.dm.IBDBKorvat.connected());
    }

    void aDatabaseThatDoesNotOpenIsReportedOnce()
    {
        Umgebung u;
        u.dm.IBDBKorvat.close();
        Installation inst = Installation::current();
        inst.localDatabase += QStringLiteral(".fehlt");
        Installation::setCurrent(inst);
        TFormTavlux launcher({QStringLiteral("1")});
        launcher.show();
        QCOMPARE(dialogseam::shown().size(), 1);
        QCOMPARE(dialogseam::shown().first().kind, QStringLiteral("fehler"));
        // Each closing of a window over it activates the launcher again: not reported again.
        for (int i = 0; i < 2; ++i) {
            auto* darueber = new QDialog(&launcher);
            darueber->show();
            darueber->close();
            delete darueber;
            QTest::qWait(50);
        }
        QCOMPARE(dialogseam::shown().size(), 1);
        QVERIFY(!u.dm.IBDBKorvat.connected());
    }

    void withAnArgumentTheButtonOpensTheScoreboardAndTheLauncherStays()
    {
        Umgebung u;
        spielVorbereiten(u);
        TFormTavlux launcher({QStringLiteral("egal")});
        launcher.show();
        int geoeffnet = 0;
        QTimer schliessen;
        schliessen.setInterval(20);
        connect(&schliessen, &QTimer::timeout, this, [&] {
            if (FormKorvatSpiel && FormKorvatSpiel->isVisible() && FormKorvatSpiel->aktiv()) {
                ++geoeffnet;
                QCOMPARE(FormKorvatSpiel->LToreLinks->caption(), QStringLiteral("1"));
                QTest::keyClick(FormKorvatSpiel, Qt::Key_Escape);
            }
        });
        schliessen.start();
        // Button, then the menu item; each opens one scoreboard, modally, until Esc.
        QTimer::singleShot(0, launcher.Anzeigen, &QPushButton::click);
        QTRY_COMPARE(geoeffnet, 1);
        QTRY_VERIFY(!FormKorvatSpiel);
        QTimer::singleShot(0, launcher.AnzeigeStarten, &QAction::trigger);
        QTRY_COMPARE(geoeffnet, 2);
        QTRY_VERIFY(!FormKorvatSpiel);
        QTest::qWait(200);
        QCOMPARE(geoeffnet, 2);
        QVERIFY(launcher.isVisible());
    }

    void withoutArgumentsTheScoreboardOpensAtOnceAndAgainAfterEsc()
    {
        Umgebung u;
        spielVorbereiten(u);
        TFormTavlux launcher({});
        int geoeffnet = 0;
        bool aufgehoert = false;
        QTimer treiber;
        treiber.setInterval(20);
        connect(&treiber, &QTimer::timeout, this, [&] {
            TFormKorvatSpiel* b = FormKorvatSpiel;
            if (!b || !b->isVisible() || !b->aktiv() || b->property("gesehen").toBool())
                return;
            b->setProperty("gesehen", true);
            ++geoeffnet;
            if (geoeffnet == 3) {
                // Ends the cycle: a hidden launcher does not become active again.
                launcher.hide();
                aufgehoert = true;
            }
            QTest::keyClick(b, Qt::Key_Escape);
        });
        treiber.start();
        launcher.show();
        QTRY_VERIFY_WITH_TIMEOUT(aufgehoert && !FormKorvatSpiel, 20000);
        QTest::qWait(200);
        QCOMPARE(geoeffnet, 3);
        QVERIFY(!FormKorvatSpiel);
    }

    // The server killed and unable to start (its configuration is gone), Esc on the board: the
    // launcher's open fails and is said once, in the real box, also when the box is closed by
    // hand and the launcher becomes active again. Once the server runs again the launcher gets
    // through by itself: the box goes and the board is back, following the game.
    void withoutArgumentsTheBoardComesBackAfterEscDuringAnOutage_data()
    {
        QTest::addColumn<bool>("vonHand");
        QTest::addColumn<bool>("selbstGestartet");   // the launcher's connect handler starts the server
        QTest::newRow("the box left open") << false << false;
        QTest::newRow("the box closed by hand") << true << false;
        QTest::newRow("the launcher starts the server itself") << false << true;
    }
    void withoutArgumentsTheBoardComesBackAfterEscDuringAnOutage()
    {
        QFETCH(bool, vonHand);
        QFETCH(bool, selbstGestartet);
        Umgebung u;
        spielVorbereiten(u);
        testsupport::TestServer& server = testsupport::TestServer::instance();
        const QString konfiguration = QDir(server.root()).filePath(QStringLiteral("firebird.conf"));
        const QString beiseite = konfiguration + QStringLiteral(".beiseite");
        struct Aufraeumen {
            QString k, b;
            ~Aufraeumen()
            {
                dialogseam::enable(true);
                if (QFile::exists(b))
                    QFile::rename(b, k);
                testsupport::TestServer::instance().startServer();
            }
        } aufraeumen{konfiguration, beiseite};
        dialogseam::enable(false);   // the real boxes

        TFormTavlux launcher({});
        // What the test does while a modal window is open runs from here, inside its loop; the
        // cycle of boards ends once the launcher is hidden, and only then does the test go on.
        enum Schritt { BrettOffen, Ausfall, BrettBoxZu, Esc, LauncherBox, Versuche, Zurueck, Ende };
        Schritt schritt = BrettOffen;
        QString fehler;   // what went wrong, with the step
        QPointer<TFormKorvatSpiel> erstesBrett;
        QStringList launcherBoxen;   // the texts of the launcher's boxes that came up
        QSet<QMessageBox*> gesehen;
        QElapsedTimer gesamt, boxOffen, zurueck;
        qint64 wiederDa = -1;
        QString toreLinks;
        QTimer treiber;
        treiber.setInterval(20);
        auto aufhoeren = [&](const QString& warum) {
            if (!warum.isEmpty() && fehler.isEmpty())
                fehler = QStringLiteral("step %1: %2").arg(int(schritt)).arg(warum);
            schritt = Ende;
            launcher.hide();
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible())
                    d->reject();
        };
        connect(&treiber, &QTimer::timeout, this, [&] {
            if (schritt == Ende)
                return;
            QMessageBox* box = nullptr;
            TFormFehler* brettBox = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* m = qobject_cast<QMessageBox*>(w); m && m->isVisible())
                    box = m;
                if (auto* f = qobject_cast<TFormFehler*>(w); f && f->isVisible())
                    brettBox = f;
            }
            if (box && !gesehen.contains(box)) {
                gesehen.insert(box);
                launcherBoxen << box->text();
            }
            TFormKorvatSpiel* b = FormKorvatSpiel;
            const bool brettAktiv = b && b->isVisible() && b->aktiv();
            if (gesamt.elapsed() > 60000)
                return aufhoeren(QStringLiteral("timed out"));
            switch (schritt) {
            case BrettOffen:
                if (!brettAktiv)
                    return;
                erstesBrett = b;
                b->IBEventsKorvatSpiel->setPingInterval(300);
                if (!QFile::rename(konfiguration, beiseite))
                    return aufhoeren(QStringLiteral("the configuration could not be moved"));
                server.killServer();
                schritt = Ausfall;
                return;
            case Ausfall:   // the board says so in its own box
                if (!brettBox)
                    return;
                brettBox->BitBtnAbbrechen->click();
                schritt = BrettBoxZu;
                return;
            case BrettBoxZu:
                if (brettAktiv && b->getrennt())
                    schritt = Esc;
                return;
            case Esc:
                QTest::keyClick(b, Qt::Key_Escape);
                schritt = LauncherBox;
                return;
            case LauncherBox:
                if (!box)
                    return;
                if (FormKorvatSpiel || !launcher.getrennt())
                    return aufhoeren(QStringLiteral("a board with the box, or no outage"));
                if (vonHand)
                    box->reject();
                boxOffen.start();
                schritt = Versuche;
                return;
            case Versuche:   // the box stays open; the attempts go on behind it without a word
                if (boxOffen.elapsed() < 2 * TFormKorvatSpiel::WiederholungsIntervall + 500)
                    return;
                if (bool(box) == vonHand || FormKorvatSpiel || !launcher.getrennt())
                    return aufhoeren(QStringLiteral("the box went or came, or a board came while the server was dead"));
                // The server can run again: the launcher's own connect handler starts it, or
                // the matchday program's does.
                QFile::rename(beiseite, konfiguration);
                if (!selbstGestartet)
                    server.startServer();
                zurueck.start();
                schritt = Zurueck;
                return;
            case Zurueck:
                if (!brettAktiv || b == erstesBrett || box)
                    return;
                wiederDa = zurueck.elapsed();
                toreLinks = b->LToreLinks->caption();
                aufhoeren({});
                return;
            case Ende:
                return;
            }
        });
        gesamt.start();
        treiber.start();
        launcher.show();
        QTRY_VERIFY_WITH_TIMEOUT(schritt == Ende && !FormKorvatSpiel, 70000);
        QVERIFY2(fehler.isEmpty(), qPrintable(fehler));
        QVERIFY2(wiederDa < 10000, qPrintable(QString::number(wiederDa)));
        QCOMPARE(launcherBoxen.size(), 1);
        QVERIFY(!launcher.getrennt());
        QCOMPARE(toreLinks, QStringLiteral("1"));   // the new board shows the game
    }

    // Started while the database cannot be opened: said once, also after the launcher was hidden
    // for a while and shown again; it goes on trying and opens the board once the database opens.
    void withoutArgumentsTheBoardOpensOnceTheDatabaseOpens()
    {
        Umgebung u;
        spielVorbereiten(u);
        u.dm.IBDBKorvat.close();
        const Installation normal = Installation::current();
        Installation daneben = normal;
        daneben.localDatabase += QStringLiteral(".fehlt");
        Installation::setCurrent(daneben);
        TFormTavlux launcher({});
        launcher.show();
        QCOMPARE(dialogseam::shown().size(), 1);
        QVERIFY(launcher.getrennt());
        launcher.hide();
        QTest::qWait(TFormKorvatSpiel::WiederholungsIntervall + 300);
        launcher.show();
        QTest::qWait(TFormKorvatSpiel::WiederholungsIntervall + 300);
        QCOMPARE(dialogseam::shown().size(), 1);
        QVERIFY(!FormKorvatSpiel);

        QString toreLinks;
        QTimer treiber;
        treiber.setInterval(20);
        connect(&treiber, &QTimer::timeout, this, [&] {
            TFormKorvatSpiel* b = FormKorvatSpiel;
            if (!b || !b->isVisible() || !b->aktiv() || !toreLinks.isEmpty())
                return;
            toreLinks = b->LToreLinks->caption();
            launcher.hide();   // ends the cycle
            QTest::keyClick(b, Qt::Key_Escape);
        });
        treiber.start();
        Installation::setCurrent(normal);
        QTRY_VERIFY_WITH_TIMEOUT(!toreLinks.isEmpty() && !FormKorvatSpiel, 2 * TFormKorvatSpiel::WiederholungsIntervall);
        QCOMPARE(toreLinks, QStringLiteral("1"));
        QCOMPARE(dialogseam::shown().size(), 1);
    }

    void infoOpensTheInformationWindow()
    {
        Umgebung u;
        TFormTavlux launcher({QStringLiteral("1")});
        launcher.show();
        QString produkt, ip, version;
        QTimer::singleShot(0, launcher.Info, &QAction::trigger);
        QTimer schliessen;
        schliessen.setInterval(20);
        connect(&schliessen, &QTimer::timeout, this, [&] {
            if (FormInfo && FormInfo->isVisible() && produkt.isEmpty()) {
                FormInfo->FormActivate();
                produkt = FormInfo->ProductName->text();
                ip = FormInfo->LIP->text();
                version = FormInfo->Version->text();
                FormInfo->BitBtnAbbrechen->click();
            }
        });
        schliessen.start();
        QTRY_VERIFY(!produkt.isEmpty());
        QTRY_VERIFY(!FormInfo);
        QCOMPARE(produkt, QStringLiteral("Tavlux"));
        QVERIFY(ip.startsWith(QStringLiteral("IP-Adresse: ")));
        QCOMPARE(version, QStringLiteral("Version " KORVAT_VERSION));
        QVERIFY(dialogseam::shown().isEmpty());
    }

    void placement_data()
    {
        QTest::addColumn<QString>("bildschirme");
        QTest::addColumn<QString>("launcher");
        QTest::addColumn<QString>("brett");
        QTest::addColumn<QString>("meldung");
        QTest::newRow("one monitor of 1920 x 1080") << "1920x1080" << "200 100 1520 880" << "0 0 1920 1080" << "";
        QTest::newRow("two monitors of 1920 x 1080") << "1920x1080,1920x1080" << "2120 100 1520 880" << "1920 0 1920 1080" << "";
        QTest::newRow("a second monitor of 1280 x 1024") << "1920x1080,1280x1024" << "2120 100 880 824" << "1920 0 1280 1024"
                                                         << "Bildschirmauflösung des 2. Monitors muss 1920 x 1080 sein!";
        QTest::newRow("one monitor of 1280 x 1024") << "1280x1024" << "200 100 880 824" << "0 0 1280 1024"
                                                    << "Bildschirmauflösung muss 1920 x 1080 sein!";
        QTest::newRow("three monitors: the second one") << "1920x1080,1920x1080,1600x900" << "2120 100 1520 880" << "1920 0 1920 1080" << "";
    }
    void placement()
    {
        QFETCH(QString, bildschirme);
        QFETCH(QString, launcher);
        QFETCH(QString, brett);
        QFETCH(QString, meldung);

        testsupport::TestDatabase t;
        testsupport::TestServer& server = testsupport::TestServer::instance();
        QTemporaryDir ordner;
        Installation inst = server.installation(ordner.path(), t.connection());
        inst.save();

        QProcess kind;
        testsupport::tieToTest(kind);
        kind.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        kind.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--platzierung"), bildschirme, ordner.path()});
        QVERIFY(kind.waitForFinished(60000));
        QCOMPARE(kind.exitCode(), 0);
        QMap<QString, QStringList> zeilen;
        for (const QString& z : QString::fromUtf8(kind.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            zeilen[z.section(QLatin1Char(' '), 0, 0)] << z.section(QLatin1Char(' '), 1);
        QCOMPARE(zeilen.value("launcher"), QStringList{launcher});
        QCOMPARE(zeilen.value("brett"), QStringList{brett});
        QCOMPARE(zeilen.value("server"), QStringList{"0"});
        QCOMPARE(zeilen.value("aktiv"), QStringList{"1"});
        if (meldung.isEmpty()) {
            QVERIFY(zeilen.value("box").isEmpty());
            QVERIFY(zeilen.value("hinweis").isEmpty());
        } else {
            QCOMPARE(zeilen.value("box"), QStringList{QStringLiteral("nachricht|Tavlux|") + meldung});
            QCOMPARE(zeilen.value("hinweis"), QStringList{meldung + QStringLiteral("|0|1|1")});
        }
    }

    // Two monitors that are two X screens: the launcher sits on the second, as the board does,
    // not over the scorer's main window on the first.
    void onTheSecondOfTwoXScreens()
    {
        tavluxtest::XBildschirme x("1920x1080,1920x1080");
        QVERIFY2(!x.display().isEmpty(), "Xvfb did not start");
        testsupport::TestDatabase t;
        QTemporaryDir ordner;
        testsupport::TestServer::instance().installation(ordner.path(), t.connection()).save();

        QProcess kind;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), x.display());
        env.insert(QStringLiteral("QT_ENABLE_HIGHDPI_SCALING"), QStringLiteral("0"));
        kind.setProcessEnvironment(env);
        testsupport::tieToTest(kind);
        kind.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        kind.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--x-bildschirme"), ordner.path()});
        QVERIFY(kind.waitForFinished(60000));
        QCOMPARE(kind.exitCode(), 0);
        const QStringList zeilen = QString::fromUtf8(kind.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Each X screen counts from its own corner.
        QCOMPARE(zeilen, QStringList({"launcher 1 200 100 1520 880", "brett 1 0 0 1920 1080"}));
    }
};

int main(int argc, char** argv)
{
    if (argc >= 4 && qstrcmp(argv[1], "--platzierung") == 0)
        return kindPlatzierung(argc, argv);
    if (argc >= 3 && qstrcmp(argv[1], "--x-bildschirme") == 0)
        return kindXBildschirme(argc, argv);
    if (argc >= 3 && qstrcmp(argv[1], "--ausfall") == 0)
        return kindAusfall(argc, argv);
    tavluxtest::plattformEinrichten("1920x1080");
    KorvatApplication app(argc, argv);
    KorvatApplication::setApplicationName(QStringLiteral("Tavlux"));
    dialogseam::enable();
    TestTavluxLauncher tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "test_tavlux_launcher.moc"
