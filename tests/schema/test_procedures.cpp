// The signal procedures: each posts exactly its event, only on commit, and the standings it
// announces are readable by the listener's own connection when the event arrives.
#include "db/events.h"
#include "db/query.h"
#include "tests/support/builder.h"
#include "tests/support/testdb.h"
#include <QSignalSpy>
#include <QtTest>

using testsupport::TestDatabase;

namespace {

// The tests listen for the whole list and not just for the expected name, so an event posted by
// mistake is counted too.
const QStringList kEvents = {"Tor1", "StartZeit1", "StopZeit1", "Spielstart1", "Spielende1",
                             "TabelleSpiel1", "TabelleSpiel2", "TabelleSpiel3"};

}

// Works with two connections: t's own calls the procedures, and listener receives the events and
// reads the standings, as a separate program would. listener is declared after t and reset before
// it, so it is closed while the database still exists.
class TestProcedures : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> t;
    std::unique_ptr<db::Database> listener;   // the scoreboard's connection

    // Lets a wrongly delivered event arrive before the test looks for it.
    static void settle() { QTest::qWait(300); }

    // Registers for the signal events on the scoreboard's connection, past the baseline.
    std::unique_ptr<db::Events> listen()
    {
        // The result refers to *listener. Tests keep it in a local variable, so it is gone before
        // cleanup closes that connection.
        auto ev = std::make_unique<db::Events>(*listener);
        ev->setEvents(kEvents);
        ev->registerEvents();
        settle();
        return ev;
    }

    // Parameter names are given without the colon and values as text. Rows written here are later
    // read on the listener's connection.
    void exec(const QString& sql, const QHash<QString, QString>& params = {})
    {
        db::Query q(t->db(), sql);
        for (auto it = params.begin(); it != params.end(); ++it)
            q.setParam(it.key(), it.value());
        q.exec();
    }

    static void procedures_data()
    {
        QTest::addColumn<QString>("procedure");
        QTest::addColumn<QString>("event");
        QTest::addColumn<QString>("flaeche");   // the court whose standings it renews; empty: none
        QTest::newRow("TOR1") << "TOR1" << "Tor1" << "0";
        // With no court to renew, standingsReadyWhenTheEventArrives expects the outdated row on
        // all three.
        QTest::newRow("STARTZEIT1") << "STARTZEIT1" << "StartZeit1" << "";
        QTest::newRow("STOPZEIT1") << "STOPZEIT1" << "StopZeit1" << "0";
        QTest::newRow("SPIELSTART1") << "SPIELSTART1" << "Spielstart1" << "0";
        QTest::newRow("SPIELENDE1") << "SPIELENDE1" << "Spielende1" << "0";
        QTest::newRow("TABELLESPIEL1") << "TABELLESPIEL1" << "TabelleSpiel1" << "0";
        // Courts count from 0, so the procedure numbered 2 renews court "1".
        QTest::newRow("TABELLESPIEL2") << "TABELLESPIEL2" << "TabelleSpiel2" << "1";
        QTest::newRow("TABELLESPIEL3") << "TABELLESPIEL3" << "TabelleSpiel3" << "2";
    }

private slots:
    void init()
    {
        t = std::make_unique<TestDatabase>();
        listener = std::make_unique<db::Database>();
        t->connect(*listener);
    }
    void cleanup()
    {
        listener.reset();
        t.reset();
    }

    void postsExactlyItsEventOnCommit_data() { procedures_data(); }
    void postsExactlyItsEventOnCommit()
    {
        QFETCH(QString, procedure);
        QFETCH(QString, event);
        const auto ev = listen();
        QSignalSpy spy(ev.get(), &db::Events::eventAlert);

        // An explicit transaction separates the call from its commit; the event must stay away in
        // between and come after the commit.
        db::Transaction scope(t->db());
        db::Query call(scope, "execute procedure " + procedure);
        call.exec();
        settle();
        QCOMPARE(spy.count(), 0);

        scope.commit();
        QTRY_COMPARE(spy.count(), 1);
        QCOMPARE(spy[0][0].toString(), event);
        QCOMPARE(spy[0][1].toInt(), 1);
        // Waits again after the first event, since a second one might arrive later and the
        // comparison above would already have passed.
        settle();
        QCOMPARE(spy.count(), 1);
    }

    void rolledBackCallPostsNothing()
    {
        const auto ev = listen();
        QSignalSpy spy(ev.get(), &db::Events::eventAlert);
        {
            db::Transaction scope(t->db());
            db::Query call(scope, "execute procedure TOR1");
            call.exec();
        }   // rolled back
        // Silence alone would prove little, so a second, committed call serves as a marker: once
        // StartZeit1 has arrived as the only event, the rolled-back TOR1 has posted nothing.
        db::StoredProc(t->db(), "STARTZEIT1").execProc();
        QTRY_COMPARE(spy.count(), 1);
        QCOMPARE(spy[0][0].toString(), QString("StartZeit1"));
        settle();
        QCOMPARE(spy.count(), 1);
    }

    // As the scoreboard does: on the event, read the court's standings on its own connection.
    // Every court holds an outdated row first; only the procedure's own court is renewed.
    void standingsReadyWhenTheEventArrives_data() { procedures_data(); }
    void standingsReadyWhenTheEventArrives()
    {
        QFETCH(QString, procedure);
        QFETCH(QString, event);
        QFETCH(QString, flaeche);

        testsupport::CompetitionBuilder b(t->db());
        const int w = b.competition("Turnier", "Hallenpokal");
        const int aue = b.team(w, "Aue"), borna = b.team(w, "Borna");
        // One finished game, 2:0 for Aue. In the column order of the insert below, Aue must then
        // stand at place 1 with points 3:0, goals 2:0, difference 2 and 1 game, and Borna mirrors
        // it at place 2.
        b.game(w, 1, aue, borna, "2", "0", "J");
        // Contradicts the game on purpose, with Borna leading on 9 points, so a court that was
        // renewed cannot be mistaken for one that was not.
        const QStringList outdated{"Borna 1 9 0 9 0 9 3"};
        for (const char* court : {"0", "1", "2"}) {
            exec("insert into anzeige (flaeche, art, wettbewerb_id) values (:F, 'TabelleSpiel', :W)",
                 {{"F", court}, {"W", QString::number(w)}});
            exec("insert into tabellenanzeige (flaeche, wettbewerb_id, mannschaften_id, platz, punkte1, punkte2, tore1, tore2, "
                 "tordifferenz, anzspiele) values (:F, :W, :M, 1, 9, 0, 9, 0, 9, 3)",
                 {{"F", court}, {"W", QString::number(w)}, {"M", QString::number(borna)}});
        }

        const auto ev = listen();
        QHash<QString, QStringList> seen;   // court -> standings read at the event
        QString arrived;
        // Reads inside the handler, at the very moment of the event. Reading after the wait would
        // also pass if the standings became visible later than the event.
        connect(ev.get(), &db::Events::eventAlert, this, [&](const QString& name) {
            arrived = name;
            for (const char* court : {"0", "1", "2"})
                seen[court] = testsupport::standingsRows(*listener, court);
        });

        db::StoredProc(t->db(), procedure).execProc();
        QTRY_COMPARE(arrived, event);
        for (const char* court : {"0", "1", "2"}) {
            if (court == flaeche)
                QCOMPARE(seen[court], (QStringList{"Aue 1 3 0 2 0 2 1", "Borna 2 0 3 0 2 -2 1"}));
            else
                QCOMPARE(seen[court], outdated);
        }
    }
};

QTEST_GUILESS_MAIN(TestProcedures)
#include "test_procedures.moc"
