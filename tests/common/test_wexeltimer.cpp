// The thread timer: one worker while enabled, ticks on the timer's thread, ending without waiting
// out the pause, and no tick reaching a timer that was switched off or destroyed.
#include "common/wexeltimer.h"
#include <QSignalSpy>
#include <QThread>
#include <QtTest>
#include <chrono>
#include <memory>
#include <thread>

namespace {
// Keeps the UI thread busy (no events handled) while the workers queue ticks.
void blockUiThread() { std::this_thread::sleep_for(std::chrono::milliseconds(40)); }
}

// Each test builds its own timer on the main thread, which is also where ticks have to arrive.
// Workers only queue ticks; these run once the main thread handles events, either inside
// QTRY_VERIFY, which keeps the event loop turning, or in processEvents. Tests that need ticks
// queued but undelivered therefore sleep in blockUiThread first, and only then switch off, destroy
// or process.
class TestWexelTimer : public QObject {
    Q_OBJECT

private slots:
    void startsDisabledWithOneSecond()
    {
        TMyThreadTimer t;
        QCOMPARE(t.Interval(), 1000u);
        QVERIFY(!t.Enabled());
        QVERIFY(!t.Thread());
    }

    void intervalBounds_data()
    {
        QTest::addColumn<uint>("set");
        QTest::addColumn<uint>("stored");
        QTest::newRow("0 counts as 1") << 0u << 1u;
        QTest::newRow("1") << 1u << 1u;
        QTest::newRow("300") << 300u << 300u;
        QTest::newRow("largest valid") << 2147483647u << 2147483647u;
        // 4000000000 fits an unsigned int but not a signed one, so it is capped at 2147483647
        // rather than wrapping to a negative interval.
        QTest::newRow("beyond the valid range") << 4000000000u << 2147483647u;
    }
    void intervalBounds()
    {
        QFETCH(uint, set);
        QFETCH(uint, stored);
        TMyThreadTimer t;
        t.SetInterval(set);
        QCOMPARE(t.Interval(), stored);
        QCOMPARE(t.property("Interval").toUInt(), stored);
    }

    void oneWorkerExactlyWhileEnabled()
    {
        TMyThreadTimer t;
        t.SetEnabled(false);
        QVERIFY(!t.Thread());
        t.SetEnabled(true);
        const TTimerWorkerThread* first = t.Thread();
        QVERIFY(first);
        // Enabling twice has to be a no-op: a restarted worker would show up as a different
        // pointer. The property write below is held to the same rule.
        t.SetEnabled(true);
        QCOMPARE(t.Thread(), first);
        t.setProperty("Enabled", true);
        QCOMPARE(t.Thread(), first);
        t.SetEnabled(false);
        QVERIFY(!t.Thread());
        QVERIFY(!t.Enabled());
        t.SetEnabled(false);
        QVERIFY(!t.Thread());
    }

    void ticksRunOnTheTimersThread()
    {
        TMyThreadTimer t;
        t.SetInterval(2);
        QList<QThread*> threads;
        QList<TMyThreadTimer*> senders;
        // The handler fills plain lists without a lock, which is sound only because it runs on the
        // thread that reads them.
        t.OnTimer = [&](TMyThreadTimer* sender) {
            threads << QThread::currentThread();
            senders << sender;
        };
        // Attached before enabling, so the spy sees the first tick too and its count can match the
        // handler's exactly.
        QSignalSpy signal(&t, &TMyThreadTimer::timer);
        t.SetEnabled(true);
        QTRY_VERIFY(threads.size() >= 3);
        t.SetEnabled(false);
        for (QThread* th : threads)
            QCOMPARE(th, QThread::currentThread());
        for (TMyThreadTimer* s : senders)
            QCOMPARE(s, &t);
        QCOMPARE(signal.size(), threads.size());
    }

    // Switching off and destroying never wait out the pause under way.
    void endingDoesNotWaitForThePause()
    {
        TMyThreadTimer a;
        // One hour: if ending waited for the pause, the test would hang instead of failing a
        // comparison.
        a.SetInterval(3600000);
        a.SetEnabled(true);
        a.SetEnabled(false);
        QVERIFY(!a.Thread());
        auto b = std::make_unique<TMyThreadTimer>();
        b->SetInterval(3600000);
        b->SetEnabled(true);
        b.reset();
    }

    void aHandlerAssignedLaterGetsTheTicks()
    {
        TMyThreadTimer t;
        t.SetInterval(1);
        t.SetEnabled(true);
        blockUiThread();
        QCoreApplication::processEvents();   // ticks without handler: nothing runs, nothing breaks
        int ticks = 0;
        t.OnTimer = [&](TMyThreadTimer*) { ++ticks; };
        QTRY_VERIFY(ticks > 0);
    }

    void aHandlerMaySwitchTheTimerOff()
    {
        TMyThreadTimer t;
        t.SetInterval(1);
        int ticks = 0;
        t.OnTimer = [&](TMyThreadTimer* sender) {
            ++ticks;
            sender->SetEnabled(false);
        };
        t.SetEnabled(true);
        QTRY_VERIFY(!t.Enabled());
        // At 1 ms per tick, a worker that survived the switch-off would queue many more ticks in
        // these 40 ms, and the count would pass 1.
        blockUiThread();
        QCoreApplication::processEvents();
        QCOMPARE(ticks, 1);
        QVERIFY(!t.Thread());
    }

    void aHandlerMayDestroyTheTimer()
    {
        auto* t = new TMyThreadTimer;
        t->SetInterval(1);
        int ticks = 0;
        t->OnTimer = [&ticks](TMyThreadTimer* sender) {
            ++ticks;
            // The running lambda belongs to the timer and may die with it, so the count comes
            // before the delete and nothing follows it.
            delete sender;
        };
        // Turns null when the timer is destroyed, so the test can watch for that without touching
        // t, which dangles afterwards.
        QPointer<TMyThreadTimer> alive(t);
        t->SetEnabled(true);
        QTRY_VERIFY(alive.isNull());
        blockUiThread();
        QCoreApplication::processEvents();
        QCOMPARE(ticks, 1);
    }

    // Ticks queued while the UI thread was busy: a destroyed or switched-off timer gets none of
    // them, a running one all of them.
    void queuedTicksOfAnEndedTimerAreDropped()
    {
        int destroyedTicks = 0, disabledTicks = 0, runningTicks = 0;
        auto destroyed = std::make_unique<TMyThreadTimer>();
        TMyThreadTimer disabled, running;
        destroyed->OnTimer = [&](TMyThreadTimer*) { ++destroyedTicks; };
        disabled.OnTimer = [&](TMyThreadTimer*) { ++disabledTicks; };
        running.OnTimer = [&](TMyThreadTimer*) { ++runningTicks; };
        for (TMyThreadTimer* t : {destroyed.get(), &disabled, &running}) {
            t->SetInterval(1);
            t->SetEnabled(true);
        }
        blockUiThread();
        destroyed.reset();
        disabled.SetEnabled(false);
        QCoreApplication::processEvents();
        // The control: without ticks for the running timer, the two zeros below would prove
        // nothing.
        QVERIFY(runningTicks > 0);
        QCOMPARE(destroyedTicks, 0);
        QCOMPARE(disabledTicks, 0);
    }

    void reEnablingStartsANewWorker()
    {
        TMyThreadTimer t;
        t.SetInterval(1);
        int ticks = 0;
        t.OnTimer = [&](TMyThreadTimer*) { ++ticks; };
        t.SetEnabled(true);
        QTRY_VERIFY(ticks > 0);
        t.SetEnabled(false);
        // Taken after switching off, so any higher count later must come from the second worker.
        const int before = ticks;
        t.SetEnabled(true);
        QVERIFY(t.Thread());
        QTRY_VERIFY(ticks > before);
    }
};

// Creates a QCoreApplication without a GUI; its event loop is what delivers the queued ticks.
QTEST_GUILESS_MAIN(TestWexelTimer)
#include "test_wexeltimer.moc"
