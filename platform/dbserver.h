#pragma once
#include <QElapsedTimer>
#include <QString>
#include <stdexcept>
#include <sys/types.h>
#include <vector>

namespace platform {

// The private Firebird server of a program folder: its root folder (firebird/ with firebird.conf,
// security database and lock folder), its loopback port and the server binary.
struct ServerConfig {
    QString root;
    int port = 0;
    QString binary = QStringLiteral("/usr/sbin/firebird");
};

// Whether something accepts TCP connections on 127.0.0.1:port. A connect that met itself (on a
// free port of the range the system picks source ports from, the connect may get that very port
// as its source) is no answer.
bool serverAnswers(int port, int timeoutMs = 300);

// The process that listens on 127.0.0.1:port (also through a wildcard or IPv6 socket), 0 when
// nothing listens or the listener is not visible to us (a process of another user).
pid_t portHolder(int port);
// Who listens on the port, as the identity of the listening socket (empty when nothing listens):
// a new server on the port is a new listener.
QByteArray listenerOf(int port);
// Whether the process pid listens on 127.0.0.1:port.
bool listensOn(pid_t pid, int port);
// The database servers of a server root: the processes that run its server program with
// FIREBIRD naming that root. Any other program run with that environment (an isql or gbak of an
// administrator, the setup's scripts) is none.
std::vector<pid_t> serversOf(const QString& root, const QString& binary = ServerConfig().binary);
bool isServerOf(pid_t pid, const QString& root, const QString& binary);
// Whether the server pid of the root works with another security database than the one its
// root's firebird.conf names now: it was started before that configuration (the file or the
// database it names) last changed, and it does not hold that database open. Asked right after it
// refused a login, when a server holds the security database it looked the user up in (it keeps
// it open for a minute after). False whenever it cannot be told.
bool hasOtherSecurityDatabase(pid_t pid, const QString& root);
// Whether the process runs (it has not ended; one ended and not yet reaped does not run).
bool alive(pid_t pid);
// Stops a server for good (SIGKILL) and waits, at most boundMs, until it has ended. One this
// process started is its child and is reaped here; another process's is that one's to reap.
void stopServer(pid_t pid, int boundMs);
// Reaps the servers this process started that have ended since their start was given up,
// whoever ended them (the other program's replacement, an administrator).
void reapServers();
// Whether the process pid runs that program file.
bool runsProgram(pid_t pid, const QString& binary);
// What the user is told when something else answers on the server's port.
QString portTakenText(int port);

// The port answers, but not with the server this start made: another program holds it.
struct PortTaken : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// The root's lock is held: another start is under way, or a server of this root still runs.
struct StartUnderWay : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// The file in the server root that a start holds locked: one start at a time per root.
QString rootLockFile(const QString& root);

// One start of the server, followed without holding the caller: the started server stays our
// child, so its end and its exit status are seen the moment it ends. Its own output goes to
// lock/firebird.out in the server root, where the reason of a start that failed is read from.
// One server per root: a start holds the root's lock until its server answers or has failed, and
// no start begins while a server of the root runs (in any process). The lock cannot go with the
// server itself: Firebird closes every descriptor it inherits.
class ServerStart {
public:
    enum class State { Starting, Answers, Failed };

    // Starts config.binary. Throws std::runtime_error with a text for the user when it cannot be
    // started at all (no port, not set up, not installed), StartUnderWay when the root's lock is
    // held or a server of the root runs, PortTaken when something answers on the port already. boundMs: how long the started server
    // may take to answer before the start counts as failed (it is then stopped).
    // detached: the server outlives this process (the programs); otherwise it dies with it (tests).
    ServerStart(const ServerConfig& config, bool detached, int boundMs = 10000);
    ~ServerStart();   // the server runs on; reapServers() reaps it once it has ended
    ServerStart(const ServerStart&) = delete;
    ServerStart& operator=(const ServerStart&) = delete;

    // Waits at most waitMs until the server answers, has ended or has outlived its bound.
    // Failed is final and reason() then says why; Answers stays until the server has ended.
    // Something else answering on the port fails the start at once (portTaken()), and the started
    // server is stopped: it would only try the port again and again.
    State wait(int waitMs);
    // Whether the started server has ended (it is reaped then).
    bool ended();
    QString reason() const { return m_reason; }
    pid_t pid() const { return m_pid; }
    int port() const { return m_config.port; }
    QString root() const { return m_config.root; }
    bool answered() const { return m_answered; }
    bool portTaken() const { return m_portTaken; }

private:
    void fail(const QString& why);
    void stop();
    void releaseLock();

    ServerConfig m_config;
    QString m_conf;
    QString m_output;
    int m_boundMs;
    pid_t m_pid = 0;
    int m_pidfd = -1;
    int m_lockFd = -1;
    int m_outputFd = -1;
    bool m_ended = false;
    bool m_answered = false;
    bool m_portTaken = false;
    QString m_howEnded;   // exit code or signal, once ended and when known
    QElapsedTimer m_since;
    QString m_reason;
};

// Starts the server when nothing answers on its port and waits, at most waitMs, until it accepts
// connections; a server that ends meanwhile ends the wait at once. Returns the pid of a server
// it started, 0 when one was already running. Throws std::runtime_error with a text for the
// user when it cannot start, ends or never answers.
pid_t ensureServerRunning(const ServerConfig& config, bool detached = true, int waitMs = 10000);

}
