// Starting programs without a shell, and finding and ending this user's programs in a folder.
#include "common/prozesse.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <fcntl.h>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

// A copy of a system program under another name, as a stand-in for one of our programs.
QString copyProgram(const QString& system, const QString& folder, const QString& name)
{
    // QFile::copy does not overwrite, so a second copy of the same name in the same folder gives
    // an empty string, as does any other failure. Callers check for that.
    QDir().mkpath(folder);
    const QString target = folder + '/' + name;
    if (!QFile::copy(system, target))
        return QString();
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return target;
}

// The descriptors of a process beyond standard input, output and error.
QStringList otherDescriptors(qint64 pid)
{
    // QDir::System is needed because the entries for sockets and pipes are links whose targets do
    // not exist as files; without it they would be left out and the check would miss them.
    QStringList fds = QDir(QStringLiteral("/proc/%1/fd").arg(pid)).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    fds.removeIf([](const QString& fd) { return fd.toInt() <= 2; });
    return fds;
}

// The process running `program` (a path of its own), 0 when none does.
qint64 pidOf(const QString& program)
{
    // Names in /proc that are not numbers, such as "self", convert to 0 and are skipped. Comparing
    // the exe link with the full path tells a copy from programs of the same name elsewhere.
    for (const QString& e : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (e.toLongLong() > 0 && QFile::symLinkTarget(QStringLiteral("/proc/") + e + QStringLiteral("/exe")) == program)
            return e.toLongLong();
    return 0;
}

std::unique_ptr<QProcess> startSleeper(const QString& program)
{
    auto p = std::make_unique<QProcess>();
    // Sleeps for 300 seconds, long enough to be still running when the test looks for it or ends
    // it.
    p->start(program, {QStringLiteral("300")});
    return p->waitForStarted() ? std::move(p) : nullptr;
}

}

// The tests share one temporary folder but work in subfolders of their own, so a search by program
// name and folder in one test does not find processes of another.
class TestProzesse : public QObject {
    Q_OBJECT
    QTemporaryDir tmp;

private slots:
    void initTestCase() { QVERIFY(tmp.isValid()); }

    // The parameter text becomes arguments as a command line would, but nothing a shell would do.
    void startsWithoutShellInTheProgramsFolder()
    {
        const QString bin = tmp.filePath("start/bin");
        const QString touch = copyProgram(QStringLiteral("/usr/bin/touch"), bin, QStringLiteral("touch"));
        QVERIFY(!touch.isEmpty());
        // No working folder is given, so the files are expected beside the program. The quoted
        // part is one argument, ";", "$" and backquotes stay plain characters, and the trailing
        // blanks add no argument.
        QVERIFY(ExecuteFile(touch, QStringLiteral("\"a b\" c;d $HOME `x`   "), QString(), false));
        // The program runs detached, so its files may appear a moment after the call returns.
        QTRY_VERIFY(QFile::exists(bin + "/a b"));
        QTRY_VERIFY(QFile::exists(bin + "/c;d"));
        QTRY_VERIFY(QFile::exists(bin + "/$HOME"));
        QTRY_VERIFY(QFile::exists(bin + "/`x`"));
        // Four created files plus the copied touch program make 5; an extra argument would show up
        // as a sixth file.
        QCOMPARE(QDir(bin).entryList(QDir::Files | QDir::NoDotAndDotDot).size(), 5);
    }

    void givenFolderIsTheWorkingFolder()
    {
        const QString work = tmp.filePath("start/work");
        QDir().mkpath(work);
        QVERIFY(ExecuteFile(QStringLiteral("/usr/bin/touch"), QStringLiteral("hier"), work, true));
        QVERIFY(QFile::exists(work + "/hier"));   // waited: the file is there on return
    }

    void reportsWhatCouldNotStart()
    {
        QVERIFY(!ExecuteFile(tmp.filePath("gibtsnicht"), QString(), QString(), false));
        QVERIFY(!ExecuteFile(tmp.filePath("gibtsnicht"), QString(), QString(), true));
        // This file exists but has no execute permission, unlike the missing one above.
        QFile plain(tmp.filePath("keinprogramm"));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.write("text");
        plain.close();
        QVERIFY(!ExecuteFile(plain.fileName(), QString(), QString(), false));
    }

    void waitingCallsBackAndMayEndTheProgram()
    {
        const QString sleeper = copyProgram(QStringLiteral("/bin/sleep"), tmp.filePath("wait"), QStringLiteral("schlaf"));
        QVERIFY(!sleeper.isEmpty());
        int calls = 0;
        qint64 pid = 0;
        // The callback runs repeatedly during the wait; setting terminate on the third call ends a
        // program that would otherwise sleep for 300 seconds. The result is still true, as it
        // tells whether the program started.
        const bool started = ExecuteFile(sleeper, QStringLiteral("300"), QString(), true,
                                         [&](const TProcessInformation& info, bool& terminate) {
                                             ++calls;
                                             pid = info.processId;
                                             if (calls == 3)
                                                 terminate = true;
                                         });
        QVERIFY(started);
        QVERIFY(calls >= 3);
        QVERIFY(pid > 0);
        QVERIFY(!processExists(QStringLiteral("schlaf"), tmp.filePath("wait")));
    }

    // What this process holds open without close-on-exec (as a database client library holds its
    // socket) stays here: the started program, detached or waited for, has standard input,
    // output and error and nothing else.
    void startedProgramHoldsOnlyTheStandardDescriptors_data()
    {
        QTest::addColumn<bool>("wait");
        QTest::newRow("detached") << false;
        QTest::newRow("waited for") << true;
    }
    void startedProgramHoldsOnlyTheStandardDescriptors()
    {
        QFETCH(bool, wait);
        const QString sleeper = copyProgram(QStringLiteral("/bin/sleep"), tmp.filePath(wait ? "fd-wait" : "fd-detached"),
                                            QStringLiteral("schlaf"));
        QVERIFY(!sleeper.isEmpty());
        // Opened without close-on-exec on purpose: a plain fork and exec would pass the file, the
        // socket and both pipe ends on.
        const int file = ::open("/dev/null", O_RDONLY);
        const int sock = ::socket(AF_INET, SOCK_STREAM, 0);
        int pipeFds[2] = {-1, -1};
        // Numbers up to 2 would be filtered out by otherDescriptors() and prove nothing.
        QVERIFY(file > 2 && sock > 2 && ::pipe(pipeFds) == 0);
        QVERIFY(!(::fcntl(sock, F_GETFD) & FD_CLOEXEC));

        // A starting value that is not empty, so the final comparison fails if the descriptors
        // were never read.
        QStringList seen{QStringLiteral("not looked at")};
        if (wait) {
            QVERIFY(ExecuteFile(sleeper, QStringLiteral("30"), QString(), true,
                                [&](const TProcessInformation& info, bool& terminate) {
                                    seen = otherDescriptors(info.processId);
                                    terminate = true;
                                }));
        } else {
            QVERIFY(ExecuteFile(sleeper, QStringLiteral("30"), QString(), false));
            qint64 pid = 0;
            // The exe link names the copy only after exec has taken place, so the descriptors read
            // next are those of the started program and not of a child still on its way there.
            QTRY_VERIFY((pid = pidOf(sleeper)) > 0);
            seen = otherDescriptors(pid);
            // The detached sleeper has no QProcess that would end it, so it is ended by name and
            // folder.
            QVERIFY(KillTask(QStringLiteral("schlaf"), QFileInfo(sleeper).absolutePath()) != 0);
        }
        // Closed before the comparison, because a failed QCOMPARE leaves the function at once.
        for (int fd : {file, sock, pipeFds[0], pipeFds[1]})
            ::close(fd);
        QCOMPARE(seen, QStringList());
    }

    void endsEveryCopyInTheFolderAndSparesOthers()
    {
        const QString ours = tmp.filePath("programm");
        const QString other = tmp.filePath("anderswo");
        const QString a = copyProgram(QStringLiteral("/bin/sleep"), ours, QStringLiteral("tavlux"));
        const QString b = copyProgram(QStringLiteral("/bin/sleep"), other, QStringLiteral("tavlux"));
        QVERIFY(!a.isEmpty() && !b.isEmpty());

        QCOMPARE(KillTask(QStringLiteral("tavlux"), ours), 0);   // none runs yet
        QVERIFY(!processExists(QStringLiteral("tavlux"), ours));

        std::vector<std::unique_ptr<QProcess>> mine;
        // Two processes from one file, so ending just the first match would not be enough.
        mine.push_back(startSleeper(a));
        mine.push_back(startSleeper(a));
        auto foreign = startSleeper(b);
        QVERIFY(mine[0] && mine[1] && foreign);

        // Upper and lower case do not matter, but the name must match whole: "tavlu" is no match,
        // nor is "sleep", the name of the program the copy was made from.
        QVERIFY(processExists(QStringLiteral("TAVLUX"), ours));
        QVERIFY(processExists(a, ours));          // the full path matches too
        QVERIFY(!processExists(QStringLiteral("tavlu"), ours));
        QVERIFY(!processExists(QStringLiteral("sleep"), ours));

        QVERIFY(KillTask(QStringLiteral("Tavlux"), ours) != 0);
        for (auto& p : mine) {
            // Waiting also collects the ended child, which would otherwise linger as a zombie in
            // the process table. CrashExit shows that a signal ended it, not the end of its sleep.
            QVERIFY(p->waitForFinished(5000));
            QCOMPARE(p->exitStatus(), QProcess::CrashExit);
        }
        QVERIFY(!processExists(QStringLiteral("tavlux"), ours));
        // The program of the same name in the other folder must have survived, which shows that
        // the folder counts as well as the name.
        QCOMPARE(foreign->state(), QProcess::Running);
        QVERIFY(processExists(QStringLiteral("tavlux"), other));

        foreign->kill();
        foreign->waitForFinished();
    }
};

// No window is needed, but QProcess and the QTRY macros rely on the QCoreApplication this macro
// creates.
QTEST_GUILESS_MAIN(TestProzesse)
#include "test_prozesse.moc"
