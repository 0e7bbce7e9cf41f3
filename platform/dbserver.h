#pragma once
#include <QElapsedTimer>
#include <QString>
#include <sys/types.h>

namespace platform {

// The private Firebird server of a program folder: its root folder (firebird/ with firebird.conf,
// security database and lock folder), its loopback port and the server binary.
struct ServerConfig {
    QString root;
    int port = 0;
    QString binary = QStringLiteral("/usr/sbin/firebird");
};

// Whether something accepts TCP connections on 127.0.0.1:port.
bool serverAnswers(int port, int timeoutMs = 300);

// One start of the server, followed without holding the caller: the started server stays our
// child, so its end and its exit status are seen the moment it ends. Its own output goes to
// lock/firebird.out in the server root, where the reason of a start that failed is read from.
class ServerStart {
public:
    enum class State { Starting, Answers, Failed };

    // Starts config.binary. Throws std::runtime_error with a text for the user when it cannot be
    // started at all (no port, not set up, not installed). boundMs: how long the started server
    // may take to answer before the start counts as failed (it is then stopped).
    // detached: the server outlives this process (the programs); otherwise it dies with it (tests).
    ServerStart(const ServerConfig& config, bool detached, int boundMs = 10000);
    ~ServerStart();   // the server runs on
    ServerStart(const ServerStart&) = delete;
    ServerStart& operator=(const ServerStart&) = delete;

    // Waits at most waitMs until the server answers, has ended or has outlived its bound.
    // Failed is final and reason() then says why; Answers stays until the server has ended.
    State wait(int waitMs);
    // Whether the started server has ended (it is reaped then).
    bool ended();
    QString reason() const { return m_reason; }
    pid_t pid() const { return m_pid; }
    int port() const { return m_config.port; }
    QString root() const { return m_config.root; }
    bool answered() const { return m_answered; }

private:
    void fail(const QString& why);

    ServerConfig m_config;
    QString m_conf;
    QString m_output;
    int m_boundMs;
    pid_t m_pid = 0;
    int m_pidfd = -1;
    bool m_ended = false;
    bool m_answered = false;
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
