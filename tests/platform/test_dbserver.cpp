// Starting the private database server: a running one is left alone, one that does not come up
// is an error with a text for the user, never a silent pass, and one that ends is noticed at once.
#include "platform/dbserver.h"
#include "tests/platform/kinder.h"
#include "tests/support/langsam.h"
#include "tests/support/ports.h"
#include "tests/support/testdb.h"
#include "tests/support/tied.h"
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A server root of its own (a configuration file, a lock folder) whose server program is a shell
// script with the given text.
QString rootWithScript(const QTemporaryDir& root, const QByteArray& body)
{
    QFile conf(root.filePath("firebird.conf"));
    QFile script(root.filePath("server.sh"));
    if (!conf.open(QIODevice::WriteOnly) || !script.open(QIODevice::WriteOnly))
        return {};
    script.write("#!/bin/sh\n" + body + "\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return script.fileName();
}

// How long a started script may take to run at most: a loaded machine holds a new process back
// for seconds now and then; the tests wait for it, they do not time it.
constexpr int kStartedMs = 30000;

bool gone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

// Runs f in a child process of its own network namespace (only a loopback of its own, nothing else
// listening anywhere) in which the system picks connects' source ports from [low, high]; returns
// what f returned, -1 when no such namespace can be made here.
int inOwnNetwork(int low, int high, int (*f)(int, int))
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return -1;
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        int result = -1;
        const auto write = [](const char* file, const char* text) {
            const int fd = ::open(file, O_WRONLY);
            const bool ok = fd >= 0 && ::write(fd, text, std::strlen(text)) == ssize_t(std::strlen(text));
            if (fd >= 0)
                ::close(fd);
            return ok;
        };
        char map[64];
        bool ok = uid == 0 ? ::unshare(CLONE_NEWNET) == 0 : ::unshare(CLONE_NEWUSER | CLONE_NEWNET) == 0;
        if (ok && uid != 0) {
            std::snprintf(map, sizeof map, "0 %u 1", unsigned(uid));
            ok = write("/proc/self/setgroups", "deny") && write("/proc/self/uid_map", map);
            std::snprintf(map, sizeof map, "0 %u 1", unsigned(gid));
            ok = ok && write("/proc/self/gid_map", map);
        }
        if (ok) {
            ifreq lo{};
            std::strcpy(lo.ifr_name, "lo");
            const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
            ok = s >= 0 && ::ioctl(s, SIOCGIFFLAGS, &lo) == 0;
            lo.ifr_flags |= IFF_UP;
            ok = ok && ::ioctl(s, SIOCSIFFLAGS, &lo) == 0;
            std::snprintf(map, sizeof map, "%d %d", low, high);
            ok = ok && write("/proc/sys/net/ipv4/ip_local_port_range", map);
        }
        if (ok)
            result = f(low, high);
        (void)!::write(pipeFds[1], &result, sizeof result);
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    int result = -1;
    if (child < 0 || ::read(pipeFds[0], &result, sizeof result) != sizeof result)
        result = -1;
    ::close(pipeFds[0]);
    if (child > 0)
        ::waitpid(child, nullptr, 0);
    return result;
}

}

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
        testsupport::HeldPort held;   // nothing answers there, and nothing else can take it
        const int port = held.port();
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
            QVERIFY2(clock.elapsed() < withinMs * testsupport::kLangsam, qPrintable(QString::number(clock.elapsed())));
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
        testsupport::HeldPort held;
        platform::ServerStart start({root.path(), held.port(), script.fileName()}, true);
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(start.wait(0), platform::ServerStart::State::Starting);
        QVERIFY(clock.elapsed() < 200 * testsupport::kLangsam);
        QVERIFY(!start.ended());
        QTRY_VERIFY(start.ended());
        QCOMPARE(start.wait(0), platform::ServerStart::State::Failed);
        QVERIFY2(start.reason().contains("gleich nach dem Start beendet (Code 4: Konfiguration unlesbar)"),
                 qPrintable(start.reason()));
        QCOMPARE(start.wait(0), platform::ServerStart::State::Failed);   // final
    }

    // On a port of the range connects take their own ports from, where nothing listens, a connect
    // can meet itself; that is no server. First shown to happen there, then never taken for one.
    void connectToItselfIsNoAnswer()
    {
        const int metItself = inOwnNetwork(40000, 40009, [](int low, int) {
            for (int i = 0; i < 1000; ++i) {
                const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
                sockaddr_in to{AF_INET, htons(uint16_t(low + 4)), {htonl(INADDR_LOOPBACK)}, {}};
                sockaddr_in self{};
                socklen_t len = sizeof self;
                const bool met = ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0 &&
                                 ::getsockname(fd, reinterpret_cast<sockaddr*>(&self), &len) == 0 && self.sin_port == to.sin_port;
                const linger now{1, 0};
                ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &now, sizeof now);
                ::close(fd);
                if (met)
                    return 1;
            }
            return 0;
        });
        if (metItself < 0)
            QSKIP("no network namespace of our own can be made here");
        QCOMPARE(metItself, 1);
        const int answers = inOwnNetwork(40000, 40009, [](int low, int) {
            int n = 0;
            for (int i = 0; i < 40000; ++i)
                n += platform::serverAnswers(low + 4);
            return n;
        });
        QCOMPARE(answers, 0);
    }

    // One server per root: while a server of the root runs, no second start of that root begins,
    // and one start at a time; once it has ended, a start goes on.
    void oneServerPerRoot()
    {
        auto& server = testsupport::TestServer::instance();
        QVERIFY_THROWS_EXCEPTION(platform::StartUnderWay, platform::ServerStart({server.root(), server.port()}, false));

        QTemporaryDir dir;
        const QString root = dir.filePath("firebird");
        testsupport::HeldPort held;
        server.makeServerRoot(root, held.port(), server.password());
        held.release();
        pid_t first = 0;
        {
            platform::ServerStart start({root, held.port()}, false);
            first = start.pid();
            QVERIFY_THROWS_EXCEPTION(platform::StartUnderWay, platform::ServerStart({root, held.port()}, false));
            QCOMPARE(start.wait(kStartedMs), platform::ServerStart::State::Answers);
        }   // the start is given up; its server runs on
        QVERIFY(platform::isServerOf(first, root, platform::ServerConfig().binary));
        QVERIFY_THROWS_EXCEPTION(platform::StartUnderWay, platform::ServerStart({root, held.port()}, false));
        platform::stopServer(first, 5000);
        QVERIFY(gone(first));
        platform::ServerStart again({root, held.port()}, false);
        QVERIFY(again.pid() != first);
        QCOMPARE(again.wait(kStartedMs), platform::ServerStart::State::Answers);
        ::kill(again.pid(), SIGKILL);
        QTRY_VERIFY(again.ended());
    }

    void onlyTheServerProgramCounts_data()
    {
        QTest::addColumn<QString>("binary");   // the server program asked for
        QTest::addColumn<bool>("ownRoot");     // the process's FIREBIRD names the root asked for
        QTest::addColumn<bool>("counts");
        QTest::newRow("another program with the root's environment") << "/usr/sbin/firebird" << true << false;
        QTest::newRow("the server program with the root's environment") << "/bin/sleep" << true << true;
        QTest::newRow("the server program of another root") << "/bin/sleep" << false << false;
    }
    // A process is a server of a root when it runs the root's server program with FIREBIRD naming
    // the root: a tool run with that environment is none, and neither is a process that has ended.
    void onlyTheServerProgramCounts()
    {
        QFETCH(QString, binary);
        QFETCH(bool, ownRoot);
        QFETCH(bool, counts);
        QTemporaryDir root, other;
        QProcess process;
        testsupport::tieToTest(process);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("FIREBIRD", (ownRoot ? root : other).path());
        process.setProcessEnvironment(env);
        process.start("/bin/sleep", {"60"});
        QVERIFY(process.waitForStarted());
        const pid_t pid = pid_t(process.processId());
        QVERIFY(QTest::qWaitFor([&] { return platform::runsProgram(pid, "/bin/sleep"); }, kStartedMs));
        QCOMPARE(platform::isServerOf(pid, root.path(), binary), counts);
        QCOMPARE(platform::serversOf(root.path(), binary), counts ? std::vector<pid_t>{pid} : std::vector<pid_t>{});
        ::kill(pid, SIGKILL);   // not reaped yet: ended, it counts no more
        QTRY_VERIFY(!platform::alive(pid));
        QVERIFY(!platform::isServerOf(pid, root.path(), binary));
        process.waitForFinished();
    }

    void stoppedServersLeaveNoZombie_data()
    {
        QTest::addColumn<bool>("byUs");   // stopped by this process, else ended by another
        QTest::newRow("stopped here") << true;
        QTest::newRow("ended by another program") << false;
    }
    // Servers this process started and gave up following are its children: whoever ends them,
    // they are reaped, a hundred in a row as well as one.
    void stoppedServersLeaveNoZombie()
    {
        QFETCH(bool, byUs);
        QTemporaryDir root;
        const QString script = rootWithScript(root, "exec sleep 60");
        testsupport::HeldPort held;
        for (int i = 0; i < 100; ++i) {
            pid_t pid = 0;
            {
                platform::ServerStart start({root.path(), held.port(), script}, false);
                pid = start.pid();
            }
            QVERIFY(!gone(pid));
            if (byUs) {
                platform::stopServer(pid, 5000);
            } else {
                ::kill(pid, SIGKILL);
                QVERIFY(QTest::qWaitFor([&] { return !platform::alive(pid); }, kStartedMs));
                platform::reapServers();
            }
            QVERIFY2(gone(pid), qPrintable(QStringLiteral("round %1").arg(i)));
        }
        QCOMPARE(testsupport::zombieKinder(), 0);
    }

    void portTakenEndsTheStart_data()
    {
        QTest::addColumn<bool>("beforeStart");
        QTest::newRow("before the start") << true;
        QTest::newRow("while it starts") << false;
    }
    // Something else listening on the port: the start ends at once, never left to try the port for
    // a minute, and the text names the program there.
    void portTakenEndsTheStart()
    {
        QFETCH(bool, beforeStart);
        QTemporaryDir root;
        const QString script = rootWithScript(root, "echo $$ > \"$FIREBIRD/pid\"\nexec sleep 60");
        QTcpServer other;
        testsupport::HeldPort held;
        const int port = held.port();
        const auto listen = [&] {
            held.release();
            QVERIFY(other.listen(QHostAddress::LocalHost, quint16(port)));
        };
        const QString text = QStringLiteral("Auf Port %1 antwortet ein anderes Programm (test_dbserver, Prozess %2)")
                                 .arg(port)
                                 .arg(QCoreApplication::applicationPid());
        if (beforeStart) {
            listen();
            try {
                platform::ServerStart start({root.path(), port, script}, false);
                QFAIL("started");
            } catch (const platform::PortTaken& e) {
                QVERIFY2(QString::fromUtf8(e.what()).startsWith(text), e.what());
            }
            QVERIFY(!QFile::exists(root.filePath("pid")));
            return;
        }
        platform::ServerStart start({root.path(), port, script}, false);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(root.filePath("pid")), kStartedMs);
        listen();
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(start.wait(5000), platform::ServerStart::State::Failed);
        QVERIFY2(clock.elapsed() < 2000 * testsupport::kLangsam, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(start.portTaken());
        QVERIFY2(start.reason().startsWith(text), qPrintable(start.reason()));
        QVERIFY(start.ended());
        QVERIFY(gone(start.pid()));
        testsupport::HeldPort free;
        platform::ServerStart next({root.path(), free.port(), script}, false);   // the lock went with it
        ::kill(next.pid(), SIGKILL);
    }

    void outputFileIsTheServers_data()
    {
        QTest::addColumn<bool>("link");
        QTest::newRow("a link in its place") << true;
        QTest::newRow("a file of another mode") << false;
    }
    // The server's output is written to and read from lock/firebird.out itself, never through a
    // link, and the file is private after every start.
    void outputFileIsTheServers()
    {
        QFETCH(bool, link);
        QTemporaryDir root;
        const QString script = rootWithScript(root, "echo 'eigene Meldung'\nexit 3");
        QDir().mkpath(root.filePath("lock"));
        const QString out = root.filePath("lock/firebird.out");
        const QString elsewhere = root.filePath("anderswo.txt");
        QFile other(link ? elsewhere : out);
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write("fremde Zeile\n");
        other.close();
        QFile::setPermissions(other.fileName(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::ReadGroup);
        if (link)
            QVERIFY(QFile::link(elsewhere, out));
        testsupport::HeldPort held;
        platform::ServerStart start({root.path(), held.port(), script}, false);
        QCOMPARE(start.wait(5000), platform::ServerStart::State::Failed);
        QVERIFY2(!start.reason().contains("fremde Zeile"), qPrintable(start.reason()));
        if (link) {
            QVERIFY(QFileInfo(out).isSymLink());
            QFile kept(elsewhere);
            QVERIFY(kept.open(QIODevice::ReadOnly));
            QCOMPARE(kept.readAll(), QByteArray("fremde Zeile\n"));
            return;
        }
        QVERIFY2(start.reason().contains("Code 3: eigene Meldung"), qPrintable(start.reason()));
        struct stat st{};
        QCOMPARE(::lstat(QFile::encodeName(out).constData(), &st), 0);
        QCOMPARE(st.st_mode & 07777, mode_t(0600));
    }
};

QTEST_GUILESS_MAIN(TestDbServer)
#include "test_dbserver.moc"
