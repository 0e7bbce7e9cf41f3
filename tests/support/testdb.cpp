/*
 * Runs one scratch Firebird server for the test process in a temporary folder and hands out
 * databases on it. The first call of instance() makes a password, a server root and a port, starts
 * the server and builds a template database by script. freshDatabase() then just copies the
 * template file, while createDatabase() runs the script again. The server can be halted by signal,
 * killed and started again on the same root and port, so connection strings handed out earlier
 * keep their meaning.
 */
#include "tests/support/testdb.h"
#include "platform/dbserver.h"
#include "tests/support/ports.h"
#include "db/query.h"
#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <csignal>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

namespace {

QString generatedPassword()
{
    static const char chars[] = "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    QString p;
    for (int i = 0; i < 20; ++i)
        p += QChar(chars[QRandomGenerator::global()->bounded(int(sizeof chars - 1))]);
    return p;
}

// User and password travel in the environment variables Firebird's tools read, not on the command
// line. On failure the script's merged output goes into the exception; out is filled on success
// alone.
void runScript(const QString& script, const QStringList& args, const QString& password, QString* out = nullptr)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ISC_PASSWORD", password);
    env.insert("ISC_USER", "SYSDBA");
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(script, args);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw std::runtime_error(QStringLiteral("%1 failed: %2").arg(script, QString::fromLocal8Bit(p.readAll())).toStdString());
    if (out)
        *out = QString::fromUtf8(p.readAll());
}

QString scriptPath(const char* name) { return QStringLiteral(KORVAT_SOURCE_DIR "/scripts/") + name; }

}

// Destroyed after the body of ~TestServer has run, so the folder is removed once the server in it
// has been ended.
struct TestServer::Impl {
    QTemporaryDir tmp{QDir::tempPath() + "/korvat-test-XXXXXX"};
    pid_t pid = 0;
    QString templatePath;
    QAtomicInt counter;
};

TestServer& TestServer::instance()
{
    // Built on the first call, also when several threads make it at once, and destroyed at exit.
    // If the constructor throws, the next call tries again.
    static TestServer server;
    return server;
}

TestServer::TestServer() : d(std::make_unique<Impl>())
{
    if (!d->tmp.isValid())
        throw std::runtime_error("no temporary folder");
    m_password = generatedPassword();
    // A server the code under test starts must not outlive the test.
    Installation::setServersDetached(false);
    // The port is held until the server is about to bind it. Should anything else take it in that
    // moment, the start sees it (what answers is not our server) and the whole start is made
    // again on another port.
    for (int attempt = 1;; ++attempt) {
        HeldPort held;
        m_port = held.port();
        // Made anew in each attempt, since the root is set up for one particular port.
        makeServerRoot(root(), m_port, m_password);
        held.release();
        try {
            platform::ServerStart start({root(), m_port}, false);
            platform::ServerStart::State state;
            do
                state = start.wait(1000);
            while (state == platform::ServerStart::State::Starting);
            if (state == platform::ServerStart::State::Answers) {
                d->pid = start.pid();
                break;
            }
            // A start that failed for another reason is not repeated, as a new port would not
            // help. A taken port leads to another attempt, five in all, whether it is reported by
            // portTaken() or by the exception caught below.
            if (!start.portTaken() || attempt == 5)
                throw std::runtime_error(start.reason().toStdString());
        } catch (const platform::PortTaken&) {
            if (attempt == 5)
                throw;
        }
    }
    d->templatePath = dir() + "template.gdb";
    runScript(scriptPath("create-database.sh"),
              {QStringLiteral("localhost/%1:%2").arg(m_port).arg(d->templatePath), QStringLiteral(KORVAT_BINARY_DIR "/schema/korvatspiel.sql")},
              m_password);
}

TestServer::~TestServer()
{
    if (d->pid > 0) {
        // A scratch server: give it a moment to shut down, then make sure it is gone.
        ::kill(d->pid, SIGTERM);
        // waitpid returns 0 while the child still runs, so this waits at most 40 * 50 ms = 2
        // seconds and reaps the server if it ends in that time.
        for (int i = 0; i < 40 && ::waitpid(d->pid, nullptr, WNOHANG) == 0; ++i)
            ::usleep(50000);
        // Once the server has been reaped the kill fails, and the blocking wait is skipped.
        if (::kill(d->pid, SIGKILL) == 0)
            ::waitpid(d->pid, nullptr, 0);
    }
}

namespace {

// The servers whose root is ours: ours, and any the code under test started as its own.
using platform::serversOf;

}

// Goes by the root folder and not by the stored pid, so servers started by the code under test are
// ended as well.
void TestServer::killServer()
{
    for (pid_t pid : serversOf(root())) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);   // reaps our children; others are not ours to reap
    }
    // A killed server that is not our child cannot be waited for by pid, so the port is polled
    // until nothing answers there, for up to 100 rounds.
    for (int i = 0; i < 100 && platform::serverAnswers(m_port, 50); ++i)
        ::usleep(20000);
    // Keeps the destructor from signalling a process id that may by then belong to another
    // process.
    d->pid = 0;
}

int TestServer::signalServer(int signal)
{
    int n = 0;
    // Counts the processes that took the signal: with two servers, one of them gone before its
    // turn, the result is 1. It does not wait for the signal's effect.
    for (pid_t pid : serversOf(root()))
        n += ::kill(pid, signal) == 0;
    return n;
}

void TestServer::startServer()
{
    // A result that is not positive leaves the stored pid as it was.
    const pid_t pid = platform::ensureServerRunning({root(), m_port}, false);
    if (pid > 0)
        d->pid = pid;
}

QString TestServer::dir() const { return d->tmp.path() + '/'; }
QString TestServer::root() const { return dir() + "firebird"; }

QString TestServer::freshDatabase(const QString& name)
{
    // Without a name the files are db0.gdb, db1.gdb and so on; the atomic counter keeps them
    // distinct across threads. A given name is reused, and its earlier file is removed first
    // because QFile::copy does not overwrite.
    const QString file = dir() + (name.isEmpty() ? QStringLiteral("db%1").arg(d->counter.fetchAndAddRelaxed(1)) : name) + ".gdb";
    QFile::remove(file);
    if (!QFile::copy(d->templatePath, file))
        throw std::runtime_error("cannot copy the template database");
    // The copy takes over the template's permissions; this makes it readable and writable for its
    // owner whatever those were.
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    return QStringLiteral("localhost/%1:%2").arg(m_port).arg(file);
}

QString TestServer::createDatabase(const QString& name, const QStringList& scripts)
{
    // The name is used as given, with no counter and no removal of an earlier file, so the caller
    // picks one not yet in use.
    const QString connection = QStringLiteral("localhost/%1:%2%3.gdb").arg(m_port).arg(dir(), name);
    runScript(scriptPath("create-database.sh"), QStringList{connection} + scripts, m_password);
    return connection;
}

void TestServer::configure(db::Database& db, const QString& connection) const
{
    db.setDatabaseName(connection);
    db.setUser("SYSDBA");
    db.setPassword(m_password);
}

Installation TestServer::installation(const QString& programFolder, const QString& localConnection) const
{
    Installation i;
    i.programFolder = QDir(programFolder).absolutePath() + '/';
    i.localPassword = m_password;
    i.port = m_port;
    // Takes all after the first colon: "localhost/3051:/tmp/t/db0.gdb" gives "/tmp/t/db0.gdb", and
    // further colons in the path would stay.
    i.localDatabase = localConnection.section(':', 1);
    return i;
}

void TestServer::adoptServer(const Installation& installation) const
{
    QDir().mkpath(installation.programFolder);
    // The symbolic link makes the installation's server root lead to this scratch server's folder.
    QFile::link(root(), installation.firebirdRoot());   // kept when it is there already
}

void TestServer::makeServerRoot(const QString& root, int port, const QString& password) const
{
    runScript(scriptPath("make-firebird-root.sh"), {root, QString::number(port)}, password);
}

QString TestServer::isql(const QString& connection, const QString& sql) const
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ISC_USER", "SYSDBA");
    env.insert("ISC_PASSWORD", m_password);
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    // With -b isql stops at the first error and exits with a non-zero code, which becomes the
    // exception below.
    p.start("isql-fb", {"-q", "-b", "-ch", "UTF8", connection});
    p.write(sql.toUtf8());
    // Signals the end of the input; without it isql would go on waiting for statements until the
    // timeout.
    p.closeWriteChannel();
    p.waitForFinished(60000);
    QString out = QString::fromUtf8(p.readAll());
    if (p.exitCode() != 0)
        throw std::runtime_error(("isql failed: " + out).toStdString());
    return out;
}

TestDatabase::TestDatabase() : m_connection(TestServer::instance().freshDatabase())
{
    // Sets the connection's data without opening it.
    TestServer::instance().configure(m_db, m_connection);
}

// Puts the first row into one comparable string: the values 5 and null give "5|<null>". An empty
// result and a database error also come back as text, so a comparison in a test shows them instead
// of being cut short by an exception.
QString zeile(db::Database& d, const QString& select)
{
    try {
        db::Query q(d, select);
        q.open();
        if (q.isEmpty())
            return QStringLiteral("<keine Zeile>");
        QStringList out;
        for (const QString& f : q.fieldNames())
            out << (q.isNull(f) ? QStringLiteral("<null>") : q.text(f));
        return out.join('|');
    } catch (const db::Error& e) {
        return QStringLiteral("<Fehler %1>").arg(e.message());
    }
}

}
