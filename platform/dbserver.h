#pragma once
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

// Starts the server when nothing answers on its port and waits, at most waitMs, until it accepts
// connections. Returns the pid of a server it started, 0 when one was already running. Throws
// std::runtime_error with a text for the user when it cannot start or never answers.
// detached: the server outlives this process (the programs); otherwise it stays our child (tests).
pid_t ensureServerRunning(const ServerConfig& config, bool detached = true, int waitMs = 10000);

}
