// Starting the private database server: a running one is left alone, one that does not come up
// is an error with a text for the user, never a silent pass.
#include "platform/dbserver.h"
#include "tests/support/testdb.h"
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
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
        QTest::addColumn<QString>("binary");
        QTest::addColumn<QString>("textPart");
        QTest::newRow("not set up") << false << "/usr/sbin/firebird" << "nicht eingerichtet";
        QTest::newRow("no server binary") << true << "/nicht/da/firebird" << "nicht installiert";
        QTest::newRow("never answers") << true << "/bin/true" << "antwortet nicht";
    }
    void failuresAreReported()
    {
        QFETCH(bool, withConf);
        QFETCH(QString, binary);
        QFETCH(QString, textPart);
        QTemporaryDir root;
        if (withConf) {
            QFile conf(root.filePath("firebird.conf"));
            QVERIFY(conf.open(QIODevice::WriteOnly));
        }
        const int port = testsupport::TestServer::instance().port() + 1;   // nothing of ours there
        if (platform::serverAnswers(port))
            QSKIP("port in use by something else");
        for (bool detached : {false, true}) {
            QElapsedTimer clock;
            clock.start();
            try {
                platform::ensureServerRunning({root.path(), port, binary}, detached, 1500);
                QFAIL("no error");
            } catch (const std::runtime_error& e) {
                QVERIFY2(QString::fromUtf8(e.what()).contains(textPart), e.what());
            }
            QVERIFY(clock.elapsed() < 5000);   // bounded wait
        }
    }
};

QTEST_GUILESS_MAIN(TestDbServer)
#include "test_dbserver.moc"
