// Starting the private database server: a running one is left alone, one that does not come up
// is an error with a text for the user, never a silent pass, and one that ends is noticed at once.
#include "platform/dbserver.h"
#include "tests/support/testdb.h"
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <cerrno>
#include <csignal>
#include <stdexcept>

class TestDbServer : public QObject {
    Q_OBJECT
private slots:
    void runningServerIsLeftAlone()
    {
        auto& server = testsupport::TestServer::instance();
        QVERIFY(platform::serverAnswers(server.port()));
        QCOMPARE(platform::ensureServerRunning({server.root(), server.port()}), pid_t(0));
    }

    void failuresAreReported_data()
    {
        QTest::addColumn<bool>("withConf");
        QTest::addColumn<QString>("binary");   // a script's text, or the path of a binary
        QTest::addColumn<QString>("textPart");
        QTest::addColumn<int>("withinMs");     // when the wait has ended at the latest
        QTest::newRow("not set up") << false << "/usr/sbin/firebird" << "nicht eingerichtet" << 500;
        QTest::newRow("no server binary") << true << "/nicht/da/firebird" << "nicht installiert" << 500;
        QTest::newRow("ends at once")
            << true << "echo 'Unable to complete network request' >&2\necho '-Address already in use' >&2\nexit 2"
            << "gleich nach dem Start beendet (Code 2: Unable to complete network request -Address already in use)" << 1000;
        QTest::newRow("ends silently") << true << "/bin/true" << "gleich nach dem Start beendet (Code 0)" << 1000;
        QTest::newRow("killed at once") << true << "kill -9 $$" << "beendet (Signal 9)" << 1000;
        QTest::newRow("never answers") << true << "exec sleep 60" << "antwortet nicht auf Port" << 4000;
    }
    // The wait ends as soon as the outcome is known: at once when the server ends, at the bound
    // when it never answers (that one is stopped); the text says why, with the server's own words.
    void failuresAreReported()
    {
        QFETCH(bool, withConf);
        QFETCH(QString, binary);
        QFETCH(QString, textPart);
        QFETCH(int, withinMs);
        QTemporaryDir root;
        if (withConf) {
            QFile conf(root.filePath("firebird.conf"));
            QVERIFY(conf.open(QIODevice::WriteOnly));
        }
        if (!binary.startsWith('/')) {
            // The script notes its pid, so the test can see it is gone afterwards.
            QFile script(root.filePath("server.sh"));
            QVERIFY(script.open(QIODevice::WriteOnly));
            script.write("#!/bin/sh\necho $$ > \"$FIREBIRD/pid\"\n" + binary.toUtf8() + "\n");
            script.close();
            script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            binary = script.fileName();
        }
        const int port = testsupport::TestServer::instance().port() + 1;   // nothing of ours there
        if (platform::serverAnswers(port))
            QSKIP("port in use by something else");
        for (bool detached : {false, true}) {
            QFile::remove(root.filePath("pid"));
            QElapsedTimer clock;
            clock.start();
            try {
                platform::ensureServerRunning({root.path(), port, binary}, detached, 1500);
                QFAIL("no error");
            } catch (const std::runtime_error& e) {
                QVERIFY2(QString::fromUtf8(e.what()).contains(textPart), e.what());
            }
            QVERIFY2(clock.elapsed() < withinMs, qPrintable(QString::number(clock.elapsed())));
            QFile pidFile(root.filePath("pid"));
            if (pidFile.open(QIODevice::ReadOnly)) {
                const pid_t pid = pid_t(pidFile.readAll().trimmed().toInt());
                QVERIFY(pid > 0);
                QVERIFY2(::kill(pid, 0) != 0 && errno == ESRCH, "the server is still there");   // ended and reaped
            }
        }
    }

    // A start followed without waiting: still starting at once, then ended with its reason.
    void startIsFollowedWithoutWaiting()
    {
        QTemporaryDir root;
        QFile conf(root.filePath("firebird.conf"));
        QVERIFY(conf.open(QIODevice::WriteOnly));
        QFile script(root.filePath("server.sh"));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nsleep 0.5\necho 'Konfiguration unlesbar'\nexit 4\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const int port = testsupport::TestServer::instance().port() + 1;
        if (platform::serverAnswers(port))
            QSKIP("port in use by something else");
        platform::ServerStart start({root.path(), port, script.fileName()}, true);
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(start.wait(0), platform::ServerStart::State::Starting);
        QVERIFY(clock.elapsed() < 200);
        QVERIFY(!start.ended());
        QTRY_VERIFY(start.ended());
        QCOMPARE(start.wait(0), platform::ServerStart::State::Failed);
        QVERIFY2(start.reason().contains("gleich nach dem Start beendet (Code 4: Konfiguration unlesbar)"),
                 qPrintable(start.reason()));
        QCOMPARE(start.wait(0), platform::ServerStart::State::Failed);   // final
    }
};

QTEST_GUILESS_MAIN(TestDbServer)
#include "test_dbserver.moc"
