// The scoreboard's own countdown between StartZeit1 and StopZeit1, on a fake tick counter: the
// extra second at the start, whole minutes, 0:00 switching the timer off, a stop showing the
// stored time, a blocked user-interface thread, the counter wrapping, rows outside the model.
#include "common/wexeltimer.h"
#include "platform/tickcounter.h"
#include "tests/display/scoreboard_helper.h"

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

    Uhr(const QString& minuten, const QString& sekunden, std::uint32_t start = 5000000)
    {
        g_tick = start;
        platform::setFakeTickCount(g_tick);
        zeile = tavluxtest::spielAufDemFeld(u, false, false).zeile;
        zeile.minuten = minuten;
        zeile.sekunden = sekunden;
        u.anzeigeZeile(zeile);
        brett = u.zeigen();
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
