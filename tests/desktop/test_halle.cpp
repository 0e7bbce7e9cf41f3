// The built KorvatSpiel and Tavlux on a desktop as a hall's computer has it: the scorer works in
// the match window on the left monitor, the scoreboard runs on the right one, and a window manager
// hands the keyboard to whatever it likes. The scorer's keys are sent as a keyboard sends them, to
// whichever window has the keyboard. Whatever the scoreboard shows on its own (itself, its
// outage box, its box going again) never takes the keyboard from the scorer, so no goal and no
// clock key is lost; its box is drawn with its text on the hall's screen; and the scoreboard
// holds nothing of KorvatSpiel's open, so KorvatSpiel's attachment ends with KorvatSpiel. A board
// the hall clicks takes the keyboard; after Esc it is back in the match window.
#include "common/installation.h"
#include "db/query.h"
#include "tests/support/builder.h"
#include "tests/support/halldesktop.h"
#include "tests/support/haltedserver.h"
#include "tests/support/testdb.h"
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <memory>
#include <sys/syscall.h>
#include <unistd.h>

using testsupport::HallDesktop;
using testsupport::Helfer;
using testsupport::TestServer;

namespace {

// The process running the program file, 0 when none does.
pid_t prozess(const QString& programm)
{
    for (const QString& e : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (e.toInt() > 0 && QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(e)) == programm)
            return pid_t(e.toInt());
    return 0;
}

QList<int> kanaele(pid_t pid)
{
    QList<int> fds;
    for (const QString& fd : QDir(QStringLiteral("/proc/%1/fd").arg(pid)).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
        fds << fd.toInt();
    return fds;
}

// The descriptors of `erbe` beyond 0, 1 and 2 that are open files of `von` (the kernel compares
// the open files themselves, not their names).
QStringList geteilteKanaele(pid_t erbe, pid_t von)
{
    constexpr int kcmpFile = 0;
    QStringList geteilt;
    const QList<int> seine = kanaele(von);
    for (int fd : kanaele(erbe)) {
        if (fd <= 2)
            continue;
        for (int anderer : seine)
            if (::syscall(SYS_kcmp, erbe, von, kcmpFile, fd, anderer) == 0)
                geteilt << QStringLiteral("%1 (%2)").arg(fd).arg(QFile::symLinkTarget(QStringLiteral("/proc/%1/fd/%2").arg(erbe).arg(fd)));
    }
    return geteilt;
}

// Both programs in a program folder of their own beside their settings. Neither may start the
// server a test stops: its binary is not there. The scoreboard, which KorvatSpiel starts and which
// outlives it, is ended when this goes, and the server runs again.
class Programmordner {
public:
    bool anlegen(testsupport::TestDatabase& t)
    {
        for (const char* name : {"korvatspiel", "tavlux"}) {
            const QString quelle = QStringLiteral(KORVAT_BINARY_DIR "/program/") + QLatin1String(name);
            if (!QFileInfo::exists(quelle) || !QFile::copy(quelle, datei(QLatin1String(name)))) {
                qWarning("the programs are not built");
                return false;
            }
        }
        Installation inst = TestServer::instance().installation(m_ordner.path(), t.connection());
        inst.connectivityHost1 = QStringLiteral("keiner.invalid");
        inst.connectivityHost2 = QStringLiteral("keiner.invalid");
        inst.serverBinary = serverBinary;
        inst.save();
        return true;
    }
    // Set before anlegen: a test whose server only stops may name the real one.
    QString serverBinary = QStringLiteral("/nonexistent/firebird");
    ~Programmordner()
    {
        for (pid_t p = prozess(tavlux()); p; p = prozess(tavlux())) {
            ::kill(p, SIGKILL);
            QTest::qWait(100);
        }
        TestServer::instance().startServer();   // when a test stopped while it was down
    }
    QString datei(const QString& name) const { return m_ordner.filePath(name); }
    QString tavlux() const { return QDir(m_ordner.path()).canonicalPath() + QStringLiteral("/tavlux"); }

private:
    QTemporaryDir m_ordner{QDir::tempPath() + QStringLiteral("/korvat-halle-XXXXXX")};
};

// The board of the scoreboard process: its window that fills a monitor.
qulonglong brettVon(const HallDesktop& desk, pid_t tavlux, qulonglong ausser = 0)
{
    for (qulonglong f : desk.fenster(QStringLiteral("^Tavlux$"), tavlux))
        if (f != ausser && desk.geometrie(f).size() == QSize(1920, 1080))
            return f;
    return 0;
}

// The share of pixels of the part darker than `unter` (0 to 255 grey).
double dunkel(const QImage& bild, const QRect& teil, int unter)
{
    int n = 0, d = 0;
    for (int y = teil.top(); y <= teil.bottom(); ++y)
        for (int x = teil.left(); x <= teil.right(); ++x, ++n)
            d += qGray(bild.pixel(x, y)) < unter ? 1 : 0;
    return n ? double(d) / n : 0.0;
}

// The rows of a hall's desktop: one X screen of two monitors under each window manager named, and
// two X screens under each named (openbox manages the first screen only, xfwm4 both).
void desktopZeilen(const QStringList& einSchirm, const QStringList& zweiXSchirme)
{
    QTest::addColumn<int>("schirme");
    QTest::addColumn<QString>("wm");
    for (const QString& wm : einSchirm)
        QTest::addRow("one screen of two monitors, %s", wm.isEmpty() ? "no window manager" : qPrintable(wm))
            << int(HallDesktop::Schirme::ZweiMonitore) << wm;
    for (const QString& wm : zweiXSchirme)
        QTest::addRow("two X screens, %s", wm.isEmpty() ? "no window manager" : qPrintable(wm))
            << int(HallDesktop::Schirme::ZweiXBildschirme) << wm;
}

// A matchday on the hall's desktop: KorvatSpiel started, its start-up question answered, the
// scoreboard started from the main window ("Anzeige Starten" clicked) and the first game opened
// from the keyboard, as a scorer does it. Failures are the test's (QTest::currentTestFailed()).
struct Spieltag {
    HallDesktop& desk;
    testsupport::TestDatabase t;
    Programmordner ordner;
    std::unique_ptr<Helfer> korvat;
    QString spiel;
    pid_t tavlux = 0;
    qulonglong haupt = 0, brett = 0, spielfenster = 0;

    explicit Spieltag(HallDesktop& d) : desk(d) {}

    qulonglong einziges(const QString& muster, pid_t pid = 0) const
    {
        const QList<qulonglong> f = desk.fenster(muster, pid);
        return f.size() == 1 ? f.first() : 0;
    }
    QString aktivTitel() const { return desk.titel(desk.aktivesFenster()); }
    // The court's display row: score and whether the clock runs; and the game row's score.
    QString anzeige()
    {
        return testsupport::zeile(t.db(), QStringLiteral("select torelinks || ':' || torerechts, uhrlaeuft from anzeigetore where flaeche = '0'"));
    }
    QString gespeichert()
    {
        return testsupport::zeile(t.db(), QStringLiteral("select tore1, tore2 from spiele where spiel_id = ") + spiel);
    }

    void starten(bool zweiX)
    {
        hauptfenster();
        if (!QTest::currentTestFailed())
            anzeigeStarten(zweiX);
        if (!QTest::currentTestFailed())
            spielOeffnen();
    }

    // KorvatSpiel started, its start-up question answered: the main window has the keyboard.
    void hauptfenster()
    {
        const testsupport::Competition c = testsupport::CompetitionBuilder(t.db()).tournament();
        spiel = QString::number(c.games[0].id);
        {
            db::Query q(t.db(), QStringLiteral("update optionen set blitztabelle = '1'"));
            q.exec();
        }
        QVERIFY(ordner.anlegen(t));
        korvat = std::make_unique<Helfer>(QStringList{ordner.datei(QStringLiteral("korvatspiel"))},
                                          desk.umgebung() << QStringLiteral("SDL_AUDIODRIVER=dummy"),
                                          ordner.datei(QStringLiteral("korvatspiel.log")));

        // The start-up question, answered as a scorer answers it.
        QTRY_VERIFY_WITH_TIMEOUT(einziges(QStringLiteral("^Live-Upload")) != 0, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(aktivTitel(), QStringLiteral("Live-Upload"), 5000);
        desk.taste(QStringLiteral("Escape"));
        QTRY_VERIFY_WITH_TIMEOUT((haupt = einziges(QStringLiteral("^Korvat Matchpult$"))) != 0, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(desk.aktivesFenster(), haupt, 5000);
    }

    void anzeigeStarten(bool zweiX)
    {
        // "Anzeige Starten", clicked: right of the game list, below the menu bar.
        const QRect g = desk.geometrie(haupt);
        desk.klick(g.topLeft() + QPoint(1400 + 70, 391 + 25 + 12));
        QTRY_VERIFY_WITH_TIMEOUT((tavlux = prozess(ordner.tavlux())) != 0, 10000);
        QVERIFY2(QTest::qWaitFor([&] { return (brett = brettVon(desk, tavlux)) != 0; }, 20000), qPrintable(desk.lage()));
        // On the hall's monitor, whatever the window manager would have made of it.
        QCOMPARE(desk.geometrie(brett).topLeft(), QPoint(zweiX ? 0 : 1920, 0));
        // The window manager has had its say.
        QTest::qWait(1500);
        QVERIFY2(desk.aktivesFenster() == haupt, qPrintable(desk.lage()));
    }

    void spielOeffnen()
    {
        // The game, opened from the keyboard.
        desk.taste(QStringLiteral("alt+s"));
        QTRY_VERIFY_WITH_TIMEOUT((spielfenster = einziges(QStringLiteral("^Spiel   ---"))) != 0, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(desk.aktivesFenster(), spielfenster, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(anzeige(), QStringLiteral("0:0|0"), 10000);
    }
};

}

class TestHalle : public QObject {
    Q_OBJECT

private slots:
    void scorersKeysStayWithTheMatchWindow_data()
    {
        desktopZeilen({QStringLiteral("openbox"), QStringLiteral("metacity"), QStringLiteral("xfwm4"), QString()},
                 {QString(), QStringLiteral("openbox"), QStringLiteral("xfwm4")});
    }
    void scorersKeysStayWithTheMatchWindow()
    {
        QFETCH(int, schirme);
        QFETCH(QString, wm);
        const bool zweiX = HallDesktop::Schirme(schirme) == HallDesktop::Schirme::ZweiXBildschirme;
        HallDesktop desk(HallDesktop::Schirme(schirme), wm);
        QVERIFY2(desk.bereit(), qPrintable(desk.fehler()));
        Spieltag tag(desk);
        tag.starten(zweiX);
        if (QTest::currentTestFailed())
            return;
        const pid_t tavlux = tag.tavlux;
        QCOMPARE(geteilteKanaele(tavlux, tag.korvat->pid()), QStringList());

        // The clock started and three goals.
        for (const char* k : {"ctrl+F8", "F5", "F9", "F5"})
            desk.taste(QLatin1String(k));
        QTRY_COMPARE_WITH_TIMEOUT(tag.anzeige(), QStringLiteral("2:1|1"), 10000);
        QCOMPARE(tag.aktivTitel(), desk.titel(tag.spielfenster));

        // The database goes: the scoreboard says so in its box on the hall's screen.
        TestServer::instance().killServer();
        qulonglong box = 0;
        QTRY_VERIFY_WITH_TIMEOUT((box = tag.einziges(QStringLiteral("^Fehler-Meldung$"), tavlux)) != 0, 20000);
        QTest::qWait(1000);
        QCOMPARE(tag.aktivTitel(), desk.titel(tag.spielfenster));
        for (const char* k : {"F5", "F5", "F9", "ctrl+F6"}) {
            desk.taste(QLatin1String(k));
            QCOMPARE(tag.aktivTitel(), desk.titel(tag.spielfenster));
        }

        // Drawn with its text: the light face of the box, dark letters on the band of its text.
        const QRect wo = desk.geometrie(box);
        const QImage bild = desk.bild(zweiX ? 1 : 0);
        const QString bildname = QStringLiteral(KORVAT_BINARY_DIR "/tests/screenshots/halle-%1.png")
                                     .arg(QString::fromLatin1(QTest::currentDataTag()).replace(QRegularExpression("[^A-Za-z0-9]+"), "-"));
        QDir().mkpath(QFileInfo(bildname).absolutePath());
        bild.save(bildname);
        QVERIFY2(!bild.isNull(), "no screenshot");
        QCOMPARE(wo.size(), QSize(698, 234));
        QVERIFY2(zweiX ? wo.left() >= 0 : wo.left() >= 1920, qPrintable(bildname + "\n" + desk.lage()));   // on the hall's monitor
        const QRect flaeche = wo.adjusted(4, 4, -4, -4);
        const QRect textband(wo.left() + 24 + 72, wo.top() + 16 + 67, 569, 20);
        QVERIFY2(dunkel(bild, flaeche, 128) < 0.25, qPrintable(bildname));
        const double buchstaben = dunkel(bild, textband, 100);
        QVERIFY2(buchstaben > 0.02 && buchstaben < 0.5, qPrintable(QStringLiteral("%1: %2").arg(bildname).arg(buchstaben)));

        // The database is back: the box goes by itself, the keyboard stays where it is, and what
        // the scorer pressed meanwhile is stored.
        TestServer::instance().startServer();
        // Gone: not found three times running (a search may miss a window that is there).
        int nichtGefunden = 0;
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         nichtGefunden = desk.fenster(QStringLiteral("^Fehler-Meldung$"), tavlux).isEmpty() ? nichtGefunden + 1 : 0;
                         return nichtGefunden >= 3;
                     },
                     20000),
                 qPrintable(desk.lage()));
        QTRY_COMPARE_WITH_TIMEOUT(tag.anzeige(), QStringLiteral("4:2|0"), 20000);
        QTest::qWait(1000);
        QCOMPARE(tag.aktivTitel(), desk.titel(tag.spielfenster));
        for (const char* k : {"F5", "ctrl+F8"})
            desk.taste(QLatin1String(k));
        QTRY_COMPARE_WITH_TIMEOUT(tag.anzeige(), QStringLiteral("5:2|1"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(tag.gespeichert(), QStringLiteral("5|2"), 10000);
        QCOMPARE(tag.aktivTitel(), desk.titel(tag.spielfenster));

        // KorvatSpiel killed: its attachment ends with it, the scoreboard holding none of it.
        const pid_t korvatPid = tag.korvat->pid();
        const QString anmeldungen =
            QStringLiteral("select count(*) from mon$attachments where mon$remote_pid = %1").arg(korvatPid);
        QVERIFY(testsupport::zeile(tag.t.db(), anmeldungen) != QStringLiteral("0"));
        ::kill(korvatPid, SIGKILL);
        tag.korvat->beenden();
        QTRY_COMPARE_WITH_TIMEOUT(testsupport::zeile(tag.t.db(), anmeldungen), QStringLiteral("0"), 10000);
        QVERIFY(prozess(tag.ordner.tavlux()) == tavlux);
    }

    // The hall clicks the board while the scorer plays: it takes the keyboard as any window does,
    // and Esc closes it; the launcher (started without arguments) opens the next one at once, and
    // the keyboard goes back to the match window, where the scorer's next goal counts.
    void clickedBoardTakesTheKeyboard_data()
    {
        desktopZeilen({QStringLiteral("openbox"), QStringLiteral("metacity"), QStringLiteral("xfwm4")}, {QStringLiteral("xfwm4")});
    }
    void clickedBoardTakesTheKeyboard()
    {
        QFETCH(int, schirme);
        QFETCH(QString, wm);
        const bool zweiX = HallDesktop::Schirme(schirme) == HallDesktop::Schirme::ZweiXBildschirme;
        HallDesktop desk(HallDesktop::Schirme(schirme), wm);
        QVERIFY2(desk.bereit(), qPrintable(desk.fehler()));
        Spieltag tag(desk);
        tag.starten(zweiX);
        if (QTest::currentTestFailed())
            return;
        const qulonglong brett = tag.brett;

        desk.klick(zweiX ? QPoint(960, 540) : QPoint(1920 + 960, 540), zweiX ? 1 : 0);
        QTRY_COMPARE_WITH_TIMEOUT(desk.aktivesFenster(), brett, 5000);
        desk.taste(QStringLiteral("Escape"));
        qulonglong neues = 0;
        QVERIFY2(QTest::qWaitFor([&] { return (neues = brettVon(desk, tag.tavlux, brett)) != 0; }, 20000),
                 qPrintable(desk.lage()));
        QCOMPARE(desk.geometrie(neues).topLeft(), QPoint(zweiX ? 0 : 1920, 0));
        QCOMPARE(desk.fenster(QStringLiteral("^Tavlux$"), tag.tavlux).size(), 2);   // the launcher and the new board

        // The window manager has had its say; the scorer's next goal counts.
        QTest::qWait(1500);
        desk.taste(QStringLiteral("F5"));
        QTRY_COMPARE_WITH_TIMEOUT(tag.anzeige(), QStringLiteral("1:0|0"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(tag.gespeichert(), QStringLiteral("1|0"), 10000);
        QVERIFY2(desk.aktivesFenster() == tag.spielfenster, qPrintable(desk.lage()));
    }

    // The main window closed by the window manager while the server says nothing: after a game was
    // played and stored (the writer's connection cannot be let go of cleanly), and while the writer
    // connects to the stopped server (the closing steps of a game that could not be opened are its
    // first job). The program is gone within 3 s, and a new start comes up while the server still
    // says nothing.
    void closedWhileTheServerHangs_data()
    {
        QTest::addColumn<bool>("nachEinemSpiel");
        QTest::newRow("after a game") << true;
        QTest::newRow("while the writer connects") << false;
    }
    void closedWhileTheServerHangs()
    {
        QFETCH(bool, nachEinemSpiel);
        HallDesktop desk(HallDesktop::Schirme::ZweiMonitore, QStringLiteral("openbox"));
        QVERIFY2(desk.bereit(), qPrintable(desk.fehler()));
        Spieltag tag(desk);
        // The server only stops in this test: the real program may answer on the port.
        tag.ordner.serverBinary = QStringLiteral("/usr/sbin/firebird");
        tag.hauptfenster();
        if (QTest::currentTestFailed())
            return;
        std::unique_ptr<testsupport::AngehaltenerServer> halt;
        if (nachEinemSpiel) {
            tag.spielOeffnen();
            if (QTest::currentTestFailed())
                return;
            for (const char* k : {"ctrl+F8", "F5", "ctrl+F6", "Return"})
                desk.taste(QLatin1String(k));
            QTRY_COMPARE_WITH_TIMEOUT(testsupport::zeile(tag.t.db(), "select tore1, tore2, gespielt from spiele where spiel_id = " + tag.spiel),
                                      QStringLiteral("1|0|J"), 10000);
            QTRY_VERIFY_WITH_TIMEOUT(desk.fenster(QStringLiteral("^Spiel   ---")).isEmpty(), 10000);
            halt = std::make_unique<testsupport::AngehaltenerServer>(60000);
        } else {
            halt = std::make_unique<testsupport::AngehaltenerServer>(60000);
            desk.taste(QStringLiteral("alt+s"));
            QTest::qWait(3000);   // the game could not be loaded; its closing steps wait on the server
            QVERIFY2(desk.fenster(QStringLiteral("^Spiel   ---")).isEmpty(), qPrintable(desk.lage()));
        }
        QVERIFY(halt->angehalten() > 0);
        QTRY_COMPARE_WITH_TIMEOUT(desk.aktivesFenster(), tag.haupt, 5000);
        QElapsedTimer seit;
        seit.start();
        desk.taste(QStringLiteral("alt+F4"));
        QVERIFY2(QTest::qWaitFor([&] { return !tag.korvat->laeuft(); }, 6000), qPrintable(desk.lage()));
        QVERIFY2(seit.elapsed() < 3000, qPrintable(QStringLiteral("ended after %1 ms").arg(seit.elapsed())));

        // Started again while the server still says nothing: it comes up, no box saying that it runs.
        Helfer wieder({tag.ordner.datei(QStringLiteral("korvatspiel"))}, desk.umgebung() << QStringLiteral("SDL_AUDIODRIVER=dummy"),
                      tag.ordner.datei(QStringLiteral("korvatspiel-wieder.log")));
        QVERIFY2(QTest::qWaitFor([&] { return !desk.fenster(QStringLiteral("^Korvat Matchpult$"), wieder.pid()).isEmpty(); }, 20000),
                 qPrintable(desk.lage()));
        QVERIFY(desk.fenster(QStringLiteral("^KorvatSpiel   ---   Meldung$"), wieder.pid()).isEmpty());
        QVERIFY(!halt->vomWaechter());
    }
};

QTEST_GUILESS_MAIN(TestHalle)
#include "test_halle.moc"
