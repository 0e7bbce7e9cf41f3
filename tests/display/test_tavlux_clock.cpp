// The scoreboard's own countdown between StartZeit1 and StopZeit1, on a fake tick counter: the
// extra second at the start, whole minutes, 0:00 switching the timer off, a stop showing the
// stored time, a blocked user-interface thread, the counter wrapping, rows outside the model.
// Rows with the match window's clock columns: the board opened during a running period, a start
// and a stop delivered together, a late start event, a goal while the clock runs.
#include "common/wexeltimer.h"
#include "platform/tickcounter.h"
#include "db/transaction.h"
#include "tests/display/scoreboard_helper.h"
#include <functional>

using tavluxtest::Spielzeile;
using tavluxtest::Umgebung;

namespace {

std::uint32_t g_tick = 0;

// The fake tick counter moves on by ms.
void vor(std::uint32_t ms)
{
    g_tick += ms;
    platform::setFakeTickCount(g_tick);
}

struct Uhr {
    Umgebung u;
    Spielzeile zeile;
    TFormKorvatSpiel* brett = nullptr;

    // spalten: fills the clock columns of the row before the board opens.
    Uhr(const QString& minuten, const QString& sekunden, std::uint32_t start = 5000000,
        const std::function<void(Spielzeile&)>& spalten = {})
    {
        g_tick = start;
        platform::setFakeTickCount(g_tick);
        zeile = tavluxtest::spielAufDemFeld(u, false, false).zeile;
        zeile.minuten = minuten;
        zeile.sekunden = sekunden;
        if (spalten)
            spalten(zeile);
        u.anzeigeZeile(zeile);
        brett = u.zeigen();
    }

    // The match window's clock as it stands at the fake tick now, with the minutes and seconds it
    // shows then; written, then the procedures executed in one commit (one delivery).
    void zeileUndSignale(const Spielzeile& z, const QStringList& prozeduren)
    {
        u.anzeigeZeile(z);
        QSignalSpy behandelt(brett, &TFormKorvatSpiel::ereignisBehandelt);
        {
            db::Transaction tra(u.schreiber);
            for (const QString& p : prozeduren)
                db::Query(tra, QStringLiteral("execute procedure ") + p).exec();
            tra.commit();
        }
        QVERIFY(u.signalUndWarten(QString(), QStringLiteral("Diashow1")));   // everything before it is handled
        QVERIFY(behandelt.count() >= prozeduren.size());
    }
    ~Uhr() { platform::setFakeTickCount(std::nullopt); }

    void starten() { QVERIFY(u.signalUndWarten("STARTZEIT1", "StartZeit1")); }

    // Lets the timer tick n more times; each tick's step has run when the next tick arrives.
    void schritte(int n = 2)
    {
        QVERIFY(Timer);
        QSignalSpy ticks(Timer, &TMyThreadTimer::timer);
        for (int warten = 0; warten < 50 && ticks.count() < n + 1 && Timer->Enabled(); ++warten)
            ticks.wait(100);
        QVERIFY(ticks.count() >= n + 1 || !Timer->Enabled());
        QCoreApplication::processEvents();
    }

    QString zeit() const { return u.text("LZeit"); }
};

}

class TestTavluxClock : public QObject {
    Q_OBJECT

private slots:
    void init() { dialogseam::clear(); }

    void countdown_data()
    {
        QTest::addColumn<QString>("minuten");
        QTest::addColumn<QString>("sekunden");
        QTest::addColumn<uint>("vergangen");   // ms after the start (a step comes 30 ms after it at the earliest)
        QTest::addColumn<QString>("zeit");
        QTest::newRow("10:00 at the start") << "10" << "0" << 30u << "10:00";
        QTest::newRow("10:00 a full second long") << "10" << "0" << 1000u << "10:00";
        QTest::newRow("then 9:59") << "10" << "0" << 1001u << "9:59";
        QTest::newRow("9:58 after two seconds") << "10" << "0" << 2500u << "9:58";
        QTest::newRow("blocked for five seconds: no catching up") << "10" << "0" << 5001u << "9:55";
        QTest::newRow("0:09 with its leading zero") << "0" << "9" << 30u << "0:09";
        QTest::newRow("then 0:08") << "0" << "9" << 1001u << "0:08";
        QTest::newRow("0:10 then 0:09") << "0" << "10" << 1001u << "0:09";
        QTest::newRow("less than a second left shows 0:00") << "0" << "5" << 5100u << "0:00";
        QTest::newRow("past the end shows 0:00") << "0" << "5" << 60000u << "0:00";
        QTest::newRow("more than an hour: whole minutes") << "61" << "0" << 30u << "61:00";
        QTest::newRow("more than an hour, later") << "61" << "0" << 3601001u << "0:59";
    }
    void countdown()
    {
        QFETCH(QString, minuten);
        QFETCH(QString, sekunden);
        QFETCH(uint, vergangen);
        QFETCH(QString, zeit);
        Uhr uhr(minuten, sekunden);
        uhr.starten();
        QVERIFY(Timer->Enabled());
        QCOMPARE(Timer->Interval(), 30u);
        vor(vergangen);
        uhr.schritte();
        QCOMPARE(uhr.zeit(), zeit);
    }

    void theEndSwitchesTheTimerOff_data()
    {
        QTest::addColumn<QString>("minuten");
        QTest::addColumn<QString>("sekunden");
        QTest::newRow("from 0:02") << "0" << "2";
        QTest::newRow("from 0:00") << "0" << "0";
        QTest::newRow("negative minutes") << "-3" << "0";
        QTest::newRow("negative minutes, positive seconds") << "-1" << "30";
        QTest::newRow("negative seconds") << "0" << "-20";
    }
    void theEndSwitchesTheTimerOff()
    {
        QFETCH(QString, minuten);
        QFETCH(QString, sekunden);
        Uhr uhr(minuten, sekunden);
        uhr.starten();
        vor(3000);
        QTRY_VERIFY(!Timer->Enabled());
        QCOMPARE(uhr.zeit(), QStringLiteral("0:00"));
        QCOMPARE(uhr.brett->Minuten, 0);
        QCOMPARE(uhr.brett->Sekunden, 0);
        QVERIFY(dialogseam::shown().isEmpty());
    }

    void zeroSecondsEndsAtTheSecondStep()
    {
        Uhr uhr(QStringLiteral("0"), QStringLiteral("0"));
        uhr.starten();
        QCOMPARE(uhr.brett->Radballzeit, 1000u);
        vor(30);
        // The first step finds less than a second left: 0:00, still running; the next ends it.
        QSignalSpy t(Timer, &TMyThreadTimer::timer);
        QVERIFY(t.wait(1000));
        QCoreApplication::processEvents();
        QCOMPARE(uhr.zeit(), QStringLiteral("0:00"));
        QTRY_VERIFY(!Timer->Enabled());
    }

    void neverCountsUpForARowBeyondTheModel()
    {
        Uhr uhr(QStringLiteral("2000000000"), QStringLiteral("0"));
        uhr.starten();
        QCOMPARE(uhr.brett->Radballzeit, 2147483647u);
        uhr.schritte();
        const int erste = uhr.brett->Minuten;
        QVERIFY(erste <= 35791);
        vor(120000);
        uhr.schritte();
        QVERIFY(uhr.brett->Minuten < erste);
    }

    // A row written from outside with a time beyond the model is shown as a bounded time (its
    // length cut to 0 to 31 bits of milliseconds, the seconds within the minute), and a start from
    // it counts down, never up; so does a standing clock's row.
    void aStoredTimeBeyondTheModelIsShownBounded_data()
    {
        QTest::addColumn<QString>("minuten");
        QTest::addColumn<QString>("sekunden");
        QTest::addColumn<bool>("steht");          // with the clock columns of a standing clock
        QTest::addColumn<QString>("zeit");        // shown once read
        QTest::addColumn<QString>("zeitSpaeter");   // 1001 ms after a start event
        QTest::newRow("the largest seconds") << "0" << "2147483647" << false << "35791:23" << "35791:22";
        QTest::newRow("the largest of both") << "2147483647" << "2147483647" << false << "35791:23" << "35791:22";
        QTest::newRow("the smallest seconds") << "0" << "-2147483648" << false << "0:00" << "0:00";
        QTest::newRow("the smallest minutes") << "-2147483648" << "59" << false << "0:00" << "0:00";
        QTest::newRow("negative minutes") << "-3" << "0" << false << "0:00" << "0:00";
        QTest::newRow("seconds beyond a minute") << "0" << "75" << false << "1:15" << "1:14";
        QTest::newRow("a standing clock's largest seconds") << "0" << "2147483647" << true << "35791:23" << "35791:23";
    }
    void aStoredTimeBeyondTheModelIsShownBounded()
    {
        QFETCH(QString, minuten);
        QFETCH(QString, sekunden);
        QFETCH(bool, steht);
        QFETCH(QString, zeit);
        QFETCH(QString, zeitSpaeter);
        Uhr uhr(minuten, sekunden, 5000000, [&](Spielzeile& z) {
            if (steht)
                z.uhrLaeuft = QStringLiteral("0");
        });
        QCOMPARE(uhr.zeit(), zeit);
        QVERIFY(uhr.brett->Minuten >= 0 && uhr.brett->Minuten <= 35791);
        QVERIFY(uhr.brett->Sekunden >= 0 && uhr.brett->Sekunden <= 59);
        uhr.starten();
        QVERIFY(uhr.brett->Radballzeit <= 2147483647u);
        vor(1001);
        if (Timer->Enabled())
            uhr.schritte();
        QCOMPARE(uhr.zeit(), zeitSpaeter);
        QVERIFY(dialogseam::shown().isEmpty());
    }

    void theCounterMayWrapDuringACountdown()
    {
        Uhr uhr(QStringLiteral("0"), QStringLiteral("10"), 0xFFFFFC00u);
        uhr.starten();
        vor(2001);   // past 2^32
        QVERIFY(g_tick < 0x1000u);
        uhr.schritte();
        QCOMPARE(uhr.zeit(), QStringLiteral("0:08"));
    }

    void stopShowsTheStoredTime()
    {
        Uhr uhr(QStringLiteral("7"), QStringLiteral("0"));
        uhr.starten();
        vor(3500);
        uhr.schritte();
        QCOMPARE(uhr.zeit(), QStringLiteral("6:57"));
        // The matchday program stops its clock and writes what it counted.
        Spielzeile gestoppt = uhr.zeile;
        gestoppt.minuten = QStringLiteral("6");
        gestoppt.sekunden = QStringLiteral("56");
        uhr.u.anzeigeZeile(gestoppt);
        QVERIFY(uhr.u.signalUndWarten("STOPZEIT1", "StopZeit1"));
        QVERIFY(!Timer->Enabled());
        QCOMPARE(uhr.zeit(), QStringLiteral("6:56"));
        // A step queued before the stop changes nothing afterwards.
        uhr.brett->Countdownschritt();
        vor(10000);
        QTest::qWait(100);
        QCOMPARE(uhr.zeit(), QStringLiteral("6:56"));

        // Starting again counts from the stored time, with its extra second.
        uhr.starten();
        QCOMPARE(uhr.brett->Radballzeit, 6u * 60000 + 57 * 1000);
        vor(1001);
        uhr.schritte();
        QCOMPARE(uhr.zeit(), QStringLiteral("6:55"));
    }

    void aStartWhileRunningRestartsFromTheShownTime()
    {
        Uhr uhr(QStringLiteral("10"), QStringLiteral("0"));
        uhr.starten();
        vor(2001);
        uhr.schritte();
        QCOMPARE(uhr.zeit(), QStringLiteral("9:58"));
        uhr.starten();
        QCOMPARE(uhr.brett->Radballzeit, 9u * 60000 + 59 * 1000);
        vor(30);
        uhr.schritte();
        QCOMPARE(uhr.zeit(), QStringLiteral("9:58"));
        vor(1000);
        uhr.schritte();
        QCOMPARE(uhr.zeit(), QStringLiteral("9:57"));
    }

    // Rows written with the clock columns: the board takes the match window's start tick and
    // length, whatever minutes and seconds the row stored when it was written.
    void openedDuringARunningPeriod_data()
    {
        QTest::addColumn<quint32>("start");      // the fake tick when the match window started
        QTest::addColumn<qint64>("dauer");       // the length it counts down, ms
        QTest::addColumn<quint32>("seitStart");  // ms from its start to the board's opening
        QTest::addColumn<QString>("zeitBeimOeffnen");
        QTest::addColumn<QString>("zeitSpaeter");   // 1000 ms after the opening
        QTest::addColumn<bool>("laeuftSpaeter");
        QTest::newRow("3.5 s into 10:01") << 5000000u << qint64(601000) << 3500u << "9:57" << "9:56" << true;
        QTest::newRow("30 ms into 10:01") << 5000000u << qint64(601000) << 30u << "10:00" << "9:59" << true;
        QTest::newRow("five minutes in") << 5000000u << qint64(601000) << 300000u << "5:01" << "5:00" << true;
        QTest::newRow("the counter wrapped since the start") << 0xFFFFF000u << qint64(60000) << 5000u << "0:55" << "0:54" << true;
        QTest::newRow("more than an hour long") << 5000000u << qint64(61 * 60000 + 1000) << 1000u << "61:00" << "60:59" << true;
        QTest::newRow("the period is over") << 5000000u << qint64(5000) << 8000u << "0:00" << "0:00" << false;
        QTest::newRow("a negative length") << 5000000u << qint64(-5000) << 100u << "0:00" << "0:00" << false;
    }
    void openedDuringARunningPeriod()
    {
        QFETCH(quint32, start);
        QFETCH(qint64, dauer);
        QFETCH(quint32, seitStart);
        QFETCH(QString, zeitBeimOeffnen);
        QFETCH(QString, zeitSpaeter);
        QFETCH(bool, laeuftSpaeter);
        // The stored minutes and seconds are those of the period's start: the board must not show them.
        Uhr uhr(QStringLiteral("10"), QStringLiteral("0"), start + seitStart, [&](Spielzeile& z) {
            tavluxtest::uhrLaeuft(z, start, dauer, start);
        });
        QCOMPARE(uhr.zeit(), zeitBeimOeffnen);
        vor(1000);
        uhr.schritte(3);
        QCOMPARE(uhr.zeit(), zeitSpaeter);
        QCOMPARE(Timer->Enabled(), laeuftSpaeter);
        QVERIFY(dialogseam::shown().isEmpty());
    }

    // Closed (Esc) and opened again later: the new board counts in step with the match window,
    // and so does an activation of the open board.
    void reopenedDuringARunningPeriod()
    {
        const std::uint32_t start = 5000000;
        Uhr uhr(QStringLiteral("7"), QStringLiteral("0"), start,
                [&](Spielzeile& z) { tavluxtest::uhrLaeuft(z, start, 421000, start); });
        QCOMPARE(uhr.zeit(), QStringLiteral("7:01"));
        uhr.u.brett.reset();
        QVERIFY(!Timer);
        vor(62500);
        uhr.brett = uhr.u.zeigen();
        QCOMPARE(uhr.zeit(), QStringLiteral("5:58"));
        QVERIFY(Timer->Enabled());
        vor(20000);
        tavluxtest::neuAktivieren(uhr.brett);
        QCOMPARE(uhr.zeit(), QStringLiteral("5:38"));
        vor(1000);
        uhr.schritte();
        QCOMPARE(uhr.zeit(), QStringLiteral("5:37"));
    }

    // Firebird delivers counts, not their order: a stop and a start that reach the board together
    // end as the row says the match window's clock stands.
    void startAndStopInOneDelivery_data()
    {
        QTest::addColumn<bool>("spalten");      // the rows carry the clock columns
        QTest::addColumn<bool>("laeuftZuletzt");   // the match window's clock after both
        QTest::addColumn<QString>("zeit");      // the board then
        QTest::addColumn<QString>("zeitSpaeter");   // two seconds later
        QTest::addColumn<bool>("laeuft");
        QTest::newRow("stopped and started again: runs in step") << true << true << "6:55" << "6:53" << true;
        QTest::newRow("started and stopped again: stands") << true << false << "6:56" << "6:56" << false;
        QTest::newRow("rows without the columns: stopped, as before") << false << true << "6:56" << "6:56" << false;
    }
    void startAndStopInOneDelivery()
    {
        QFETCH(bool, spalten);
        QFETCH(bool, laeuftZuletzt);
        QFETCH(QString, zeit);
        QFETCH(QString, zeitSpaeter);
        QFETCH(bool, laeuft);
        const std::uint32_t start = 5000000;
        Uhr uhr(QStringLiteral("7"), QStringLiteral("0"), start, [&](Spielzeile& z) {
            if (spalten)
                tavluxtest::uhrSteht(z, 7, 0);
        });
        Spielzeile z = uhr.zeile;
        if (spalten) {
            // It ran 4 s from 7:01 and stood at 6:57: the board saw the start of that run.
            tavluxtest::uhrLaeuft(z, start, 421000, start);
            uhr.zeileUndSignale(z, {QStringLiteral("STARTZEIT1")});
        } else {
            uhr.starten();
        }
        vor(4000);
        uhr.schritte();
        QCOMPARE(uhr.zeit(), QStringLiteral("6:57"));
        QVERIFY(Timer->Enabled());

        // Stopped at 6:56.5 (shown 6:56) and, laeuftZuletzt, started again at once for 6:57.
        vor(500);
        if (!spalten) {
            z.minuten = QStringLiteral("6");
            z.sekunden = QStringLiteral("56");
        } else if (laeuftZuletzt) {
            tavluxtest::uhrLaeuft(z, g_tick, 417000, g_tick);
        } else {
            tavluxtest::uhrSteht(z, 6, 56);
        }
        vor(1500);   // the delivery is late
        uhr.zeileUndSignale(z, {QStringLiteral("STOPZEIT1"), QStringLiteral("STARTZEIT1")});
        QCOMPARE(uhr.zeit(), zeit);
        QCOMPARE(Timer->Enabled(), laeuft);
        vor(2000);
        uhr.schritte();
        QCOMPARE(uhr.zeit(), zeitSpaeter);
        QCOMPARE(Timer->Enabled(), laeuft);
    }

    // A start event that arrives late counts from the match window's start tick, not from the
    // moment it arrives; a goal while the clock runs keeps the count, not the row's stored time.
    void aLateStartAndAGoalKeepTheBoardInStep()
    {
        const std::uint32_t start = 5000000;
        Uhr uhr(QStringLiteral("7"), QStringLiteral("0"), start, [](Spielzeile& z) { tavluxtest::uhrSteht(z, 7, 0); });
        QCOMPARE(uhr.zeit(), QStringLiteral("7:00"));
        Spielzeile z = uhr.zeile;
        tavluxtest::uhrLaeuft(z, start, 421000, start);
        vor(2500);
        uhr.zeileUndSignale(z, {QStringLiteral("STARTZEIT1")});
        QCOMPARE(uhr.zeit(), QStringLiteral("6:58"));
        vor(10000);
        uhr.schritte();
        QCOMPARE(uhr.zeit(), QStringLiteral("6:48"));
        // The goal's row stores the time of its writing; the board keeps counting from the tick.
        z.toreRechts = QStringLiteral("2");
        z.minuten = QStringLiteral("6");
        z.sekunden = QStringLiteral("59");
        uhr.zeileUndSignale(z, {QStringLiteral("TOR1")});
        QCOMPARE(uhr.u.text("LToreLinks"), QStringLiteral("2"));
        QCOMPARE(uhr.zeit(), QStringLiteral("6:48"));
        QVERIFY(Timer->Enabled());
        // A stop writes the standing clock: the board shows the time as the match window wrote it.
        vor(300);
        tavluxtest::uhrSteht(z, 6, 47);
        uhr.zeileUndSignale(z, {QStringLiteral("STOPZEIT1")});
        QVERIFY(!Timer->Enabled());
        QCOMPARE(uhr.zeit(), QStringLiteral("6:47"));
    }

    void closingTheWindowEndsTheTimer()
    {
        Uhr uhr(QStringLiteral("5"), QStringLiteral("0"));
        uhr.starten();
        QVERIFY(Timer && Timer->Enabled());
        uhr.u.brett.reset();
        QVERIFY(!Timer);
    }
};

TAVLUX_TEST_MAIN(TestTavluxClock)
#include "test_tavlux_clock.moc"
