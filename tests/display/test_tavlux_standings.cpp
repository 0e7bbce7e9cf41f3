// The standings on the scoreboard: at most eight rows in the order of place, points, goal
// difference, goals and name; teams out of competition left out; the two playing teams
// highlighted; emptied for a game added at the matchday.
#include "tests/display/scoreboard_helper.h"

using tavluxtest::Spielzeile;
using tavluxtest::Umgebung;

namespace {

// Writes standings rows straight into the database, opens the scoreboard on them and reads the
// outcome back from its labels. schreiben() creates the competition, the display request and one
// row per team, so a test can store figures that no played games would give. Rows, layout texts
// and options are written before zeigen() hands out the board; two tests then call a method of the
// board itself and look again. Row i of the table is index i in the label arrays, counted from 0.
struct Tabellenzeile {
    QString name;
    // Texts rather than numbers, so that a test can store an empty place. Their order is that of
    // the brace lists: {"Kirchberg 1", "1", "6", "5", "9", "2"} is place 1, 6 points, goal
    // difference 5, 9 goals, 2 games.
    QString platz, punkte, tordiff, tore, spiele;
    // "1" keeps the team off the board. "0", an empty text and null leave it on, as whoIsListed()
    // checks.
    QString ausserkonkurrenz = QStringLiteral("0");
    bool ohneLandesverband = false;
};

// A competition whose standings rows are written as given (no procedure recomputes them).
struct Tabelle {
    int wettbewerb = 0;
    // Team id by name, for tests that go on to name a playing team or its club. Names must differ
    // within one call, because a second insert under the same name replaces the first id.
    QHash<QString, int> teams;
};

// The rows are inserted in the order of the list, so a list that is out of order shows that the
// board sorts for itself. An empty list still leaves a competition and a display request behind.
Tabelle schreiben(Umgebung& u, const QList<Tabellenzeile>& zeilen)
{
    testsupport::CompetitionBuilder b(u.schreiber);
    Tabelle t;
    t.wettbewerb = b.competition(QStringLiteral("Turnier"), QStringLiteral("Sachsenpokal"));
    // Asks for this competition's table on area '0'. The standings rows below carry the same area
    // and competition.
    u.sql(QStringLiteral("insert into anzeige (flaeche, art, wettbewerb_id) values ('0', 'TabelleSpiel', :W)"),
          {{"W", QString::number(t.wettbewerb)}});
    for (const Tabellenzeile& z : zeilen) {
        const int id = b.team(t.wettbewerb, z.name, z.ausserkonkurrenz);
        t.teams.insert(z.name, id);
        // The association hangs on the club, so the update goes from the team's id to its club and
        // points that club at an association id without a row.
        if (z.ohneLandesverband)
            u.sql(QStringLiteral("update vereine set lv_id = 999 where vereine_id = "
                                 "(select vereine_id from mannschaften where mannschaften_id = :Id)"),
                  {{"Id", QString::number(id)}});
        // The goal difference is stored as given and not worked out from the goals: 9 goals for
        // and 0 against may stand beside a difference of 5. That lets a test vary one sort key and
        // leave the others alone.
        u.sql(QStringLiteral("insert into tabellenanzeige (flaeche, wettbewerb_id, mannschaften_id, platz, punkte1, "
                             "punkte2, tore1, tore2, tordifferenz, anzspiele) values ('0', :W, :M, :Platz, :Punkte, 0, "
                             ":Tore, 0, :Diff, :Spiele)"),
              {{"W", QString::number(t.wettbewerb)}, {"M", QString::number(id)}, {"Platz", z.platz},
               {"Punkte", z.punkte}, {"Tore", z.tore}, {"Diff", z.tordiff}, {"Spiele", z.spiele}});
    }
    return t;
}

// Captions of the place labels that are not hidden, from the top row down. The size of the list is
// thus the number of rows shown, but a hidden row between two shown ones leaves no gap in it.
QStringList plaetze(TFormKorvatSpiel* brett)
{
    QStringList out;
    for (int i = 0; i < 8; ++i)
        if (!brett->LPlatz[i]->isHidden())
            out << brett->LPlatz[i]->caption();
    return out;
}

}

class TestTavluxStandings : public QObject {
    Q_OBJECT

private slots:
    void init() { dialogseam::clear(); }

    // The display request exists and its competition has no standings rows, so this is an empty
    // table and not a board without a table. The column headings have to go as well.
    void noRowsHideEverything()
    {
        Umgebung u;
        schreiben(u, {});
        TFormKorvatSpiel* brett = u.zeigen();
        for (int i = 0; i < 8; ++i)
            for (QWidget* w : std::initializer_list<QWidget*>{brett->LPlatz[i], brett->LPunkte[i], brett->LTore[i],
                                                              brett->LTorDiff[i], brett->LAnzSpiele[i], brett->GPlatz[i]})
                QVERIFY2(w->isHidden(), qPrintable(w->objectName()));
        for (TLabel* l : {brett->LTextSpiele, brett->LTextPunkte, brett->LTextTore, brett->LTextDiff})
            QVERIFY2(l->isHidden(), qPrintable(l->objectName()));
    }

    void threeRowsFillThreeRows()
    {
        Umgebung u;
        schreiben(u, {{"Kirchberg 1", "1", "6", "5", "9", "2"}, {"Obernau 1", "2", "3", "0", "6", "2"},
                      {"Hofheim 1", "3", "0", "-5", "2", "2"}});
        TFormKorvatSpiel* brett = u.zeigen();
        QCOMPARE(plaetze(brett), QStringList({"1. Kirchberg 1", "2. Obernau 1", "3. Hofheim 1"}));
        QCOMPARE(brett->LPunkte[0]->caption(), QStringLiteral("6"));
        QCOMPARE(brett->LTorDiff[0]->caption(), QStringLiteral("5"));
        QCOMPARE(brett->LTore[0]->caption(), QStringLiteral("9"));
        QCOMPARE(brett->LAnzSpiele[0]->caption(), QStringLiteral("2"));
        // The minus sign comes from the stored value; the board adds no plus sign to a positive
        // one, as the "5" above shows.
        QCOMPARE(brett->LTorDiff[2]->caption(), QStringLiteral("-5"));
        // Laid out from their rows (default layout: 46 px apart).
        QCOMPARE(brett->LPlatz[1]->y() - brett->LPlatz[0]->y(), 46);
        for (int i = 0; i < 3; ++i)
            QVERIFY(!brett->LAnzSpiele[i]->isHidden() && brett->GPlatz[i]->isHidden());   // no club graphic stored
        for (int i = 3; i < 8; ++i)
            QVERIFY(brett->LPlatz[i]->isHidden() && brett->LPunkte[i]->isHidden() && brett->GPlatz[i]->isHidden());
        QCOMPARE(brett->LTextPunkte->caption(), QStringLiteral("Pkt."));
        QVERIFY(!brett->LTextPunkte->isHidden());
    }

    // Takes the builder's whole tournament instead of rows written by hand, so the standings hold
    // more teams than the board has rows.
    void twelveTeamsShowTheFirstEight()
    {
        Umgebung u;
        testsupport::CompetitionBuilder b(u.schreiber);
        const auto c = b.tournament();
        u.tabellenAnfrage(c.id);
        TFormKorvatSpiel* brett = u.zeigen();
        const QStringList erwartet = testsupport::standingsRows(u.schreiber, QStringLiteral("0"));
        // Makes sure there is something to cut off: with eight teams or fewer the check for eight
        // rows would prove nothing.
        QCOMPARE(erwartet.size(), 12);
        const QStringList gezeigt = plaetze(brett);
        QCOMPARE(gezeigt.size(), 8);
        // The first eight places are 1 to 8 without a tie or a gap, so row 0 starts with "1. " and
        // row 7 with "8. ".
        for (int i = 0; i < 8; ++i)
            QVERIFY2(gezeigt[i].startsWith(QString::number(i + 1) + QStringLiteral(". ")), qPrintable(gezeigt[i]));
    }

    void orderWithinAPlace()
    {
        Umgebung u;
        // All on place 1: points, then goal difference, then goals, then name decide.
        schreiben(u, {{"Delta", "1", "3", "1", "5", "1"}, {"Alpha", "1", "3", "1", "5", "1"},
                      {"Gamma", "1", "3", "2", "4", "1"}, {"Beta", "1", "4", "0", "1", "1"},
                      {"Epsilon", "1", "3", "1", "6", "1"}, {"Zeta", "0", "0", "0", "0", "0"}});
        TFormKorvatSpiel* brett = u.zeigen();
        // Zeta was written last but has place 0. Beta leads place 1 with 4 points; Gamma's
        // difference of 2 beats Epsilon's 6 goals, which beat the 5 of Alpha and Delta; those two
        // are equal in all figures, so the name decides against the order of writing.
        QCOMPARE(plaetze(brett), QStringList({"0. Zeta", "1. Beta", "1. Gamma", "1. Epsilon", "1. Alpha", "1. Delta"}));
    }

    // The places on the board are the stored ones and are not counted anew: with the team on place
    // 2 left out, the second row still reads "3.".
    void whoIsListed()
    {
        Umgebung u;
        Tabellenzeile aus{"Gast 1", "2", "6", "4", "8", "2"};
        aus.ausserkonkurrenz = QStringLiteral("1");
        Tabellenzeile leer{"Leer 1", "3", "3", "0", "4", "2"};
        leer.ausserkonkurrenz = QString();   // null
        Tabellenzeile blank{"Blank 1", "4", "1", "-1", "3", "2"};
        blank.ausserkonkurrenz = QStringLiteral("");
        Tabellenzeile ohne{"Ohne LV 1", "5", "0", "-3", "1", "2"};
        ohne.ohneLandesverband = true;
        schreiben(u, {{"Erster 1", "1", "6", "6", "9", "2"}, aus, leer, blank, ohne});
        // Stores the empty text in the column itself, so the case does not depend on what the
        // builder makes of an empty argument. It has to happen before the board reads the rows.
        u.sql(QStringLiteral("update mannschaften set ausserkonkurrenz = '' where name = 'Blank 1'"));
        TFormKorvatSpiel* brett = u.zeigen();
        // Out of competition: left out, the rows after it move up. An empty mark counts; a club
        // without association row does not hide its team.
        QCOMPARE(plaetze(brett), QStringList({"1. Erster 1", "3. Leer 1", "4. Blank 1", "5. Ohne LV 1"}));
    }

    // The caption is the place, a point, a blank and the name, so an empty place leaves ".
    // Kirchberg 1".
    void placeCaptionAndText()
    {
        Umgebung u;
        schreiben(u, {{"Kirchberg 1", "", "0", "0", "0", "0"}, {"Obernau 1", "2", "0", "0", "0", "0"}});
        // Layout names count from 1 and the label arrays from 0: Platz2-Spiel is LPlatz[1].
        u.layout(QStringLiteral("Platz2-Spiel"), QStringLiteral("text"), QStringLiteral("Vorjahressieger"));
        // The counterpart: a text on a points element loses against the stored "0".
        u.layout(QStringLiteral("Punkte1-Spiel"), QStringLiteral("text"), QStringLiteral("x"));
        TFormKorvatSpiel* brett = u.zeigen();
        QCOMPARE(brett->LPlatz[0]->caption(), QStringLiteral(". Kirchberg 1"));
        // A text of the place element replaces the caption; data captions win over theirs.
        QCOMPARE(brett->LPlatz[1]->caption(), QStringLiteral("Vorjahressieger"));
        QCOMPARE(brett->LPunkte[0]->caption(), QStringLiteral("0"));
    }

    // The highlight needs both conditions, the option at "1" and a game on the court; two of the
    // cases take away one of them each.
    void highlight_data()
    {
        QTest::addColumn<QString>("blitztabelle");
        QTest::addColumn<bool>("spielZeile");
        QTest::addColumn<bool>("hervorgehoben");
        QTest::newRow("live standings") << "1" << true << true;
        QTest::newRow("no live standings") << "0" << true << false;
        QTest::newRow("no game on the court") << "1" << false << false;
    }
    void highlight()
    {
        QFETCH(QString, blitztabelle);
        QFETCH(bool, spielZeile);
        QFETCH(bool, hervorgehoben);
        Umgebung u;
        Tabelle t = schreiben(u, {{"Kirchberg 1", "1", "6", "6", "9", "2"}, {"Obernau 1", "2", "3", "0", "6", "2"},
                                  {"Hofheim 1", "3", "0", "-5", "2", "2"}});
        u.option(QStringLiteral("blitztabelle"), blitztabelle);
        if (spielZeile) {
            Spielzeile z;
            // The left team stands third and the right one first, so rows 0 and 2 are expected to
            // light up and row 1 between them stays white. This also shows that the teams are
            // found by id and not by their position.
            z.mannschaftLinks = QString::number(t.teams.value("Hofheim 1"));
            z.mannschaftRechts = QString::number(t.teams.value("Kirchberg 1"));
            u.anzeigeZeile(z);
        }
        TFormKorvatSpiel* brett = u.zeigen();
        const QColor weiss(0xFF, 0xFF, 0xFF), hell(0xFF, 0x5A, 0x3C);   // the default layout's two colours
        for (int zeile : {0, 1, 2}) {
            const bool spielt = hervorgehoben && zeile != 1;
            for (TLabel* l : {brett->LPlatz[zeile], brett->LPunkte[zeile], brett->LTore[zeile], brett->LTorDiff[zeile],
                              brett->LAnzSpiele[zeile]})
                QVERIFY2(l->fontColor() == (spielt ? hell : weiss), qPrintable(l->objectName() + " " + l->fontColor().name()));
        }
    }

    void gameAddedAtTheMatchdayHidesTheTable()
    {
        Umgebung u;
        schreiben(u, {{"Kirchberg 1", "1", "6", "6", "9", "2"}});
        TFormKorvatSpiel* brett = u.zeigen();
        QVERIFY(!brett->LPlatz[0]->isHidden());
        // A marker: had the call below read the standings again, the caption would be back to "1.
        // Kirchberg 1".
        brett->LPlatz[0]->setCaption(QStringLiteral("unverändert"));
        brett->WarEntscheidungsspiel = true;
        brett->TabelleAnzeigen();
        QVERIFY(brett->LPlatz[0]->isHidden() && brett->LTextSpiele->isHidden() && brett->GPlatz[0]->isHidden());
        QCOMPARE(brett->LPlatz[0]->caption(), QStringLiteral("unverändert"));   // nothing was read
    }

    // LeereTabelle() clears the captions of all eight rows but hides only the games column and the
    // graphics. Place, points and goal difference of a filled row stay shown with no text, a row
    // that was hidden stays hidden, and the headings are left alone.
    void emptyingKeepsVisibility()
    {
        Umgebung u;
        schreiben(u, {{"Kirchberg 1", "1", "6", "6", "9", "2"}, {"Obernau 1", "2", "3", "0", "6", "2"}});
        TFormKorvatSpiel* brett = u.zeigen();
        QVERIFY(!brett->LPlatz[0]->isHidden());
        QVERIFY(brett->LPlatz[5]->isHidden());
        brett->LeereTabelle();
        for (int i = 0; i < 8; ++i) {
            for (TLabel* l : {brett->LPlatz[i], brett->LPunkte[i], brett->LTore[i], brett->LTorDiff[i], brett->LAnzSpiele[i]})
                QVERIFY(l->caption().isEmpty());
            QVERIFY(brett->LAnzSpiele[i]->isHidden());
            QVERIFY(brett->GPlatz[i]->isHidden());
        }
        QVERIFY(!brett->LPlatz[0]->isHidden() && !brett->LPunkte[1]->isHidden() && !brett->LTorDiff[0]->isHidden());
        QVERIFY(brett->LPlatz[5]->isHidden());
        QVERIFY(!brett->LTextPunkte->isHidden());
        QCOMPARE(brett->LTextPunkte->caption(), QStringLiteral("Pkt."));
    }

    // Option "0" takes the club's graphic and "1" the association's picture. With "3" nothing is
    // shown although the club has a graphic.
    void tableGraphics_data()
    {
        QTest::addColumn<QString>("lvinbild");
        QTest::addColumn<bool>("vereinsgrafik");
        QTest::addColumn<bool>("sichtbar");
        QTest::newRow("club graphic") << "0" << true << true;
        QTest::newRow("no club graphic") << "0" << false << false;
        QTest::newRow("association picture") << "1" << false << true;
        QTest::newRow("another option value") << "3" << true << false;
    }
    void tableGraphics()
    {
        QFETCH(QString, lvinbild);
        QFETCH(bool, vereinsgrafik);
        QFETCH(bool, sichtbar);
        Umgebung u;
        Tabelle t = schreiben(u, {{"Kirchberg 1", "1", "6", "6", "9", "2"}});
        if (vereinsgrafik) {
            db::Query q(u.schreiber, QStringLiteral("update vereine set grafikblob = :B where vereine_id = "
                                                    "(select vereine_id from mannschaften where mannschaften_id = :M)"));
            q.setParamBlob(QStringLiteral("B"), tavluxtest::png(Qt::magenta));
            q.setParam(QStringLiteral("M"), QString::number(t.teams.value("Kirchberg 1")));
            q.exec();
        }
        // Stored in all four cases, so "no club graphic" also proves that option "0" does not fall
        // back to the association's picture.
        u.lvBild(1, tavluxtest::jpeg(Qt::cyan));
        u.option(QStringLiteral("lvinbild"), lvinbild);
        TFormKorvatSpiel* brett = u.zeigen();
        QCOMPARE(!brett->GPlatz[0]->isHidden(), sichtbar);
        if (sichtbar) {
            // Left, top, width and height in the default layout. The rectangle is the same
            // whichever of the two pictures fills it.
            QCOMPARE(brett->GPlatz[0]->geometry(), QRect(40, 708, 52, 42));
            QVERIFY(brett->GPlatz[0]->hasPicture());
        }
    }
};

TAVLUX_TEST_MAIN(TestTavluxStandings)
#include "test_tavlux_standings.moc"
