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
