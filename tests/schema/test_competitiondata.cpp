// The competition data that later tests build on: complete, consistent, as the import leaves it.
#include "db/query.h"
#include "tests/support/builder.h"
#include "tests/support/testdb.h"
#include <QSet>
#include <QtTest>

using testsupport::Competition;
using testsupport::CompetitionBuilder;
using testsupport::TestDatabase;

// Builds competitions with CompetitionBuilder and compares the returned Competition with the rows
// in the database, so the two cannot drift apart unnoticed. Test functions get a fresh database
// each, which is why whole tables can be counted.
class TestCompetitionData : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> t;

    // The statement has to contain :W and name its result n; the competition's id is bound as
    // text.
    int count(const QString& sql, int competition)
    {
        db::Query q(t->db(), sql);
        q.setParam("W", QString::number(competition));
        q.open();
        return q.integer("n");
    }

    // Every pair of teams of a group meets exactly once; order numbers run 1..n.
    static void checkGames(const Competition& c, const QList<QList<int>>& groups)
    {
        QSet<QPair<int, int>> pairs;
        for (int i = 0; i < c.games.size(); ++i) {
            const Competition::Game& g = c.games[i];
            QCOMPARE(g.reihenfolge, i + 1);
            QVERIFY(g.team1 != g.team2);
            // Smaller id first, so that 3 against 7 and 7 against 3 become the same entry and a
            // return match is found as a duplicate.
            const QPair<int, int> p{qMin(g.team1, g.team2), qMax(g.team1, g.team2)};
            QVERIFY(!pairs.contains(p));
            pairs.insert(p);
            QVERIFY(std::any_of(groups.begin(), groups.end(),
                                [&](const QList<int>& grp) { return grp.contains(g.team1) && grp.contains(g.team2); }));
        }
        // A group of n teams needs n(n-1)/2 games: two groups of six give 15 + 15 = 30. As
        // duplicates and games across groups are ruled out above, reaching this number means that
        // no pair is missing.
        int expected = 0;
        for (const QList<int>& grp : groups)
            expected += int(grp.size() * (grp.size() - 1) / 2);
        QCOMPARE(int(pairs.size()), expected);
    }

    // The joins are inner joins, so a row whose reference leads nowhere drops out and the count
    // falls below the size of the list it is compared with.
    void checkCommon(const Competition& c)
    {
        QCOMPARE(count("select count(*) as n from wettbewerb where id = :W", c.id), 1);
        // The scoreboard's standings join clubs with their association: every team's club has one.
        QCOMPARE(count("select count(*) as n from mannschaften m join vereine v on v.vereine_id = m.vereine_id "
                       "join lv on lv.lv_id = v.lv_id where m.wettbewerb_id = :W", c.id),
                 int(c.teams.size()));
        // Two persons a team, both flags set to 'ja'.
        QCOMPARE(count("select count(*) as n from mannschaft_person mp join mannschaften m on m.mannschaften_id = mp.mannschaft_id "
                       "where m.wettbewerb_id = :W and mp.aktiv = 'ja' and mp.stamm = 'ja'", c.id),
                 int(2 * c.teams.size()));
        // An unplayed game holds empty text, not NULL: a NULL in tore1 would fail the comparison
        // with '' and the game would not be counted.
        QCOMPARE(count("select count(*) as n from spiele where wettbewerb_id = :W and gespielt = 'N' and tore1 = '' "
                       "and tore2 = '' and spieltag = '1' and spieltag2 = '1' and mannschaft1 = anzeige1 and mannschaft2 = anzeige2",
                       c.id),
                 int(c.games.size()));
        // Games name their teams by id and by the same name.
        QCOMPARE(count("select count(*) as n from spiele s join mannschaften a on a.mannschaften_id = s.mannschaft1_id "
                       "join mannschaften b on b.mannschaften_id = s.mannschaft2_id "
                       "where s.wettbewerb_id = :W and a.name = s.mannschaft1 and b.name = s.mannschaft2", c.id),
                 int(c.games.size()));
        QCOMPARE(count("select count(*) as n from korvatspiel_spielleiter k join person p on p.person_id = k.person_id "
                       "join kommissaer r on r.kommissaer_id = k.kommissaer_id where k.wettbewerb_id = :W and p.istkampfrichter = '1'",
                       c.id),
                 int(c.referees.size()));
        QCOMPARE(count("select count(*) as n from spieltage s join austragungsorte a on a.austragungsorte_id = s.austragungsorte_id "
                       "where s.wettbewerb_id = :W", c.id),
                 1);
    }

private slots:
    void init() { t = std::make_unique<TestDatabase>(); }
    void cleanup() { t.reset(); }

    void tournament()
    {
        const Competition c = CompetitionBuilder(t->db()).tournament();
        QCOMPARE(c.art, QString("Turnier"));
        QCOMPARE(c.teams.size(), 12);
        QCOMPARE(c.games.size(), 30);
        QVERIFY(c.referees.size() >= 2);
        QList<int> a, b;
        // The builder's team order decides the group: the first six form one group, the last six
        // the other.
        for (int i = 0; i < 12; ++i)
            (i < 6 ? a : b) << c.teams[i].id;
        checkGames(c, {a, b});
        checkCommon(c);
        QCOMPARE(c.teamId(c.teams[3].name), c.teams[3].id);
        // A tournament's referees are linked to the competition itself, whereas league() looks for
        // them at the matchday.
        QCOMPARE(count("select count(*) as n from wettbewerb_spielleiter where wettbewerb_id = :W", c.id), int(c.referees.size()));
    }

    void league()
    {
        const Competition c = CompetitionBuilder(t->db()).league();
        QCOMPARE(c.art, QString("Liga"));
        // The exact size is left open; checkGames derives the number of games from it, 6 for four
        // teams and 10 for five.
        QVERIFY(c.teams.size() >= 4 && c.teams.size() <= 5);
        QList<int> all;
        for (const Competition::Team& team : c.teams)
            all << team.id;
        checkGames(c, {all});
        checkCommon(c);
        QCOMPARE(count("select count(*) as n from spielleiter_spieltage s join spieltage t on t.spieltage_id = s.spieltage_id "
                       "where t.wettbewerb_id = :W", c.id),
                 int(c.referees.size()));
    }

    // The import tells persons apart by surname and given name only.
    void bothInOneDatabaseWithDistinctPersons()
    {
        CompetitionBuilder b(t->db());
        const Competition turnier = b.tournament();
        const Competition liga = b.league();
        QVERIFY(turnier.id != liga.id);
        // The separator keeps "ab" + "c" apart from "a" + "bc". A person with a NULL name would
        // also be noticed, because count(distinct) skips NULL while count(*) does not.
        db::Query q(t->db(), "select count(*) as n, count(distinct name || '|' || vorname) as d from person");
        q.open();
        QCOMPARE(q.integer("d"), q.integer("n"));
        // Both competitions together account for the whole table: two persons a team plus the
        // referees, with nobody shared between them.
        QCOMPARE(q.integer("n"), int(2 * (turnier.teams.size() + liga.teams.size()) + turnier.referees.size() + liga.referees.size()));
    }
};

QTEST_GUILESS_MAIN(TestCompetitionData)
#include "test_competitiondata.moc"
