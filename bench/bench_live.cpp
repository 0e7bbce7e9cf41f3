// How fast a goal reaches the hall while the live standings go out: from the goal key (F5) in the
// match window to the scoreboard's goal label painted with the new number. The scoreboard is
// Tavlux's window in a process of its own (live_tafel) on the same database, as in the hall.
// Three live services: none (upload mode "0"), one that answers after 2 s and one that accepts
// the connection and never answers (upload mode "2": every goal publishes). Prints median, 99th
// percentile and maximum of that time, the longest goal handler, the longest stall of the
// user-interface thread during the goals, and how many live requests went out meanwhile.
//
//   bench_live [goals]     (at least 200)
#include "common/defaulthandler.h"
#include "tests/matchday/test_spielen_fixture.h"
#include <QElapsedTimer>
#include <QMap>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using Uhr = std::chrono::steady_clock;

namespace {

double ms(Uhr::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The scoreboard process and the moments it painted each number.
class Tafel {
public:
    explicit Tafel(const QString& ordner)
    {
        m_prozess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(&m_prozess, &QProcess::readyReadStandardOutput, [this] { lesen(); });
        m_prozess.start(QCoreApplication::applicationDirPath() + QStringLiteral("/live_tafel"), {ordner});
    }
    ~Tafel()
    {
        m_prozess.kill();
        m_prozess.waitForFinished(5000);
    }

    bool bereit(int wartenMs)
    {
        QElapsedTimer t;
        t.start();
        while (!m_bereit && t.elapsed() < wartenMs && m_prozess.state() != QProcess::NotRunning)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        return m_bereit;
    }
    // When the number was painted, if it was.
    std::optional<Uhr::time_point> gemalt(int zahl) const
    {
        const auto it = m_gemalt.find(zahl);
        if (it == m_gemalt.end())
            return std::nullopt;
        return Uhr::time_point(std::chrono::nanoseconds(it.value()));
    }

private:
    void lesen()
    {
        m_puffer += m_prozess.readAllStandardOutput();
        qsizetype ende;
        while ((ende = m_puffer.indexOf('\n')) >= 0) {
            const QByteArray zeile = m_puffer.left(ende).trimmed();
            m_puffer.remove(0, ende + 1);
            if (zeile == "BEREIT") {
                m_bereit = true;
                continue;
            }
            const QList<QByteArray> teile = zeile.split(' ');
            bool ok = false;
            const int zahl = teile.value(0).toInt(&ok);
            if (ok && teile.size() == 2 && !m_gemalt.contains(zahl))
                m_gemalt.insert(zahl, teile[1].toLongLong());
        }
    }

    QProcess m_prozess;
    QByteArray m_puffer;
    bool m_bereit = false;
    QMap<int, long long> m_gemalt;
};

// The longest time between two turns of the user-interface thread's event loop, sampled by a
// timer of 1 ms.
class Herzschlag {
public:
    Herzschlag()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const Uhr::time_point jetzt = Uhr::now();
            m_laengste = std::max(m_laengste, jetzt - m_letzter);
            m_letzter = jetzt;
        });
    }
    void start()
    {
        m_letzter = Uhr::now();
        m_laengste = {};
        m_timer.start();
    }
    Uhr::duration stop()
    {
        m_timer.stop();
        return std::max(m_laengste, Uhr::now() - m_letzter);
    }

private:
    QTimer m_timer;
    Uhr::time_point m_letzter;
    Uhr::duration m_laengste{};
};

void laufenLassen(int wartenMs)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < wartenMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 1);
}

struct Dienst {
    const char* name;
    const char* modus;
    int verzoegerungMs;   // -1: never answers
};

bool messen(const Dienst& dienst, int tore)
{
    spielen::Bench b(QStringLiteral("Elite Männer"), QString::fromLatin1(dienst.modus));
    TFormSpielen::NachSignal = nullptr;   // the test bench's wait for its own listener
    testsupport::HttpServer::Route route{200};
    route.never = dienst.verzoegerungMs < 0;
    route.delayMs = std::max(0, dienst.verzoegerungMs);
    b.live->setRoute(QStringLiteral("/live"), route);
    b.sql(QStringLiteral("update optionen set blitztabelle = '0', protokolltore = '0'"));

    Installation::current().save();   // the scoreboard reads the same database
    Tafel tafel(Installation::current().programFolder);
    if (!tafel.bereit(30000)) {
        std::fprintf(stderr, "the scoreboard process never became ready\n");
        return false;
    }
    TFormSpielen* w = b.open();
    if (!QTest::qWaitForWindowActive(w)) {
        std::fprintf(stderr, "the match window never became active\n");
        return false;
    }
    laufenLassen(300);
    b.live->clearRequests();

    std::vector<double> zeiten, handler;
    Herzschlag herz;
    herz.start();
    for (int tor = 1; tor <= tore; ++tor) {
        const Uhr::time_point taste = Uhr::now();
        QTest::keyClick(w, Qt::Key_F5);
        handler.push_back(ms(Uhr::now() - taste));
        if (w->TLinks != tor) {
            std::fprintf(stderr, "goal %d was not counted\n", tor);
            return false;
        }
        QElapsedTimer geduld;
        geduld.start();
        while (!tafel.gemalt(tor)) {
            if (geduld.elapsed() > 10000) {
                std::fprintf(stderr, "goal %d never reached the scoreboard\n", tor);
                return false;
            }
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 1);
        }
        zeiten.push_back(ms(*tafel.gemalt(tor) - taste));
        laufenLassen(20);   // far quicker than any scorer; lets the publications' outcomes in
    }
    const Uhr::duration stau = herz.stop();
    const int anfragen = int(b.live->requests().size());

    std::sort(zeiten.begin(), zeiten.end());
    std::sort(handler.begin(), handler.end());
    const double zeitenP99 = zeiten[std::min(zeiten.size() - 1, size_t(double(zeiten.size()) * 0.99))];
    std::printf("goal key -> scoreboard's goal label, %s, %d goals: median %.3f ms, p99 %.3f ms, max %.3f ms; "
                "goal handler median %.3f ms, max %.3f ms; longest UI stall %.3f ms; live requests %d\n",
                dienst.name, tore, zeiten[zeiten.size() / 2], zeitenP99, zeiten.back(), handler[handler.size() / 2],
                handler.back(), ms(stau), anfragen);
    std::fflush(stdout);
    dialogseam::clear();
    return true;
}

}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("SDL_AUDIODRIVER", "dummy");
    KorvatApplication app(argc, argv);
    const int tore = std::max(200, argc > 1 ? std::atoi(argv[1]) : 200);
    for (const Dienst& d : {Dienst{"no live upload", "0", 0}, Dienst{"live service answering after 2 s", "2", 2000},
                            Dienst{"live service never answering", "2", -1}}) {
        if (!messen(d, tore))
            return 1;
    }
    return 0;
}
