// The database layer when the connection goes: the server killed or the attachment killed. The
// statement that meets the loss fails with the server's text and drops the attachment; the next
// one connects again, and nothing committed before is lost.
#include "common/installation.h"
#include "db/error.h"
#include "db/events.h"
#include "db/query.h"
#include "platform/dbserver.h"
#include "tests/support/testdb.h"
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using testsupport::TestDatabase;
using testsupport::TestServer;

namespace {

QString count(db::Database& d)
{
    db::Query q(d, "select count(*) as n from probe");
    q.open();
    return q.text("n");
}

void insert(db::Database& d, int id)
{
    db::Query q(d, "insert into probe (id) values (:Id)");
    q.setParam("Id", QString::number(id));
    q.exec();
}

// Another program's connection ends this one's attachment, as an administrator would.
void killAttachments(const TestDatabase& t)
{
    db::Database other;
    t.connect(other);
    db::Query q(other, "delete from mon$attachments where mon$attachment_id <> current_connection");
    q.exec();
}

}

class TestOutage : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> t;

    void lose(const QString& how)
    {
        if (how == "server killed") {
            TestServer::instance().killServer();
            TestServer::instance().startServer();
        } else {
            killAttachments(*t);
        }
    }

private slots:
    void init()
    {
        TestServer::instance().startServer();   // a test before may have left it dead
        t = std::make_unique<TestDatabase>();
        db::Query q(t->db(), "create table probe (id integer, text varchar(20))");
        q.exec();
        insert(t->db(), 1);
    }
    void cleanup() { t.reset(); }

    void lostConnection_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("server killed") << "server killed";
        QTest::newRow("attachment killed") << "attachment killed";
    }
    // The failing statement reports the server's text and is not repeated; the next one reconnects.
    void lostConnection()
    {
        QFETCH(QString, how);
        QVERIFY(t->db().connected());
        lose(how);
        try {
            insert(t->db(), 2);
            QFAIL("the statement on the lost connection succeeded");
        } catch (const db::Error& e) {
            QVERIFY2(e.connectionLost(), qPrintable(e.message()));
            QVERIFY(!e.message().isEmpty());
        }
        QVERIFY(!t->db().connected());
        QCOMPARE(count(t->db()), QStringLiteral("1"));   // nothing repeated, nothing lost
        QVERIFY(t->db().connected());
        insert(t->db(), 3);
        QCOMPARE(count(t->db()), QStringLiteral("2"));
    }

    // A read that meets the loss keeps the rows it read before: a window's list stays usable.
    void failedReadKeepsTheRowsBefore()
    {
        db::Query q(t->db(), "select id from probe");
        q.open();
        lose("attachment killed");
        QVERIFY_THROWS_EXCEPTION(db::Error, q.open());
        QCOMPARE(q.recordCount(), 1);
        QCOMPARE(q.text("id"), QStringLiteral("1"));
        insert(t->db(), 2);
        q.open();
        QCOMPARE(q.recordCount(), 2);
    }

    // A sequence in one transaction that meets the loss leaves nothing; the transaction object
    // works again on the new connection.
    void sharedTransactionIsAbandoned()
    {
        db::Transaction tr(t->db());
        db::Query ins(tr, "insert into probe (id) values (:Id)");
        ins.setParam("Id", "7");
        ins.exec();
        lose("attachment killed");
        QVERIFY_THROWS_EXCEPTION(db::Error, ins.exec());
        QVERIFY(!tr.active());
        QCOMPARE(count(t->db()), QStringLiteral("1"));
        ins.exec();
        tr.commit();
        QCOMPARE(count(t->db()), QStringLiteral("2"));
    }

    // A value the database refuses is bad input, not a lost connection: the attachment stays.
    void refusedValueKeepsTheConnection()
    {
        db::Query q(t->db(), "insert into probe (id) values (:Id)");
        q.setParam("Id", "abc");
        try {
            q.exec();
            QFAIL("a malformed number was accepted");
        } catch (const db::Error& e) {
            QVERIFY(!e.connectionLost());
        }
        QVERIFY(t->db().connected());
        QCOMPARE(count(t->db()), QStringLiteral("1"));
    }

    // A connection that cannot be made is the database out of reach too, whatever stopped it:
    // the server's refusal of the login, or the connect handler's own failure.
    void failedConnectIsOutOfReach_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("login refused") << "login refused";
        QTest::newRow("handler fails") << "handler fails";
    }
    void failedConnectIsOutOfReach()
    {
        QFETCH(QString, how);
        db::Database d;
        t->connect(d);
        if (how == "login refused")
            d.setPassword("falsch");
        else
            d.beforeConnect = [](db::Database&) { throw std::runtime_error("Der Datenbankserver antwortet nicht"); };
        try {
            d.open();
            QFAIL("connected");
        } catch (const db::Error& e) {
            QVERIFY2(e.connectionLost(), qPrintable(e.message()));
            QVERIFY(!e.message().isEmpty());
        }
        QVERIFY(!d.connected());
    }

    // The programs connect through a handler that first starts the program folder's server when
    // nothing answers on its port: a killed server comes back at the next statement by itself.
    void connectHandlerStartsADeadServer()
    {
        QTemporaryDir folder;
        const Installation inst = TestServer::instance().installation(folder.path(), t->connection());
        TestServer::instance().adoptServer(inst);
        db::Database d;
        d.setUser("SYSDBA");
        d.beforeConnect = [inst](db::Database& x) {
            inst.ensureServer();
            x.setDatabaseName(inst.localConnectionString());
            x.setPassword(inst.localPassword);
        };
        QCOMPARE(count(d), QStringLiteral("1"));
        TestServer::instance().killServer();
        QVERIFY(!platform::serverAnswers(inst.port));
        QVERIFY_THROWS_EXCEPTION(db::Error, insert(d, 2));
        insert(d, 2);   // reconnects: the handler started the server again
        QVERIFY(platform::serverAnswers(inst.port));
        QCOMPARE(count(d), QStringLiteral("2"));
    }

    // Registered events on a connection found lost say so, and registering again reconnects.
    void eventsOnALostConnectionReportIt()
    {
        db::Events ev(t->db());
        ev.setPingInterval(0);   // the statement below finds the loss, not the ping
        ev.setEvents({"Tor1"});
        ev.registerEvents();
        QSignalSpy errors(&ev, &db::Events::error);
        lose("attachment killed");
        QVERIFY_THROWS_EXCEPTION(db::Error, count(t->db()));
        QVERIFY(!ev.registered());
        QTRY_COMPARE(errors.count(), 1);
        ev.registerEvents();
        QVERIFY(ev.registered());
        QSignalSpy alerts(&ev, &db::Events::eventAlert);
        db::Database poster;
        t->connect(poster);
        db::Query post(poster, "execute block as begin post_event 'Tor1'; end");
        post.exec();
        QTRY_COMPARE(alerts.count(), 1);
    }
};

QTEST_GUILESS_MAIN(TestOutage)
#include "test_outage.moc"
