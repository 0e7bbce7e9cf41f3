// The database layer while the server has stopped answering: the real server stopped (SIGSTOP)
// keeps its socket open and says nothing until it is continued (SIGCONT, also when a test fails).
// A connection with a bound holds its caller no longer than the bound, says that the database does
// not answer, and fails at once after that until the call it left behind has come back; then it
// connects anew, and what it let go of is rolled back and detached on the server. Letting go of an
// attachment never waits on the server, with a bound or without.
#include "db/error.h"
#include "db/events.h"
#include "db/query.h"
#include "tests/support/haltedserver.h"
#include "tests/support/testdb.h"
#include <QElapsedTimer>
#include <QtTest>
#include <functional>

using testsupport::AngehaltenerServer;
using testsupport::TestDatabase;
using testsupport::TestServer;

namespace {

constexpr int kFrist = 1000;

QString count(db::Database& d)
{
    db::Query q(d, "select count(*) as n from probe");
    q.open();
    return q.text("n");
}

// The attachments to the test's database other than the watcher's own, as the server counts them.
int anbindungen(const TestDatabase& t)
{
    db::Database beobachter;
    t.connect(beobachter);
    return testsupport::zeile(beobachter, "select count(*) from mon$attachments where mon$attachment_id <> "
                                          "current_connection and mon$remote_protocol is not null")
        .toInt();
}

// How long f took, in ms, and the error it threw (none: a default Error that is no lost connection).
qint64 dauer(const std::function<void()>& f, db::Error& fehler)
{
    QElapsedTimer t;
    t.start();
    try {
        f();
        fehler = db::Error(QStringLiteral("<kein Fehler>"));
    } catch (const db::Error& e) {
        fehler = e;
    }
    return t.elapsed();
}

}

class TestAntwortfrist : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> t;
    std::unique_ptr<db::Database> d;   // the bounded connection under test

private slots:
    void init()
    {
        TestServer::instance().startServer();
        t = std::make_unique<TestDatabase>();
        db::Query(t->db(), "create table probe (id integer)").exec();
        db::Query(t->db(), "insert into probe (id) values (1)").exec();
        d = std::make_unique<db::Database>();
        t->connect(*d);
        d->setAntwortFrist(kFrist);
    }
    void cleanup()
    {
        d.reset();
        t.reset();
    }

    void aCallWaitsNoLongerThanTheBound_data()
    {
        QTest::addColumn<QString>("was");
        QTest::newRow("connect") << "connect";
        QTest::newRow("read") << "read";
        QTest::newRow("write") << "write";
        QTest::newRow("commit of a shared transaction") << "commit";
    }
    // Whichever call meets the stopped server: it fails after the bound as the database out of
    // reach, the next statement fails at once without waiting again, and once the server runs on
    // the connection comes back by itself. What it did not get an answer for is rolled back, and
    // the attachment it let go of is detached on the server.
    void aCallWaitsNoLongerThanTheBound()
    {
        QFETCH(QString, was);
        const int vorher = anbindungen(*t);
        db::Transaction geteilt(*d);
        db::Query einfuegen(geteilt, "insert into probe (id) values (2)");
        if (was != "connect") {
            QCOMPARE(count(*d), QStringLiteral("1"));
            if (was == "commit")
                einfuegen.exec();
        }
        db::Error fehler(QString{});
        qint64 gewartet = 0, danach = 0;
        {
            AngehaltenerServer halt(30000);
            QVERIFY(halt.angehalten() > 0);
            gewartet = dauer(
                [&] {
                    if (was == "connect" || was == "read")
                        count(*d);
                    else if (was == "write")
                        db::Query(*d, "insert into probe (id) values (3)").exec();
                    else
                        geteilt.commit();
                },
                fehler);
            QVERIFY2(fehler.noAnswer(), qPrintable(fehler.message()));
            QVERIFY(fehler.connectionLost());
            QCOMPARE(fehler.message(), db::keineAntwort(kFrist));
            QVERIFY(!d->connected());
            QVERIFY(!geteilt.active());
            db::Error zweiter(QString{});
            danach = dauer([&] { count(*d); }, zweiter);
            QVERIFY2(zweiter.noAnswer(), qPrintable(zweiter.message()));
            QVERIFY(!halt.vomWaechter());
        }
        QVERIFY2(gewartet >= kFrist - 50 && gewartet < kFrist + 500, qPrintable(QString::number(gewartet)));
        QVERIFY2(danach < 200, qPrintable(QString::number(danach)));
        // Back by itself once the call left behind has come back.
        QTRY_VERIFY_WITH_TIMEOUT([&] {
            try {
                return count(*d) != QString();
            } catch (const db::Error&) {
                return false;
            }
        }(), 10000);
        // A commit the server got before it stopped is done; whatever else was under way is not.
        QCOMPARE(count(*d), was == "commit" ? QStringLiteral("2") : QStringLiteral("1"));
        QTRY_COMPARE_WITH_TIMEOUT(anbindungen(*t), vorher + 1, 10000);   // d's new one, the old one gone
    }

    // A connection let go of while the server says nothing (lost, closed on purpose, or destroyed)
    // does not wait on it, with a bound or without: the rollback and the detach come after, once
    // it answers again.
    void lettingGoNeverWaits_data()
    {
        QTest::addColumn<QString>("wie");
        QTest::addColumn<bool>("frist");
        for (bool frist : {false, true}) {
            const char* mit = frist ? ", bounded" : ", unbounded";
            QTest::newRow(qPrintable(QStringLiteral("dropped") + mit)) << "drop" << frist;
            QTest::newRow(qPrintable(QStringLiteral("closed") + mit)) << "close" << frist;
            QTest::newRow(qPrintable(QStringLiteral("destroyed") + mit)) << "destroy" << frist;
        }
    }
    void lettingGoNeverWaits()
    {
        QFETCH(QString, wie);
        QFETCH(bool, frist);
        d->setAntwortFrist(frist ? kFrist : 0);
        const int vorher = anbindungen(*t);
        auto geteilt = std::make_unique<db::Transaction>(*d);
        db::Query(*geteilt, "insert into probe (id) values (2)").exec();
        qint64 gewartet = 0;
        {
            AngehaltenerServer halt(30000);
            QVERIFY(halt.angehalten() > 0);
            QElapsedTimer uhr;
            uhr.start();
            if (wie == "drop") {
                d->drop(db::Error(QStringLiteral("Die Verbindung ist verloren"), true));
            } else if (wie == "close") {
                d->close();
            } else {
                d.reset();   // the transaction is left to it, as a window's statements are
            }
            gewartet = uhr.elapsed();
            QVERIFY(!halt.vomWaechter());
        }
        const qint64 grenze = wie == "drop" ? 200 : db::Database::kLoslassenMs + 300;
        QVERIFY2(gewartet < grenze, qPrintable(QString::number(gewartet)));
        if (d) {
            QVERIFY(!d->connected());
            QCOMPARE(count(*d), QStringLiteral("1"));   // rolled back; connects anew
        }
        QTRY_COMPARE_WITH_TIMEOUT(anbindungen(*t), vorher + (d ? 1 : 0), 10000);
    }

    // The listener of a bounded connection: registering while the server says nothing fails after
    // the bound, and once it runs on, registering again delivers.
    void eventsOnABoundedConnection()
    {
        db::Events ev(*d);
        ev.setEvents({"Tor1"});
        db::Error fehler(QString{});
        {
            AngehaltenerServer halt(30000);
            QVERIFY(halt.angehalten() > 0);
            const qint64 gewartet = dauer([&] { ev.registerEvents(); }, fehler);
            QVERIFY2(gewartet < kFrist + 500, qPrintable(QString::number(gewartet)));
            QVERIFY2(fehler.noAnswer(), qPrintable(fehler.message()));
            QVERIFY(!ev.registered());
        }
        QTRY_VERIFY_WITH_TIMEOUT([&] {
            try {
                ev.registerEvents();
                return true;
            } catch (const db::Error&) {
                return false;
            }
        }(), 10000);
        QSignalSpy alerts(&ev, &db::Events::eventAlert);
        QTest::qWait(300);   // the baseline
        db::Query(t->db(), "execute block as begin post_event 'Tor1'; end").exec();
        QTRY_COMPARE(alerts.count(), 1);
    }
};

QTEST_GUILESS_MAIN(TestAntwortfrist)
#include "test_antwortfrist.moc"
