// The main window: heading, live-upload question, layout by screen width, team activity, the
// play, scoreboard, remote-support and options commands, the shortcuts of the two grids, and a
// screenshot with the demo competition.
#include "common/info.h"
#include "exchange/kodownload.h"
#include "exchange/koupload.h"
#include <QLineEdit>
#include "matchday/kospiel.h"
#include "matchday/kospielen.h"
#include "matchday/kospieloptionen.h"
#include "matchday/koergebnisse.h"
#include "matchday/miloeschabfrage.h"
#include "matchday/mipersonen.h"
#include "matchday/miscrolldbgrid2.h"
#include "tests/matchday/test_main_fixture.h"
#include "tests/support/builder.h"
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QThread>

using namespace hauptfenstertest;

namespace {

// Shows the window and runs the event loop until its activation has finished, at most 30 seconds.
// The live-upload question and the download dialog come up during this wait, so queued answers and
// beimDialog handlers have to be in place before the call.
void aktiviere(TFormKorvatSpiel& w)
{
    w.show();
    QTRY_VERIFY_WITH_TIMEOUT(w.AktivierungGelaufen(), 30000);
}

// Reads the palette's WindowText role, the one a QLabel paints its text with, so a colour check
// compares what the palette holds and not rendered pixels.
QColor schrift(const QLabel* l) { return l->palette().color(QPalette::WindowText); }

// Texts of one column from top to bottom; a model without rows gives an empty list. item() returns
// null for a cell that was never set, so each row needs an item in this column.
QStringList spalte(const QStandardItemModel* m, int spalte)
{
    QStringList out;
    for (int i = 0; i < m->rowCount(); ++i)
        out << m->item(i, spalte)->text();
    return out;
}

// Replaces the file's content and then sets exactly the given rights. The file is closed first,
// because Linux refuses to run a program that is still open for writing, and setPermissions is not
// narrowed by the umask as the rights at creation are.
void schreibeDatei(const QString& pfad, const QByteArray& inhalt, QFile::Permissions rechte)
{
    QFile f(pfad);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(inhalt);
    f.close();
    QVERIFY(f.setPermissions(rechte));
}

// Mode 0755: everyone may read and run the file, only the owner may write it. The remote-support
// test adds write rights for group and others to this, which gives 0777.
const QFile::Permissions kAusfuehrbar = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
    | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;

}

// Each test builds its data through u->db(), creates the main window as a local variable and
// drives it through its public widgets and actions. Results are read back from the labels, the
// database and the messages collected by meldungen().
class TestMain : public QObject {
    Q_OBJECT

    std::unique_ptr<Umgebung> u;

private slots:
    // Qt Test calls this before each test function and again for each data row, so no row sees the
    // database, settings or program folder of the row before.
    void init() { u = std::make_unique<Umgebung>(); }
    // Runs after the test body, when the window local to it is already destroyed; the window
    // therefore never outlives the environment it works on.
    void cleanup() { u.reset(); }

    // ---- live-upload question -----------------------------------------------------------------

    void liveUploadFrage_data()
    {
        // QFETCH finds a column by this name and type, while the values of a row are assigned by
        // position. A new column needs a value at the same place in all rows.
        QTest::addColumn<QString>("antwort");   // "ja", "nein", "schliessen"
        // The stored mode as text: 2 is upload per goal, 0 is no upload. Closing the window must
        // count as a no.
        QTest::addColumn<QString>("gespeichert");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("farbe");
        QTest::newRow("Ja") << "ja" << "2" << "Upload ist aktiv pro Tor!" << QColor(0, 128, 0);
        QTest::newRow("Nein") << "nein" << "0" << "Upload ist NICHT aktiv!" << QColor(Qt::red);
        QTest::newRow("Fenster geschlossen") << "schliessen" << "0" << "Upload ist NICHT aktiv!" << QColor(Qt::red);
    }
    void liveUploadFrage()
    {
        QFETCH(QString, antwort);
        QFETCH(QString, gespeichert);
        QFETCH(QString, text);
        QFETCH(QColor, farbe);
        testsupport::CompetitionBuilder(u->db()).tournament();
        // Starts from mode 1, which neither answer leaves behind: yes must turn it into 2, no and
        // closing into 0. An answer that was not saved would therefore show up.
        u->einstellungen(QStringLiteral("1"));

        QString frage;
        if (antwort == QLatin1String("schliessen")) {
            // The real box, closed with its close box.
            dialogseam::enable(false);
            // Registered before the window is activated, because the modal box holds up the
            // activation until it is closed. Title and text are copied first, while the box still
            // exists.
            beimDialog<TFormLoeschAbfrage>([&frage](TFormLoeschAbfrage* box) {
                frage = box->windowTitle() + '|' + box->LLoeschAbfrage->text();
                box->close();
            });
        } else {
            // Here no box is shown: the answer waits in the queue and the question is only
            // recorded, to be compared through meldungen() below.
            dialogseam::queueAnswer(antwort == QLatin1String("ja"));
        }
        TFormKorvatSpiel w;
        aktiviere(w);
        // Ends the use of real boxes from the closing case; in the other two cases the setting
        // stays as it was.
        dialogseam::enable(true);
        if (antwort == QLatin1String("schliessen"))
            QCOMPARE(frage, QStringLiteral("Live-Upload |Wollen Sie den Live-Upload starten?"));
        else
            QCOMPARE(meldungen(), QStringList{"frage|Live-Upload |Wollen Sie den Live-Upload starten?"});
        // The answer has to arrive in three places: the table, the label with its colour, and the
        // data set the program has already loaded.
        QCOMPARE(wert(u->db(), "select liveupload from korvatspiel"), gespeichert);
        QCOMPARE(w.LUploadAnzeige->text(), text);
        QCOMPARE(schrift(w.LUploadAnzeige), farbe);
        // The publication goes by the answer at once, not only after the next start.
        QCOMPARE(u->dm->IBQKorvatSpiel.text("liveupload"), gespeichert);
    }

    // ---- heading --------------------------------------------------------------------------------

    void ueberschrift_data()
    {
        QTest::addColumn<QString>("art");
        QTest::addColumn<QString>("wettbewerb");
        QTest::addColumn<QString>("datum");
        QTest::addColumn<QString>("ort");
        QTest::newRow("Turnier") << "Turnier" << "Sachsenpokal Elite Männer 2025" << "2025-03-08" << "Kirchberg";
        QTest::newRow("Liga") << "Liga" << "Oberliga Spieltag 3" << "2025-03-15" << "Zwönitz";
    }
    void ueberschrift()
    {
        QFETCH(QString, art);
        QFETCH(QString, wettbewerb);
        QFETCH(QString, datum);
        QFETCH(QString, ort);
        testsupport::CompetitionBuilder b(u->db());
        if (art == QLatin1String("Turnier")) {
            b.tournament();
        } else {
            b.league();
            // The heading takes name, number, date and place of the matchday, not the competition's.
            ausfuehren(u->db(), "update wettbewerb set wettbewerbsname = 'Oberliga', datum = '1999-01-01'");
            // Neither update has a where clause, so they reach all rows of their table. The
            // heading joins both tables: name 'Oberliga' and matchday '3' become "Oberliga
            // Spieltag 3". The date must be 2025-03-15; a 1999-01-01 would show that the
            // competition's own date was taken.
            ausfuehren(u->db(), "update spieltage set spieltag = '3', datum = '2025-03-15'");
        }
        TFormKorvatSpiel w;
        aktiviere(w);
        QCOMPARE(w.STWettbewerb->text(), wettbewerb);
        QCOMPARE(w.StDatum->text(), datum);
        QCOMPARE(w.StOrt->text(), ort);
        // By default a QLabel guesses the format and would render a name containing tags as rich
        // text. These labels show text from the database, so it has to appear character by
        // character.
        for (QLabel* l : {w.STWettbewerb, w.StDatum, w.StOrt, w.LUploadAnzeige})
            QCOMPARE(l->textFormat(), Qt::PlainText);
    }

    // ---- layout -----------------------------------------------------------------------------------

    void layoutNachBreite_data()
    {
        QTest::addColumn<int>("breite");
        QTest::addColumn<int>("spiele");
        QTest::addColumn<int>("knoepfe");
        QTest::addColumn<int>("links");
        // The expected positions follow from the middle of the screen: games at half the width
        // minus 300, buttons at half plus 440, left column at half minus 780 but not below 0. For
        // 1920 that is 960 - 300 = 660, 960 + 440 = 1400 and 960 - 780 = 180.
        QTest::newRow("1920") << 1920 << 660 << 1400 << 180;
        // The left column would start at -140; it stays at the window's edge.
        QTest::newRow("1280") << 1280 << 340 << 1080 << 0;
        // The limit case: 780 - 780 puts the left column exactly at 0 without any clamping.
        QTest::newRow("1560") << 1560 << 480 << 1220 << 0;
    }
    void layoutNachBreite()
    {
        QFETCH(int, breite);
        QFETCH(int, spiele);
        QFETCH(int, knoepfe);
        QFETCH(int, links);
        TFormKorvatSpiel w;
        // The width is handed in directly, so the rows do not depend on the real screen, and the
        // window need not be shown.
        w.LayoutNachBreite(breite);
        QCOMPARE(w.DBGridSpiele->x(), spiele);
        for (QPushButton* b : {w.BitBtnSpielen, w.BitBtnAnzeigeStarten, w.BitBtnAnzeigeBeenden})
            QCOMPARE(b->x(), knoepfe);
        QCOMPARE(w.STWettbewerb->width(), breite);
        for (QWidget* c : {static_cast<QWidget*>(w.DBGridKommissaere), static_cast<QWidget*>(w.LUploadAnzeige),
                           static_cast<QWidget*>(w.StDatum), static_cast<QWidget*>(w.StOrt)}) {
            QCOMPARE(c->x(), links);
            // Nothing of the left column reaches over the game grid.
            QVERIFY2(c->geometry().right() < w.DBGridSpiele->x(), qPrintable(c->objectName()));
        }
        // The referee grid is 360 wide unless the games grid leaves less room, with a gap of 8
        // between them. At 1920 there would be 660 - 180 - 8 = 472, so it stays at 360; at 1280
        // only 340 - 0 - 8 = 332 remain.
        QCOMPARE(w.DBGridKommissaere->width(), std::min(360, spiele - links - 8));
        // right() is x plus width minus 1, so the button may end exactly at the window's edge. At
        // 1280 it starts at 1080 and can be at most 200 wide.
        QVERIFY(w.BitBtnSpielen->geometry().right() < breite);
    }

    // The creation lays the window out by the screen it finds (the test screen is 1920 wide).
    void layoutBeimErstellen()
    {
        TFormKorvatSpiel w;
        // Checks the precondition first: the positions below are those of the 1920 row above and
        // hold for no other screen width.
        QCOMPARE(QGuiApplication::primaryScreen()->geometry().width(), 1920);
        QCOMPARE(w.DBGridSpiele->x(), 660);
        QCOMPARE(w.BitBtnSpielen->x(), 1400);
        QCOMPARE(w.DBGridKommissaere->x(), 180);
        QCOMPARE(w.windowTitle(), QStringLiteral("Korvat Matchpult"));
        // The referee grid takes the focus by mouse click but is skipped by the Tab key.
        QCOMPARE(w.DBGridKommissaere->focusPolicy(), Qt::ClickFocus);
        QVERIFY(w.DBGridSpiele->AlwaysShowVScroll());
        // The window has not been activated yet, so the list has its columns but no games.
        QCOMPARE(spalte(w.SpieleModell, 0), QStringList());
        // Each entry is header text and column width, as in "SpielNr./70". The leading space in
        // the second " Tore" belongs to the expected header.
        QStringList titel;
        for (int i = 0; i < w.SpieleModell->columnCount(); ++i)
            titel << w.SpieleModell->horizontalHeaderItem(i)->text() + '/' + QString::number(w.DBGridSpiele->columnWidth(i));
        QCOMPARE(titel, (QStringList{"SpielNr./70", "Mannschaft1/152", "Mannschaft2/152", "Tore/40", " Tore/40", "Spielname/94"}));
    }

    // ---- teams taking part --------------------------------------------------------------------

    void aktiveMannschaften()
    {
        testsupport::CompetitionBuilder b(u->db());
        const testsupport::Competition c = b.tournament();
        b.team(c.id, QStringLiteral("Gast 1"));   // plays no game
        // Every game of Obernau 1 has a misspelt second side: only the first sides count for it.
        db::Query q(u->db(), "update spiele set mannschaft2 = 'obernau 1' where mannschaft2 = 'Obernau 1'");
        q.exec();
        // All teams start as active, so the activation has to take the mark away from those
        // without a game; setting it for the others alone would not pass.
        ausfuehren(u->db(), "update mannschaften set aktiv = '1'");
        TFormKorvatSpiel w;
        aktiviere(w);
        QCOMPARE(wert(u->db(), "select aktiv from mannschaften where name = 'Gast 1'"), "0");
        QCOMPARE(wert(u->db(), "select aktiv from mannschaften where name = 'Kirchberg 1'"), "1");
        // Whether Obernau 1 is ever the first side depends on the schedule the builder made, so
        // the expectation is taken from the data. If it is, all 12 tournament teams stay active;
        // if not, only the misspelt entries remain for it and 11 are left. Gast 1 counts in
        // neither case.
        const bool obernauZuerst = wert(u->db(), "select count(*) from spiele where mannschaft1 = 'Obernau 1'") != "0";
        QCOMPARE(wert(u->db(), "select aktiv from mannschaften where name = 'Obernau 1'"), obernauZuerst ? "1" : "0");
        QCOMPARE(wert(u->db(), "select count(*) from mannschaften where aktiv = '1'"), obernauZuerst ? "12" : "11");
    }

    // ---- play command ------------------------------------------------------------------------

    void spielenOeffnetSpielfenster_data()
    {
        QTest::addColumn<QString>("gespielt");
        QTest::addColumn<bool>("ausKommissaerListe");
        QTest::addColumn<bool>("bereitsgespielt");
        // Both spellings, 'j' and 'J', must open the game as already played; 'N' must not.
        QTest::newRow("offen") << "N" << false << false;
        QTest::newRow("gespielt j") << "j" << false << true;
        QTest::newRow("gespielt J, aus der Kommissärliste") << "J" << true << true;
    }
    void spielenOeffnetSpielfenster()
    {
        QFETCH(QString, gespielt);
        QFETCH(bool, ausKommissaerListe);
        QFETCH(bool, bereitsgespielt);
        const testsupport::Competition c = testsupport::CompetitionBuilder(u->db()).tournament();
        u->einstellungen(QStringLiteral("0"));
        // The fifth game of the builder is expected in row 4 of the grid, as both count from 0.
        // The id comparison at the end of the test confirms that they are the same game.
        const testsupport::Competition::Game& g = c.games[4];
        db::Query q(u->db(), "update spiele set gespielt = :G where spiel_id = :S");
        q.setParam("G", gespielt);
        q.setParam("S", QString::number(g.id));
        q.exec();
        TFormKorvatSpiel w;
        aktiviere(w);
        QVERIFY(w.BitBtnSpielen->isEnabled());
        w.DBGridSpiele->setCurrentIndex(w.SpieleModell->index(4, 0));

        QString gesehen;
        // Set up before the click, because the play window is modal and the click returns only
        // once it is closed. The handler notes what the window was given and cancels, so no result
        // is entered.
        beimDialog<TFormSpielen>([&gesehen](TFormSpielen* f) {
            gesehen = f->Wettbew + '|' + f->Spiel + '|' + (f->Bereitsgespielt ? "ja" : "nein");
            f->done(mrCancel);
        });
        // The double click lands on row 1 of the referee list, yet the game opened must still be
        // the one selected in the games grid. The signal is emitted directly, so no mouse position
        // is needed.
        if (ausKommissaerListe)
            emit w.DBGridKommissaere->doubleClicked(w.KommissaereModell->index(1, 1));
        else
            QTest::mouseClick(w.BitBtnSpielen, Qt::LeftButton);
        QCOMPARE(gesehen, QStringLiteral("%1|%2|%3").arg(c.id).arg(g.id).arg(bereitsgespielt ? "ja" : "nein"));
        // Back in the list on the same game.
        QCOMPARE(w.DBGridSpiele->currentIndex().row(), 4);
        QCOMPARE(w.SpielFeld("Spiel_Id"), QString::number(g.id));
    }

    void ohneSpieleNichtsZuSpielen()
    {
        bool geoeffnet = false;
        // With no competition stored, the activation offers the download; cancelling it lets the
        // activation finish with an empty list of games.
        beimDialog<TFormDownload>([](TFormDownload* d) { d->BitBtnAbbrechen->click(); });
        TFormKorvatSpiel w;
        aktiviere(w);
        QVERIFY(!w.BitBtnSpielen->isEnabled());
        beimDialog<TFormSpielen>([&geoeffnet](TFormSpielen* f) {
            geoeffnet = true;
            f->done(mrCancel);
        });
        // A disabled button ignores clicks, so the method is called directly. It has to notice by
        // itself that no game is there, and so does the double click with an invalid index.
        w.BitBtnSpielenClick();
        emit w.DBGridKommissaere->doubleClicked(QModelIndex());
        // Gives the event loop time, so that a window opened with a delay would still be noticed.
        QTest::qWait(50);
        QVERIFY(!geoeffnet);
        QCOMPARE(meldungen(), QStringList());
    }

    // ---- scoreboard program ---------------------------------------------------------------------

    void anzeigeStartenUndBeenden()
    {
        TFormKorvatSpiel w;
        const QString ordner = u->ordner();
        // "Tavlux" as a program that notes its working folder.
        schreibeDatei(ordner + "tavlux", "#!/bin/sh\npwd > gestartet\n", kAusfuehrbar);
        w.BitBtnAnzeigeStarten->click();
        // The script writes to a relative path. The note appears in this folder only if the
        // program was started with it as working folder.
        QTRY_VERIFY(QFileInfo::exists(ordner + "gestartet"));
        QFile notiz(ordner + "gestartet");
        QVERIFY(notiz.open(QIODevice::ReadOnly));
        // Both paths are resolved before comparing, since pwd may print a path in which symbolic
        // links are already replaced.
        QCOMPARE(QDir(QString::fromUtf8(notiz.readAll()).trimmed()).canonicalPath(), QDir(ordner).canonicalPath());
        QCOMPARE(meldungen(), QStringList());

        // Two running scoreboards, one of them under a name that differs only in case.
        QFile::remove(ordner + "tavlux");
        // A copied binary runs as a process whose executable is the file itself; for a script it
        // would be the shell. It sleeps 300 seconds, far longer than the test needs.
        QVERIFY(QFile::copy("/bin/sleep", ordner + "tavlux"));
        QVERIFY(QFile::copy("/bin/sleep", ordner + "TAVLUX"));
        QProcess a, b;
        a.start(ordner + "tavlux", {"300"});
        b.start(ordner + "TAVLUX", {"300"});
        QVERIFY(a.waitForStarted() && b.waitForStarted());
        QThread::msleep(50);
        QFile::remove(ordner + "gestartet");
        w.BitBtnAnzeigeStarten->click();
        // With a scoreboard running, the start command only reports it. meldungen() yields kind,
        // title, text and button joined by a bar.
        QCOMPARE(meldungen(), QStringList{"meldung|Anzeige Starten   ---   Meldung|Die Anzeige ist bereits gestartet !|OK"});

        w.BitBtnAnzeigeBeenden->click();
        QVERIFY(a.waitForFinished(10000));
        QVERIFY(b.waitForFinished(10000));
        // QProcess reports CrashExit for a process ended by a signal. An exit of its own after the
        // 300 seconds would be NormalExit.
        QCOMPARE(a.exitStatus(), QProcess::CrashExit);
        QCOMPARE(b.exitStatus(), QProcess::CrashExit);
        // Nothing runs: stopping does nothing and says nothing.
        w.BitBtnAnzeigeBeenden->click();
        QCOMPARE(meldungen(), QStringList());
    }

    // ---- remote support ----------------------------------------------------------------------------

    void fernwartung_data()
    {
        QTest::addColumn<QString>("fall");
        QTest::addColumn<bool>("gestartet");
        QTest::addColumn<QString>("meldung");
        QTest::newRow("fehlt") << "fehlt" << false
                               << "meldung|Fernwartung   ---   Meldung|Modul Rustdesk ist NICHT vorhanden!";
        QTest::newRow("vorhanden") << "vorhanden" << true << "";
        QTest::newRow("für alle beschreibbar") << "beschreibbar" << false
                                               << "meldung|Fernwartung   ---   Meldung|Modul Rustdesk ist NICHT sicher abgelegt und wird NICHT gestartet!";
        QTest::newRow("Verweis") << "verweis" << false
                                 << "meldung|Fernwartung   ---   Meldung|Modul Rustdesk ist NICHT sicher abgelegt und wird NICHT gestartet!";
    }
    void fernwartung()
    {
        QFETCH(QString, fall);
        QFETCH(bool, gestartet);
        QFETCH(QString, meldung);
        TFormKorvatSpiel w;
        const QString ordner = u->ordner();
        // The script leaves a marker file behind, which proves that it really ran and not only
        // that no message came. encodeName turns the folder into the bytes the file system uses.
        const QByteArray skript = "#!/bin/sh\ntouch " + QFile::encodeName(ordner) + "fernwartung-lief\n";
        if (fall == QLatin1String("vorhanden"))
            schreibeDatei(ordner + "rustdesk", skript, kAusfuehrbar);
        if (fall == QLatin1String("beschreibbar"))
            schreibeDatei(ordner + "rustdesk", skript, kAusfuehrbar | QFile::WriteGroup | QFile::WriteOther);
        // The target has the same rights as in the accepted case, so the refusal can only come
        // from rustdesk being a link.
        if (fall == QLatin1String("verweis")) {
            schreibeDatei(ordner + "echt", skript, kAusfuehrbar);
            QVERIFY(QFile::link(ordner + "echt", ordner + "rustdesk"));
        }
        w.Fernwartung->trigger();
        QCOMPARE(meldungen(), meldung.isEmpty() ? QStringList() : QStringList{meldung});
        // The program runs as a process of its own, so its marker may appear late. Where it must
        // not start, the test watches for 300 ms and expects the wait to run out.
        if (gestartet)
            QTRY_VERIFY(QFileInfo::exists(ordner + "fernwartung-lief"));
        else
            QVERIFY(!QTest::qWaitFor([&] { return QFileInfo::exists(ordner + "fernwartung-lief"); }, 300));
    }

    // ---- options --------------------------------------------------------------------------------------

    void optionenSetzenLabel_data()
    {
        // The position in the radio group is also the number stored as mode: 0 none, 1 per game, 2
        // per goal.
        QTest::addColumn<int>("eintrag");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("farbe");
        QTest::newRow("pro Tor") << 2 << true << "Upload ist aktiv pro Tor!" << QColor(0, 128, 0);
        QTest::newRow("pro Spiel") << 1 << true << "Upload ist aktiv pro Spiel!" << QColor(0, 128, 0);
        QTest::newRow("kein Upload") << 0 << true << "Upload ist NICHT aktiv!" << QColor(Qt::red);
        // Cancelling leaves both as they were: the stored mode stays 0 although item 1 was
        // clicked, and the label stays empty because this window was never activated.
        QTest::newRow("Abbrechen") << 1 << false << "" << QColor();
    }
    void optionenSetzenLabel()
    {
        QFETCH(int, eintrag);
        QFETCH(bool, ok);
        QFETCH(QString, text);
        QFETCH(QColor, farbe);
        u->einstellungen(QStringLiteral("0"), QStringLiteral("http://127.0.0.1/live"));
        TFormKorvatSpiel w;
        // Clicks the radio button first and then OK or Cancel, so the cancelled row also has a
        // changed choice to discard.
        beimDialog<TFormOptionen>([eintrag, ok](TFormOptionen* d) {
            d->RGLiveUploadItems[eintrag]->click();
            (ok ? d->BitBtnOK : d->BitBtnAbbrechen)->click();
        });
        w.Optionen->trigger();
        QCOMPARE(w.LUploadAnzeige->text(), text);
        if (ok)
            QCOMPARE(schrift(w.LUploadAnzeige), farbe);
        QCOMPARE(wert(u->db(), "select liveupload from korvatspiel"), ok ? QString::number(eintrag) : QStringLiteral("0"));
    }

    // An invalid stored mode counts as no upload.
    void ungueltigerModusNichtAktiv()
    {
        // 7 lies outside the modes 0 to 2. The dialog must fall back to item 0, and since nothing
        // is saved, the label has to cope with the 7 that is still stored.
        u->einstellungen(QStringLiteral("7"));
        TFormKorvatSpiel w;
        beimDialog<TFormOptionen>([](TFormOptionen* d) {
            QCOMPARE(d->ItemIndex(), 0);
            d->done(mrOk);   // as if confirmed without saving
        });
        w.OptionenClick();
        QCOMPARE(w.LUploadAnzeige->text(), QStringLiteral("Upload ist NICHT aktiv!"));
        QCOMPARE(schrift(w.LUploadAnzeige), QColor(Qt::red));
    }

    // ---- download command ------------------------------------------------------------------------

    void downloadBeiGespeichertenDaten()
    {
        testsupport::CompetitionBuilder(u->db()).tournament();
        TFormKorvatSpiel w;
        aktiviere(w);
        // Discards what the activation recorded. meldungen() empties its list when read, so the
        // comparison at the end sees only the message of the download command.
        meldungen();
        bool geoeffnet = false;
        beimDialog<TFormDownload>([&geoeffnet](TFormDownload* d) {
            geoeffnet = true;
            d->BitBtnAbbrechen->click();
        });
        w.Download->trigger();
        QTest::qWait(50);
        QVERIFY(!geoeffnet);
        QCOMPARE(meldungen(), QStringList{"meldung|Download   ---   Meldung|Vorhandene Daten müssen erst gelöscht werden!"});
    }

    // The upload dialog gets the code, the competition and the first matchday.
    void uploadBekommtWettbewerb()
    {
        // A league is used because it has matchdays, whose id the dialog is expected to receive.
        const testsupport::Competition c = testsupport::CompetitionBuilder(u->db()).league();
        u->einstellungen(QStringLiteral("1"));
        // The blanks around the code are deliberate: the dialog must show it exactly as stored, as
        // the expected " SPIELTAG-3 " below spells out.
        ausfuehren(u->db(), "update korvatspiel set token = ' SPIELTAG-3 '");
        TFormKorvatSpiel w;
        aktiviere(w);
        QString gesehen;
        beimDialog<TFormUpload>([&gesehen](TFormUpload* d) {
            gesehen = d->EToken->text() + '|' + d->Wettbewerbsname + '|' + d->Wettbewerb + '|' + d->Spieltag;
            d->BitBtnAbbrechen->click();
        });
        w.Upload->trigger();
        QCOMPARE(gesehen, QStringLiteral(" SPIELTAG-3 |%1|%2|%3").arg(c.name).arg(c.id).arg(c.matchdayId));
    }

    void infoFenster()
    {
        TFormKorvatSpiel w;
        QString gesehen;
        // trigger() returns after the modal dialog has closed, so the product name has to be read
        // inside the handler.
        beimDialog<TFormInfo>([&gesehen](TFormInfo* d) {
            gesehen = d->ProductName->text();
            d->BitBtnAbbrechen->click();
        });
        w.Info->trigger();
        QCOMPARE(gesehen, QStringLiteral("KorvatSpiel"));
    }

    // ---- shortcuts of the two popup menus ------------------------------------------------------------

    void kuerzelWirkenImGridMitFokus()
    {
        testsupport::CompetitionBuilder(u->db()).tournament();
        TFormKorvatSpiel w;
        aktiviere(w);
        // Qt delivers shortcuts only in the active window, so sending the key earlier would have
        // no effect.
        QVERIFY(QTest::qWaitForWindowActive(&w));

        bool ergebnisse = false, person = false;
        beimDialog<TFormErgebnisse>([&ergebnisse](TFormErgebnisse* d) {
            ergebnisse = true;
            d->BitBtnAbbrechen->click();
        });
        w.DBGridSpiele->setFocus();
        QTest::keyClick(w.DBGridSpiele, Qt::Key_E, Qt::ControlModifier);
        QTRY_VERIFY(ergebnisse);
        QVERIFY(!person);

        beimDialog<TFormPerson>([&person](TFormPerson* d) {
            person = true;
            d->BitBtnAbbrechen->click();
        });
        // The results dialog had taken the activation, so the main window has to get it back
        // before the referee grid can receive focus and keys.
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.DBGridKommissaere->setFocus();
        QCOMPARE(QApplication::focusWidget(), w.DBGridKommissaere);
        QTest::keyClick(w.DBGridKommissaere, Qt::Key_E, Qt::ControlModifier);
        QTRY_VERIFY(person);
    }

    // Another window of the program taking the activation closes the local connection; a modal
    // window over the main window does not. The next statement opens it again.
    void deaktivierungSchliesstVerbindung()
    {
        testsupport::CompetitionBuilder(u->db()).tournament();
        TFormKorvatSpiel w;
        aktiviere(w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QVERIFY(u->dm->IBDBKorvat.connected());

        bool offen = true;
        // The state is read while the dialog is open, the moment when the main window is inactive;
        // afterwards it could already have been restored.
        beimDialog<TFormOptionen>([&offen](TFormOptionen* d) {
            offen = DMKorvatSpiel->IBDBKorvat.connected();
            d->BitBtnAbbrechen->click();
        });
        w.Optionen->trigger();
        QVERIFY(offen);
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QVERIFY(u->dm->IBDBKorvat.connected());

        // An independent window without modality, so the activation really leaves the main window.
        // The closing follows from an event, hence the check that retries.
        QWidget anderes;
        anderes.show();
        anderes.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&anderes));
        QTRY_VERIFY(!u->dm->IBDBKorvat.connected());
        // Runs statements on the closed connection and thereby has to open it again, without the
        // main window becoming active.
        w.AktiviereMannschaften();
        QVERIFY(u->dm->IBDBKorvat.connected());
    }

    // ---- how it looks ------------------------------------------------------------------------------

    void bildschirmfotoMitDemoWettbewerb()
    {
        testsupport::CompetitionBuilder(u->db()).tournament();
        // Two played games, a 4:2 and a 3:3 draw, so that the picture shows scores as well as
        // games still open.
        ausfuehren(u->db(), "update spiele set tore1 = '4', tore2 = '2', gespielt = 'J' where reihenfolge = 1");
        ausfuehren(u->db(), "update spiele set tore1 = '3', tore2 = '3', gespielt = 'J' where reihenfolge = 2");
        u->einstellungen(QStringLiteral("1"));
        // Answers the live-upload question with yes in advance; otherwise nobody would be there to
        // answer it during the activation.
        dialogseam::queueAnswer(true);
        TFormKorvatSpiel w;
        aktiviere(w);
        QVERIFY(w.isMaximized());
        // Lets pending layout and paint events run before the picture is taken.
        QTest::qWait(100);
        // The picture goes next to the test program; mkpath also succeeds if the folder is already
        // there.
        const QString ordner = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
        QDir().mkpath(ordner);
        const QString datei = ordner + QStringLiteral("/hauptfenster.png");
        const QImage bild = w.grab().toImage();
        QVERIFY(bild.save(datei));
        // grab() delivers device pixels while size() counts logical ones, so the two agree only at
        // a scale factor of 1.
        QCOMPARE(bild.size(), w.size());
        QVERIFY(bild.width() > 1900);
        qInfo("Bildschirmfoto: %s", qPrintable(datei));
    }
};

// The class with Q_OBJECT is defined in this .cpp and not in a header, so its moc output has to be
// included here, after the class.
KORVAT_HAUPTFENSTER_TEST_MAIN(TestMain)
#include "test_main.moc"
