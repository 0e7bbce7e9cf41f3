/*
 * Writes whole sample competitions into a database and hands back the ids of what was stored.
 * tournament() and league() take the same path: begin() stores host club, venue and competition,
 * addTeam() each team with its club and players, then come matchday, referees and the games paired
 * by roundRobin(). Each step needs ids from earlier inserts, read from the statement's returning
 * clause, so parents are written before children. The steps share the database reference;
 * everything else travels in the Competition value. standingsRows() goes the other way and turns
 * stored standings into lines of text.
 */
#include "tests/support/builder.h"
#include "db/error.h"
#include "db/query.h"
#include <QHash>
#include <iterator>
#include <utility>

namespace testsupport {

namespace {

// The pointers refer to UTF-8 literals and must be read with QString::fromUtf8(), or the umlauts
// break. The postcode is text because a number would turn "08107" into 8107.
struct Club {
    const char* club;
    const char* team;
    const char* street;
    const char* plz;
    const char* place;
};

// Twelve clubs with their first teams; postcodes with a leading zero on purpose.
const Club kTournamentClubs[] = {
    {"RV Sportfreunde Kirchberg", "Kirchberg 1", "Am Sportplatz 3", "08107", "Kirchberg"},
    {"RSC Schönbach 1921", "Schönbach 1", "Hauptstraße 41", "08309", "Schönbach"},
    {"RV Germania Obernau", "Obernau 1", "Mühlweg 7", "63920", "Obernau"},
    {"RMC Concordia Lindenfeld", "Lindenfeld 1", "Lindenstraße 12", "04109", "Lindenfeld"},
    {"RSV Wanderlust Hofheim", "Hofheim 1", "Schulgasse 2", "65719", "Hofheim"},
    {"RV Edelweiß Steinbach", "Steinbach 1", "Bergstraße 18", "09366", "Steinbach"},
    {"RC Adler Waldhausen", "Waldhausen 1", "Waldweg 5", "73432", "Waldhausen"},
    {"RV Frisch Auf Bergen", "Bergen 1", "Talstraße 22", "01067", "Bergen"},
    {"RSG Mühlental", "Mühlental 1", "Am Bach 9", "08258", "Mühlental"},
    {"RV Vorwärts Tannenberg", "Tannenberg 1", "Tannenweg 14", "09468", "Tannenberg"},
    {"RKV Eintracht Rosenau", "Rosenau 1", "Rosenstraße 30", "02625", "Rosenau"},
    {"RV Solidarität Weißenfels", "Weißenfels 1", "Saalestraße 6", "06667", "Weißenfels"},
};

// The order here becomes the seeding, 1 to 5. No club or team name occurs in the tournament's
// table as well, so both competitions can share a database without equal names. The odd count
// makes roundRobin() give one team a bye in each round.
const Club kLeagueClubs[] = {
    {"RV Wanderer Großolbersdorf", "Großolbersdorf 2", "Dorfstraße 11", "09432", "Großolbersdorf"},
    {"RSV Blau-Weiß Oelsnitz", "Oelsnitz 2", "Gartenstraße 4", "08606", "Oelsnitz"},
    {"RV Glückauf Zwönitz", "Zwönitz 2", "Bahnhofstraße 19", "08297", "Zwönitz"},
    {"RC Falke Ehrenfriedersdorf", "Ehrenfriedersdorf 2", "Markt 1", "09427", "Ehrenfriedersdorf"},
    {"RV Einheit Plauen", "Plauen 2", "Syrauer Straße 8", "08525", "Plauen"},
};

// Surname and given name are taken at the same index, so both lists must stay equally long. Each
// has 34 entries, just what is used: 12 tournament teams take 0 to 23 and 5 league teams 24 to 33.
// Another club in either table needs two more names in both lists.
const char* const kSurnames[] = {
    "Müller", "Schäfer", "Köhler", "Weiß", "Groß", "Böhm", "Krüger", "Hofmann", "Schröder", "Günther",
    "Lehmann", "Fröhlich", "Seidel", "Händel", "Jäger", "Kühn", "Zimmermann", "Pöhland", "Wagner", "Löffler",
    "Schubert", "Dietrich", "Mößner", "Richter", "Baumgärtel", "Vogel", "Schütze", "Ebert", "Stöckel", "Winkler",
    "Förster", "Haußmann", "Kunze", "Nestler"};
const char* const kGivenNames[] = {
    "Jonas", "Lukas", "Felix", "Maximilian", "Paul", "Jörg", "Tobias", "Sören", "Niklas", "Florian",
    "Björn", "Matthias", "René", "Stefan", "André", "Jürgen", "Tim", "Moritz", "Philipp", "Benedikt",
    "Sebastian", "Uwe", "Frank", "Kai", "Marcel", "Dominik", "Hendrik", "Till", "Lars", "Johannes",
    "Erik", "Torsten", "Martin", "Ralf"};

// Games of a round robin (circle method): rounds of pairs of indices into the teams.
QList<std::pair<int, int>> roundRobin(int n)
{
    // Holds the seats of the circle: seat i plays seat m - 1 - i. With n = 6 the first round pairs
    // 0-5, 1-4 and 2-3. For n of 0 or 1 no pair of real teams arises and the result is empty.
    QList<int> order;
    for (int i = 0; i < n; ++i)
        order << i;
    // The pairing needs an even number of seats. With n = 5 the extra seat makes m = 6, and
    // whoever meets -1 sits that round out.
    if (n % 2)
        order << -1;   // a bye
    const int m = int(order.size());
    // An even n gives n - 1 rounds of n / 2 games, so 6 teams play 15. With 5 teams there are 5
    // rounds of 2 games, so 10.
    QList<std::pair<int, int>> games;
    for (int round = 0; round < m - 1; ++round) {
        for (int i = 0; i < m / 2; ++i) {
            int a = order[i], b = order[m - 1 - i];
            // Drops the pairing with the bye. Odd rounds swap the sides; otherwise team 0, which
            // keeps the first seat throughout, would be named first in all its games.
            if (a >= 0 && b >= 0)
                games << (round % 2 ? std::pair{b, a} : std::pair{a, b});
        }
        // Seat 0 stays and the others move on by one: 0 1 2 3 4 5 becomes 0 5 1 2 3 4, so the next
        // round pairs 0-4, 5-3 and 1-2. Rotating seat 0 as well would repeat pairings.
        order.insert(1, order.takeLast());
    }
    return games;
}

}

// Compares the whole name, case included, and takes the first match. It searches the teams held in
// this value and does not ask the database.
int Competition::teamId(const QString& teamName) const
{
    for (const Team& t : teams)
        if (t.name == teamName)
            return t.id;
    return 0;
}

// Inserts without looking for an existing club, so two calls with one name make two rows with
// different ids. The name serves as display name too.
int CompetitionBuilder::club(const QString& name)
{
    db::Query q(m_db, "insert into vereine (vereinsname, anzeigename, lv_id) values (:Vereinsname, :Anzeigename, :LV_Id) "
                      "returning vereine_id");
    q.setParam("Vereinsname", name);
    q.setParam("Anzeigename", name);
    q.setParam("LV_Id", "1");
    q.exec();
    return q.integer("vereine_id");
}

// The club must exist first, since its id is stored as the venue's owner; begin() therefore nests
// the club() call in the arguments.
int CompetitionBuilder::venue(const QString& hall, const QString& street, const QString& plz, const QString& place, int clubId)
{
    db::Query q(m_db, "insert into austragungsorte (hallenname, strasse, plz, ort, telnr, vereine_id, lkz) "
                      "values (:hallenname, :strasse, :plz, :ort, :telnr, :vereine_id, :lkz) returning austragungsorte_id");
    q.setParam("hallenname", hall);
    q.setParam("strasse", street);
    q.setParam("plz", plz);
    q.setParam("ort", place);
    q.setParam("telnr", "");
    q.setParam("vereine_id", QString::number(clubId));
    q.setParam("lkz", "");
    q.exec();
    return q.integer("austragungsorte_id");
}

int CompetitionBuilder::competition(const QString& art, const QString& name, const QString& discipline)
{
    // The discipline is looked up before anything is inserted, because the new row takes both its
    // id and its playing time from there.
    db::Query d(m_db, "select diszi_id, spielzeit from disziplin where text = :Text");
    d.setParam("Text", discipline);
    d.open();
    // Without this check a misspelt discipline would go on into the insert with no row to read
    // from. The exception names the missing text and leaves no competition row behind.
    if (d.isEmpty())
        throw db::Error(QStringLiteral("Disziplin '%1' fehlt in den Stammdaten").arg(discipline));

    db::Query q(m_db, "insert into wettbewerb (wettbewerbsname, Datum, Ort, Veranstalter, Ausrichter, Beginn, Spielsystem_Id, "
                      "Ligasystem_Id, Verletzungszeit, Pausenzeit, Spielzeit, Aktuell, Diszi_Id, Art, Live, downloadzeitpunkt) "
                      "values (:wettbewerbsname, :Datum, :Ort, :Veranstalter, :Ausrichter, :Beginn, :Spielsystem_Id, "
                      ":Ligasystem_Id, :Verletzungszeit, :Pausenzeit, :Spielzeit, '0', :Diszi_Id, :Art, '1', current_timestamp) "
                      "returning id");
    q.setParam("wettbewerbsname", name);
    // Date and start time are the same as in matchday(). Change both places together, or the
    // competition and its matchday disagree.
    q.setParam("Datum", "2025-03-08");
    // begin() fills this in afterwards with the venue's id. A competition made by a direct call
    // keeps it empty.
    q.setParam("Ort", "");
    q.setParam("Veranstalter", "Landesradsportverband Sachsen");
    q.setParam("Ausrichter", "RV Sportfreunde Kirchberg");
    q.setParam("Beginn", "09:30");
    q.setParam("Spielsystem_Id", "");
    q.setParam("Ligasystem_Id", "");
    q.setParam("Verletzungszeit", "2");
    q.setParam("Pausenzeit", "2");
    // Copied from the discipline when the row is made, so a later change to the discipline's
    // playing time does not reach this competition.
    q.setParam("Spielzeit", d.text("spielzeit"));
    q.setParam("Diszi_Id", d.text("diszi_id"));
    q.setParam("Art", art);
    q.exec();
    return q.integer("id");
}

int CompetitionBuilder::matchday(int competitionId, int venueId, const QString& responsible)
{
    db::Query q(m_db, "insert into spieltage (wettbewerb_id, spieltag, spieltag2, datum, beginn, gruppe1, gruppe2, token, "
                      "austragungsorte_id, verantwortlich, bemerkungen) values (:wettbewerb_id, :spieltag, :spieltag2, :datum, "
                      ":beginn, :gruppe1, :gruppe2, :token, :austragungsorte_id, :verantwortlich, :bemerkungen) "
                      "returning spieltage_id");
    q.setParam("wettbewerb_id", QString::number(competitionId));
    // game() writes the same "1" into its own spieltag and spieltag2. Its insert carries no
    // spieltage_id, so competition and matchday number are what a game and its matchday have in
    // common.
    q.setParam("spieltag", "1");
    q.setParam("spieltag2", "1");
    q.setParam("datum", "2025-03-08");
    q.setParam("beginn", "09:30");
    q.setParam("gruppe1", "");
    q.setParam("gruppe2", "");
    q.setParam("token", "");
    q.setParam("austragungsorte_id", QString::number(venueId));
    q.setParam("verantwortlich", responsible);
    q.setParam("bemerkungen", "");
    q.exec();
    return q.integer("spieltage_id");
}

// The referee flag decides several columns at once: licence kind, birth date and the two role
// flags. A person made here is thus either referee or player, not both.
int CompetitionBuilder::person(const QString& surname, const QString& givenName, const QString& plz, const QString& place,
                               int clubId, bool referee)
{
    db::Query q(m_db, "insert into person (Name, Vorname, Gebdat, Strasse, LKZ, PLZ, Ort, Telefon, Fax, Mobil, EMail, KRLizenz, "
                      "SPLizenz, IstKampfrichter, IstSportler, Art, IstVereinsAdresse, IstStaffelleiter, WQVLizenz, Disziplin_Id, "
                      "Vereine_Id) values (:Name, :Vorname, :Gebdat, :Strasse, :LKZ, :PLZ, :Ort, :Telefon, :Fax, :Mobil, :EMail, "
                      ":KRLizenz, :SPLizenz, :IstKampfrichter, :IstSportler, :Art, :IstVereinsAdresse, :IstStaffelleiter, "
                      ":WQVLizenz, :Disziplin_Id, :Vereine_Id) returning person_id");
    q.setParam("Name", surname);
    q.setParam("Vorname", givenName);
    q.setParam("Gebdat", referee ? "" : "1998-05-17");
    q.setParam("Strasse", "");
    q.setParam("LKZ", "D");
    q.setParam("PLZ", plz);
    q.setParam("Ort", place);
    q.setParam("Telefon", "");
    q.setParam("Fax", "");
    q.setParam("Mobil", "");
    q.setParam("EMail", "");
    // The remainder lies between 0 and 89999999, so the sum has exactly eight digits. Two names
    // can in principle share a number, as nothing here checks for that.
    const QString number = QString::number(10000000 + qHash(surname + ',' + givenName) % 90000000);   // stable per name
    // If the number were 12345678, a referee would get "KR-12345" and a player "10012345678". The
    // licence of the other role is passed as a null string.
    q.setParam("KRLizenz", referee ? "KR-" + number.left(5) : QString());
    q.setParam("SPLizenz", referee ? QString() : "100" + number);
    q.setParam("IstKampfrichter", referee ? "1" : "0");
    q.setParam("IstSportler", referee ? "0" : "1");
    q.setParam("Art", "");
    q.setParam("IstVereinsAdresse", "0");
    q.setParam("IstStaffelleiter", "0");
    q.setParam("WQVLizenz", "");
    q.setParam("Disziplin_Id", "");
    // A clubId of 0 means no club and is passed as a null string instead of the text "0", which
    // would look like a real id. The referees are made this way.
    q.setParam("Vereine_Id", clubId ? QString::number(clubId) : QString());
    q.exec();
    return q.integer("person_id");
}

// Joins a team and a person that are both stored already, marked 'ja' as regular and as active.
void CompetitionBuilder::member(int teamId, int personId)
{
    db::Query q(m_db, "insert into mannschaft_person (Mannschaft_Id, Person_Id, Stamm, aktiv) values (:Mannschaft_Id, :Person_Id, 'ja', 'ja')");
    q.setParam("Mannschaft_Id", QString::number(teamId));
    q.setParam("Person_Id", QString::number(personId));
    q.exec();
}

// Both tables take the same three columns, so the choice of table changes just the statement and
// the bindings below serve either one. The league's matchday table is keyed differently and is
// filled in league() itself.
void CompetitionBuilder::link(RefereeLink table, int competitionId, int personId, int role)
{
    db::Query q(m_db, table == RefereeLink::Competition
                          ? "insert into wettbewerb_spielleiter (wettbewerb_id, person_id, kommissaer_id) "
                            "values (:wettbewerb_id, :person_id, :kommissaer_id)"
                          : "insert into korvatspiel_spielleiter (wettbewerb_id, person_id, kommissaer_id) "
                            "values (:wettbewerb_id, :person_id, :kommissaer_id)");
    q.setParam("wettbewerb_id", QString::number(competitionId));
    q.setParam("person_id", QString::number(personId));
    q.setParam("kommissaer_id", QString::number(role));
    q.exec();
}

int CompetitionBuilder::teamWithClub(int competitionId, const QString& name, int clubId, int gesetzt, const QString& ausserkonkurrenz)
{
    db::Query q(m_db, "insert into mannschaften (Name, Gesetzt, AusserKonkurrenz, Wettbewerb_Id, Vereine_Id) "
                      "values (:Name, :Gesetzt, :AusserKonkurrenz, :Wettbewerb_Id, :Vereine_Id) returning mannschaften_id");
    q.setParam("Name", name);
    // Seeds count from 1, which leaves 0 free to mean unseeded.
    q.setParam("Gesetzt", gesetzt ? QString::number(gesetzt) : QString());
    // Tests for null and not for empty: QString() takes the NULL branch, while an empty but
    // non-null text is bound as a value like "0" or any other.
    if (ausserkonkurrenz.isNull())
        q.setParamNull("AusserKonkurrenz");
    else
        q.setParam("AusserKonkurrenz", ausserkonkurrenz);
    q.setParam("Wettbewerb_Id", QString::number(competitionId));
    q.setParam("Vereine_Id", QString::number(clubId));
    q.exec();
    return q.integer("mannschaften_id");
}

int CompetitionBuilder::team(int competitionId, const QString& name, const QString& ausserkonkurrenz, int gesetzt)
{
    // The club is inserted first because its id is an argument of the team insert. team(id,
    // "Bergen 1") makes a club "RV Bergen 1". Note that the last two arguments stand in the
    // opposite order in teamWithClub().
    return teamWithClub(competitionId, name, club("RV " + name), gesetzt, ausserkonkurrenz);
}

// An id without a row gives a placeholder name instead of an error, and game() relies on this for
// a side passed as -1.
QString CompetitionBuilder::teamName(int teamId)
{
    db::Query q(m_db, "select name from mannschaften where mannschaften_id = :Id");
    q.setParam("Id", QString::number(teamId));
    q.open();
    return q.isEmpty() ? QStringLiteral("Unbekannt") : q.text("name");
}

int CompetitionBuilder::game(int competitionId, int reihenfolge, int team1, int team2,
                             const QString& tore1, const QString& tore2, const QString& gespielt)
{
    // Read before the insert because the row stores the names as text beside the ids, once as team
    // and once as display name. Renaming a team later leaves its stored games as they were.
    const QString name1 = teamName(team1), name2 = teamName(team2);
    db::Query q(m_db, "insert into spiele (Mannschaft1, Mannschaft2, Wettbewerb_id, Reihenfolge, Mannschaft1_id, Mannschaft2_Id, "
                      "Spielname, Tore1, Tore2, Art, Spieltag, Spieltag2, Anzeige1, Anzeige2, Gespielt) values (:Mannschaft1, "
                      ":Mannschaft2, :Wettbewerb_id, :Reihenfolge, :Mannschaft1_id, :Mannschaft2_Id, :Spielname, :Tore1, :Tore2, "
                      ":Art, :Spieltag, :Spieltag2, :Anzeige1, :Anzeige2, :Gespielt) returning spiel_id");
    q.setParam("Mannschaft1", name1);
    q.setParam("Mannschaft2", name2);
    q.setParam("Wettbewerb_id", QString::number(competitionId));
    q.setParam("Reihenfolge", QString::number(reihenfolge));
    q.setParam("Mannschaft1_id", QString::number(team1));
    q.setParam("Mannschaft2_Id", QString::number(team2));
    q.setParam("Spielname", "");
    q.setParam("Tore1", tore1);
    q.setParam("Tore2", tore2);
    q.setParam("Art", "");
    q.setParam("Spieltag", "1");
    q.setParam("Spieltag2", "1");
    q.setParam("Anzeige1", name1);
    q.setParam("Anzeige2", name2);
    q.setParam("Gespielt", gespielt);
    q.exec();
    return q.integer("spiel_id");
}

// Runs club, venue, competition in this order, since the venue needs the club's id and the final
// update needs the ids of venue and competition. If the discipline is unknown, competition()
// throws when host club and venue are already stored.
Competition CompetitionBuilder::begin(const QString& art, const QString& name, const QString& discipline, const QString& hostClub,
                                      const QString& hall, const QString& street, const QString& plz, const QString& place)
{
    Competition c;
    c.art = art;
    c.name = name;
    c.venueId = venue(hall, street, plz, place, club(hostClub));
    c.id = competition(art, name, discipline);
    // The ort column gets the venue's id as text, not the name of a place. competition() has no
    // parameter for it, hence the second statement.
    db::Query q(m_db, "update wettbewerb set ort = :Ort where id = :Id");
    q.setParam("Ort", QString::number(c.venueId));
    q.setParam("Id", QString::number(c.id));
    q.exec();
    return c;
}

// firstPerson is an index into the two name lists, and the team takes that entry and the next. It
// must be at most 32, as the lists end at 33. Callers step it by two per team so that no name is
// used twice.
Competition::Team CompetitionBuilder::addTeam(int competitionId, const QString& clubName, const QString& teamName,
                                              const QString& plz, const QString& place, int gesetzt, int firstPerson)
{
    Competition::Team t;
    t.name = teamName;
    t.clubId = club(clubName);
    t.id = teamWithClub(competitionId, t.name, t.clubId, gesetzt);
    // With firstPerson 4 this stores Paul Groß and Jörg Böhm. Each person is inserted before
    // member() is called, which needs the id.
    for (int i = firstPerson; i < firstPerson + 2; ++i) {
        const int p = person(QString::fromUtf8(kSurnames[i]), QString::fromUtf8(kGivenNames[i]), plz, place, t.clubId, false);
        member(t.id, p);
        t.players << p;
    }
    return t;
}

Competition::Game CompetitionBuilder::addGame(const Competition& c, const Competition::Team& a, const Competition::Team& b,
                                              const QString& spielname)
{
    Competition::Game g;
    // The number follows from the games already in c, so the caller must append each result before
    // adding the next game; otherwise two games get the same number.
    g.reihenfolge = int(c.games.size()) + 1;
    g.team1 = a.id;
    g.team2 = b.id;
    g.name1 = a.name;
    g.name2 = b.name;
    g.id = game(c.id, g.reihenfolge, a.id, b.id);
    // game() stores an empty spielname and takes none as a parameter, so the group's name is
    // written afterwards under the new id.
    db::Query q(m_db, "update spiele set spielname = :Spielname where spiel_id = :Id");
    q.setParam("Spielname", spielname);
    q.setParam("Id", QString::number(g.id));
    q.exec();
    return g;
}

// One round robin of six serves both groups, with group B offset by 6. The first pair 0-5 becomes
// game 1 between teams 0 and 5 in "Gruppe A" and game 2 between teams 6 and 11 in "Gruppe B". The
// 15 pairs give 30 games.
Competition CompetitionBuilder::tournament()
{
    Competition c = begin("Turnier", "Sachsenpokal Elite Männer 2025", "Elite Männer", "Hallensportverein Kirchberg",
                          "Dreifelderhalle Kirchberg", "Schulstraße 5", "08107", "Kirchberg");
    // Counts from 0 and yields both the seed and the name index. The third club, at 2, gets seed 3
    // and names 4 and 5; the last, at 11, gets seed 12 and names 22 and 23.
    int gesetzt = 0;
    for (const Club& k : kTournamentClubs) {
        c.teams << addTeam(c.id, QString::fromUtf8(k.club), QString::fromUtf8(k.team), QString::fromUtf8(k.plz),
                           QString::fromUtf8(k.place), gesetzt + 1, 2 * gesetzt);
        ++gesetzt;
    }

    const std::pair<const char*, const char*> referees[] = {{"Hartmann", "Gerd"}, {"Voigtländer", "Sabine"}, {"Nötzold", "Klaus"}};
    // The first referee in the list is linked with 1 and the others with 2, so the order of the
    // list matters.
    int role = 1;
    for (const auto& [surname, given] : referees) {
        const int p = person(QString::fromUtf8(surname), QString::fromUtf8(given), "09111", "Chemnitz", 0, true);
        link(RefereeLink::Competition, c.id, p, role);
        link(RefereeLink::Matchday, c.id, p, role);
        role = 2;
        c.referees << p;
    }
    // The responsible person is stored as plain text and has no link to the person row; it repeats
    // the first referee's name and must be kept in step by hand.
    c.matchdayId = matchday(c.id, c.venueId, "Gerd Hartmann");

    // Groups A (teams 1-6) and B (7-12), their games alternating.
    for (const auto& [i, j] : roundRobin(6))
        for (int group = 0; group < 2; ++group)
            c.games << addGame(c, c.teams[group * 6 + i], c.teams[group * 6 + j], group ? "Gruppe B" : "Gruppe A");
    return c;
}

Competition CompetitionBuilder::league()
{
    Competition c = begin("Liga", "Landesliga U19 Sachsen 2. Spieltag", "U19", "Sportgemeinschaft Zwönitz",
                          "Sporthalle am Ziegelberg", "Ziegelbergweg 2", "08297", "Zwönitz");
    // 2 * 12 = 24, so the first league team takes names 24 and 25 and the fifth 32 and 33, the end
    // of the lists.
    const int firstPerson = 2 * int(std::size(kTournamentClubs));   // other persons than the tournament's
    int gesetzt = 0;
    for (const Club& k : kLeagueClubs) {
        c.teams << addTeam(c.id, QString::fromUtf8(k.club), QString::fromUtf8(k.team), QString::fromUtf8(k.plz),
                           QString::fromUtf8(k.place), gesetzt + 1, firstPerson + 2 * gesetzt);
        ++gesetzt;
    }

    // Made before the referees here, unlike in tournament(), because their rows refer to the
    // matchday's id.
    c.matchdayId = matchday(c.id, c.venueId, "Ines Scheibner");
    const std::pair<const char*, const char*> referees[] = {{"Scheibner", "Ines"}, {"Roßberg", "Dieter"}};
    int role = 1;
    for (const auto& [surname, given] : referees) {
        const int p = person(QString::fromUtf8(surname), QString::fromUtf8(given), "09599", "Freiberg", 0, true);
        db::Query q(m_db, "insert into spielleiter_spieltage (spieltage_id, person_id, kommissaer_id) "
                          "values (:spieltage_id, :person_id, :kommissaer_id)");
        q.setParam("spieltage_id", QString::number(c.matchdayId));
        q.setParam("person_id", QString::number(p));
        q.setParam("kommissaer_id", QString::number(role));
        q.exec();
        link(RefereeLink::Matchday, c.id, p, role);
        role = 2;
        c.referees << p;
    }

    // The first pair, 0 with the bye, is dropped, so game 1 is team 1 against team 4, Oelsnitz 2
    // against Plauen 2.
    for (const auto& [i, j] : roundRobin(int(c.teams.size())))
        c.games << addGame(c, c.teams[i], c.teams[j], "");
    return c;
}

QStringList standingsRows(db::Database& db, const QString& flaeche)
{
    // The left join keeps rows whose team id matches no team; an inner join would drop them
    // silently. Sorting by name after place gives teams on an equal place a fixed order, so
    // expected lists can be compared directly.
    db::Query q(db, "select coalesce(m.name, '?') as name, t.* from tabellenanzeige t "
                    "left join mannschaften m on m.mannschaften_id = t.mannschaften_id "
                    "where t.flaeche = :Flaeche order by t.platz, m.name");
    q.setParam("Flaeche", flaeche);
    q.open();
    QStringList out;
    for (q.first(); !q.eof(); q.next()) {
        // Team names contain spaces themselves: "Kirchberg 1" on place 2 starts as "Kirchberg 1
        // 2". Compare whole lines and don't split them at the spaces.
        QStringList r{q.text("name")};
        for (const char* c : {"platz", "punkte1", "punkte2", "tore1", "tore2", "tordifferenz", "anzspiele"})
            r << q.text(c);
        out << r.join(' ');
    }
    return out;
}

}
