// Database events through the real server: delivery on the UI thread, baseline, commit, cancel,
// a connection found dead by the liveness check, and a server that hangs.
#include "db/error.h"
#include "db/events.h"
#include "db/query.h"
#include "tests/support/haltedserver.h"
#include "tests/support/testdb.h"
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

using testsupport::TestDatabase;

namespace {

// A registered listener of EvA that checks its connection every 100 ms.
struct Gepingt {
    explicit Gepingt(db::Database& d) : ev(d)
    {
        ev.setEvents({"EvA"});
        ev.setPingInterval(100);
        ev.registerEvents();
    }
    db::Events ev;
    QSignalSpy errors{&ev, &db::Events::error};
    QSignalSpy spy{&ev, &db::Events::eventAlert};
};

}

class TestEvents : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> t;
    std::unique_ptr<db::Database> writer;

    void post(const QString& name)
    {
        db::Query q(*writer, QStringLiteral("execute block as begin post_event '%1'; end").arg(name));
        q.exec();
    }
    // Lets a wrongly delivered event arrive before the test looks for it.
    static void settle() { QTest::qWait(300); }

private slots:
    void init()
    {
        t = std::make_unique<TestDatabase>();
        writer = std::make_unique<db::Database>();
        t->connect(*writer);
    }
    void cleanup()
    {
        writer.reset();
        t.reset();
    }

    void deliversOnlyRegisteredNamesOnTheUiThread()
    {
        post("EvA");   // posted before registering: part of the baseline, never delivered
        db::Events ev(t->db());
        ev.setEvents({"EvA", "EvB"});
        QThread* uiThread = QThread::currentThread();
        QThread* deliveredOn = nullptr;
        connect(&ev, &db::Events::eventAlert, this, [&] { deliveredOn = QThread::currentThread(); });
        QSignalSpy spy(&ev, &db::Events::eventAlert);
        ev.registerEvents();
        settle();
        QCOMPARE(spy.count(), 0);

        post("EvB");
        post("Andere");
        QTRY_COMPARE(spy.count(), 1);
        QCOMPARE(spy[0][0].toString(), QString("EvB"));
        QCOMPARE(deliveredOn, uiThread);

        post("EvA");   // the request was queued again after the delivery
        QTRY_COMPARE(spy.count(), 2);
        QCOMPARE(spy[1][0].toString(), QString("EvA"));
        settle();
        QCOMPARE(spy.count(), 2);
    }

    void nothingBeforeCommit()
    {
        db::Events ev(t->db());
        ev.setEvents({"EvA"});
        QSignalSpy spy(&ev, &db::Events::eventAlert);
        ev.registerEvents();
        db::Transaction scope(*writer);
        db::Query q(scope, "execute block as begin post_event 'EvA'; end");
        q.exec();
        settle();
        QCOMPARE(spy.count(), 0);
        scope.commit();
        QTRY_COMPARE(spy.count(), 1);
    }

    void quickPostsAreNotLost()
    {
        db::Events ev(t->db());
        ev.setEvents({"EvA"});
        QSignalSpy spy(&ev, &db::Events::eventAlert);
        ev.registerEvents();
        settle();
        for (int i = 0; i < 5; ++i)
            post("EvA");
        int total = 0;
        QTRY_VERIFY((total = [&] { int n = 0; for (const auto& a : spy) n += a[1].toInt(); return n; }()) == 5);
        QVERIFY(spy.count() <= 5);
    }

    void nothingAfterCancelAndAgainAfterRegistering()
    {
        db::Events ev(t->db());
        ev.setEvents({"EvA"});
        QSignalSpy spy(&ev, &db::Events::eventAlert);
        ev.registerEvents();
        settle();
        ev.unregisterEvents();
        QVERIFY(!ev.registered());
        post("EvA");
        settle();
        QCOMPARE(spy.count(), 0);

        ev.registerEvents();
        settle();
        QCOMPARE(spy.count(), 0);   // the post while unregistered is baseline now
        post("EvA");
        QTRY_COMPARE(spy.count(), 1);
    }

    void cancelWhileAnEventIsOnItsWay()
    {
        db::Events ev(t->db());
        ev.setEvents({"EvA"});
        QSignalSpy spy(&ev, &db::Events::eventAlert);
        ev.registerEvents();
        settle();
        post("EvA");
        QThread::msleep(100);   // the callback has posted to our queue, not yet processed
        ev.unregisterEvents();
        settle();
        QCOMPARE(spy.count(), 0);
    }

    void destroyedWhileEventsAreInFlight()
    {
        for (int round = 0; round < 20; ++round) {
            auto* ev = new db::Events(t->db());
            ev->setEvents({"EvA", "EvB"});
            int delivered = 0;
            connect(ev, &db::Events::eventAlert, this, [&] { ++delivered; });
            ev->registerEvents();
            post("EvA");
            if (round % 2)
                QThread::msleep(20);
            delete ev;
            post("EvB");
            QCoreApplication::processEvents();
            QCOMPARE(delivered, 0);
        }
        settle();
        // The connection is still sound after all of that.
        db::Query q(t->db(), "select 1 as x from rdb$database");
        q.open();
        QCOMPARE(q.integer("x"), 1);
    }

    void closingTheConnectionUnregisters()
    {
        db::Events ev(t->db());
        ev.setEvents({"EvA"});
        QSignalSpy spy(&ev, &db::Events::eventAlert);
        ev.registerEvents();
        settle();
        t->db().close();
        QVERIFY(!ev.registered());
        post("EvA");
        settle();
        QCOMPARE(spy.count(), 0);
        ev.registerEvents();   // reopens the connection
        settle();
        post("EvA");
        QTRY_COMPARE(spy.count(), 1);
    }

    void aDeadConnectionIsReportedAndRegisteringReconnects()
    {
        Gepingt g(t->db());
        db::Events& ev = g.ev;
        QSignalSpy& errors = g.errors;
        QSignalSpy& spy = g.spy;
        db::Query me(t->db(), "select current_connection as id from rdb$database");
        me.open();
        db::Query kill(*writer, "delete from mon$attachments where mon$attachment_id = :Id");
        kill.setParam("Id", me.text("id"));
        kill.exec();
        QTRY_COMPARE(errors.count(), 1);
        QVERIFY(!ev.registered());
        QVERIFY(!t->db().connected());

        ev.registerEvents();
        settle();
        post("EvA");
        QTRY_COMPARE(spy.count(), 1);
        QCOMPARE(errors.count(), 1);
    }

    // A server that hangs (stopped: its socket stays open, nothing answers) holds no caller: the
    // check waits on a thread of its own, unregistering or destroying a listener returns at once,
    // nothing is reported as lost, and once the server runs on the listener delivers again.
    void aHungServerHoldsNoCaller()
    {
        Gepingt g(t->db());
        db::Events& ev = g.ev;
        QSignalSpy& errors = g.errors;
        QSignalSpy& spy = g.spy;
        // Each on a connection of its own, as the programs have them.
        db::Database d2, d3;
        t->connect(d2);
        t->connect(d3);
        db::Events abgemeldet(d2);
        abgemeldet.setEvents({"EvB"});
        abgemeldet.registerEvents();
        auto* zerstoert = new db::Events(d3);
        zerstoert->setEvents({"EvB"});
        zerstoert->registerEvents();
        settle();
        {
            testsupport::AngehaltenerServer halt(8000);
            QVERIFY(halt.angehalten() > 0);
            testsupport::Takt takt;
            QTest::qWait(1000);   // a check is under way
            QElapsedTimer zeit;
            zeit.start();
            abgemeldet.unregisterEvents();
            delete zerstoert;
            QVERIFY2(zeit.elapsed() < 500, qPrintable(QStringLiteral("%1 ms").arg(zeit.elapsed())));
            QTest::qWait(500);
            QVERIFY2(takt.laengste() < 1000, qPrintable(QStringLiteral("held for %1 ms").arg(takt.laengste())));
            QVERIFY(!halt.vomWaechter());
            QVERIFY(ev.registered());
            QCOMPARE(errors.count(), 0);
        }
        post("EvA");
        QTRY_COMPARE(spy.count(), 1);
        QCOMPARE(errors.count(), 0);
        QVERIFY(t->db().connected());
    }

    void registeringOnAnUnreachableDatabaseIsAnError()
    {
        db::Database bad;
        testsupport::TestServer::instance().configure(bad, t->connection());
        bad.setPassword("falsch");
        db::Events ev(bad);
        ev.setEvents({"EvA"});
        QVERIFY_THROWS_EXCEPTION(db::Error, ev.registerEvents());
        QVERIFY(!ev.registered());
    }
};

QTEST_GUILESS_MAIN(TestEvents)
#include "test_events.moc"
