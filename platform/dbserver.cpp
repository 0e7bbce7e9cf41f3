#include "platform/dbserver.h"
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QThread>
#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <set>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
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
    if (ok) {
        sockaddr_in self{};
        socklen_t len = sizeof self;
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&self), &len) == 0 && self.sin_port == addr.sin_port &&
            self.sin_addr.s_addr == addr.sin_addr.s_addr) {
            ok = false;
            // Closed with a reset: no wait state is left that would keep the port from us.
            const linger now{1, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &now, sizeof now);
        }
    }
    ::close(fd);
    return ok;
}

namespace {

// The inodes of the sockets that listen on the port and take connects to 127.0.0.1.
std::set<QByteArray> listeningInodes(int port)
{
    static const QByteArrayList kTakes127{"0100007F", "00000000", "00000000000000000000000000000000",
                                         "0000000000000000FFFF00000100007F"};
    std::set<QByteArray> inodes;
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile f(QString::fromLatin1(table));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> lines = f.readAll().split('\n');
        for (qsizetype i = 1; i < lines.size(); ++i) {
            // sl local_address rem_address st tx:rx tr:when retrnsmt uid timeout inode
            const QList<QByteArray> field = lines[i].simplified().split(' ');
            if (field.size() < 10 || field[3] != "0A")
                continue;
            const qsizetype colon = field[1].lastIndexOf(':');
            bool ok = false;
            if (colon < 0 || field[1].mid(colon + 1).toInt(&ok, 16) != port || !ok)
                continue;
            if (kTakes127.contains(field[1].left(colon)))
                inodes.insert("socket:[" + field[9] + "]");
        }
    }
    return inodes;
}

bool holdsOneOf(pid_t pid, const std::set<QByteArray>& sockets)
{
    if (sockets.empty())
        return false;
    const QString fdDir = QStringLiteral("/proc/%1/fd").arg(pid);
    for (const QString& fd : QDir(fdDir).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        char target[64];
        const ssize_t n = ::readlink(QFile::encodeName(fdDir + '/' + fd).constData(), target, sizeof target);
        if (n > 0 && sockets.count(QByteArray(target, int(n))))
            return true;
    }
    return false;
}

QList<pid_t> allProcesses()
{
    QList<pid_t> pids;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool ok = false;
        const pid_t pid = entry.toInt(&ok);
        if (ok)
            pids << pid;
    }
    return pids;
}

QString processName(pid_t pid)
{
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    return comm.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(comm.readAll()).trimmed() : QString();
}

}

pid_t portHolder(int port)
{
    const std::set<QByteArray> sockets = listeningInodes(port);
    if (!sockets.empty())
        for (pid_t pid : allProcesses())
            if (holdsOneOf(pid, sockets))
                return pid;
    return 0;
}

QByteArray listenerOf(int port)
{
    QByteArray id;
    for (const QByteArray& socket : listeningInodes(port))
        id += socket;
    return id;
}

bool listensOn(pid_t pid, int port) { return pid > 0 && holdsOneOf(pid, listeningInodes(port)); }

bool runsProgram(pid_t pid, const QString& binary)
{
    const QString want = QFileInfo(binary).canonicalFilePath();
    return !want.isEmpty() && QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).canonicalFilePath() == want;
}

bool isServerOf(pid_t pid, const QString& root, const QString& binary)
{
    const QString want = QFileInfo(root).canonicalFilePath();
    QFile env(QStringLiteral("/proc/%1/environ").arg(pid));
    if (want.isEmpty() || !runsProgram(pid, binary) || !env.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& var : env.readAll().split('\0'))
        if (var.startsWith("FIREBIRD=") && QFileInfo(QString::fromLocal8Bit(var.mid(9))).canonicalFilePath() == want)
            return true;
    return false;
}

std::vector<pid_t> serversOf(const QString& root, const QString& binary)
{
    std::vector<pid_t> pids;
    for (pid_t pid : allProcesses())
        if (isServerOf(pid, root, binary))
            pids.push_back(pid);
    return pids;
}

namespace {

// The security database the root's firebird.conf names, as the setup writes it (an absolute
// path; the last line naming one counts); empty when it names none that way.
QString configuredSecurityDatabase(const QString& root)
{
    QFile conf(QDir(root).filePath(QStringLiteral("firebird.conf")));
    if (!conf.open(QIODevice::ReadOnly))
        return {};
    QString path;
    for (QByteArray line : conf.readAll().split('\n')) {
        if (const qsizetype hash = line.indexOf('#'); hash >= 0)
            line.truncate(hash);
        const qsizetype eq = line.indexOf('=');
        if (eq > 0 && line.left(eq).trimmed().compare("SecurityDatabase", Qt::CaseInsensitive) == 0)
            path = QString::fromLocal8Bit(line.mid(eq + 1).trimmed());
    }
    return QDir::isAbsolutePath(path) ? path : QString();
}

double seconds(const timespec& t) { return double(t.tv_sec) + double(t.tv_nsec) / 1e9; }

// When the process started, in seconds of the system clock; 0 when it cannot be read.
double startedAt(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    // pid (name) state ppid ...: the start is the 20th field after the name, in clock ticks since boot.
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    bool ok = false;
    const double ticks = fields.size() > 19 ? fields[19].toDouble(&ok) : 0;
    timespec now{}, sinceBoot{};
    if (!ok || ::clock_gettime(CLOCK_REALTIME, &now) != 0 || ::clock_gettime(CLOCK_BOOTTIME, &sinceBoot) != 0)
        return 0;
    return seconds(now) - seconds(sinceBoot) + ticks / double(::sysconf(_SC_CLK_TCK));
}

bool holdsFile(pid_t pid, const struct stat& file)
{
    const QString fdDir = QStringLiteral("/proc/%1/fd").arg(pid);
    for (const QString& fd : QDir(fdDir).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        struct stat held{};
        if (::stat(QFile::encodeName(fdDir + '/' + fd).constData(), &held) == 0 && held.st_dev == file.st_dev &&
            held.st_ino == file.st_ino)
            return true;
    }
    return false;
}

}

bool hasOtherSecurityDatabase(pid_t pid, const QString& root)
{
    const QString database = configuredSecurityDatabase(root);
    struct stat conf{}, security{};
    if (database.isEmpty() || ::stat(QFile::encodeName(QDir(root).filePath(QStringLiteral("firebird.conf"))).constData(), &conf) != 0 ||
        ::stat(QFile::encodeName(database).constData(), &security) != 0)
        return false;
    // The change times, which no copy put back with its old times can set back.
    const double started = startedAt(pid);
    const double changed = std::max(seconds(conf.st_ctim), seconds(security.st_ctim));
    return started > 0 && changed > started && !holdsFile(pid, security);
}

bool alive(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly))
        return false;
    // pid (name) state ...: the name may hold blanks and brackets, the state follows the last one.
    const QByteArray text = stat.readAll();
    const qsizetype end = text.lastIndexOf(')');
    return end > 0 && text.size() > end + 2 && text[end + 2] != 'Z' && text[end + 2] != 'X';
}

namespace {

// The servers this process started whose start is no longer followed and that it has not reaped.
// They are its children (one fork): whoever ended them, their end is reaped here, by the pid file
// descriptor, which names exactly that process.
struct Started {
    pid_t pid;
    int pidfd;   // -1 without (old kernel): waited on by the pid
};

std::mutex g_startedMutex;
std::vector<Started> g_started;

// Reaps it when it has ended; true when it is reaped (now, or by someone else before).
bool reap(const Started& s)
{
    siginfo_t info{};
    const int rc = s.pidfd >= 0 ? ::waitid(P_PIDFD, id_t(s.pidfd), &info, WEXITED | WNOHANG)
                                : ::waitid(P_PID, id_t(s.pid), &info, WEXITED | WNOHANG);
    return rc == 0 ? info.si_pid != 0 : errno == ECHILD;
}

void keepUntilReaped(pid_t pid, int pidfd)
{
    std::lock_guard lock(g_startedMutex);
    g_started.push_back({pid, pidfd});
}

}

void reapServers()
{
    std::lock_guard lock(g_startedMutex);
    std::erase_if(g_started, [](const Started& s) {
        if (!reap(s))
            return false;
        if (s.pidfd >= 0)
            ::close(s.pidfd);
        return true;
    });
}

void stopServer(pid_t pid, int boundMs)
{
    QElapsedTimer clock;
    clock.start();
    {
        std::lock_guard lock(g_startedMutex);
        const auto ours = std::find_if(g_started.begin(), g_started.end(), [pid](const Started& s) { return s.pid == pid; });
        if (ours != g_started.end()) {
            if (ours->pidfd >= 0)
                ::syscall(SYS_pidfd_send_signal, ours->pidfd, SIGKILL, nullptr, 0);
            else
                ::kill(pid, SIGKILL);
            bool reaped = reap(*ours);
            while (!reaped && clock.elapsed() < boundMs) {
                pollfd p{ours->pidfd, POLLIN, 0};
                if (ours->pidfd >= 0)
                    ::poll(&p, 1, int(std::max<qint64>(1, boundMs - clock.elapsed())));
                else
                    QThread::msleep(10);
                reaped = reap(*ours);
            }
            if (reaped) {
                if (ours->pidfd >= 0)
                    ::close(ours->pidfd);
                g_started.erase(ours);
            }
            return;   // one that outlived the bound is reaped by a later reapServers()
        }
    }
    ::kill(pid, SIGKILL);
    while (alive(pid) && clock.elapsed() < boundMs)
        QThread::msleep(10);
}

QString portTakenText(int port)
{
    const pid_t holder = portHolder(port);
    const QString name = holder ? processName(holder) : QString();
    const QString who = name.isEmpty() ? QStringLiteral("ein anderes Programm")
                                       : QStringLiteral("ein anderes Programm (%1, Prozess %2)").arg(name).arg(holder);
    return QStringLiteral("Auf Port %1 antwortet %2, nicht der Datenbankserver dieses Programmordners. "
                          "Das andere Programm beenden oder einen anderen Port einstellen.")
        .arg(port)
        .arg(who);
}

QString rootLockFile(const QString& root) { return QDir(root).absoluteFilePath(QStringLiteral("lock/server.lock")); }

namespace {

// The end of what the server wrote before it ended: Firebird says what failed on one line and
// the details on the lines after it, so the last three lines carry the reason.
QString lastLines(int fd)
{
    struct stat st{};
    if (fd < 0 || ::fstat(fd, &st) != 0)
        return {};
    const off_t from = std::max<off_t>(0, st.st_size - 4096);
    QByteArray tail(int(st.st_size - from), '\0');
    const ssize_t n = ::pread(fd, tail.data(), size_t(tail.size()), from);
    tail.truncate(int(std::max<ssize_t>(0, n)));
    QStringList lines;
    for (const QByteArray& raw : tail.split('\n')) {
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

    // One start at a time, and none while a server of this root runs: two servers of one root
    // would share its lock folder and the shared memory in it.
    m_lockFd = ::open(QFile::encodeName(rootLockFile(config.root)).constData(),
                      O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_lockFd < 0)
        throw std::runtime_error(QStringLiteral("Die Sperrdatei %1 des Datenbankservers lässt sich nicht öffnen: %2.")
                                     .arg(rootLockFile(config.root), QString::fromLocal8Bit(std::strerror(errno)))
                                     .toStdString());
    if (::flock(m_lockFd, LOCK_EX | LOCK_NB) != 0 || !serversOf(config.root, config.binary).empty()) {
        releaseLock();
        throw StartUnderWay("Der Datenbankserver wird gestartet und antwortet noch nicht.");
    }
    if (serverAnswers(config.port)) {
        const QString text = portTakenText(config.port);
        releaseLock();
        throw PortTaken(text.toStdString());
    }
    // Opened here, once, for the server's writing and our reading: a link put in its place is
    // neither written through nor read from, and the file is private whatever it was before.
    m_outputFd = ::open(QFile::encodeName(m_output).constData(), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (m_outputFd >= 0)
        ::fchmod(m_outputFd, 0600);

    // Everything the child needs is made before the fork: this process has threads, so between
    // fork and exec the child makes only calls that are safe there (no allocation, no setenv).
    QByteArray binary = config.binary.toLocal8Bit();
    const QByteArray root = QDir(config.root).absolutePath().toLocal8Bit();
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
    const int outputFd = m_outputFd;

    // One fork, no second one: the server stays our child, so waiting on it tells at once that
    // it ended and why (a pid file descriptor names exactly this process, even after someone
    // else reaped it). In its own session no signal of our terminal reaches it, and when this
    // program ends it runs on. It never opens a terminal, which the usual second fork guards against.
    m_pid = ::fork();
    if (m_pid < 0) {
        releaseLock();
        throw std::runtime_error("Der Datenbankserver konnte nicht gestartet werden (fork).");
    }
    if (m_pid == 0) {
        if (detached) {
            ::setsid();
        } else {
            ::setpgid(0, 0);
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);   // a test that crashes leaves no server behind
        }
        int in = ::open("/dev/null", O_RDONLY);
        int out = outputFd >= 0 ? outputFd : ::open("/dev/null", O_WRONLY);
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
    releaseLock();
    if (m_outputFd >= 0)
        ::close(m_outputFd);
    if (m_pid > 0 && !ended())
        keepUntilReaped(m_pid, m_pidfd);   // its end, whenever it comes, is still ours to reap
    else if (m_pidfd >= 0)
        ::close(m_pidfd);
}

void ServerStart::releaseLock()
{
    // From here on the running server itself keeps the next start from beginning.
    if (m_lockFd >= 0)
        ::close(m_lockFd);
    m_lockFd = -1;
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

void ServerStart::stop()
{
    // Only a server that never answered is stopped here: it has served nobody, so it is stopped
    // for certain, even when hung.
    if (m_pidfd >= 0)
        ::syscall(SYS_pidfd_send_signal, m_pidfd, SIGKILL, nullptr, 0);
    else
        ::kill(m_pid, SIGKILL);
    pollfd p{m_pidfd, POLLIN, 0};
    if (m_pidfd >= 0)
        ::poll(&p, 1, 100);
    ended();
}

void ServerStart::fail(const QString& why)
{
    m_reason = QStringLiteral("%1. Einstellungen in %2 prüfen.").arg(why, m_conf);
    releaseLock();
}

ServerStart::State ServerStart::wait(int waitMs)
{
    if (!m_reason.isEmpty())
        return State::Failed;
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        if (serverAnswers(m_config.port, 100)) {
            if (m_answered)
                return State::Answers;
            if (listensOn(m_pid, m_config.port)) {
                m_answered = true;
                releaseLock();
                return State::Answers;
            }
            // Not ours: our server would try to get the port for a minute before it gives up.
            const QString text = portTakenText(m_config.port);
            stop();
            m_portTaken = true;
            m_reason = text;
            releaseLock();
            return State::Failed;
        }
        if (ended()) {
            QStringList detail;
            if (!m_howEnded.isEmpty())
                detail << m_howEnded;
            const QString said = lastLines(m_outputFd);
            if (!said.isEmpty())
                detail << said;
            fail((m_answered ? QStringLiteral("Der Datenbankserver hat sich beendet")
                             : QStringLiteral("Der Datenbankserver hat sich gleich nach dem Start beendet")) +
                 (detail.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(detail.join(QStringLiteral(": ")))));
            return State::Failed;
        }
        if (!m_answered && m_since.elapsed() >= m_boundMs) {
            stop();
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
