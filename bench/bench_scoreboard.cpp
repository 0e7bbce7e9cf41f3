// How fast a goal reaches the hall: from the commit of TOR1 on the matchday program's connection
// (a thread of its own, as the matchday program is a process of its own) to the scoreboard's
// goal label being painted with the new number. Prints median, 99th percentile and maximum,
// with the live standings off and on (on, every goal also refills the standings).
//
//   bench_scoreboard [goals]     (at least 500)
#include "bench/brett_bereit.h"
#include "tests/display/scoreboard_helper.h"
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

using Uhr = std::chrono::steady_clock;

namespace {

// Notes the moment the goal label is painted showing the number it waits for.
class Malbeobachter : public QObject {
public:
    // Must be created on the thread that owns the label, since Qt calls an event filter only for
    // objects of its own thread.
    explicit Malbeobachter(TLabel* label) : m_label(label) { label->installEventFilter(this); }

    // Shared by two threads: the writer sets the expected number and waits, the user-interface
    // thread reports the paint.
    std::mutex mutex;
    std::condition_variable angekommen;
    int erwartet = -1;            // guarded by mutex
    Uhr::time_point gemalt;       // guarded by mutex
    bool fertig = false;          // guarded by mutex

protected:
    // Sees the paint event before the label handles it, so the noted moment is the start of that
    // paint.
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (o == m_label && e->type() == QEvent::Paint) {
            // Taken before the lock, so waiting for the mutex does not lengthen the measured time.
            const Uhr::time_point jetzt = Uhr::now();
            std::lock_guard lock(mutex);
            // Paints that still show an older number are passed over, and fertig keeps a later
            // repaint of the same number from moving the noted time.
            if (!fertig && m_label->caption() == QString::number(erwartet)) {
                gemalt = jetzt;
                fertig = true;
                angekommen.notify_all();
            }
        }
        // False passes the event on; otherwise the label would never draw itself.
        return false;
    }

private:
    TLabel* m_label;
};

// Times in milliseconds; all zero when no goal was measured.
struct Ergebnis {
    double median = 0, p99 = 0, max = 0;
};

// Runs the goals on a writer thread while the calling thread, which must be the user-interface
// thread, keeps the event loop turning. The two take turns: the next goal is written only after
// the previous one was painted.
Ergebnis messen(tavluxtest::Umgebung& u, const tavluxtest::Spielzeile& zeile, int tore)
{
    TFormKorvatSpiel* brett = u.brett.get();
    Malbeobachter beobachter(brett->LToreLinks);

    std::vector<double> ms;
    ms.reserve(size_t(tore));
    // Set by the writer when a goal times out; it ends both the writer's loop and the event loop
    // below.
    std::atomic<bool> abgebrochen{false};
    // Tells the user-interface thread how far the writer is, so that it need not touch ms while
    // the writer fills it.
    std::atomic<int> gemessen{0};

    std::thread schreiber([&] {
        db::Database w;
        testsupport::TestServer::instance().configure(w, u.connection());
        db::Query loeschen(w, QStringLiteral("delete from anzeigetore where flaeche = '0'"));
        db::Query einfuegen(w, QStringLiteral(
            "insert into anzeigetore (flaeche, namelanglinks, namelangrechts, namekurzlinks, namekurzrechts, "
            "torelinks, torerechts, minuten, sekunden, halbzeit, mannschaftlinks, mannschaftrechts, ausblenden, "
            "spielname, spiel_id) values ('0', :NLLinks, :NLRechts, :NKLinks, :NKRechts, :ToreLinks, :Torerechts, "
            ":Minuten, :Sekunden, :Halbzeit, :Mannschaftlinks, :Mannschaftrechts, 'n', :Spielname, :Spiel_Id)"));
        // Counted from 100, so that every goal changes the label (the row starts at 3:1).
        for (int i = 100; i < 100 + tore && !abgebrochen; ++i) {
            // Deleting first leaves just the new row for flaeche '0'. Both statements run before
            // the clock starts.
            loeschen.exec();
            einfuegen.setParam("NLLinks", zeile.nameLangLinks);
            einfuegen.setParam("NLRechts", zeile.nameLangRechts);
            einfuegen.setParam("NKLinks", zeile.nameKurzLinks);
            einfuegen.setParam("NKRechts", zeile.nameKurzRechts);
            einfuegen.setParam("ToreLinks", zeile.toreLinks);
            einfuegen.setParam("Torerechts", QString::number(i));   // shown on the left
            einfuegen.setParam("Minuten", zeile.minuten);
            einfuegen.setParam("Sekunden", zeile.sekunden);
            einfuegen.setParam("Halbzeit", zeile.halbzeit);
            einfuegen.setParam("Mannschaftlinks", zeile.mannschaftLinks);
            einfuegen.setParam("Mannschaftrechts", zeile.mannschaftRechts);
            einfuegen.setParam("Spielname", zeile.spielname);
            einfuegen.setParam("Spiel_Id", zeile.spielId);
            einfuegen.exec();
            {
                // The expectation must be in place before the commit; a paint that came earlier
                // would not be recognised and the goal would time out. The inner block releases
                // the mutex again, so the paint handler is not held up during the commit.
                std::lock_guard lock(beobachter.mutex);
                beobachter.erwartet = i;
                beobachter.fertig = false;
            }
            db::Transaction tra(w);
            db::Query tor(tra, QStringLiteral("execute procedure TOR1"));
            tor.exec();
            // Started after the procedure has run, so its execution is not counted. Firebird
            // delivers posted events only at commit, so the scoreboard cannot react earlier.
            const Uhr::time_point start = Uhr::now();
            tra.commit();
            std::unique_lock lock(beobachter.mutex);
            // The condition is checked before waiting, so a paint that arrived between commit and
            // lock is not missed. While waiting the mutex is free for the event filter.
            if (!beobachter.angekommen.wait_for(lock, std::chrono::seconds(10), [&] { return beobachter.fertig; })) {
                std::fprintf(stderr, "goal %d never reached the label\n", i);
                abgebrochen = true;
                break;
            }
            ms.push_back(std::chrono::duration<double, std::milli>(beobachter.gemalt - start).count());
            ++gemessen;
        }
    });
    // The scoreboard can only handle the event and repaint while this loop runs; joining the
    // writer straight away would let every goal time out.
    while (gemessen < tore && !abgebrochen) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    // After the join the writer is gone and ms can be read without a lock.
    schreiber.join();
    if (ms.empty())
        return {};
    std::sort(ms.begin(), ms.end());
    // With 500 goals the median is index 250 and the 99th percentile index 495; the min keeps that
    // index inside the list.
    return {ms[ms.size() / 2], ms[std::min(ms.size() - 1, size_t(double(ms.size()) * 0.99))], ms.back()};
}

}

int main(int argc, char** argv)
{
    tavluxtest::plattformEinrichten("1920x1080");
    KorvatApplication app(argc, argv);
    KorvatApplication::setApplicationName(QStringLiteral("Tavlux"));
    dialogseam::enable();
    // Smaller or unreadable arguments end up at 500, as atoi gives 0 for text that is not a
    // number.
    const int tore = std::max(500, argc > 1 ? std::atoi(argv[1]) : 500);

    // Each setting gets its own environment, tournament and window, so the second series starts
    // without leftovers of the first.
    for (const char* blitz : {"0", "1"}) {
        tavluxtest::Umgebung u;
        testsupport::CompetitionBuilder b(u.schreiber);
        const auto c = b.tournament();
        tavluxtest::Spielzeile z;
        z.mannschaftLinks = QString::number(c.games.first().team1);
        z.mannschaftRechts = QString::number(c.games.first().team2);
        z.spielId = QString::number(c.games.first().id);
        // Option, request and display row are written before the window is created, so it finds
        // them when it starts.
        u.option(QStringLiteral("blitztabelle"), QLatin1String(blitz));
        u.tabellenAnfrage(c.id);
        u.anzeigeZeile(z);
        u.brett = std::make_unique<TFormKorvatSpiel>();
        FormKorvatSpiel = u.brett.get();
        u.brett->show();
        // Without this wait the first goal's event could come before the listener is ready and be
        // lost.
        if (!BrettHoert(*u.brett, [&] { u.ereignis(QStringLiteral("Diashow1")); })) {
            std::fprintf(stderr, "the scoreboard's listener never answered\n");
            return 1;
        }
        const Ergebnis e = messen(u, z, tore);
        std::printf("TOR1 commit -> goal label painted, Blitztabelle %s, %d goals: median %.3f ms, p99 %.3f ms, max %.3f ms\n",
                    blitz, tore, e.median, e.p99, e.max);
        std::fflush(stdout);
    }
    return 0;
}
