// What a program stops of its folder's database server, and what it leaves alone. A server that
// does not take the password of the settings runs on for the other program, and the program
// says why it cannot connect; only a server of the folder that works with another security
// database is replaced, once; a tool run with the folder's environment is no server; a login that
// breaks off stops nothing; and whatever a program stops, it reaps. Real servers throughout, each
// of a root of its own on a port of its own.
#include "common/anmeldeprobe.h"
#include "common/installation.h"
#include "db/error.h"
#include "db/query.h"
#include "matchday/dmkospiel.h"
#include "platform/dbserver.h"
#include "tests/matchday/gemessen.h"
#include "tests/platform/kinder.h"
#include "tests/support/langsam.h"
#include "tests/support/ports.h"
#include "tests/support/testdb.h"
#include "tests/support/tied.h"
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <functional>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

using testsupport::Outcome;
using testsupport::TestServer;
using testsupport::timed;

namespace {

constexpr int kStartedMs = 30000;   // what a loaded machine may take to start a server

// A program folder of its own whose firebird/ is a real server root on a port of its own, set up
// as the setup sets it up, with a database; the settings carry the root's SYSDBA password. The
// port is held until the test releases it for the first start.
struct Ordner {
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/korvat-ersatz-XXXXXX")};
    testsupport::HeldPort port;
    Installation inst;

    Ordner()
    {
        TestServer& server = TestServer::instance();
        inst = server.installation(dir.path(), server.freshDatabase());
        inst.port = port.port();
        server.makeServerRoot(inst.firebirdRoot(), inst.port, inst.localPassword);
        Installation::setServersDetached(false);   // the programs' servers die with the test
    }
    ~Ordner()
    {
        // Its servers end with it, not later, while another case counts what is left.
        for (const pid_t pid : server())
            platform::stopServer(pid, kStartedMs);
    }
    QString root() const { return QFileInfo(inst.firebirdRoot()).canonicalFilePath(); }
    QString sicherheitsdatenbank() const { return root() + QStringLiteral("/security3.fdb"); }
    std::vector<pid_t> server() const { return platform::serversOf(root()); }

    // Names another security database in the root's configuration, as an administrator would.
    void nenneSicherheitsdatenbank(const QString& file) const
    {
        QFile conf(root() + QStringLiteral("/firebird.conf"));
        QVERIFY(conf.open(QIODevice::ReadOnly));
        QByteArrayList lines = conf.readAll().split('\n');
        conf.close();
        for (QByteArray& line : lines)
            if (line.startsWith("SecurityDatabase"))
                line = "SecurityDatabase = " + QFile::encodeName(file);
        QVERIFY(conf.open(QIODevice::WriteOnly | QIODevice::Truncate));
        conf.write(lines.join('\n'));
    }
};

// A server root whose SYSDBA has another password, for its security database.
struct AndereSicherheit {
    QTemporaryDir dir;
    QString passwort = QStringLiteral("Anders%1").arg(::getpid());
    explicit AndereSicherheit(int port) { TestServer::instance().makeServerRoot(dir.filePath("firebird"), port, passwort); }
    QString datei() const { return QFileInfo(dir.filePath("firebird/security3.fdb")).canonicalFilePath(); }
};

// The other program on the folder's server: a connection of its own with the right password.
void verbinde(db::Database& d, const Installation& inst, const QString& password)
{
    d.setDatabaseName(inst.localConnectionString());
    d.setUser(QStringLiteral("SYSDBA"));
    d.setPassword(password);
}

// A connect of the data module.
Outcome verbindeDatenmodul(TDMKorvatSpiel& dm)
{
    return timed([&] { dm.IBDBKorvat.open(); });
}

QString falschText(const Installation& inst)
{
    return QStringLiteral("Das Passwort in %1korvatspiel.ini passt nicht zum Datenbankserver dieses Programmordners (Port %2).")
        .arg(inst.programFolder)
        .arg(inst.port);
}

// The built KorvatSpiel in the folder (the program folder is the binary's folder), with its boxes
// written to its standard output when it ends.
struct KorvatSpiel {
    QProcess p;

    bool starte(const Installation& inst)
    {
        const QString quelle = QStringLiteral(KORVAT_BINARY_DIR "/program/korvatspiel");
        const QString programm = inst.programFolder + QStringLiteral("korvatspiel");
        if (!QFileInfo::exists(programm) && !QFile::copy(quelle, programm))
            return false;
        Installation offline = inst;
        // No name of the connectivity check resolves: a connected start opens the download dialog at once.
        offline.connectivityHost1 = offline.connectivityHost2 = QStringLiteral("keiner.invalid");
        offline.save();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KORVATSPIEL_MELDUNGEN"), QStringLiteral("stdout"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
        p.setProcessEnvironment(env);
        testsupport::tieToTest(p);
        p.start(programm, {});
        return p.waitForStarted();
    }
    // Ends it as a shutdown does; its boxes, one a line.
    QStringList beende()
    {
        ::kill(pid_t(p.processId()), SIGTERM);
        if (!p.waitForFinished(20000))
            p.kill();
        return QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    }
};

// This process's descriptor of an established connection to 127.0.0.1:port, -1 when it has none.
int verbindungZu(int port)
{
    QFile tcp(QStringLiteral("/proc/net/tcp"));
    if (!tcp.open(QIODevice::ReadOnly))
        return -1;
    QSet<QByteArray> sockets;
    const QByteArray to = "0100007F:" + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    for (const QByteArray& line : tcp.readAll().split('\n')) {
        // sl local_address rem_address st tx:rx tr:when retrnsmt uid timeout inode
        const QList<QByteArray> field = line.simplified().split(' ');
        if (field.size() >= 10 && field[2] == to && field[3] == "01")
            sockets.insert("socket:[" + field[9] + "]");
    }
    for (const QString& fd : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot))
        if (sockets.contains(QFile::symLinkTarget(QStringLiteral("/proc/self/fd/") + fd).section('/', -1).toUtf8()))
            return fd.toInt();
    return -1;
}

int anmeldungen(db::Database& d, qint64 pid)
{
    return testsupport::zeile(d, QStringLiteral("select count(*) from mon$attachments where mon$remote_pid = %1").arg(pid)).toInt();
}

}

class TestServerersatz : public QObject {
    Q_OBJECT

private slots:
    // The settings' password does not fit the folder's running server: start-up finds the server
    // running, every connect says why it fails at once (no login check each time), the server
    // is left to the other program, and with the password put right the connect goes through.
    void wrongPasswordIsSaid()
    {
        Ordner o;
        o.port.release();
        platform::ServerStart other({o.root(), o.inst.port}, false);
        QCOMPARE(other.wait(kStartedMs), platform::ServerStart::State::Answers);
        Installation falsch = o.inst;
        falsch.localPassword = QStringLiteral("Falsch%1").arg(::getpid());
        Installation::setCurrent(falsch);
        TDMKorvatSpiel dm;

        QCOMPARE(falsch.ensureServer(), pid_t(0));
        for (int i = 0; i < 3; ++i) {
            const Outcome e = verbindeDatenmodul(dm);
            QVERIFY2(e.text.startsWith(falschText(o.inst)), qPrintable(e.text));
            QVERIFY(e.connectionLost);
            QVERIFY2(e.ms < 500 * testsupport::kLangsam, qPrintable(QString::number(e.ms)));
        }
        QVERIFY(!other.ended());
        QCOMPARE(o.server(), std::vector<pid_t>{other.pid()});

        Installation::setCurrent(o.inst);
        const Outcome richtig = verbindeDatenmodul(dm);
        QVERIFY2(richtig.text.isEmpty(), qPrintable(richtig.text));
        QVERIFY(dm.IBDBKorvat.connected());
        dm.IBDBKorvat.close();
    }

    // KorvatSpiel started with a wrong password in korvatspiel.ini while the folder's server runs
    // with another program working on it: for half a minute the server stays the same and the
    // other program's statements go on; KorvatSpiel says once, in plain words, what is wrong.
    // Started again with the password put right, it connects.
    void wrongPasswordStopsNothing()
    {
        Ordner o;
        o.port.release();
        platform::ServerStart server({o.root(), o.inst.port}, false);
        QCOMPARE(server.wait(kStartedMs), platform::ServerStart::State::Answers);
        db::Database other;
        verbinde(other, o.inst, o.inst.localPassword);
        other.open();

        Installation falsch = o.inst;
        falsch.localPassword = QStringLiteral("Falsch%1").arg(::getpid());
        KorvatSpiel k;
        QVERIFY2(k.starte(falsch), "the korvatspiel program is not built");
        QElapsedTimer clock;
        clock.start();
        int statements = 0;
        while (clock.elapsed() < 30000) {
            const QString n = testsupport::zeile(other, QStringLiteral("select count(*) from rdb$relations"));
            QVERIFY2(!n.startsWith("<"), qPrintable(n));
            ++statements;
            QCOMPARE(o.server(), std::vector<pid_t>{server.pid()});
            QCOMPARE(k.p.state(), QProcess::Running);
            QTest::qWait(250);
        }
        QVERIFY(statements >= 10);
        const QStringList boxes = k.beende();
        QCOMPARE(boxes.filter(falschText(o.inst)).size(), 1);
        QVERIFY2(boxes.filter(QStringLiteral("Your user name")).isEmpty(), qPrintable(boxes.join('\n')));

        KorvatSpiel richtig;
        QVERIFY(richtig.starte(o.inst));
        QVERIFY(QTest::qWaitFor([&] { return anmeldungen(other, richtig.p.processId()) > 0; }, kStartedMs));
        QVERIFY2(richtig.beende().filter(QStringLiteral("Passwort")).isEmpty(), "a box about the password");
        QCOMPARE(o.server(), std::vector<pid_t>{server.pid()});
        QVERIFY(!server.ended());
    }

    void otherSecurityDatabaseIsReplacedOnce_data()
    {
        QTest::addColumn<bool>("rightPassword");   // the settings' password fits the folder's security database
        QTest::newRow("password of the folder") << true;
        QTest::newRow("password of neither") << false;
    }
    // A server of the folder started while its configuration named another security database
    // refuses our login: it is replaced by a fresh one, once. When the password fits neither, the
    // fresh one is not replaced again: the connect says the password does not fit.
    void otherSecurityDatabaseIsReplacedOnce()
    {
        QFETCH(bool, rightPassword);
        Ordner o;
        AndereSicherheit andere(o.inst.port);
        o.nenneSicherheitsdatenbank(andere.datei());
        o.port.release();
        platform::ServerStart refusing({o.root(), o.inst.port}, false);
        QCOMPARE(refusing.wait(kStartedMs), platform::ServerStart::State::Answers);
        QCOMPARE(anmelden(o.inst.localConnectionString(), o.inst.localPassword, 5000), Anmeldung::Abgewiesen);
        o.nenneSicherheitsdatenbank(o.sicherheitsdatenbank());

        Installation inst = o.inst;
        if (!rightPassword)
            inst.localPassword = QStringLiteral("Falsch%1").arg(::getpid());
        Installation::setCurrent(inst);
        TDMKorvatSpiel dm;
        const pid_t fresh = inst.ensureServer();
        QVERIFY(refusing.ended());
        QVERIFY(fresh > 0 && fresh != refusing.pid());
        for (int i = 0; i < 5; ++i) {
            const Outcome e = verbindeDatenmodul(dm);
            if (rightPassword)
                QVERIFY2(e.text.isEmpty() && dm.IBDBKorvat.connected(), qPrintable(e.text));
            else
                QVERIFY2(e.text.startsWith(falschText(inst)), qPrintable(e.text));
            dm.IBDBKorvat.close();
            QCOMPARE(o.server(), std::vector<pid_t>{fresh});
            QTest::qWait(200);
        }
    }

    // A server killed a hundred times in a row by the program's own replacement (each time the
    // folder names the other of two security databases, and the settings the password of that
    // one) is reaped each time: no zombie is left.
    void replacementsLeaveNoZombie()
    {
        Ordner o;
        AndereSicherheit andere(o.inst.port);
        const QStringList datei{o.sicherheitsdatenbank(), andere.datei()};
        const QStringList passwort{o.inst.localPassword, andere.passwort};
        Installation inst = o.inst;
        Installation::setCurrent(inst);
        o.port.release();
        pid_t running = inst.ensureServer();
        QVERIFY(running > 0);
        for (int round = 1; round <= 100; ++round) {
            o.nenneSicherheitsdatenbank(datei[round % 2]);
            inst.localPassword = passwort[round % 2];
            Installation::setCurrent(inst);
            const pid_t fresh = inst.ensureServer();
            QVERIFY2(fresh > 0 && fresh != running, qPrintable(QStringLiteral("round %1").arg(round)));
            // Reaped by the stop, or, should it outlive the stop's bound, by a later look.
            QVERIFY2(QTest::qWaitFor([&] {
                         try {
                             inst.ensureServerNoWait();
                         } catch (const std::exception&) {
                         }
                         return ::kill(running, 0) != 0;
                     }, kStartedMs),
                     qPrintable(QStringLiteral("round %1: the replaced one is left").arg(round)));
            QCOMPARE(testsupport::zombieKinder(), 0);
            running = fresh;
        }
        QCOMPARE(o.server(), std::vector<pid_t>{running});
    }

    // An isql run with FIREBIRD naming the folder's root and holding a connection (to another
    // server) is no server of the folder: it neither holds off the folder's server nor is it
    // stopped as one that does not answer, and it goes on.
    void toolWithTheRootsEnvironment()
    {
        Ordner o;
        TestServer& server = TestServer::instance();
        QProcess isql;
        testsupport::tieToTest(isql);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("FIREBIRD", o.root());
        env.insert("ISC_USER", "SYSDBA");
        env.insert("ISC_PASSWORD", server.password());
        isql.setProcessEnvironment(env);
        isql.setProcessChannelMode(QProcess::MergedChannels);
        // Its answers line by line, not when it ends.
        isql.start("stdbuf", {"-oL", "isql-fb", "-q", server.freshDatabase()});
        const auto says = [&](const QByteArray& word) {
            isql.write("select '" + word + "' from rdb$database;\n");
            QByteArray out;
            while (!out.contains(word) && isql.waitForReadyRead(kStartedMs))
                out += isql.readAll();
            return out.contains(word);
        };
        QVERIFY(says("verbunden"));

        Installation::setCurrent(o.inst);
        o.port.release();
        const pid_t fresh = o.inst.ensureServer();
        QVERIFY(fresh > 0);
        QCOMPARE(o.server(), std::vector<pid_t>{fresh});
        QVERIFY(!platform::isServerOf(pid_t(isql.processId()), o.root(), o.inst.serverBinary));
        QVERIFY(says("noch da"));
        isql.closeWriteChannel();
        QVERIFY(isql.waitForFinished(kStartedMs));
    }

    // The folder's server stops answering (as it does while it shuts down or is overloaded) and
    // the login check's connection breaks off: that is no reason to stop it. Meanwhile the look
    // never holds the caller longer than a moment, and once the server answers again, the
    // connect goes through to the same server.
    void networkErrorStopsNothing()
    {
        Ordner o;
        o.port.release();
        platform::ServerStart server({o.root(), o.inst.port}, false);
        QCOMPARE(server.wait(kStartedMs), platform::ServerStart::State::Answers);
        Installation::setCurrent(o.inst);
        TDMKorvatSpiel dm;
        QCOMPARE(::kill(server.pid(), SIGSTOP), 0);
        const auto cont = qScopeGuard([&] { ::kill(server.pid(), SIGCONT); });

        const auto look = [&] { return timed([&] { o.inst.ensureServerNoWait(); }); };
        const Outcome checking = look();
        QVERIFY2(checking.text.contains("wird noch geprüft"), qPrintable(checking.text));
        QVERIFY2(checking.ms < 1000 * testsupport::kLangsam, qPrintable(QString::number(checking.ms)));
        // The login check's connection, waiting for the stopped server's answer, breaks off.
        int socket = -1;
        QVERIFY(QTest::qWaitFor([&] { return (socket = verbindungZu(o.inst.port)) >= 0; }, kStartedMs));
        QCOMPARE(::shutdown(socket, SHUT_RDWR), 0);
        Outcome after;
        QVERIFY(QTest::qWaitFor([&] { return !(after = look()).text.contains("wird noch geprüft"); }, kStartedMs));
        QVERIFY2(after.text.isEmpty(), qPrintable(after.text));
        QVERIFY(!server.ended());
        QCOMPARE(o.server(), std::vector<pid_t>{server.pid()});

        ::kill(server.pid(), SIGCONT);
        const Outcome e = verbindeDatenmodul(dm);
        QVERIFY2(e.text.isEmpty() && dm.IBDBKorvat.connected(), qPrintable(e.text));
        QCOMPARE(o.server(), std::vector<pid_t>{server.pid()});
        dm.IBDBKorvat.close();
    }
};

QTEST_GUILESS_MAIN(TestServerersatz)
#include "test_serverersatz.moc"
