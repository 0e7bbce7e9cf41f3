#pragma once
// The test's own child processes, as the system lists them.
#include <QDir>
#include <QFile>
#include <unistd.h>

namespace testsupport {

// This process's children that have ended and are not reaped (zombies).
inline int zombieKinder()
{
    int n = 0;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(QStringLiteral("/proc/") + entry + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // pid (name) state ppid ...: the name may hold blanks and brackets.
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        n += fields.size() > 1 && fields[0] == "Z" && fields[1].toLongLong() == ::getpid();
    }
    return n;
}

}
