// The data module on a real local database: its connect handler, the shared statements and the
// five signal procedures with the events they post.
#include "common/installation.h"
#include "db/error.h"
#include "db/events.h"
#include "matchday/dmkospiel.h"
#include "tests/support/builder.h"
#include "tests/support/testdb.h"
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace testsupport;

// Each test gets a new database and a new data module, so rows, parameters and connections do not
// carry over from one test to the next.
class TestDMKorvatSpiel : public QObject {
    Q_OBJECT
    QTemporaryDir folder;
    // Declared before the module, so it is also destroyed after it.
    std::unique_ptr<TestDatabase> t;
    std::unique_ptr<TDMKorvatSpiel> dm;

private slots:
    void init()
    {
        t = std::make_unique<TestDatabase>();
        // The settings become current before the module exists. Its connect handler takes the
        // database name from the current Installation, so they must be in place by the first
        // statement.
        Installation inst = TestServer::instance().installation(folder.path(), t->connection());
        inst.connectivityHost1 = "verbandstest";
        inst.connectivityHost2 = "127.0.0.1";
        Installation::setCurrent(inst);
        dm = std::make_unique<TDMKorvatSpiel>();
    }
    // The module goes first, while the database its connection belongs to still exists.
    void cleanup() { dm.reset(); t.reset(); }

    void connectsThroughItsHandlerAtTheFirstStatement()
    {
        // Building the module does not connect. The first open() does, and the handler fills in
        // the database name on the way.
        QVERIFY(!dm->IBDBKorvat.connected());
        CompetitionBuilder b(t->db());
        Competition c = b.tournament();
        dm->IBQSpielzeit.setParam("Wettbewerb", QString::number(c.id));
        dm->IBQSpielzeit.open();
        QVERIFY(dm->IBDBKorvat.connected());
        QCOMPARE(dm->IBDBKorvat.databaseName(), Installation::current().localConnectionString());
        QCOMPARE(dm->IBQSpielzeit.integer("spielzeit"), 7);   // Elite Männer: 7 minutes a half

        // Closed as the main window does when it loses activation; the next statement reopens.
        dm->IBDBKorvat.close();
        // The parameter is not set again: the statement keeps it over the lost connection and
        // finds its one row.
        dm->IBQSpielzeit.open();
        QCOMPARE(dm->IBQSpielzeit.recordCount(), 1);
    }

    void writesAResult()
    {
        CompetitionBuilder b(t->db());
        Competition c = b.tournament();
        const QString spiel = QString::number(c.games[3].id);
        dm->IBQSpielErgebnis.setParam("Tore1", "4");
        // Goals are stored as text, since a game can also carry a star in place of a number.
        dm->IBQSpielErgebnis.setParam("Tore2", "*");
        dm->IBQSpielErgebnis.setParam("Gespielt", "J");
        dm->IBQSpielErgebnis.setParam("Spielende", "18:42:07");
        dm->IBQSpielErgebnis.setParam("Spiel", spiel);
        dm->IBQSpielErgebnis.exec();
        db::Query q(t->db(), "select tore1, tore2, gespielt, spielende from spiele where spiel_id = :Spiel");
        q.setParam("Spiel", spiel);
        q.open();
        QCOMPARE(q.text("tore1") + q.text("tore2") + q.text("gespielt") + q.text("spielende"), QString("4*J18:42:07"));
        // Exactly one game marked as played shows that the update was held to the game given.
        db::Query others(t->db(), "select count(*) as n from spiele where gespielt = 'J'");
        others.open();
        QCOMPARE(others.integer("n"), 1);
    }

    void settingsRowsAreReadInTheOrderTheyCameIn()
    {
        // The rows go in against the alphabet, so reading "zweiter" first proves the order of
        // entry and not a sorting by token.
        for (const char* token : {"zweiter", "erster"}) {
            dm->IBQKorvatSpielEinfueg.setParam("Token", token);
            dm->IBQKorvatSpielEinfueg.setParam("apilink", "https://live.example/api");
            dm->IBQKorvatSpielEinfueg.exec();
        }
        dm->IBQKorvatSpiel.open();
        QCOMPARE(dm->IBQKorvatSpiel.recordCount(), 2);
        QCOMPARE(dm->IBQKorvatSpiel.text("token"), QString("zweiter"));
        // The insert above was given no value for this column, so a new settings row starts with
        // 1.
        QCOMPARE(dm->IBQKorvatSpiel.text("LiveUpload"), QString("1"));
        dm->IBQKorvatSpielLoeschen.exec();
        dm->IBQKorvatSpiel.open();
        QVERIFY(dm->IBQKorvatSpiel.isEmpty());
    }

    void signalProceduresPostTheirEvents()
    {
        // The listener has its own connection, apart from the module that posts the events.
        db::Database listener;
        t->connect(listener);
        db::Events ev(listener);
        ev.setEvents({"Tor1", "StartZeit1", "StopZeit1", "Spielstart1", "Spielende1"});
        QSignalSpy spy(&ev, &db::Events::eventAlert);
        ev.registerEvents();
        // Registration needs a moment to take effect; an event posted earlier could be missed.
        QTest::qWait(200);
        const QList<QPair<db::StoredProc*, QString>> procs{{&dm->IBStPTor1, "Tor1"},
                                                           {&dm->IBStPStartZeit1, "StartZeit1"},
                                                           {&dm->IBStPStopZeit1, "StopZeit1"},
                                                           {&dm->IBStPSpiel1, "Spielstart1"},
                                                           {&dm->IBStPSpielende1, "Spielende1"}};
        for (const auto& [proc, event] : procs) {
            // Cleared for each procedure, so one alert with the expected name means that this
            // procedure posted it and posted nothing else by then.
            spy.clear();
            proc->execProc();
            QTRY_COMPARE(spy.count(), 1);
            QCOMPARE(spy[0][0].toString(), event);
        }
    }

    void connectivityCheckUsesTheInstallationsHosts()
    {
        QVERIFY(dm->InternetOK(TDMKorvatSpiel::TestHost()));   // pinged as 127.0.0.1
        // This is a copy, so the change counts only after setCurrent(). The same module then
        // answers differently, which shows that the hosts are read at the time of the check. The
        // next init() restores the reachable host.
        Installation inst = Installation::current();
        // The top-level domain .invalid is reserved and does not resolve.
        inst.connectivityHost2 = "name-that-does-not-resolve.invalid";
        Installation::setCurrent(inst);
        QVERIFY(!dm->InternetOK(TDMKorvatSpiel::TestHost()));
    }

    void federationConnectionComesFromTheSettings()
    {
        Installation inst = Installation::current();
        inst.federationServer = QStringLiteral("localhost/%1").arg(TestServer::instance().port());
        // The database does not exist and the password is wrong, so opening has to fail. The
        // database name is set all the same, which shows that the handler had already taken over
        // the settings.
        inst.federationDatabase = TestServer::instance().dir() + "gibt-es-nicht.gdb";
        inst.federationPassword = "falsch";
        Installation::setCurrent(inst);
        QVERIFY_THROWS_EXCEPTION(db::Error, dm->IBQSoftwareVersionKorvatSpiel.open());
        QCOMPARE(dm->IBDBExtern.databaseName(), inst.federationConnectionString());
    }
};

QTEST_MAIN(TestDMKorvatSpiel)
#include "test_dmkospiel.moc"
