#include "platform/dbserver.h"
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace platform {

bool serverAnswers(int port, int timeoutMs)
{
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = false;
    int rc = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    if (rc == 0) {
        ok = true;
    } else if (errno == EINPROGRESS) {
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, timeoutMs) == 1) {
            int err = 0;
            socklen_t len = sizeof err;
            ok = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0;
        }
    }
    ::close(fd);
    return ok;
}

static void execServer(const QByteArray& binary, const QByteArray& root, const QByteArray& lock)
{
    int devnull = ::open("/dev/null", O_RDWR);
    if (devnull >= 0) {
        ::dup2(devnull, 0);
        ::dup2(devnull, 1);
        ::dup2(devnull, 2);
    }
    ::setenv("FIREBIRD", root.constData(), 1);
    ::setenv("FIREBIRD_LOCK", lock.constData(), 1);
    ::chdir(root.constData());
    ::execl(binary.constData(), binary.constData(), static_cast<char*>(nullptr));
    ::_exit(127);
}

pid_t ensureServerRunning(const ServerConfig& config, bool detached, int waitMs)
{
    if (config.port <= 0)
        throw std::runtime_error("Für den Datenbankserver ist kein Port eingestellt.");
    if (serverAnswers(config.port))
        return 0;
    const QString conf = QDir(config.root).filePath(QStringLiteral("firebird.conf"));
    if (!QFileInfo::exists(conf))
        throw std::runtime_error(QStringLiteral("Der Datenbankserver ist nicht eingerichtet: %1 fehlt.").arg(conf).toStdString());
    if (!QFileInfo(config.binary).isExecutable())
        throw std::runtime_error(QStringLiteral("Der Datenbankserver %1 ist nicht installiert.").arg(config.binary).toStdString());

    const QByteArray binary = config.binary.toLocal8Bit();
    const QByteArray root = QDir(config.root).absolutePath().toLocal8Bit();
    const QByteArray lock = QDir(config.root).absoluteFilePath(QStringLiteral("lock")).toLocal8Bit();
    QDir().mkpath(QString::fromLocal8Bit(lock));

    pid_t started = 0;
    if (detached) {
        // Double fork in a new session: the server outlives us and no terminal signal reaches it.
        int pipefd[2];
        if (::pipe2(pipefd, O_CLOEXEC) != 0)
            throw std::runtime_error("Der Datenbankserver konnte nicht gestartet werden (pipe).");
        pid_t child = ::fork();
        if (child < 0)
            throw std::runtime_error("Der Datenbankserver konnte nicht gestartet werden (fork).");
        if (child == 0) {
            ::setsid();
            pid_t grandchild = ::fork();
            if (grandchild > 0)
                (void)!::write(pipefd[1], &grandchild, sizeof grandchild);
            if (grandchild != 0)
                ::_exit(0);
            execServer(binary, root, lock);
        }
        ::close(pipefd[1]);
        if (::read(pipefd[0], &started, sizeof started) != sizeof started)
            started = 0;
        ::close(pipefd[0]);
        ::waitpid(child, nullptr, 0);
    } else {
        started = ::fork();
        if (started < 0)
            throw std::runtime_error("Der Datenbankserver konnte nicht gestartet werden (fork).");
        if (started == 0) {
            ::setpgid(0, 0);
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);   // a test that crashes leaves no server behind
            execServer(binary, root, lock);
        }
    }

    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < waitMs) {
        if (serverAnswers(config.port))
            return started;
        if (!detached && started > 0 && ::waitpid(started, nullptr, WNOHANG) == started)
            break;   // our child died: it will not come up
        QThread::msleep(50);
    }
    if (started > 0)
        ::kill(started, SIGTERM);
    throw std::runtime_error(QStringLiteral("Der Datenbankserver antwortet nicht auf Port %1 (nach %2 Sekunden). "
                                            "Einstellungen in %3 prüfen.")
                                 .arg(config.port).arg(waitMs / 1000).arg(conf).toStdString());
}

}
