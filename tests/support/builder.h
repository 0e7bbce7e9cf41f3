#pragma once
// Realistic competition data for tests, written into a fresh local database (a
// testsupport::TestDatabase) through db::Query inserts with the columns and value forms the
// competition import writes: every value as text, scores empty, games not played.
//
//   testsupport::TestDatabase t;
//   testsupport::CompetitionBuilder b(t.db());
//   testsupport::Competition c = b.tournament();   // or b.league()
//   c.id, c.teams[0].id, c.games[0].id, c.teamId("Kirchberg 1") ...
//
// tournament(): art "Turnier", discipline "Elite Männer", 12 teams (gesetzt 1..12, each of its
//   own club, clubs of association 1, two active players each in mannschaft_person), one
//   matchday at one venue, three referees (istkampfrichter "1") linked in wettbewerb_spielleiter
//   and korvatspiel_spielleiter, and a round robin in groups A (teams 1-6) and B (7-12):
//   30 games, reihenfolge 1..30, spielname "Gruppe A"/"Gruppe B", gespielt "N", tore1/tore2
//   empty, spieltag and spieltag2 "1".
// league(): art "Liga", discipline "U19", 5 teams and a matchday with its 10 games (every team
//   meets every other once), referees linked in spielleiter_spieltage and
//   korvatspiel_spielleiter as the import does for a league matchday.
// Both may be called on one database (two competitions); names and persons differ.
//
// The building blocks are public for small fixtures of a test's own:
//   competition(art, name, discipline) -> wettbewerb.id
//   team(competition, name, ausserkonkurrenz, gesetzt) -> mannschaften_id (own club, lv 1);
//     a null ausserkonkurrenz (QString()) stores NULL, gesetzt 0 stores NULL
//   game(competition, reihenfolge, team1, team2, tore1, tore2, gespielt) -> spiel_id
//     team1/team2 are mannschaften_id; -1 stores the side as the import stores an unknown team.
//
// standingsRows(db, flaeche): the court's tabellenanzeige rows, by place, each as
//   "Name Platz Punkte1 Punkte2 Tore1 Tore2 Tordifferenz Anzspiele" (null columns give empty
//   words, a row of no team the name "?"), for comparing standings in one line per team.
// Every function throws db::Error when the database refuses a row.
#include <QList>
#include <QString>
#include <QStringList>

namespace db { class Database; }

namespace testsupport {

struct Competition {
    struct Team {
        int id = 0;          // mannschaften_id
        QString name;
        int clubId = 0;      // vereine_id
        QList<int> players;  // person_id of its members
    };
    struct Game {
        int id = 0;          // spiel_id
        int reihenfolge = 0;
        int team1 = 0, team2 = 0;   // mannschaften_id
        QString name1, name2;
    };

    int id = 0;              // wettbewerb.id
    QString art;             // "Turnier" or "Liga"
    QString name;            // wettbewerbsname
    int matchdayId = 0;      // spieltage_id
    int venueId = 0;         // austragungsorte_id of the matchday (and the competition's ort)
    QList<Team> teams;       // in seeding order
    QList<Game> games;       // in reihenfolge order
    QList<int> referees;     // person_id

    int teamId(const QString& teamName) const;   // 0 when no team has that name
};

class CompetitionBuilder {
public:
    explicit CompetitionBuilder(db::Database& db) : m_db(db) {}

    Competition tournament();
    Competition league();

    int competition(const QString& art, const QString& name, const QString& discipline = QStringLiteral("Elite Männer"));
    int team(int competitionId, const QString& name, const QString& ausserkonkurrenz = QStringLiteral("0"), int gesetzt = 0);
    int game(int competitionId, int reihenfolge, int team1, int team2,
             const QString& tore1 = {}, const QString& tore2 = {}, const QString& gespielt = QStringLiteral("N"));

private:
    int club(const QString& name);
    int venue(const QString& hall, const QString& street, const QString& plz, const QString& place, int clubId);
    int matchday(int competitionId, int venueId, const QString& responsible);
    int person(const QString& surname, const QString& givenName, const QString& plz, const QString& place,
               int clubId, bool referee);
    void member(int teamId, int personId);
    enum class RefereeLink { Competition, Matchday };   // wettbewerb_spielleiter, korvatspiel_spielleiter
    void link(RefereeLink table, int competitionId, int personId, int role);
    int teamWithClub(int competitionId, const QString& name, int clubId, int gesetzt,
                     const QString& ausserkonkurrenz = QStringLiteral("0"));
    Competition begin(const QString& art, const QString& name, const QString& discipline, const QString& hostClub,
                      const QString& hall, const QString& street, const QString& plz, const QString& place);
    Competition::Team addTeam(int competitionId, const QString& clubName, const QString& teamName, const QString& plz,
                              const QString& place, int gesetzt, int firstPerson);
    Competition::Game addGame(const Competition& c, const Competition::Team& a, const Competition::Team& b,
                              const QString& spielname);
    QString teamName(int teamId);

    db::Database& m_db;
};

QStringList standingsRows(db::Database& db, const QString& flaeche);

}
