// The competition exchange under load: imports of the demo tournament and of a large league file
// (40 teams of 12 players, 780 games) into fresh local databases, each with its time and rows per
// second, and the export of the large competition with its validation against the schema.
// Targets: demo under 0.3 s, large file under 3 s, time per row about the same for both.
#include "platform/xml.h"
#include "tests/exchange/austausch_fixture.h"
#include "tests/support/builder.h"
#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>

using namespace austauschtest;
using platform::xml::addElement;

namespace {

// Adds up the counts that zeilen returns, so the difference between two calls is what an import
// added.
int alleZeilen(db::Database& d)
{
    int n = 0;
    for (int z : zeilen(d))
        n += z;
    return n;
}

// Used for the competition's own venue and again for the matchday. Only the hall name varies; the
// address is fixed.
void ort(xmlNodePtr parent, const QString& halle)
{
    xmlNodePtr o = addElement(parent, "Austragungsort");
    addElement(o, "Hallenname", halle);
    addElement(o, "Strasse", "Am Sportpark 1");
    addElement(o, "PLZ", "09111");
    addElement(o, "Ort", "Chemnitz");
    addElement(o, "TelNr", "");
    addElement(o, "Verein", "RSV Chemnitz");
}

void kommissaer(xmlNodePtr parent, const QString& nach, const QString& vor, const QString& rolle)
{
    xmlNodePtr k = addElement(parent, "Kommissaer");
    addElement(k, "Nachname", nach);
    addElement(k, "Vorname", vor);
    addElement(k, "Eingesetzt", rolle);
}

// A league file of its own making: every team meets every other once on one matchday.
QByteArray grosseLiga(int teams, int spieler)
{
    // With 40 teams of 12 this gives 480 players and 40 * 39 / 2 = 780 games, all built in memory
    // and returned as one UTF-8 text.
    platform::xml::Document doc;
    xmlNodePtr root = doc.setRoot("KorvatWettbewerb");
    addElement(root, "Hauptversion", "1");
    addElement(root, "Nebenversion", "2");
    addElement(root, "DatumZeit", "2025-03-01T12:00:00.000Z");
    xmlNodePtr daten = addElement(root, "Wettbewerbsdaten");
    // Only the first entry names std::pair: the list's element type is deduced from it and the
    // other braces convert to it. The literals become const char*, so texts of different lengths
    // fit in one list.
    for (auto [e, v] : {std::pair{"Wettbewerbsname", "Bundesliga"}, {"DateinameLive", ""}, {"Code", "BL"}, {"Datum", "2025-03-08"},
                        {"Beginn", "09:00"}, {"Veranstalter", "Bund"}, {"Ausrichter", "RSV Chemnitz"}, {"Spielklasse", "Elite Männer"},
                        {"Art", "Liga"}, {"Bemerkungen", ""}, {"Verantwortlicher", ""}})
        addElement(daten, e, QString::fromUtf8(v));
    ort(daten, "Sportpark Chemnitz");
    xmlNodePtr ms = addElement(root, "Mannschaften");
    for (int t = 1; t <= teams; ++t) {
        xmlNodePtr m = addElement(ms, "Mannschaft");
        addElement(m, "Mannschaftsname", QStringLiteral("Mannschaft %1").arg(t));
        addElement(m, "Verein", QStringLiteral("RV Verein %1").arg(t));
        addElement(m, "LV", "");
        addElement(m, "Gesetzt", QString::number(t));
        addElement(m, "Ausserkonkurrenz", "0");
        addElement(m, "Spielt", "0");
        for (int p = 1; p <= spieler; ++p) {
            xmlNodePtr s = addElement(m, "Sportler");
            // The surname repeats in every team; the first name carries the team number, so no two
            // players share a full name.
            addElement(s, "Nachname", QStringLiteral("Spieler%1").arg(p));
            addElement(s, "Vorname", QStringLiteral("Mannschaft%1").arg(t));
            for (const char* e : {"Gebdat", "Strasse", "PLZ", "LKZ", "Ort", "Telefon", "Fax", "Mobil", "EMail", "KRLizenz"})
                addElement(s, e, "");
            // Unique while a team has fewer than 100 players: team 3, player 7 gets 10000307, and
            // team 40, player 12 gets 10004012.
            addElement(s, "UCI-Id", QString::number(10000000 + t * 100 + p));
            for (auto [e, v] : {std::pair{"IstKampfrichter", "0"}, {"IstSportler", "1"}, {"Art", ""}, {"IstVereinsAdresse", "0"},
                                {"IstStaffelleiter", "0"}, {"WQVLizenz", ""}})
                addElement(s, e, v);
        }
    }
    xmlNodePtr sp = addElement(root, "Spiele");
    int nr = 0;
    // b starts above a, so a pair appears once and no team meets itself.
    for (int a = 1; a <= teams; ++a)
        for (int b = a + 1; b <= teams; ++b) {
            xmlNodePtr s = addElement(sp, "Spiel");
            addElement(s, "Spielname", "");
            addElement(s, "Reihenfolge", QString::number(++nr));
            // Games refer to teams by name, so this text must stay the same as the Mannschaftsname
            // written above.
            addElement(s, "Mannschaft1", QStringLiteral("Mannschaft %1").arg(a));
            addElement(s, "Mannschaft2", QStringLiteral("Mannschaft %1").arg(b));
            for (auto [e, v] : {std::pair{"Tore1", ""}, {"Tore2", ""}, {"Gespielt", "N"}, {"Art", ""}, {"Spieltag", "1"},
                                {"Spielort", "1"}, {"Nichtanwesend1", "0"}, {"Nichtanwesend2", "0"}})
                addElement(s, e, v);
        }
    xmlNodePtr ks = addElement(root, "Kommissaere");
    kommissaer(ks, "Hartmann", "Gerd", "Hauptschiedsrichter");
    kommissaer(ks, "Nötzold", "Klaus", "Schiedsrichter");
    xmlNodePtr tage = addElement(root, "Spieltage");
    xmlNodePtr t = addElement(tage, "Spieltag");
    // The number every game carries in its Spieltag element; the two have to agree.
    addElement(t, "Tag", "1");
    addElement(t, "Ort", "1");
    addElement(t, "Datum", "2025-03-08");
    ort(t, "Sportpark Chemnitz");
    for (const char* e : {"Beginn", "Gruppe1", "Gruppe2", "Token", "Verantwortlich", "Bemerkungen"})
        addElement(t, e, "");
    kommissaer(t, "Scheibner", "Ines", "Hauptschiedsrichter");
    kommissaer(t, "Roßberg", "Dieter", "Schiedsrichter");
    return doc.toUtf8();
}

// The outcome of a series of imports: the time is the median of the runs, the row count comes from
// the last one.
struct Messung {
    double sekunden = 0;   // median
    int zeilen = 0;
};

// Imports the file laeufe times, each time into a new database, so no run finds the rows of the
// one before. laeufe must be at least 1, or there is no median to pick.
Messung importiere(Umgebung& u, const QString& file, int laeufe)
{
    QList<double> zeiten;
    Messung m;
    for (int i = 0; i < laeufe; ++i) {
        u.neueDatenbank();
        // Counted before the clock starts and subtracted afterwards, so rows the new database
        // already holds do not count as imported.
        const int vorher = alleZeilen(u.db());
        QElapsedTimer t;
        t.start();
        if (!u.importiere(file, QStringLiteral("Bench")))
            qFatal("import failed: %s", qPrintable(meldungen().join('\n')));
        // The clock is read before the rows are counted again, which keeps the counting out of the
        // measured time.
        zeiten << t.nsecsElapsed() / 1e9;
        m.zeilen = alleZeilen(u.db()) - vorher;
        meldungen();
    }
    std::sort(zeiten.begin(), zeiten.end());
    // The middle of the sorted times: index 4 of 9 runs, index 1 of 3. An even number of runs
    // would give the upper of the two middle values.
    m.sekunden = zeiten[zeiten.size() / 2];
    return m;
}

// Prints one result line. The target is met only when the median lies strictly below it: 0.25 s
// against 0.3 s is "met", exactly 0.3 s is "MISSED".
void zeige(const char* was, const Messung& m, int laeufe, double ziel)
{
    std::printf("%-34s %7.3f s (median of %d)  %6d rows  %8.0f rows/s  target < %.1f s: %s\n", was, m.sekunden, laeufe,
                m.zeilen, m.zeilen / m.sekunden, ziel, m.sekunden < ziel ? "met" : "MISSED");
}

}

int main(int argc, char** argv)
{
    // Has to happen before QApplication is constructed, because Qt chooses its platform plugin
    // there. A value set by the caller wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Declared before the environment, so it is destroyed after it and the folder outlasts
    // whatever u keeps in it.
    QTemporaryDir dir;
    Umgebung u(dir.filePath("programm"));

    // The demo tournament must be built and exported before the first importiere call, which moves
    // u on to a new database.
    testsupport::CompetitionBuilder b(u.db());
    const testsupport::Competition demo = b.tournament();
    const QString demoFile = dir.filePath("demo.xml");
    u.exportiere(demoFile, QString::number(demo.id));
    const QString grossFile = dir.filePath("liga.xml");
    schreibe(grossFile, grosseLiga(40, 12));

    const int demoLaeufe = 9, grossLaeufe = 3;
    const Messung d = importiere(u, demoFile, demoLaeufe);
    zeige("import demo tournament", d, demoLaeufe, 0.3);
    const Messung g = importiere(u, grossFile, grossLaeufe);
    zeige("import league 40x12, 780 games", g, grossLaeufe, 3.0);
    // Compares seconds per row. If the league took 2 s for 8000 rows and the demo 0.1 s for 400,
    // both would need 0.25 ms per row and the line would show 1.0.
    std::printf("%-34s %7.1f   (time per row, large / demo; 1.0 = linear)\n", "growth", (g.sekunden / g.zeilen) / (d.sekunden / d.zeilen));

    QList<double> zeiten;
    // Works on the league left by the last import above, so the order of the two parts matters.
    // Each round writes the same file again, and its time covers export and validation together.
    for (int i = 0; i < grossLaeufe; ++i) {
        QElapsedTimer t;
        t.start();
        u.exportiere(dir.filePath("export.xml"), u.wettbewerbId());
        QString fehler;
        if (!platform::xml::validateFile(dir.filePath("export.xml"), schemaDatei(), &fehler))
            qFatal("export not valid: %s", qPrintable(fehler));
        zeiten << t.nsecsElapsed() / 1e9;
    }
    std::sort(zeiten.begin(), zeiten.end());
    std::printf("%-34s %7.3f s (median of %d)  %lld bytes\n", "export + validation, league", zeiten[zeiten.size() / 2], grossLaeufe,
                static_cast<long long>(QFileInfo(dir.filePath("export.xml")).size()));
    return 0;
}
