// The game on the court as the scoreboard shows it: sides mirrored, half and overtime, time,
// competition name, team graphics by LVinBild, the goals-only read and the fitting of the short
// names.
#include "tests/display/scoreboard_helper.h"

using tavluxtest::Spielzeile;
using tavluxtest::Umgebung;

namespace {

// The teams are held by the row's columns: `a` is the team of `mannschaftLinks`, `b` that of
// `mannschaftRechts`. On the scoreboard they stand the other way round, so expectations for a
// left-hand label use `b`.
struct Spiel {
    testsupport::Competition c;
    Spielzeile zeile;
    testsupport::Competition::Team a, b;
};

// Team A in the row's left columns with 3 goals, team B in the right ones with 1; A's club
// graphic a red PNG, B's a blue JPEG.
Spiel vorbereiten(Umgebung& u)
{
    // The helper's own Spiel is a different type from the one above, so its competition and row
    // are taken over one by one.
    const tavluxtest::Spiel feld = tavluxtest::spielAufDemFeld(u, true, false);
    Spiel s{feld.c, feld.zeile, {}, {}};
    // The row holds team ids as text, so the numeric ids are turned into strings to find the
    // teams. Without a match `a` or `b` stays value-initialised.
    for (const auto& t : s.c.teams) {
        if (QString::number(t.id) == s.zeile.mannschaftLinks)
            s.a = t;
        if (QString::number(t.id) == s.zeile.mannschaftRechts)
            s.b = t;
    }
    // Short names that differ from the full names show which of the two a label was filled from.
    s.zeile.nameKurzLinks = QStringLiteral("A-kurz");
    s.zeile.nameKurzRechts = QStringLiteral("B-kurz");
    u.vereinsGrafik(s.a.clubId, tavluxtest::png(Qt::red));
    u.vereinsGrafik(s.b.clubId, tavluxtest::jpeg(Qt::blue));
    // The row is written only after the names are set. A test that changes `s.zeile` later has to
    // call `anzeigeZeile` again before the board can read the change.
    u.anzeigeZeile(s.zeile);
    return s;
}

// One pixel is enough because the test graphics have a single colour. An empty picture gives an
// invalid QColor, which none of the three colour checks below accepts.
QColor mitte(TImage* bild) { return bild->picture().pixelColor(bild->picture().width() / 2, bild->picture().height() / 2); }

// Thresholds instead of exact values, because JPEG is lossy and a pure blue may come back slightly
// changed.
bool rot(const QColor& c) { return c.red() > 200 && c.green() < 60 && c.blue() < 60; }
bool blau(const QColor& c) { return c.blue() > 200 && c.red() < 60 && c.green() < 60; }
// The limit for green is lower than for the other two because the association picture is drawn
// with (0, 160, 0), which a limit of 200 would reject.
bool gruen(const QColor& c) { return c.green() > 100 && c.red() < 60 && c.blue() < 60; }

}

// Each test builds its own Umgebung, puts a game on the court with `vorbereiten`, changes the row
// or the database and then opens the board, so that its first read sees the change. Tests about a
// later read change the data with the board open and then call a read method, send a signal or
// activate the board again.
class TestTavluxGameData : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function and each data row, so a check that no dialog was
    // shown sees only those of its own run.
    void init() { dialogseam::clear(); }

    void theLeftShowsTheRowsRightTeam()
    {
        Umgebung u;
        Spiel s = vorbereiten(u);
        TFormKorvatSpiel* brett = u.zeigen();
        QCOMPARE(u.text("LLangnameLinks"), s.b.name);
        QCOMPARE(u.text("LLangnameRechts"), s.a.name);
        QCOMPARE(u.text("LKurznameLinks"), QStringLiteral("B-kurz"));
        QCOMPARE(u.text("LKurznameRechts"), QStringLiteral("A-kurz"));
        QCOMPARE(u.text("LToreLinks"), QStringLiteral("1"));
        QCOMPARE(u.text("LToreRechts"), QStringLiteral("3"));
        QVERIFY(u.sichtbar("GrafikLinks"));
        QVERIFY(u.sichtbar("GrafikRechts"));
        QVERIFY(blau(mitte(brett->GrafikLinks)));   // B's club graphic, a JPEG
        QVERIFY(rot(mitte(brett->GrafikRechts)));   // A's, a PNG
        QCOMPARE(brett->GrafikLinks->geometry(), QRect(60, 215, 220, 220));
        QCOMPARE(u.text("LSpielname"), QStringLiteral("Gruppe A"));
        QVERIFY(u.sichtbar("LSpielname"));
        QCOMPARE(u.text("LHalbzeit"), QStringLiteral("1"));
        QCOMPARE(u.text("LHaelfte"), QStringLiteral(". Halbzeit"));
        QCOMPARE(u.text("LTrennungTore"), QStringLiteral(":"));
    }

    // Seconds are padded to two digits and minutes are not: 3 and 9 give "3:09". Empty fields
    // count as zero.
    void time_data()
    {
        QTest::addColumn<QString>("minuten");
        QTest::addColumn<QString>("sekunden");
        QTest::addColumn<QString>("zeit");
        QTest::newRow("seven seconds") << "0" << "7" << "0:07";
        QTest::newRow("both empty") << "" << "" << "0:00";
        QTest::newRow("ten and a half minutes") << "10" << "30" << "10:30";
        QTest::newRow("nine seconds") << "3" << "9" << "3:09";
        QTest::newRow("ten seconds") << "3" << "10" << "3:10";
    }
    void time()
    {
        QFETCH(QString, minuten);
        QFETCH(QString, sekunden);
        QFETCH(QString, zeit);
        Umgebung u;
        Spiel s = vorbereiten(u);
        s.zeile.minuten = minuten;
        s.zeile.sekunden = sekunden;
        // `vorbereiten` has already written the row with its own time, so it is written again
        // before the board opens.
        u.anzeigeZeile(s.zeile);
        TFormKorvatSpiel* brett = u.zeigen();
        QCOMPARE(u.text("LZeit"), zeit);
        // `toInt()` gives 0 for an empty string, so the "both empty" row also expects 0 in both
        // counters.
        QCOMPARE(brett->Minuten, minuten.toInt());
        QCOMPARE(brett->Sekunden, sekunden.toInt());
    }

    void competitionName_data()
    {
        QTest::addColumn<QString>("nameanzeige");
        QTest::addColumn<bool>("anfrage");
        QTest::addColumn<QString>("erwartet");   // "*": the competition's own name
        QTest::newRow("name for the scoreboard") << "Pokal der Stadt" << true << "Pokal der Stadt";
        QTest::newRow("no name for the scoreboard") << "" << true << "*";
        // Without a row in `anzeige` the label stays empty, even though the competition has a name
        // for the scoreboard.
        QTest::newRow("no table request on the court") << "Pokal der Stadt" << false << "";
    }
    void competitionName()
    {
        QFETCH(QString, nameanzeige);
        QFETCH(bool, anfrage);
        QFETCH(QString, erwartet);
        Umgebung u;
        Spiel s = vorbereiten(u);
        u.sql(QStringLiteral("update wettbewerb set nameanzeige = :N where id = :Id"),
              {{"N", nameanzeige}, {"Id", QString::number(s.c.id)}});
        if (!anfrage)
            u.sql(QStringLiteral("delete from anzeige"));
        u.zeigen();
        // The competition's name is known only at run time, so the data table carries "*" and it
        // is replaced here.
        QCOMPARE(u.text("LWettbewerb"), erwartet == QLatin1String("*") ? s.c.name : erwartet);
    }

    void noGameOnTheCourt()
    {
        Umgebung u;
        Spiel s = vorbereiten(u);
        TFormKorvatSpiel* brett = u.zeigen();
        // The label has to be visible first; otherwise the hidden state checked below would not
        // show that the read without a row caused it.
        QVERIFY(u.sichtbar("LZeit"));
        u.keineAnzeigeZeile();
        brett->HoleTore();
        // Two kinds of clearing are told apart: these controls are hidden, while the name and goal
        // labels in the next loop only lose their text.
        for (const char* weg : {"LZeit", "LHaelfte", "LTrennungTore", "LSpielname", "GrafikLinks", "GrafikRechts", "LHalbzeit"})
            QVERIFY2(!u.sichtbar(QLatin1String(weg)), weg);
        for (const char* leer : {"LKurznameLinks", "LKurznameRechts", "LLangnameLinks", "LLangnameRechts", "LToreLinks", "LToreRechts"})
            QVERIFY2(u.text(QLatin1String(leer)).isEmpty(), leer);
        // The competition name does not depend on a game row and stays on the board.
        QCOMPARE(u.text("LWettbewerb"), s.c.name);
    }

    void goalsOnlyRead()
    {
        Umgebung u;
        Spiel s = vorbereiten(u);
        TFormKorvatSpiel* brett = u.zeigen();
        // The new row changes the goals, a short name and the minutes together, but only the goals
        // may arrive. `toreLinks` "4" appears in LToreRechts, while the name and the time keep the
        // values of the first full read.
        Spielzeile neu = s.zeile;
        neu.toreLinks = QStringLiteral("4");
        neu.nameKurzRechts = QStringLiteral("anders");
        neu.minuten = QStringLiteral("2");
        u.anzeigeZeile(neu);
        brett->HoleNurTore();
        QCOMPARE(u.text("LToreRechts"), QStringLiteral("4"));
        QCOMPARE(u.text("LKurznameLinks"), QStringLiteral("B-kurz"));
        QCOMPARE(u.text("LZeit"), QStringLiteral("7:00"));
        // Without a row both goal labels go empty and nothing else changes.
        u.keineAnzeigeZeile();
        brett->HoleNurTore();
        QVERIFY(u.text("LToreLinks").isEmpty());
        QVERIFY(u.text("LToreRechts").isEmpty());
        QCOMPARE(u.text("LKurznameLinks"), QStringLiteral("B-kurz"));
        QVERIFY(u.sichtbar("LZeit"));
    }

    void noGameNameHidesIt()
    {
        Umgebung u;
        Spiel s = vorbereiten(u);
        s.zeile.spielname.clear();
        u.anzeigeZeile(s.zeile);
        u.zeigen();
        QVERIFY(!u.sichtbar("LSpielname"));
    }

    void teamGraphics_data()
    {
        QTest::addColumn<QString>("lvinbild");
        QTest::addColumn<bool>("bLandesverband");   // B's club in an association with a picture
        QTest::addColumn<QString>("links");         // "rot", "blau", "gruen" or "" (hidden)
        QTest::addColumn<QString>("rechts");
        // Option "0" takes the club graphics and "1" the association pictures; with another value
        // or an empty one both graphics are hidden.
        QTest::newRow("club graphics") << "0" << true << "blau" << "rot";
        QTest::newRow("association pictures") << "1" << true << "gruen" << "rot";
        // There is no fallback to the club graphic: B's club points to association 999, so the
        // left graphic is hidden while A's picture still shows on the right.
        QTest::newRow("association picture, club without association row") << "1" << false << "" << "rot";
        QTest::newRow("another option value") << "2" << true << "" << "";
        QTest::newRow("empty option") << "" << true << "" << "";
    }
    void teamGraphics()
    {
        QFETCH(QString, lvinbild);
        QFETCH(bool, bLandesverband);
        QFETCH(QString, links);
        QFETCH(QString, rechts);
        Umgebung u;
        Spiel s = vorbereiten(u);
        // Association 1 gets the same red as A's club graphic, so the right side expects red for
        // both "0" and "1". The left side, blue against green, shows which source was read.
        u.lvBild(1, tavluxtest::png(Qt::red));
        u.sql(QStringLiteral("insert into lv (lv_id, name, name_kurz) values (7, 'Verband Nord', 'VN')"));
        u.lvBild(7, tavluxtest::png(QColor(0, 160, 0)));
        u.sql(QStringLiteral("update vereine set lv_id = :Lv where vereine_id = :Id"),
              {{"Lv", bLandesverband ? "7" : "999"}, {"Id", QString::number(s.b.clubId)}});
        u.option(QStringLiteral("lvinbild"), lvinbild);
        TFormKorvatSpiel* brett = u.zeigen();
        // An empty colour demands a hidden control. For a named colour the control must be visible
        // before its pixel counts, so a picture left in a hidden control does not pass.
        auto pruefen = [&](TImage* bild, const QString& farbe) {
            if (farbe.isEmpty())
                return bild->isHidden();
            if (bild->isHidden())
                return false;
            const QColor c = mitte(bild);
            return farbe == QLatin1String("rot") ? rot(c) : farbe == QLatin1String("blau") ? blau(c) : gruen(c);
        };
        QVERIFY(pruefen(brett->GrafikLinks, links));
        QVERIFY(pruefen(brett->GrafikRechts, rechts));
    }

    void aGraphicThatIsNoJpegOrPngShowsNothing_data()
    {
        QTest::addColumn<QByteArray>("daten");
        // The lengths are given explicitly because the data contains zero bytes, at which a
        // QByteArray built from a plain C string would end.
        QTest::newRow("GIF") << QByteArray("GIF89a\x01\x00\x01\x00\x80\x00\x00;", 14);
        QTest::newRow("bitmap") << QByteArray("BM\x3a\x00\x00\x00\x00\x00\x00\x00", 10);
        QTest::newRow("looks like a PNG, does not decode") << QByteArray("\x89PNG\r\n\x1a\n0000", 12);
        QTest::newRow("too short") << QByteArray("\xFF\xD8", 2);
    }
    void aGraphicThatIsNoJpegOrPngShowsNothing()
    {
        QFETCH(QByteArray, daten);
        Umgebung u;
        Spiel s = vorbereiten(u);
        TFormKorvatSpiel* brett = u.zeigen();
        // B's picture must really be on the board first, so that its absence after the change of
        // game means something.
        QVERIFY(blau(mitte(brett->GrafikLinks)));
        // The next game: team C in B's place, with a graphic that cannot be shown. The picture
        // of B must not stand beside C's name.
        const auto c = s.c.teams[2];
        u.vereinsGrafik(c.clubId, daten);
        Spielzeile neu = s.zeile;
        neu.mannschaftRechts = QString::number(c.id);
        neu.nameLangRechts = c.name;
        u.anzeigeZeile(neu);
        // The board is already open, so the signal makes it read the changed row.
        QVERIFY(u.signalUndWarten("SPIELSTART1", "Spielstart1"));
        QCOMPARE(u.text("LLangnameLinks"), c.name);
        QVERIFY(brett->GrafikLinks->isHidden());
        // Hiding alone is not enough: the old picture must also be gone from the control, so that
        // showing it again cannot bring B's graphic back.
        QVERIFY(!brett->GrafikLinks->hasPicture());
        QVERIFY(rot(mitte(brett->GrafikRechts)));
        QVERIFY(dialogseam::shown().isEmpty());
    }

    void graphicRowRules()
    {
        Umgebung u;
        Spiel s = vorbereiten(u);
        u.sql(QStringLiteral("delete from darstellung where name = 'Grafik-Rechts'"));
        // With position and size emptied, the graphic falls back to its built-in defaults instead
        // of the layout's (60, 215, 220, 220).
        u.layout(QStringLiteral("Grafik-Links"), QStringLiteral("links"), QString());
        u.layout(QStringLiteral("Grafik-Links"), QStringLiteral("oben"), QString());
        u.layout(QStringLiteral("Grafik-Links"), QStringLiteral("breite"), QString());
        u.layout(QStringLiteral("Grafik-Links"), QStringLiteral("hoehe"), QString());
        TFormKorvatSpiel* brett = u.zeigen();
        // Own defaults of the game graphics: 1, 1, 10 x 10.
        QCOMPARE(brett->GrafikLinks->geometry(), QRect(1, 1, 10, 10));
        QVERIFY(u.sichtbar("GrafikLinks"));
        // A missing row hides the graphic and is not added.
        QVERIFY(!u.sichtbar("GrafikRechts"));
        QCOMPARE(u.wert(QStringLiteral("select count(*) from darstellung where name = 'Grafik-Rechts'")), QStringLiteral("0"));
        // Only "1" shows it.
        u.layout(QStringLiteral("Grafik-Links"), QStringLiteral("sichtbar"), QStringLiteral("ja"));
        // The changed layout value takes effect when the board is activated again.
        tavluxtest::neuAktivieren(brett);
        QVERIFY(!u.sichtbar("GrafikLinks"));
    }

    // Widest size in points, from the start size down to 6, at which the text fits the width.
    static int passendeGroesse(const QFont& schrift, const QString& text, int breite, int start)
    {
        QFont f = schrift;
        int g = start;
        auto w = [&](int pt) {
            // Points become pixels at a fixed 96 dpi, so the result does not depend on the screen:
            // 30 points give 40 pixels, 6 points give 8.
            f.setPixelSize(TLabel::mulDiv(pt, 96, 72));
            return QFontMetrics(f).horizontalAdvance(text);
        };
        // Counting down from the start size makes the first fit the largest one. At 6 the loop
        // ends even if the text is still too wide.
        while (g > 6 && w(g) > breite)
            --g;
        return g;
    }

    void shortNamesShrinkToTheSmallerFit_data()
    {
        QTest::addColumn<QString>("links");
        QTest::addColumn<QString>("rechts");
        QTest::newRow("both fit") << "Kirchberg" << "Bergen";
        QTest::newRow("the left needs less") << "Sportfreunde Kirchberg am See" << "Bergen";
        QTest::newRow("the right needs less") << "Hof" << "Radsportverein Tannenberg 1921";
        QTest::newRow("one never fits") << "Radsportgemeinschaft Mühlental Erzgebirge Westsachsen Vogtland Oberlausitz Niederlausitz Altmark Uckermark" << "Hof";
    }
    void shortNamesShrinkToTheSmallerFit()
    {
        QFETCH(QString, links);
        QFETCH(QString, rechts);
        Umgebung u;
        Spiel s = vorbereiten(u);
        // On the scoreboard's left stands the row's right name.
        s.zeile.nameKurzRechts = links;
        s.zeile.nameKurzLinks = rechts;
        u.anzeigeZeile(s.zeile);
        TFormKorvatSpiel* brett = u.zeigen();
        // The default layout: 260 px wide, 40 px characters = 30 points.
        QCOMPARE(brett->LKurznameLinks->width(), 260);
        // The expected sizes are measured with the label's own font, so the test does not depend
        // on which fonts are installed. The label's current size does not matter, since the helper
        // sets its own.
        const int l = passendeGroesse(brett->LKurznameLinks->font(), links, 260, 30);
        const int r = passendeGroesse(brett->LKurznameRechts->font(), rechts, 260, 30);
        // Both labels take the smaller of the two sizes: if the left name needs 14 points and the
        // right one fits at 30, both are shown at 14.
        QCOMPARE(brett->LKurznameLinks->fontSize(), std::min(l, r));
        QCOMPARE(brett->LKurznameRechts->fontSize(), std::min(l, r));
        QVERIFY(brett->LKurznameLinks->fontSize() >= 6);
        // Comparing with a QByteArray compares the text of the tag, not the pointers.
        if (QTest::currentDataTag() == QByteArray("one never fits"))
            QCOMPARE(brett->LKurznameLinks->fontSize(), 6);

        // The next read starts again from the layout's size.
        Spielzeile kurz = s.zeile;
        kurz.nameKurzLinks = QStringLiteral("A");
        kurz.nameKurzRechts = QStringLiteral("B");
        u.anzeigeZeile(kurz);
        QVERIFY(u.signalUndWarten("SPIELSTART1", "Spielstart1"));
        // Fitting that went on from the previous, shrunken size could only stay small; 30 shows
        // that it began again at the layout's size.
        QCOMPARE(brett->LKurznameLinks->fontSize(), 30);
        QCOMPARE(brett->LKurznameLinks->font().pixelSize(), 40);
    }
};

// The moc file included below holds the meta-object code of the Q_OBJECT class defined in this
// source file; without it the program does not link.
TAVLUX_TEST_MAIN(TestTavluxGameData)
#include "test_tavlux_gamedata.moc"
