// The scoreboard process of the live benchmark (bench_live starts it; not a benchmark itself):
// Tavlux's scoreboard window on the database named by the installation file in <folder>. Once
// its listener answers it prints "BEREIT"; then, each time one of the two goal labels is painted
// showing a new number, a line "<number> <steady clock in ns>" (the clock is the machine's
// monotonic one, which the benchmark reads too).
//
//   live_tafel <folder>
#include "bench/brett_bereit.h"
#include "tests/display/scoreboard_helper.h"
#include <chrono>
#include <cstdio>

namespace {

class Malbeobachter : public QObject {
public:
    Malbeobachter(TLabel* links, TLabel* rechts) : m_labels{links, rechts}
    {
        for (TLabel* l : m_labels)
            l->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() != QEvent::Paint)
            return false;
        const long long ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                 std::chrono::steady_clock::now().time_since_epoch())
                                 .count();
        for (int i = 0; i < 2; ++i) {
            if (o == m_labels[i] && m_labels[i]->caption() != m_gemeldet[i]) {
                m_gemeldet[i] = m_labels[i]->caption();
                std::printf("%s %lld\n", qPrintable(m_gemeldet[i]), ns);
                std::fflush(stdout);
            }
        }
        return false;
    }

private:
    TLabel* m_labels[2];
    QString m_gemeldet[2];
};

}

int main(int argc, char** argv)
{
    tavluxtest::plattformEinrichten("1920x1080");
    KorvatApplication app(argc, argv);
    KorvatApplication::setApplicationName(QStringLiteral("Tavlux"));
    if (argc < 2) {
        std::fprintf(stderr, "usage: live_tafel <folder with korvatspiel.ini>\n");
        return 2;
    }
    dialogseam::enable();
    Installation::setCurrent(Installation::load(QString::fromLocal8Bit(argv[1])));
    TDMTavlux dm;
    dm.IBDBKorvat.open();
    db::Database schreiber;   // only to post the events that tell when the listener is up
    schreiber.setDatabaseName(Installation::current().localConnectionString());
    schreiber.setUser(QStringLiteral("sysdba"));
    schreiber.setPassword(Installation::current().localPassword);

    TFormKorvatSpiel brett;
    FormKorvatSpiel = &brett;
    brett.show();
    if (!BrettHoert(brett, [&] { db::Query(schreiber, QStringLiteral("execute block as begin post_event 'Diashow1'; end")).exec(); })) {
        std::fprintf(stderr, "the scoreboard's listener never answered\n");
        return 1;
    }
    Malbeobachter beobachter(brett.LToreLinks, brett.LToreRechts);
    std::printf("BEREIT\n");
    std::fflush(stdout);
    return app.exec();   // until the benchmark ends the process
}
