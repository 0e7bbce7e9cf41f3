#include "common/prozesse.h"
#include "common/installation.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <cerrno>
#include <csignal>
#include <sys/syscall.h>
#include <unistd.h>

bool ExecuteFile(const QString& AFilename, const QString& AParameter, const QString& ACurrentDir, bool AWait,
                 const TExecuteWaitEvent& AOnWaitProc)
{
    QString workDir = ACurrentDir;
    if (workDir.isEmpty())
        workDir = QFileInfo(AFilename).absolutePath() + QLatin1Char('/');

    QProcess process;
    process.setProgram(AFilename);
    process.setArguments(QProcess::splitCommand(AParameter));
    process.setWorkingDirectory(workDir);

    if (!AWait)
        return process.startDetached();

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
