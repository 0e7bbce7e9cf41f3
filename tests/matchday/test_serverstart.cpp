// Starting the program folder's server never holds the program: with a server program that ends
// at once or never answers, the start-up's wait ends as soon as that is known and says why, a
// connect fails at once, and the match window's keys and retries go on while the real server is
// killed; once the real program is back, the next retry connects and the owed state is written.
#include "db/error.h"
#include "platform/dbserver.h"
#include "tests/matchday/gemessen.h"
#include "tests/support/langsam.h"
#include "tests/support/ports.h"
#include "tests/support/tied.h"
#include "tests/matchday/test_karten_spielfenster.h"
#include "tests/matchday/test_spielen_fixture.h"
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTimer>
#include <cerrno>
#include <csignal>
#include <functional>

using spielen::Bench;
using testsupport::Outcome;
using testsupport::TestServer;
using testsupport::timed;

namespace {

// A server program of the test's own: a shell script that notes each start in `starts` (its pid).
QString serverProgram(const QTemporaryDir& dir, const QString& body)
{
    QFile script(dir.filePath("firebird.sh"));
    if (!script.open(QIODevice::WriteOnly))
        return {};
    script.write("#!/bin/sh\necho $$ >> '" + dir.filePath("starts").toLocal8Bit() + "'\n" + body.toUtf8() + "\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return script.fileName();
}

QList<pid_t> starts(const QTemporaryDir& dir)
{
    QFile f(dir.filePath("starts"));
    QList<pid_t> pids;
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray& line : f.readAll().split('\n'))
            if (!line.isEmpty())
                pids << pid_t(line.toInt());
    return pids;
}

bool running(pid_t pid) { return ::kill(pid, 0) == 0; }

// A program folder of its own with a configured server root, on a port of its own (no start or
// pause of another case counts), whose server program is the script `body`; made current, and
// started detached as the programs start it.
Installation folderWithServer(const QTemporaryDir& dir, const QString& body)
{
    Installation inst;
    inst.programFolder = dir.path() + '/';
    QDir().mkpath(inst.firebirdRoot());
    QFile conf(inst.firebirdRoot() + "/firebird.conf");
    conf.open(QIODevice::WriteOnly);
    inst.port = testsupport::unusedPort();
    inst.serverBinary = serverProgram(dir, body);
    inst.localDatabase = dir.filePath("korvatspiel.gdb");
    Installation::setCurrent(inst);
    Installation::setServersDetached(true);
    return inst;
}

// The match window of a game whose every goal goes into the game row, active.
TFormSpielen* playing(Bench& b)
{
    b.sql("update optionen set blitztabelle = '1'");
    TFormSpielen* w = b.openQuiet();
    w->activateWindow();
    return w;
}

}

class TestServerstart : public QObject {
    Q_OBJECT

private slots:
    void cleanup()
    {
        Installation::setServersDetached(false);
        // The program folder gives its server back to the test.
        const QString root = Installation::current().firebirdRoot();
        if (QFileInfo(root).isSymLink())
            QFile::remove(root);
        TestServer::instance().startServer();
    }

    void startThatCannotSucceed_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<bool>("startUpFirst");   // start-up looks first, else a connect
        QTest::addColumn<QString>("reason");
        const QString endsAtOnce = "echo 'operating system directive access failed' >&2\necho '-Not a directory' >&2\nexit 2";
        const QString said = "gleich nach dem Start beendet (Code 2: operating system directive access failed -Not a directory)";
        QTest::newRow("ends at once, start-up first") << endsAtOnce << true << said;
        QTest::newRow("ends at once, connect first") << endsAtOnce << false << said;
    }
    // A server program that ends at once: whoever starts it learns at once why; the calls after it
    // fail at once with the same text, and nothing is started again meanwhile.
    void startThatCannotSucceed()
    {
        QFETCH(QString, program);
        QFETCH(bool, startUpFirst);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const Installation inst = folderWithServer(dir, program);
        QVERIFY(QFileInfo::exists(inst.firebirdRoot() + "/firebird.conf") && QFileInfo(inst.serverBinary).isExecutable());
        TDMKorvatSpiel dm;

        const std::function<void()> startUp = [&] { inst.ensureServer(); };
        const std::function<void()> connect = [&] { dm.IBDBKorvat.open(); };
        const Outcome first = timed(startUpFirst ? startUp : connect);
        QVERIFY2(first.text.contains(reason), qPrintable(first.text));
        QVERIFY2(first.ms < (startUpFirst ? 1000 : 500) * testsupport::kLangsam, qPrintable(QString::number(first.ms)));
        for (const std::function<void()>& call : {connect, connect, startUp}) {
            const Outcome again = timed(call);
            QCOMPARE(again.text, first.text);
            QVERIFY2(again.ms < 100 * testsupport::kLangsam, qPrintable(QString::number(again.ms)));
        }
        QCOMPARE(starts(dir).size(), 1);
        QVERIFY(!dm.IBDBKorvat.connected());
    }

    // A server program that never answers: the connect fails at once while it starts, the next
    // connect follows the same start, and start-up's wait ends at the bound, counted from the
    // start, with the server stopped.
    void startThatNeverAnswers()
    {
        QTemporaryDir dir;
        const Installation inst = folderWithServer(dir, "exec sleep 60");
        QVERIFY(QFileInfo::exists(inst.firebirdRoot() + "/firebird.conf") && QFileInfo(inst.serverBinary).isExecutable());
        TDMKorvatSpiel dm;
        QElapsedTimer sinceStart;
        sinceStart.start();

        for (int i = 0; i < 2; ++i) {
            const Outcome o = timed([&] { dm.IBDBKorvat.open(); });
            QVERIFY2(o.connectionLost && o.text.contains("wird gestartet"), qPrintable(o.text));
            QVERIFY2(o.ms < 500 * testsupport::kLangsam, qPrintable(QString::number(o.ms)));
            QCOMPARE(starts(dir).size(), 1);
            QVERIFY(running(starts(dir).first()));
            QTest::qWait(1000);
        }
        const Outcome startUp = timed([&] { inst.ensureServer(); });
        QVERIFY2(startUp.text.contains(QStringLiteral("antwortet nicht auf Port %1 (nach 10 Sekunden)").arg(inst.port)),
                 qPrintable(startUp.text));
        QVERIFY2(sinceStart.elapsed() >= 9500 && sinceStart.elapsed() < 10000 + 1500 * testsupport::kLangsam, qPrintable(QString::number(sinceStart.elapsed())));
        QVERIFY(!running(starts(dir).first()));
        const Outcome connect = timed([&] { dm.IBDBKorvat.open(); });
        QCOMPARE(connect.text, startUp.text);
        QCOMPARE(starts(dir).size(), 1);
    }

    void anotherProgramOnOurPort_data()
    {
        QTest::addColumn<QString>("answer");   // what it does with a connection
        QTest::newRow("closes it") << "c.close()";
        QTest::newRow("says nothing") << "held.append(c)";
    }
    // Another program listening on our port: no server is started, and start-up and a connect
    // both say that this program holds the port, at once (a silent one within the login's wait).
    void anotherProgramOnOurPort()
    {
        QFETCH(QString, answer);
        QTemporaryDir dir;
        Installation inst = folderWithServer(dir, "exec sleep 60");
        QProcess program;
        testsupport::tieToTest(program);
        program.start("python3", {"-c", "import socket\ns = socket.socket()\ns.bind(('127.0.0.1', 0))\ns.listen()\n"
                                         "print(s.getsockname()[1], flush=True)\nheld = []\nwhile True:\n"
                                         "    c, _ = s.accept()\n    " + answer + "\n"});
        QVERIFY(program.waitForReadyRead(10000));
        inst.port = program.readAllStandardOutput().trimmed().toInt();
        Installation::setCurrent(inst);
        TDMKorvatSpiel dm;
        const QString text = QStringLiteral("Auf Port %1 antwortet ein anderes Programm (python3, Prozess %2)")
                                 .arg(inst.port)
                                 .arg(program.processId());
        const Outcome startUp = timed([&] { inst.ensureServer(); });
        QVERIFY2(startUp.text.startsWith(text), qPrintable(startUp.text));
        QVERIFY2(startUp.ms < 5000 * testsupport::kLangsam, qPrintable(QString::number(startUp.ms)));
        const Outcome connect = timed([&] { dm.IBDBKorvat.open(); });
        QCOMPARE(connect.text, startUp.text);
        QVERIFY(connect.connectionLost);
        QVERIFY(starts(dir).isEmpty());
        program.kill();
        program.waitForFinished();
    }

    // Ten outages in a row with both programs running, each starting the server as it does (here
    // the match window's retries, there Tavlux's board in a process of its own): the server is
    // killed, in every second round its configuration is away for a few seconds. Each time the
    // owed goal is in the database within ten seconds after the configuration is back, and one
    // server of the program folder runs afterwards, never more.
    void tenOutagesWithBothPrograms()
    {
        Bench b;
        TFormSpielen* w = playing(b);
        QVERIFY(QTest::qWaitForWindowActive(w));
        Installation inst = Installation::current();
        TestServer::instance().adoptServer(inst);
        inst.save();
        Installation::setServersDetached(false);
        TFormSpielen::NachSignal = [] {};
        const QString root = QFileInfo(inst.firebirdRoot()).canonicalFilePath();
        const QString conf = root + "/firebird.conf";
        const auto cleanUp = qScopeGuard([&] {
            if (QFile::exists(conf + ".weg"))
                QFile::rename(conf + ".weg", conf);
        });

        QProcess tavlux;
        testsupport::tieToTest(tavlux);
        tavlux.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        tavlux.start(QStringLiteral(KORVAT_BINARY_DIR "/tests/test_tavlux_launcher"), {"--ausfall", inst.programFolder});
        QByteArray said;
        while (!said.contains("bereit\n") && tavlux.waitForReadyRead(30000))
            said += tavlux.readAllStandardOutput();
        QVERIFY2(said.contains("bereit\n"), "Tavlux's board did not start");

        const auto goalsWritten = [&] {
            try {
                return b.game(0, "tore1");
            } catch (const std::exception&) {
                return QString();   // the server is not back yet
            }
        };
        int goals = 0;
        for (int round = 1; round <= 10; ++round) {
            TestServer::instance().killServer();
            const bool confAway = round % 2 == 0;
            if (confAway)
                QVERIFY(QFile::rename(conf, conf + ".weg"));
            QTest::keyClick(w, Qt::Key_F5);
            ++goals;
            if (confAway) {
                QTest::qWait(3000);
                QVERIFY(QFile::rename(conf + ".weg", conf));
            }
            QElapsedTimer back;
            back.start();
            QTRY_VERIFY2_WITH_TIMEOUT(goalsWritten() == QString::number(goals), qPrintable(QStringLiteral("round %1").arg(round)), 10000);
            QVERIFY2(back.elapsed() < 10000, qPrintable(QString::number(back.elapsed())));
            QTest::qWait(1000);   // a second start would be under way by now
            QCOMPARE(platform::serversOf(root).size(), size_t(1));
        }
        QVERIFY(tavlux.state() == QProcess::Running);
        tavlux.kill();
        tavlux.waitForFinished();
        QCOMPARE(w->TLinks, goals);
    }

    // The real server killed during a game and its program replaced by one that ends at once: for
    // over half a minute goal keys and the writer's retries return at once and the event loop
    // is never held; once the real program is back, the next retry connects and writes the game.
    void matchWindowIsNeverHeld()
    {
        Bench b;
        TFormSpielen* w = playing(b);
        QVERIFY(QTest::qWaitForWindowActive(w));
        QTemporaryDir dir;
        Installation inst = Installation::current();
        const QString realProgram = inst.serverBinary;
        inst.serverBinary = serverProgram(dir, "echo 'Fehler: kein Platz auf dem Datenträger' >&2\nexit 1");
        Installation::setCurrent(inst);
        Installation::setServersDetached(true);   // as the programs start it
        TestServer::instance().adoptServer(inst);
        TestServer::instance().killServer();
        b.t.db().drop(db::Error(QStringLiteral("Der Server ist beendet"), true));
        TFormSpielen::NachSignal = [] {};   // no listener until the server is back

        QElapsedTimer sinceTick;
        qint64 longestGap = 0;
        QTimer ticker;
        ticker.setInterval(50);
        QObject::connect(&ticker, &QTimer::timeout, [&] { longestGap = std::max(longestGap, sinceTick.restart()); });
        sinceTick.start();
        ticker.start();

        qint64 longestKey = 0, longestRetry = 0;
        int goals = 0;
        QElapsedTimer outage;
        outage.start();
        while (outage.elapsed() < 35000) {
            QElapsedTimer clock;
            clock.start();
            QTest::keyClick(w, Qt::Key_F5);
            ++goals;
            longestKey = std::max(longestKey, clock.restart());
            w->Nachholen();   // the writer's retry, as its timer runs it
            longestRetry = std::max(longestRetry, clock.elapsed());
            if (outage.elapsed() > 20000 && inst.serverBinary != realProgram) {
                // Fixed by the scorer: the next start after a pause is the real one.
                QVERIFY(w->Offen() != 0u);
                inst.serverBinary = realProgram;
                Installation::setCurrent(inst);
                Installation::setServersDetached(false);   // the real one dies with the test
            }
            QTest::qWait(2500);
        }
        QTRY_VERIFY_WITH_TIMEOUT(w->Offen() == 0u, 10000);
        ticker.stop();
        QVERIFY2(longestKey < 1000 * testsupport::kLangsam, qPrintable(QString::number(longestKey)));
        QVERIFY2(longestRetry < 1000 * testsupport::kLangsam, qPrintable(QString::number(longestRetry)));
        QVERIFY2(longestGap < 1000 * testsupport::kLangsam, qPrintable(QString::number(longestGap)));
        // The failed program is tried again after each pause of a few seconds, not at every retry.
        const int tries = int(starts(dir).size());
        QVERIFY2(tries >= 2 && tries <= 5, qPrintable(QString::number(tries)));

        QVERIFY(platform::serverAnswers(inst.port));
        QCOMPARE(w->TLinks, goals);
        QCOMPARE(b.game(0, "tore1, tore2"), QStringLiteral("%1|0").arg(goals));
        QCOMPARE(b.row().value("torelinks"), QString::number(goals));
    }
};

KORVAT_DIALOG_TEST_MAIN(TestServerstart)
#include "test_serverstart.moc"
