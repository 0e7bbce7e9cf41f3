// The standings the database computes into tabellenanzeige for a court, on small fixtures.
#include "db/query.h"
#include "tests/support/builder.h"
#include "tests/support/testdb.h"
#include <QHash>
#include <QtTest>

using testsupport::CompetitionBuilder;
using testsupport::TestDatabase;

// Each test builds teams and games with CompetitionBuilder, asks for a court's table through
// requestTable, runs the stored procedure through compute and compares the text lines that rows
// returns. The database does the calculating, so the expected lines are the specification of its
// rules. The request has to be in place before compute, because a court without one ends up with
// no rows.
class TestStandings : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> t;
    // Both ids are reassigned by init before every test, so a value never carries over from one
    // database to the next.
    int competition = 0;
    int other = 0;   // a second competition with a team "Fremd"

    // Binds every entry by its parameter name, without the colon. Values travel as text, so
    // callers convert ids with QString::number.
    void exec(const QString& sql, const QHash<QString, QString>& params = {})
    {
        db::Query q(t->db(), sql);
        for (auto it = params.begin(); it != params.end(); ++it)
            q.setParam(it.key(), it.value());
        q.exec();
    }
    void compute(const QString& flaeche = QStringLiteral("0"))
    {
        exec("execute procedure tabelle_berechnen(:Flaeche)", {{"Flaeche", flaeche}});
    }
    // The art 'TabelleSpiel' is what makes the procedure fill this court; a row with another art,
    // such as 'Diashow', does not.
    void requestTable(const QString& flaeche, int wettbewerb)
    {
        exec("insert into anzeige (flaeche, art, wettbewerb_id, seite, blaettern) values (:Flaeche, 'TabelleSpiel', :W, :S, :B)",
             {{"Flaeche", flaeche}, {"W", QString::number(wettbewerb)}, {"S", ""}, {"B", ""}});
    }
    QStringList rows(const QString& flaeche = QStringLiteral("0")) { return testsupport::standingsRows(t->db(), flaeche); }
    // Counts rows on the court that belong to anything but the main competition. "is distinct
    // from" also counts a row whose wettbewerb_id is null, which a plain <> would pass over.
    int rowsOfOtherCompetitions(const QString& flaeche)
    {
        db::Query q(t->db(), "select count(*) as n from tabellenanzeige where flaeche = :Flaeche and wettbewerb_id is distinct from :W");
        q.setParam("Flaeche", flaeche);
        q.setParam("W", QString::number(competition));
        q.open();
        return q.integer("n");
    }

private slots:
    // QtTest calls this before every test function and again before every data row of rule, so the
    // games of one row cannot add to the standings of the next.
    void init()
    {
        t = std::make_unique<TestDatabase>();
        CompetitionBuilder b(t->db());
        competition = b.competition("Turnier", "Wertung");
        other = b.competition("Turnier", "Anderer Wettbewerb");
    }
    // Runs after a failed check too, so the database is released even when QCOMPARE leaves a test
    // early.
    void cleanup() { t.reset(); }

    // teams: "Name" (ausserkonkurrenz "0"), "Name=value", "Name=" (empty) or "Name=NULL".
    // games: "Team1|Team2|tore1|tore2|gespielt", "|laufend" appended for the game on the court
    //   (its anzeigetore row); team "-1" is the id -1, "Fremd" a team of another competition;
    //   "andere:" in front puts the game into the other competition.
    // expected: "Name Platz Punkte1 Punkte2 Tore1 Tore2 Tordifferenz Anzspiele" by place.
    void rule_data()
    {
        // The column names and types must match the QFETCH lines in rule.
        QTest::addColumn<QStringList>("teams");
        QTest::addColumn<QStringList>("games");
        QTest::addColumn<QStringList>("expected");
        const QStringList ab{"Aue", "Borna"}, abc{"Aue", "Borna", "Colditz"};

        QTest::newRow("win and loss") << ab << QStringList{"Aue|Borna|3|1|J"}
                                      << QStringList{"Aue 1 3 0 3 1 2 1", "Borna 2 0 3 1 3 -2 1"};
        QTest::newRow("draw, then name") << ab << QStringList{"Borna|Aue|2|2|J"}
                                         << QStringList{"Aue 1 1 1 2 2 0 1", "Borna 2 1 1 2 2 0 1"};
        // Aue wins 2:1 and draws 4:4, which gives 3+1 points for, 0+1 against and 6:5 goals.
        // Colditz also has 4:1 points but leads with a difference of 3 against 1.
        QTest::newRow("games add up") << abc << QStringList{"Aue|Borna|2|1|J", "Colditz|Aue|4|4|J", "Borna|Colditz|0|3|J"}
                                      << QStringList{"Colditz 1 4 1 7 4 3 2", "Aue 2 4 1 6 5 1 2", "Borna 3 0 6 1 5 -4 2"};
        // A "*" as score marks the absent team. The opponent gets the 3 points but no goals are
        // invented for it.
        QTest::newRow("first team absent") << ab << QStringList{"Aue|Borna|*|0|J"}
                                           << QStringList{"Borna 1 3 0 0 0 0 1", "Aue 2 0 3 0 0 0 1"};
        // The goals entered for the team that was present still count, here as 5:0.
        QTest::newRow("second team absent") << ab << QStringList{"Aue|Borna|5|*|J"}
                                            << QStringList{"Aue 1 3 0 5 0 5 1", "Borna 2 0 3 0 5 -5 1"};
        // Nobody gets points, yet the game raises Anzspiele for both teams.
        QTest::newRow("both absent") << ab << QStringList{"Aue|Borna|*|*|J"}
                                     << QStringList{"Aue 1 0 0 0 0 0 1", "Borna 2 0 0 0 0 0 1"};
        QTest::newRow("running game counts") << ab << QStringList{"Aue|Borna|1|0|N|laufend"}
                                             << QStringList{"Aue 1 3 0 1 0 1 1", "Borna 2 0 3 0 1 -1 1"};
        // Same scores and same "N" as in the row before, but without the anzeigetore row, so
        // nothing is counted.
        QTest::newRow("unplayed game with scores") << ab << QStringList{"Aue|Borna|1|0|N"}
                                                   << QStringList{"Aue 1 0 0 0 0 0 0", "Borna 2 0 0 0 0 0 0"};
        QTest::newRow("running game without scores") << ab << QStringList{"Aue|Borna|||N|laufend"}
                                                     << QStringList{"Aue 1 0 0 0 0 0 0", "Borna 2 0 0 0 0 0 0"};
        QTest::newRow("played, one score missing") << ab << QStringList{"Aue|Borna||3|J", "Aue|Borna|2||J"}
                                                   << QStringList{"Aue 1 0 0 0 0 0 0", "Borna 2 0 0 0 0 0 0"};
        QTest::newRow("played in lower case") << ab << QStringList{"Aue|Borna|0|2|j"}
                                              << QStringList{"Borna 1 3 0 2 0 2 1", "Aue 2 0 3 0 2 -2 1"};
        // Only the last of the five games counts: blanks around a number are accepted, while
        // letters, a sign, a decimal point and the seven-digit number are not. Borna's 2:1 is
        // therefore the whole table.
        QTest::newRow("malformed scores do not count")
            << ab << QStringList{"Aue|Borna|x|2|J", "Aue|Borna|-1|2|J", "Aue|Borna|1234567|0|J", "Aue|Borna|1.5|0|J", "Borna|Aue| 2 |1|J"}
            << QStringList{"Borna 1 3 0 2 1 1 1", "Aue 2 0 3 1 2 -1 1"};
        // Colditz has 6 points and the best difference but is placed last. Its games still count
        // for the opponents, which is why Aue shows 3 points against and 1:5 goals.
        QTest::newRow("out of competition after the others")
            << QStringList{"Aue", "Borna", "Colditz=1"} << QStringList{"Colditz|Aue|5|0|J", "Borna|Colditz|0|5|J", "Aue|Borna|1|0|J"}
            << QStringList{"Aue 1 3 3 1 5 -4 2", "Borna 2 0 6 0 6 -6 2", "Colditz 3 6 0 10 0 10 2"};
        // "x" puts Döbeln behind the others despite its win, so a value need not be "1" to place a
        // team out of competition.
        QTest::newRow("in competition: 0, empty, null")
            << QStringList{"Aue=", "Borna=NULL", "Colditz=0", "Döbeln=x"} << QStringList{"Döbeln|Aue|1|0|J"}
            << QStringList{"Borna 1 0 0 0 0 0 0", "Colditz 2 0 0 0 0 0 0", "Aue 3 0 3 0 1 -1 1", "Döbeln 4 3 0 1 0 1 1"};
        QTest::newRow("side -1 skipped, other side counts") << ab << QStringList{"Aue|-1|4|2|J", "-1|Borna|3|3|J"}
                                                            << QStringList{"Aue 1 3 0 4 2 2 1", "Borna 2 1 1 3 3 0 1"};
        // Aue's loss to Fremd counts for Aue, but Fremd gets no line. The 5:0 played in the other
        // competition changes nothing, although both its teams are listed here.
        QTest::newRow("team of another competition skipped")
            << ab << QStringList{"Aue|Fremd|0|2|J", "andere:Aue|Borna|5|0|J"}
            << QStringList{"Borna 1 0 0 0 0 0 0", "Aue 2 0 3 0 2 -2 1"};
        // Aue's 4 points with a difference of 1 beat Borna's 3 points with a difference of 9.
        QTest::newRow("points before difference")
            << QStringList{"Aue", "Borna", "Colditz", "Döbeln"} << QStringList{"Aue|Colditz|1|0|J", "Aue|Döbeln|0|0|J", "Borna|Döbeln|9|0|J"}
            << QStringList{"Aue 1 4 1 1 0 1 2", "Borna 2 3 0 9 0 9 1", "Döbeln 3 1 4 0 9 -9 2", "Colditz 4 0 3 0 1 -1 1"};
        QTest::newRow("difference before goals") << abc << QStringList{"Aue|Colditz|1|0|J", "Borna|Colditz|3|0|J"}
                                                 << QStringList{"Borna 1 3 0 3 0 3 1", "Aue 2 3 0 1 0 1 1", "Colditz 3 0 6 0 4 -4 2"};
        QTest::newRow("goals before name") << abc << QStringList{"Aue|Colditz|2|1|J", "Borna|Colditz|4|3|J"}
                                           << QStringList{"Borna 1 3 0 4 3 1 1", "Aue 2 3 0 2 1 1 1", "Colditz 3 0 6 4 6 -2 2"};
        // With no games all teams are level and the name alone decides. Ordering by character code
        // would put Ölsnitz after Zwickau.
        QTest::newRow("name order reads umlauts as a German reader does")
            << QStringList{"Zwickau", "Ölsnitz", "Plauen", "Aue"} << QStringList{}
            << QStringList{"Aue 1 0 0 0 0 0 0", "Ölsnitz 2 0 0 0 0 0 0", "Plauen 3 0 0 0 0 0 0", "Zwickau 4 0 0 0 0 0 0"};
        QTest::newRow("team without games listed") << abc << QStringList{"Aue|Borna|1|2|J"}
                                                   << QStringList{"Borna 1 3 0 2 1 1 1", "Colditz 2 0 0 0 0 0 0", "Aue 3 0 3 1 2 -1 1"};
    }
    void rule()
    {
        QFETCH(QStringList, teams);
        QFETCH(QStringList, games);
        QFETCH(QStringList, expected);

        CompetitionBuilder b(t->db());
        // Fremd is created for every data row, so each row also checks that a team of the other
        // competition stays out of the table.
        QHash<QString, int> ids{{"-1", -1}, {"Fremd", b.team(other, "Fremd")}};
        for (const QString& spec : teams) {
            const QString name = spec.section('=', 0, 0);
            QString ausser = QStringLiteral("0");
            // "Name=NULL" becomes a null QString, "Name=1" passes "1", and a name without "="
            // keeps the default "0".
            if (spec.contains('='))
                ausser = spec.section('=', 1) == "NULL" ? QString() : spec.section('=', 1);
            ids[name] = b.team(competition, name, ausser);
        }
        int reihenfolge = 0, running = 0;
        // The spec is taken by value because the prefix is cut off below.
        for (QString spec : games) {
            const bool inOther = spec.startsWith("andere:");
            // 7 is the length of "andere:"; if it stayed, the first name would not be found in
            // ids.
            if (inOther)
                spec.remove(0, 7);
            // split keeps empty parts, so "Aue|Borna|||N|laufend" still has "N" at index 4 and
            // "laufend" at index 5.
            const QStringList p = spec.split('|');
            // Catches a misspelt team in the data. Without it, operator[] would quietly insert the
            // id 0 for the unknown name.
            QVERIFY2(ids.contains(p[0]) && ids.contains(p[1]), qPrintable(spec));
            const int id = b.game(inOther ? other : competition, ++reihenfolge, ids[p[0]], ids[p[1]], p[2], p[3], p[4]);
            // value(5) yields an empty string when the sixth part is missing, where p[5] would be
            // out of range.
            if (p.value(5) == "laufend")
                running = id;
        }
        requestTable("0", competition);
        if (running)
            exec("insert into anzeigetore (flaeche, spiel_id, ausblenden) values ('0', :Spiel, 'n')", {{"Spiel", QString::number(running)}});

        compute();
        QCOMPARE(rows(), expected);
        QCOMPARE(rowsOfOtherCompetitions("0"), 0);
    }

    // A fresh computation replaces whatever the court held, and only that court.
    void onlyTheCourtsRowsAreReplaced()
    {
        // The 9 points mark rows as left over. Court 0 holds one from each competition, so both
        // foreign and outdated rows have to give way, while court 1 must keep its own.
        CompetitionBuilder b(t->db());
        const int aue = b.team(competition, "Aue");
        const int fremd = b.team(other, "Fremd");
        exec("insert into tabellenanzeige (flaeche, wettbewerb_id, mannschaften_id, platz, punkte1) values ('0', :W, :M, 1, 9)",
             {{"W", QString::number(other)}, {"M", QString::number(fremd)}});
        exec("insert into tabellenanzeige (flaeche, wettbewerb_id, mannschaften_id, platz, punkte1) values ('0', :W, :M, 1, 9)",
             {{"W", QString::number(competition)}, {"M", QString::number(aue)}});
        exec("insert into tabellenanzeige (flaeche, wettbewerb_id, mannschaften_id, platz, punkte1) values ('1', :W, :M, 1, 9)",
             {{"W", QString::number(other)}, {"M", QString::number(fremd)}});
        requestTable("0", competition);
        compute("0");
        QCOMPARE(rows("0"), QStringList{"Aue 1 0 0 0 0 0 0"});
        QCOMPARE(rowsOfOtherCompetitions("0"), 0);
        QCOMPARE(rows("1"), QStringList{"Fremd 1 9     "});   // untouched: the other columns stay null
    }

    // The court starts with a leftover row, so an empty result shows that compute also clears a
    // court that has no table request.
    void courtWithoutTableRequestStaysEmpty()
    {
        CompetitionBuilder b(t->db());
        const int aue = b.team(competition, "Aue");
        exec("insert into tabellenanzeige (flaeche, wettbewerb_id, mannschaften_id, platz) values ('0', :W, :M, 1)",
             {{"W", QString::number(competition)}, {"M", QString::number(aue)}});
        requestTable("1", competition);   // a request for another court does not count
        exec("insert into anzeige (flaeche, art, wettbewerb_id) values ('0', 'Diashow', :W)", {{"W", QString::number(competition)}});
        compute("0");
        QCOMPARE(rows("0"), QStringList());
    }

    // The court's standings follow the running game goal by goal, and drop it when it is gone
    // unplayed (the match window left without taking over its data).
    void liveStandingsFollowTheRunningGame()
    {
        CompetitionBuilder b(t->db());
        const int aue = b.team(competition, "Aue"), borna = b.team(competition, "Borna");
        // The game is stored as unplayed at 0:0; once anzeigetore points to it, it counts as a
        // draw.
        const int game = b.game(competition, 1, aue, borna, "0", "0", "N");
        requestTable("0", competition);
        exec("insert into anzeigetore (flaeche, spiel_id) values ('0', :Spiel)", {{"Spiel", QString::number(game)}});
        compute();
        QCOMPARE(rows(), (QStringList{"Aue 1 1 1 0 0 0 1", "Borna 2 1 1 0 0 0 1"}));
        exec("update spiele set tore2 = '1' where spiel_id = :Spiel", {{"Spiel", QString::number(game)}});
        compute();
        QCOMPARE(rows(), (QStringList{"Borna 1 3 0 1 0 1 1", "Aue 2 0 3 0 1 -1 1"}));
        // The game itself stays in spiele with 0:1 and "N"; only its link to the court goes, and
        // that is enough to take it out of the table.
        exec("delete from anzeigetore");
        compute();
        QCOMPARE(rows(), (QStringList{"Aue 1 0 0 0 0 0 0", "Borna 2 0 0 0 0 0 0"}));
    }

    // The realistic tournament: every team listed with places 1..12 before a game was played.
    void tournamentBeforeTheFirstGame()
    {
        CompetitionBuilder b(t->db());
        // The tournament brings its own competition, so the request uses c.id and not the member
        // competition.
        const testsupport::Competition c = b.tournament();
        requestTable("0", c.id);
        compute();
        const QStringList r = rows();
        // QCOMPARE returns on a mismatch, so the loop below never indexes past the end.
        QCOMPARE(r.size(), 12);
        // Seven values follow the name, so the place is the seventh field from the end. Counting
        // from the back keeps this right for team names that contain spaces.
        for (int i = 0; i < 12; ++i)
            QVERIFY2(r[i].section(' ', -7, -7) == QString::number(i + 1), qPrintable(r[i]));
    }
};

// Supplies a main function with a QCoreApplication, so the tests run without a display.
QTEST_GUILESS_MAIN(TestStandings)
#include "test_standings.moc"
