// A test that is killed (SIGKILL, no clean-up of its own) leaves none of its helper processes
// behind: its database server, its HTTP peer and its X server end with it.
#include "tests/display/scoreboard_helper.h"
#include "platform/dbserver.h"
#include "tests/support/httpserver.h"
#include <QCoreApplication>
#include <QtTest>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The killed test: starts its helpers, names their pids on standard output and waits.
int helfer()
{
    auto& server = testsupport::TestServer::instance();
    testsupport::HttpServer http;
    tavluxtest::XBildschirme x("1024x768");
    for (pid_t pid : platform::serversOf(server.root()))
        std::printf("%d\n", int(pid));
    std::printf("%lld\n%lld\nbereit\n", http.pid(), x.pid());
    std::fflush(stdout);
    for (;;)
        ::pause();
}

}

class TestTestende : public QObject {
    Q_OBJECT
private slots:
    void helpersEndWithAKilledTest()
    {
        // Orphans come to us instead of the system's first process, so we see them and reap them.
        QCOMPARE(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
        QProcess test;
        test.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        test.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--helfer")});
        QByteArray out;
        while (!out.contains("bereit\n") && test.waitForReadyRead(60000))
            out += test.readAllStandardOutput();
        QList<pid_t> helpers;
        for (const QByteArray& line : out.split('\n'))
            if (line.toInt() > 0)
                helpers << pid_t(line.toInt());
        QCOMPARE(helpers.size(), 3);   // database server, HTTP peer, X server
        for (pid_t pid : helpers)
            QVERIFY(::kill(pid, 0) == 0);

        ::kill(pid_t(test.processId()), SIGKILL);
        test.waitForFinished(5000);
        QElapsedTimer clock;
        clock.start();
        const auto allGone = [&] {
            while (::waitpid(-1, nullptr, WNOHANG) > 0) {
            }
            for (pid_t pid : helpers)
                if (!(::kill(pid, 0) != 0 && errno == ESRCH))
                    return false;
            return true;
        };
        while (!allGone() && clock.elapsed() < 10000)
            QTest::qWait(50);
        QVERIFY2(allGone(), qPrintable(QString::fromLatin1(out)));
    }
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "--helfer") == 0)
        return helfer();
    TestTestende t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_testende.moc"
