// Tavlux and SIGTERM (KorvatSpiel's "Anzeige Beenden", a system shutdown) or SIGINT (Ctrl+C): the
// built program as a process of its own ends at once with code 0, on the launcher alone, with
// the scoreboard open, and with the box of a database it could not open still up (a box shown
// before the program's own event loop runs), although the database client catches the signal.
#include "common/installation.h"
#include "db/query.h"
#include "tests/support/haltedserver.h"
#include "tests/support/testdb.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <optional>

namespace {

enum class Lage { Launcher, Brett, Fehlerbox, BrettServerHaengt };

int zahl(db::Database& d, const QString& sql, qint64 pid = 0)
{
    db::Query q(d, sql);
    if (pid)
        q.setParam(QStringLiteral("P"), QString::number(pid));
    q.open();
    return q.integer(QStringLiteral("n"));
}

}

class TestTavluxSignal : public QObject {
    Q_OBJECT

private slots:
    void signalEndsTheProgram_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<int>("lage");
        QTest::newRow("SIGTERM, the launcher waiting (with an argument)") << int(SIGTERM) << int(Lage::Launcher);
        QTest::newRow("SIGINT, the launcher waiting (with an argument)") << int(SIGINT) << int(Lage::Launcher);
        QTest::newRow("SIGTERM, the scoreboard open") << int(SIGTERM) << int(Lage::Brett);
        QTest::newRow("SIGINT, the scoreboard open") << int(SIGINT) << int(Lage::Brett);
        QTest::newRow("SIGTERM, the box of a database that does not open") << int(SIGTERM) << int(Lage::Fehlerbox);
        QTest::newRow("SIGTERM, the scoreboard open, the server stopped") << int(SIGTERM) << int(Lage::BrettServerHaengt);
        QTest::newRow("SIGINT, the scoreboard open, the server stopped") << int(SIGINT) << int(Lage::BrettServerHaengt);
    }
    void signalEndsTheProgram()
    {
        QFETCH(int, signal);
        QFETCH(int, lage);
        testsupport::TestDatabase t;

        // The program folder is the binary's folder: a copy of the binary beside its settings.
        QTemporaryDir ordner(QDir::tempPath() + QStringLiteral("/tavlux-signal-XXXXXX"));
        const QString quelle = QStringLiteral(KORVAT_BINARY_DIR "/program/tavlux");
        const QString programm = ordner.filePath(QStringLiteral("tavlux"));
        QVERIFY2(QFileInfo::exists(quelle), "the tavlux program is not built");
        QVERIFY(QFile::copy(quelle, programm));
        Installation inst = testsupport::TestServer::instance().installation(ordner.path(), t.connection());
        if (Lage(lage) == Lage::Fehlerbox)
            inst.localDatabase += QStringLiteral(".fehlt");
        inst.save();

        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.start(programm, Lage(lage) == Lage::Launcher ? QStringList{QStringLiteral("warten")} : QStringList{});
        QVERIFY(p.waitForStarted());
        const qint64 pid = p.processId();
        switch (Lage(lage)) {
        case Lage::Launcher:   // its activation has opened the database
            // Seen once is enough: the check of the server's login attaches and detaches before the
            // activation's own attachment, so a check repeated right after can miss it.
            QVERIFY(QTest::qWaitFor([&] {
                return p.state() != QProcess::Running
                    || zahl(t.db(), QStringLiteral("select count(*) as n from mon$attachments where mon$remote_pid = :P"), pid) > 0;
            }, 30000));
            break;
        case Lage::Brett:   // the scoreboard's activation has added its missing layout rows
        case Lage::BrettServerHaengt:
            QTRY_VERIFY_WITH_TIMEOUT(p.state() != QProcess::Running
                                         || zahl(t.db(), QStringLiteral("select count(*) as n from darstellung "
                                                                        "where name = 'Linie-Spiel'")) > 0,
                                     30000);
            break;
        case Lage::Fehlerbox:   // nothing to see from outside: the open fails at once
            QTest::qWait(1500);
            break;
        }
        QVERIFY2(p.state() == QProcess::Running, p.readAllStandardError().constData());
        QTest::qWait(300);
        QVERIFY(p.state() == QProcess::Running);

        // Stopped (it keeps its socket open and answers nothing) from before the signal to after the end.
        std::optional<testsupport::AngehaltenerServer> halt;
        if (Lage(lage) == Lage::BrettServerHaengt) {
            halt.emplace(20000);
            QVERIFY(halt->angehalten() > 0);
            QTest::qWait(500);   // the board's calls meet the stopped server
        }
        QCOMPARE(::kill(pid_t(pid), signal), 0);
        QVERIFY2(p.waitForFinished(3000), "the program went on after the signal");
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        if (halt)
            QVERIFY(!halt->vomWaechter());
    }
};

QTEST_GUILESS_MAIN(TestTavluxSignal)
#include "test_tavlux_signal.moc"
