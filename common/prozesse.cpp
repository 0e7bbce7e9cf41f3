#include "common/prozesse.h"
#include "common/installation.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Everything from descriptor 3 on is closed when the started program's image replaces ours: it
// gets standard input, output and error and nothing else of ours, neither a database socket nor a
// pipe, whoever opened them and however. Only calls that are safe after fork in a threaded program.
void NurStandardKanaeleVererben()
{
#ifdef SYS_close_range
    constexpr unsigned kAlleAbDrei = 4;   // CLOSE_RANGE_CLOEXEC
    if (::syscall(SYS_close_range, 3u, ~0u, kAlleAbDrei) == 0)
        return;
#endif
    struct rlimit grenze {};
    const long bis = ::getrlimit(RLIMIT_NOFILE, &grenze) == 0 && grenze.rlim_cur != RLIM_INFINITY
                         ? long(grenze.rlim_cur) : 65536L;
    for (long fd = 3; fd < bis; ++fd)
        ::fcntl(int(fd), F_SETFD, FD_CLOEXEC);
}

bool SchreibeGanz(int fd, const void* daten, size_t laenge)
{
    const char* p = static_cast<const char*>(daten);
    while (laenge > 0) {
        const ssize_t n = ::write(fd, p, laenge);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        laenge -= size_t(n);
    }
    return true;
}

// Starts the program detached: in a session of its own, as the grandchild of this process so
// that nobody here has to wait for its end. True once its image has replaced the child's; an
// exec that fails reports its error through a pipe that the successful exec closes.
bool StarteLosgeloest(const QString& programm, const QStringList& argumente, const QString& ordner)
{
    // Everything the child needs is made before fork: after it only plain system calls. The
    // program is looked up as a command line would, before the working folder changes.
    const QString gefunden = programm.contains(QLatin1Char('/')) ? QFileInfo(programm).absoluteFilePath()
                                                                 : QStandardPaths::findExecutable(programm);
    if (gefunden.isEmpty())
        return false;
    const QByteArray pfad = QFile::encodeName(gefunden);
    const QByteArray arbeitsordner = QFile::encodeName(ordner);
    std::vector<QByteArray> texte{pfad};
    for (const QString& a : argumente)
        texte.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& t : texte)
        argv.push_back(t.data());
    argv.push_back(nullptr);

    int meldung[2];
    if (::pipe2(meldung, O_CLOEXEC) != 0)
        return false;
    const pid_t kind = ::fork();
    if (kind < 0) {
        ::close(meldung[0]);
        ::close(meldung[1]);
        return false;
    }
    if (kind == 0) {
        ::close(meldung[0]);
        ::setsid();
        const pid_t enkel = ::fork();
        if (enkel == 0) {
            int fehler = 0;
            if (!arbeitsordner.isEmpty() && ::chdir(arbeitsordner.constData()) != 0)
                fehler = errno;
            if (!fehler) {
                NurStandardKanaeleVererben();
                ::execv(pfad.constData(), argv.data());
                fehler = errno;
            }
            SchreibeGanz(meldung[1], &fehler, sizeof fehler);
            ::_exit(127);
        }
        if (enkel < 0) {
            const int fehler = errno;
            SchreibeGanz(meldung[1], &fehler, sizeof fehler);
        }
        ::_exit(0);
    }
    ::close(meldung[1]);
    int status = 0;
    while (::waitpid(kind, &status, 0) < 0 && errno == EINTR) {
    }
    int fehler = 0;
    ssize_t n;
    while ((n = ::read(meldung[0], &fehler, sizeof fehler)) < 0 && errno == EINTR) {
    }
    ::close(meldung[0]);
    return n == 0;   // closed by the exec, nothing written
}

}

bool ExecuteFile(const QString& AFilename, const QString& AParameter, const QString& ACurrentDir, bool AWait,
                 const TExecuteWaitEvent& AOnWaitProc)
{
    QString workDir = ACurrentDir;
    if (workDir.isEmpty())
        workDir = QFileInfo(AFilename).absolutePath() + QLatin1Char('/');

    if (!AWait)
        return StarteLosgeloest(AFilename, QProcess::splitCommand(AParameter), workDir);

    QProcess process;
    process.setProgram(AFilename);
    process.setArguments(QProcess::splitCommand(AParameter));
    process.setWorkingDirectory(workDir);
    process.setChildProcessModifier(NurStandardKanaeleVererben);

    process.start();
    if (!process.waitForStarted())
        return false;
    TProcessInformation info;
    info.processId = process.processId();
    bool terminate = false;
    while (process.state() != QProcess::NotRunning) {
        if (process.waitForFinished(50))
            break;
        if (process.state() == QProcess::NotRunning)
            break;
        if (AOnWaitProc)
            AOnWaitProc(info, terminate);
        if (terminate)
            process.kill();
        QCoreApplication::processEvents();
    }
    return true;
}

namespace {

uid_t realUidOf(const QString& procDir, bool* ok)
{
    *ok = false;
    QFile status(procDir + QStringLiteral("/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> lines = status.readAll().split('\n');
    for (const QByteArray& line : lines) {
        if (!line.startsWith("Uid:"))
            continue;
        const QList<QByteArray> fields = line.mid(4).simplified().split(' ');
        if (fields.isEmpty())
            return 0;
        const uint uid = fields.first().toUInt(ok);
        return static_cast<uid_t>(uid);
    }
    return 0;
}

QString executableOf(const QString& procDir)
{
    QString exe = QFile::symLinkTarget(procDir + QStringLiteral("/exe"));
    // A replaced or removed executable shows with this suffix; its folder still counts.
    const QString deleted = QStringLiteral(" (deleted)");
    if (exe.endsWith(deleted) && !QFileInfo::exists(exe))
        exe.chop(deleted.size());
    return exe;
}

// Whether the process behind procDir is one this program may look at under that name.
bool matches(const QString& procDir, const QString& name, const QString& folder)
{
    bool ok = false;
    if (realUidOf(procDir, &ok) != getuid() || !ok)
        return false;
    const QString exe = executableOf(procDir);
    if (exe.isEmpty())
        return false;
    const QFileInfo info(exe);
    if (info.absolutePath() != folder)
        return false;
    return info.fileName().compare(name, Qt::CaseInsensitive) == 0 || exe.compare(name, Qt::CaseInsensitive) == 0;
}

QString canonicalFolder(const QString& folder)
{
    const QString f = folder.isEmpty() ? Installation::current().programFolder : folder;
    if (f.isEmpty())
        return QString();    // never the working folder by accident
    return QDir(f).canonicalPath();
}

QList<pid_t> processIds()
{
    QList<pid_t> ids;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool ok = false;
        const int pid = entry.toInt(&ok);
        if (ok && pid > 0)
            ids.append(static_cast<pid_t>(pid));
    }
    return ids;
}

QString procDirOf(pid_t pid) { return QStringLiteral("/proc/%1").arg(pid); }

// Kills pid if it is still a matching process. The check runs after a process descriptor was
// taken, so a number that was reused in between can not make another process the target.
bool killMatching(pid_t pid, const QString& name, const QString& folder)
{
#ifdef SYS_pidfd_open
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (fd >= 0) {
        bool killed = false;
        if (matches(procDirOf(pid), name, folder))
            killed = ::syscall(SYS_pidfd_send_signal, fd, SIGKILL, nullptr, 0) == 0;
        ::close(fd);
        return killed;
    }
    if (errno != ENOSYS)
        return false;
#endif
    return matches(procDirOf(pid), name, folder) && ::kill(pid, SIGKILL) == 0;
}

}

bool processExists(const QString& exeFileName, const QString& folder)
{
    const QString dir = canonicalFolder(folder);
    if (dir.isEmpty() || exeFileName.isEmpty())
        return false;
    for (pid_t pid : processIds()) {
        if (matches(procDirOf(pid), exeFileName, dir))
            return true;
    }
    return false;
}

int KillTask(const QString& ExeFileName, const QString& folder)
{
    const QString dir = canonicalFolder(folder);
    if (dir.isEmpty() || ExeFileName.isEmpty())
        return 0;
    int result = 0;
    for (pid_t pid : processIds()) {
        if (matches(procDirOf(pid), ExeFileName, dir))
            result = killMatching(pid, ExeFileName, dir) ? 1 : 0;
    }
    return result;
}
