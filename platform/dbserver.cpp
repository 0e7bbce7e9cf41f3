#include "platform/dbserver.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QThread>
#include <algorithm>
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
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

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

namespace {

// The end of what the server wrote before it ended: Firebird says what failed on one line and
// the details on the lines after it, so the last three lines carry the reason.
QString lastLines(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    f.seek(std::max<qint64>(0, f.size() - 4096));
    QStringList lines;
    for (const QByteArray& raw : f.readAll().split('\n')) {
        QString line;
        for (QChar c : QString::fromLocal8Bit(raw))
            line += c.category() == QChar::Other_Control ? QChar(' ') : c;
        line = line.simplified();
        if (!line.isEmpty())
            lines << line;
    }
    QString text = lines.mid(std::max<qsizetype>(0, lines.size() - 3)).join(' ');
    if (text.size() > 300)
        text = QStringLiteral("…") + text.right(300);
    return text;
}

}

ServerStart::ServerStart(const ServerConfig& config, bool detached, int boundMs) : m_config(config), m_boundMs(boundMs)
{
    if (config.port <= 0)
        throw std::runtime_error("Für den Datenbankserver ist kein Port eingestellt.");
    m_conf = QDir(config.root).filePath(QStringLiteral("firebird.conf"));
    if (!QFileInfo::exists(m_conf))
        throw std::runtime_error(QStringLiteral("Der Datenbankserver ist nicht eingerichtet: %1 fehlt.").arg(m_conf).toStdString());
    if (!QFileInfo(config.binary).isExecutable())
        throw std::runtime_error(QStringLiteral("Der Datenbankserver %1 ist nicht installiert.").arg(config.binary).toStdString());

    const QString lockFolder = QDir(config.root).absoluteFilePath(QStringLiteral("lock"));
    QDir().mkpath(lockFolder);
    m_output = QDir(lockFolder).filePath(QStringLiteral("firebird.out"));

    // Everything the child needs is made before the fork: this process has threads, so between
    // fork and exec the child makes only calls that are safe there (no allocation, no setenv).
    QByteArray binary = config.binary.toLocal8Bit();
    const QByteArray root = QDir(config.root).absolutePath().toLocal8Bit();
    const QByteArray output = m_output.toLocal8Bit();
    QByteArray envRoot = "FIREBIRD=" + root;
    QByteArray envLock = "FIREBIRD_LOCK=" + lockFolder.toLocal8Bit();
    std::vector<char*> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "FIREBIRD=", 9) != 0 && std::strncmp(*e, "FIREBIRD_LOCK=", 14) != 0)
            env.push_back(*e);
    env.push_back(envRoot.data());
    env.push_back(envLock.data());
    env.push_back(nullptr);
    char* argv[] = {binary.data(), nullptr};

    // One fork, no second one: the server stays our child, so waiting on it tells at once that
    // it ended and why (a pid file descriptor names exactly this process, even after someone
    // else reaped it). In its own session no signal of our terminal reaches it, and when this
    // program ends it runs on. It never opens a terminal, which the usual second fork guards against.
    m_pid = ::fork();
    if (m_pid < 0)
        throw std::runtime_error("Der Datenbankserver konnte nicht gestartet werden (fork).");
    if (m_pid == 0) {
        if (detached) {
            ::setsid();
        } else {
            ::setpgid(0, 0);
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);   // a test that crashes leaves no server behind
        }
        int in = ::open("/dev/null", O_RDONLY);
        int out = ::open(output.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0600);
        if (out < 0)
            out = ::open("/dev/null", O_WRONLY);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(out, 2);
        ::close_range(3, ~0U, 0);   // the server keeps none of this program's descriptors
        (void)!::chdir(root.constData());
        ::execve(binary.constData(), argv, env.data());
        ::_exit(127);
    }
    m_since.start();
    // By the system call: this C library's declaration of it lacks C linkage for C++.
    m_pidfd = int(::syscall(SYS_pidfd_open, m_pid, 0));   // without it (old kernel) the pid is waited on
}

ServerStart::~ServerStart()
{
    if (m_pidfd >= 0)
        ::close(m_pidfd);
}

bool ServerStart::ended()
{
    if (m_ended)
        return true;
    siginfo_t info{};
    const int rc = m_pidfd >= 0 ? ::waitid(P_PIDFD, id_t(m_pidfd), &info, WEXITED | WNOHANG)
                                : ::waitid(P_PID, id_t(m_pid), &info, WEXITED | WNOHANG);
    if (rc == 0 && info.si_pid == 0)
        return false;   // still running
    if (rc != 0 && errno != ECHILD)
        return false;
    // Ended; when someone else reaped it first (ECHILD) its status is not known.
    m_ended = true;
    if (rc == 0)
        m_howEnded = (info.si_code == CLD_EXITED ? QStringLiteral("Code %1") : QStringLiteral("Signal %1")).arg(info.si_status);
    return true;
}

void ServerStart::fail(const QString& why)
{
    m_reason = QStringLiteral("%1. Einstellungen in %2 prüfen.").arg(why, m_conf);
}

ServerStart::State ServerStart::wait(int waitMs)
{
    if (!m_reason.isEmpty())
        return State::Failed;
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        // Something answering counts even when our own server ended: another program of the
        // folder may have started its server at the same moment and taken the port.
        if (serverAnswers(m_config.port, 100)) {
            m_answered = true;
            return State::Answers;
        }
        if (ended()) {
            QStringList detail;
            if (!m_howEnded.isEmpty())
                detail << m_howEnded;
            const QString said = lastLines(m_output);
            if (!said.isEmpty())
                detail << said;
            fail((m_answered ? QStringLiteral("Der Datenbankserver hat sich beendet")
                             : QStringLiteral("Der Datenbankserver hat sich gleich nach dem Start beendet")) +
                 (detail.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(detail.join(QStringLiteral(": ")))));
            return State::Failed;
        }
        if (!m_answered && m_since.elapsed() >= m_boundMs) {
            // It never answered, so it has served nobody: stopped for certain, even when hung.
            if (m_pidfd >= 0)
                ::syscall(SYS_pidfd_send_signal, m_pidfd, SIGKILL, nullptr, 0);
            else
                ::kill(m_pid, SIGKILL);
            pollfd p{m_pidfd, POLLIN, 0};
            if (m_pidfd >= 0)
                ::poll(&p, 1, 100);
            ended();
            fail(QStringLiteral("Der Datenbankserver antwortet nicht auf Port %1 (nach %2 Sekunden)")
                     .arg(m_config.port)
                     .arg(m_boundMs / 1000));
            return State::Failed;
        }
        const qint64 left = waitMs - clock.elapsed();
        if (left <= 0)
            return State::Starting;
        // Until it ends (its descriptor becomes readable) or the next look at the port.
        const int pause = int(std::min<qint64>(left, 20));
        if (m_pidfd >= 0) {
            pollfd p{m_pidfd, POLLIN, 0};
            ::poll(&p, 1, pause);
        } else {
            QThread::msleep(pause);
        }
    }
}

pid_t ensureServerRunning(const ServerConfig& config, bool detached, int waitMs)
{
    if (config.port > 0 && serverAnswers(config.port))
        return 0;
    ServerStart start(config, detached, waitMs);
    ServerStart::State state;
    do
        state = start.wait(waitMs);
    while (state == ServerStart::State::Starting);   // the bound ends it
    if (state == ServerStart::State::Failed)
        throw std::runtime_error(start.reason().toStdString());
    return start.pid();
}

}
