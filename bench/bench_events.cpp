// How long a scoreboard signal takes: TOR1 executed and committed on one connection until the
// listener's slot runs on the UI thread of another. Prints median and 99th percentile.
#include "db/events.h"
#include "db/query.h"
#include "tests/support/testdb.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1000, atoi(argv[1])) : 1000;
    testsupport::TestDatabase t;
    db::Database writer;
    t.connect(writer);
    // TOR1 recomputes the standings and writes; STARTZEIT1 only posts: the difference is the
    // cost of the forced write at commit.
    const QString proc = argc > 2 ? QString::fromLatin1(argv[2]) : QStringLiteral("TOR1");
    const QString event = proc == "STARTZEIT1" ? QStringLiteral("StartZeit1") : QStringLiteral("Tor1");
    db::StoredProc tor(writer, proc);
    db::Events ev(t.db());
    ev.setEvents({event});

    QElapsedTimer clock;
    std::vector<double> ms, commitMs;
    ms.reserve(rounds);
    commitMs.reserve(rounds);
    QEventLoop loop;
    qint64 start = 0;
    QObject::connect(&ev, &db::Events::eventAlert, [&](const QString&, int) {
        ms.push_back((clock.nsecsElapsed() - start) / 1e6);
        loop.quit();
    });
    ev.registerEvents();
    QEventLoop settle;
    QTimer::singleShot(300, &settle, &QEventLoop::quit);
    settle.exec();

    clock.start();
    for (int i = 0; i < rounds; ++i) {
        start = clock.nsecsElapsed();
        tor.execProc();
        commitMs.push_back((clock.nsecsElapsed() - start) / 1e6);
        loop.exec();
    }
    std::sort(ms.begin(), ms.end());
    std::sort(commitMs.begin(), commitMs.end());
    std::printf("%s commit -> slot on the UI thread, %d rounds: median %.3f ms, p99 %.3f ms, max %.3f ms\n",
                qPrintable(proc), rounds, ms[ms.size() / 2], ms[size_t(ms.size() * 0.99)], ms.back());
    std::printf("  of which execute and commit: median %.3f ms, p99 %.3f ms\n", commitMs[commitMs.size() / 2],
                commitMs[size_t(commitMs.size() * 0.99)]);
    return 0;
}
