// Layout rows applied to the scoreboard's elements: the visibility rule, the colour notation and
// rule, the values used for empty columns, the pictures of picture elements, and the rows added
// for element names the table does not have.
#include "display/farben.h"
#include "common/versionen.h"
#include "tests/display/scoreboard_helper.h"

using tavluxtest::Spielzeile;
using tavluxtest::Umgebung;

namespace {

using tavluxtest::neuAktivieren;
using tavluxtest::Spiel;

// The game on the court, every club with a graphic; without a display row when told.
Spiel vorbereiten(Umgebung& u, bool zeile = true)
{
    // The row stays in s.zeile as well, so a caller can change single fields and write it after
    // this returns.
    Spiel s = tavluxtest::spielAufDemFeld(u, true, false);
    for (const auto& t : s.c.teams)
        u.vereinsGrafik(t.clubId, tavluxtest::png(Qt::darkGreen));
    // Without this the game is on the court but has no display row yet. visibilityRule uses that
    // to write its own row, or none at all.
    if (zeile)
        u.anzeigeZeile(s.zeile);
    return s;
}

// Every column of a layout row set at once; "" stores null.
void zeileSetzen(Umgebung& u, const QString& name, const QMap<QString, QString>& werte)
{
    // A QMap is walked in key order, so the columns are written alphabetically and not in the
    // order of the caller's list. Each one is a call of its own, and columns missing from the map
    // keep their value.
    for (auto it = werte.cbegin(); it != werte.cend(); ++it)
        u.layout(name, it.key(), it.value());
}

// Counts the rows with exactly this name, upper and lower case being different. The name is pasted
// into the statement between quotes, so it must not contain an apostrophe.
int anzahl(Umgebung& u, const QString& name)
{
    return u.wert(QStringLiteral("select count(*) from darstellung where name = '%1'").arg(name)).toInt();
}

}

// The board tests share one order: build an Umgebung, prepare the game, write layout columns, then
// open the board with zeigen, which applies them. A column changed while the board is open takes
// effect at the next activation, so those tests call neuAktivieren before they look again. The
// colour notation tests need no board and call StringToColor directly.
class TestTavluxLayout : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this before each data row too, so the counts of recorded boxes in a test start
    // at zero.
    void init() { dialogseam::clear(); }

    // Sichtbar "0" or empty hides an element, other texts show it. A shown element is still hidden
    // when the game's row says "j", unless its own Ausblenden is "0" or it is a logo.
    void visibilityRule_data()
    {
        QTest::addColumn<QString>("element");
        QTest::addColumn<QString>("feld");
        QTest::addColumn<QString>("sichtbarSpalte");
        QTest::addColumn<QString>("ausblendenSpalte");
        QTest::addColumn<QString>("spielZeile");   // "n", "j", or "" for no display row
        QTest::addColumn<bool>("sichtbar");

        QTest::newRow("text hidden by Sichtbar 0") << "Wettbewerb-Spiel" << "LWettbewerb" << "0" << "0" << "n" << false;
        QTest::newRow("text hidden by empty Sichtbar") << "Wettbewerb-Spiel" << "LWettbewerb" << "" << "0" << "n" << false;
        QTest::newRow("text Ausblenden 1, game n") << "Wettbewerb-Spiel" << "LWettbewerb" << "1" << "1" << "n" << true;
        QTest::newRow("text Ausblenden 1, game j") << "Wettbewerb-Spiel" << "LWettbewerb" << "1" << "1" << "j" << false;
        QTest::newRow("text Ausblenden 0, game j") << "Wettbewerb-Spiel" << "LWettbewerb" << "1" << "0" << "j" << true;
        // Without a display row there is no "j" that could hide the element, so Ausblenden 1 has
        // no effect.
        QTest::newRow("text Ausblenden 1, no game") << "Wettbewerb-Spiel" << "LWettbewerb" << "1" << "1" << "" << true;
        // Empty means opposite things in the two columns: an empty Sichtbar hides, while an empty
        // Ausblenden counts like "1" and lets the game hide the element.
        QTest::newRow("text any Sichtbar but 0, empty Ausblenden, game j") << "Wettbewerb-Spiel" << "LWettbewerb" << "ja" << "" << "j" << false;
        QTest::newRow("text any Sichtbar but 0, Ausblenden x, game j") << "Wettbewerb-Spiel" << "LWettbewerb" << "x" << "x" << "j" << false;
        QTest::newRow("bar Ausblenden 1, game j") << "Linie-Spiel" << "DrawLinie" << "1" << "1" << "j" << false;
        QTest::newRow("bar Ausblenden 1, game n") << "Linie-Spiel" << "DrawLinie" << "1" << "1" << "n" << true;
        // The logo ignores Ausblenden and stays for a game with "j". The table graphics below are
        // pictures too, but follow the rule of the texts.
        QTest::newRow("picture Ausblenden 1, game j") << "Logo-Spiel" << "Logo" << "1" << "1" << "j" << true;
        QTest::newRow("picture Sichtbar 0") << "Logo-Spiel" << "Logo" << "0" << "0" << "n" << false;
        QTest::newRow("table graphic Ausblenden 1, game j") << "Grafik1-Spiel" << "GPlatz1" << "1" << "1" << "j" << false;
        QTest::newRow("table graphic Ausblenden 1, game n") << "Grafik1-Spiel" << "GPlatz1" << "1" << "1" << "n" << true;
        QTest::newRow("table graphic Ausblenden 0, game j") << "Grafik1-Spiel" << "GPlatz1" << "1" << "0" << "j" << true;
    }
    // Writes the two layout columns and the game's flag, opens the board once and compares the
    // visibility of the one element named by feld.
    void visibilityRule()
    {
        QFETCH(QString, element);
        QFETCH(QString, feld);
        QFETCH(QString, sichtbarSpalte);
        QFETCH(QString, ausblendenSpalte);
        QFETCH(QString, spielZeile);
        QFETCH(bool, sichtbar);

        Umgebung u;
        // No display row yet: its flag differs from case to case and must be in place before the
        // board opens.
        Spiel s = vorbereiten(u, false);
        u.layout(element, QStringLiteral("sichtbar"), sichtbarSpalte);
        u.layout(element, QStringLiteral("ausblenden"), ausblendenSpalte);
        // A picture element without a stored picture is hidden whatever its row says. With one
        // stored, the logo cases depend on Sichtbar alone.
        u.layoutBild(QStringLiteral("Logo-Spiel"), tavluxtest::png(Qt::red));
        u.option(QStringLiteral("lvinbild"), QStringLiteral("0"));
        if (!spielZeile.isEmpty()) {
            s.zeile.ausblenden = spielZeile;
            u.anzeigeZeile(s.zeile);
        }
        u.zeigen();
        QCOMPARE(u.sichtbar(feld), sichtbar);
    }

    // The notations differ in byte order: after # red comes first, while in decimal and $ numbers
    // red is the lowest byte.
    void colourNotation_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("farbe");
        QTest::newRow("constant") << "clRed" << QColor(255, 0, 0);
        QTest::newRow("constant in other case") << "CLNAVY" << QColor(0, 0, 128);
        // System colours have a fixed expected value here, so the result must not follow the
        // palette of the desktop the test runs on.
        QTest::newRow("system colour") << "clBtnFace" << QColor(0xF0, 0xF0, 0xF0);
        QTest::newRow("web colour") << "clWebOrange" << QColor(255, 165, 0);
        QTest::newRow("#RRGGBB") << "#FF8000" << QColor(255, 128, 0);
        // f, 8, 0 become ff, 88, 00, and 0x88 is 136. Padding with zeros would give 128 for green,
        // as in the row above.
        QTest::newRow("#RGB doubles each digit") << "#f80" << QColor(255, 136, 0);
        // 255 is 0x0000FF; the lowest byte is red, so this is pure red and not blue.
        QTest::newRow("decimal is blue-green-red") << "255" << QColor(255, 0, 0);
        // 16711680 is 0xFF0000, which sets the third byte, the blue one.
        QTest::newRow("decimal blue") << "16711680" << QColor(0, 0, 255);
        // The same digits after # would be blue. The $ form is just the decimal number written in
        // hexadecimal.
        QTest::newRow("$ hexadecimal red") << "$0000FF" << QColor(255, 0, 0);
        QTest::newRow("$ hexadecimal blue") << "$FF0000" << QColor(0, 0, 255);
        QTest::newRow("$ hexadecimal green") << "$00ff00" << QColor(0, 255, 0);
        // As 32 bits this is 0xFF00000F: the top byte marks a system colour and 15 is the index of
        // the button face, hence the same grey as clBtnFace.
        QTest::newRow("system colour as number") << "-16777201" << QColor(0xF0, 0xF0, 0xF0);
    }
    void colourNotation()
    {
        QFETCH(QString, text);
        QFETCH(QColor, farbe);
        QCOMPARE(StringToColor(text), farbe);
    }

    // Near misses of the valid forms: wrong digits, wrong lengths after #, a bare prefix, trailing
    // letters, a leading blank that is not trimmed, and the C form of hexadecimal.
    void invalidColourTexts_data()
    {
        QTest::addColumn<QString>("text");
        // The text doubles as the name of its data row, so a failure shows which one was accepted.
        for (const char* t : {"rot", "#GG0000", "#12345", "#1234567", "$", "$xyz", "12abc", " clRed", "clWeb", "0x00FF00"})
            QTest::newRow(t) << QString::fromLatin1(t);
    }
    void invalidColourTexts()
    {
        QFETCH(QString, text);
        // The type matters: another exception, or a colour returned in place of one, fails the
        // test.
        QVERIFY_THROWS_EXCEPTION(ConvertError, StringToColor(text));
    }

    // On the scoreboard: the font colour, the defaults of the colour rule, and what an invalid
    // text does (the error box of the program, the board stays and the pass stops there).
    void colourRule_data()
    {
        QTest::addColumn<QString>("farbe");
        QTest::addColumn<QString>("farbeBlitz");
        QTest::addColumn<QString>("option");
        // Whether the team in row 1 of the standings plays in the game on the court.
        QTest::addColumn<bool>("hervorgehoben");
        QTest::addColumn<QColor>("erwartet");   // invalid: an error is reported
        QTest::newRow("Farbe") << "#102030" << "#FF0000" << "1" << false << QColor(0x10, 0x20, 0x30);
        QTest::newRow("empty Farbe is black") << "" << "#FF0000" << "1" << false << QColor(Qt::black);
        QTest::newRow("highlighted with live standings") << "#102030" << "#00FF00" << "1" << true << QColor(0, 255, 0);
        // The two columns have different defaults: an empty Farbe gives black, an empty
        // FarbeBlitztabelle gives red.
        QTest::newRow("highlighted, empty FarbeBlitztabelle is red") << "#102030" << "" << "1" << true << QColor(255, 0, 0);
        QTest::newRow("highlighted without live standings") << "#102030" << "#00FF00" << "0" << true << QColor(0x10, 0x20, 0x30);
        QTest::newRow("highlighted without live standings, empty Farbe") << "" << "#00FF00" << "0" << true << QColor(Qt::black);
        // "rot" would throw if it were converted. That clRed comes out shows the highlight column
        // is left alone while the option is "0".
        QTest::newRow("invalid FarbeBlitztabelle is not read without live standings") << "clRed" << "rot" << "0" << true << QColor(255, 0, 0);
        // The default QColor is invalid, which colourRule takes as the sign that an error box is
        // expected.
        QTest::newRow("invalid Farbe") << "gelb" << "" << "1" << false << QColor();
        QTest::newRow("invalid FarbeBlitztabelle") << "clRed" << "rot" << "1" << true << QColor();
    }
    // Follows a single cell, the points in row 1 of the standings. Its neighbours show whether the
    // pass went on after it or stopped there.
    void colourRule()
    {
        QFETCH(QString, farbe);
        QFETCH(QString, farbeBlitz);
        QFETCH(QString, option);
        QFETCH(bool, hervorgehoben);
        QFETCH(QColor, erwartet);

        Umgebung u;
        Spiel s = vorbereiten(u);
        u.option(QStringLiteral("blitztabelle"), option);
        // Row 1 of the standings: a team of the game on the court, or not.
        const QString erster = u.wert(QStringLiteral("select mannschaften_id from tabellenanzeige where flaeche = '0' and platz = 1"));
        const QString zweiter = u.wert(QStringLiteral("select mannschaften_id from tabellenanzeige where flaeche = '0' and platz = 2"));
        const QString dritter = u.wert(QStringLiteral("select mannschaften_id from tabellenanzeige where flaeche = '0' and platz = 3"));
        // The right team is the third in both cases, so the left one alone decides whether row 1
        // is highlighted.
        s.zeile.mannschaftLinks = hervorgehoben ? erster : zweiter;
        s.zeile.mannschaftRechts = dritter;
        // vorbereiten has already written the row with the original teams; it is written again so
        // that the board reads the chosen ones.
        u.anzeigeZeile(s.zeile);
        u.layout(QStringLiteral("Punkte1-Spiel"), QStringLiteral("farbe"), farbe);
        u.layout(QStringLiteral("Punkte1-Spiel"), QStringLiteral("farbeblitztabelle"), farbeBlitz);
        TFormKorvatSpiel* brett = u.zeigen();
        if (erwartet.isValid()) {
            // A valid colour must be reached without any box, not by way of an error that leaves a
            // matching colour behind.
            QVERIFY(dialogseam::shown().isEmpty());
            QCOMPARE(brett->LPunkte[0]->fontColor(), erwartet);
            // The cells after it in the row are laid out.
            QVERIFY(!brett->LAnzSpiele[0]->caption().isEmpty());
        } else {
            QCOMPARE(dialogseam::shown().size(), 1);
            QCOMPARE(dialogseam::shown().first().kind, QStringLiteral("fehler"));
            QCOMPARE(dialogseam::shown().first().caption, QStringLiteral("Tavlux"));
            QVERIFY(dialogseam::shown().first().text.contains(QStringLiteral("kein gültiger Integerwert")));
            // The filling stopped at the cell: the cells after it were neither laid out nor filled.
            QVERIFY(brett->LAnzSpiele[0]->caption().isEmpty());
            // Row 2 is empty as well, so the error ends the whole filling and not just the current
            // row.
            QVERIFY(brett->LPlatz[1]->caption().isEmpty());
            QVERIFY(brett->isVisible());
            // The failed layout must not cost the board its events: it stays registered and can
            // still react to the game.
            QVERIFY(brett->IBEventsKorvatSpiel->registered());
        }
    }

    // One set of empty columns is given to a text, the bar, a logo and a table graphic, because
    // their defaults differ in size: texts fit their caption, pictures become 100 by 100.
    void emptyColumnsTakeTheirDefaults()
    {
        Umgebung u;
        vorbereiten(u);
        // Two columns are filled on purpose: Sichtbar so that the elements are shown, and right
        // alignment to prove that it is ignored while the width is empty.
        const QMap<QString, QString> leer{{"links", ""}, {"oben", ""}, {"breite", ""}, {"hoehe", ""}, {"groesse", ""},
                                           {"farbe", ""}, {"ausrichtung", "2"}, {"sichtbar", "1"}};
        zeileSetzen(u, QStringLiteral("Wettbewerb-Spiel"), leer);
        zeileSetzen(u, QStringLiteral("Linie-Spiel"), leer);
        zeileSetzen(u, QStringLiteral("Logo-Spiel"), leer);
        zeileSetzen(u, QStringLiteral("Grafik1-Spiel"), leer);
        u.layoutBild(QStringLiteral("Logo-Spiel"), tavluxtest::png(Qt::red));
        u.option(QStringLiteral("lvinbild"), QStringLiteral("0"));
        TFormKorvatSpiel* brett = u.zeigen();

        TLabel* l = brett->LWettbewerb;
        QCOMPARE(l->pos(), QPoint(20, 20));
        QVERIFY(l->autoSize());
        QCOMPARE(l->width(), QFontMetrics(l->font()).horizontalAdvance(l->caption()));
        QCOMPARE(l->horizontalAlignment(), Qt::AlignLeft);   // no width: the alignment stays
        // The default font height is positive, unlike that of a stored size: it stands for the
        // height of the whole line, which the next check measures with one pixel of tolerance for
        // rounding.
        QCOMPARE(l->fontHeight(), 20);
        QVERIFY(qAbs(QFontMetrics(l->font()).height() - 20) <= 1);
        QCOMPARE(l->fontColor(), QColor(Qt::black));
        // With an empty caption the width check above would hold trivially, 0 against 0.
        QVERIFY(!l->caption().isEmpty());

        QCOMPARE(brett->DrawLinie->pos(), QPoint(20, 20));
        QCOMPARE(brett->DrawLinie->height(), 20);
        QCOMPARE(brett->DrawLinie->color(), QColor(Qt::black));

        QCOMPARE(brett->Logo->geometry(), QRect(20, 20, 100, 100));
        QCOMPARE(brett->GPlatz[0]->geometry(), QRect(20, 20, 100, 100));
    }

    // A stored Groesse of 30 gives the font height -30, an empty one the default 20. Alignment
    // codes 0, 1 and 2 mean left, centred and right.
    void sizeFontAlignmentAndText_data()
    {
        QTest::addColumn<QString>("breite");
        QTest::addColumn<QString>("ausrichtung");
        QTest::addColumn<QString>("groesse");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("ausrichtungDanach");   // Qt::Alignment
        QTest::addColumn<int>("schrifthoehe");
        QTest::addColumn<QString>("beschriftung");
        QTest::newRow("left") << "300" << "0" << "30" << "" << int(Qt::AlignLeft) << -30 << ":";
        QTest::newRow("centred") << "300" << "1" << "30" << "" << int(Qt::AlignHCenter) << -30 << ":";
        QTest::newRow("right") << "300" << "2" << "" << "" << int(Qt::AlignRight) << 20 << ":";
        // "x" is no known code, so the centring left by the first activation must survive.
        QTest::newRow("another alignment keeps the previous one") << "300" << "x" << "30" << "" << int(Qt::AlignHCenter) << -30 << ":";
        // The text is trimmed only to decide whether there is one. Blanks alone count as none and
        // the separator keeps its ":".
        QTest::newRow("blank text keeps the caption") << "300" << "1" << "30" << "   " << int(Qt::AlignHCenter) << -30 << ":";
        QTest::newRow("text is taken untrimmed") << "300" << "1" << "30" << " - " << int(Qt::AlignHCenter) << -30 << " - ";
    }
    // Needs two activations: the first sets a known starting state with the default layout, the
    // second applies the columns under test to the same label.
    void sizeFontAlignmentAndText()
    {
        QFETCH(QString, breite);
        QFETCH(QString, ausrichtung);
        QFETCH(QString, groesse);
        QFETCH(QString, text);
        QFETCH(int, ausrichtungDanach);
        QFETCH(int, schrifthoehe);
        QFETCH(QString, beschriftung);

        Umgebung u;
        vorbereiten(u);
        // The default layout centres the separator; the first activation puts that in place.
        u.layout(QStringLiteral("Trennung-Tore"), QStringLiteral("text"), QString());
        TFormKorvatSpiel* brett = u.zeigen();
        // Guards the starting point: unless the label is centred here, the case that keeps the
        // previous alignment proves nothing.
        QCOMPARE(brett->LTrennungTore->horizontalAlignment(), Qt::AlignHCenter);

        zeileSetzen(u, QStringLiteral("Trennung-Tore"),
                    {{"breite", breite}, {"ausrichtung", ausrichtung}, {"groesse", groesse}, {"text", text},
                     {"links", "400"}, {"oben", "300"}, {"hoehe", "77"}});
        // The open board does not pick up changed layout rows by itself; they are read again at an
        // activation.
        neuAktivieren(brett);
        TLabel* l = brett->LTrennungTore;
        QCOMPARE(l->geometry(), QRect(400, 300, breite.toInt(), 77));
        // A stored width switches automatic sizing off, otherwise the label would shrink to its
        // caption and the alignment would not show.
        QVERIFY(!l->autoSize());
        QCOMPARE(int(l->horizontalAlignment()), ausrichtungDanach);
        QCOMPARE(l->fontHeight(), schrifthoehe);
        // A negative height is the pixel size of the letters, so -30 must give a font of 30
        // pixels. The positive default is a line height and has no such direct counterpart.
        if (schrifthoehe < 0)
            QCOMPARE(l->font().pixelSize(), -schrifthoehe);
        QCOMPARE(l->caption(), beschriftung);
    }

    // Takes rows away, lets the board open and checks what it put back: the names, the hidden
    // state, the ids and the exact number.
    void missingRowsAreAddedHiddenAndCommittedAtOnce()
    {
        Umgebung u;
        vorbereiten(u);
        u.sql(QStringLiteral("delete from darstellung where name like 'Grafik5%' or name like 'Platz6%' "
                             "or name like 'Zweit:%' or name = 'Linie-Spiel' or name = 'Zeit'"));
        // The row stays in the table under a name that differs in case only. The board must not
        // accept it and has to add Tore-Links beside it.
        u.sql(QStringLiteral("update darstellung set name = 'tore-links' where name = 'Tore-Links'"));
        // Counted after the deletions, so the difference later is exactly what the board added.
        const int vorher = u.wert(QStringLiteral("select count(*) from darstellung")).toInt();
        TFormKorvatSpiel* brett = u.zeigen();

        // While the board is open, the other connection sees them: they were committed at once.
        for (const char* name : {"Grafik5-Spiel", "Platz6-Spiel", "Zweit:TextTore-Spiel", "Linie-Spiel", "Zeit", "Tore-Links"}) {
            QCOMPARE(anzahl(u, QLatin1String(name)), 1);
            // In SQL, joining with a null gives null, so this also fails if either column was left
            // empty.
            QCOMPARE(u.wert(QStringLiteral("select sichtbar || '/' || ausblenden from darstellung where name = '%1'")
                                .arg(QLatin1String(name))),
                     QStringLiteral("0/0"));
        }
        // Rows a look-up added carry the alignment "0" too; the seeded ones do not.
        QCOMPARE(u.wert(QStringLiteral("select coalesce(ausrichtung, '-') from darstellung where name = 'Zeit'")), QStringLiteral("0"));
        // "-" stands for null, which keeps a column without a value apart from one that holds "0".
        QCOMPARE(u.wert(QStringLiteral("select coalesce(ausrichtung, '-') from darstellung where name = 'Grafik5-Spiel'")), QStringLiteral("-"));
        QVERIFY(u.wert(QStringLiteral("select count(*) from darstellung where darstellung_id is null")) == QLatin1String("0"));
        QVERIFY(!u.sichtbar("LZeit"));
        QVERIFY(!u.sichtbar("DrawLinie"));
        QVERIFY(!u.sichtbar("LToreLinks"));
        // Hintergrund-Spiel is never added.
        const int danach = u.wert(QStringLiteral("select count(*) from darstellung")).toInt();
        // The nine are the deleted names plus Tore-Links; the renamed row was already counted in
        // vorher and is still there.
        QCOMPARE(danach, vorher + 9);

        // A second activation adds nothing.
        neuAktivieren(brett);
        // The added rows are found again by name, so activating repeatedly does not let the table
        // grow.
        QCOMPARE(u.wert(QStringLiteral("select count(*) from darstellung")).toInt(), danach);
        QCOMPARE(anzahl(u, QStringLiteral("Zeit")), 1);
        QVERIFY(dialogseam::shown().isEmpty());
    }

    void background_data()
    {
        QTest::addColumn<QString>("zustand");   // "fehlt", "leer" or a colour text
        QTest::addColumn<QColor>("farbe");
        // A missing row and an empty colour both end in black, but the missing row must also stay
        // missing, which background checks at its end.
        QTest::newRow("no row") << "fehlt" << QColor(Qt::black);
        QTest::newRow("empty Farbe") << "leer" << QColor(Qt::black);
        QTest::newRow("colour") << "#0B1F3A" << QColor(0x0B, 0x1F, 0x3A);
        QTest::newRow("constant") << "clTeal" << QColor(0, 128, 128);
    }
    void background()
    {
        QFETCH(QString, zustand);
        QFETCH(QColor, farbe);
        Umgebung u;
        vorbereiten(u);
        if (zustand == QLatin1String("fehlt"))
            u.sql(QStringLiteral("delete from darstellung where name = 'Hintergrund-Spiel'"));
        else
            u.layout(QStringLiteral("Hintergrund-Spiel"), QStringLiteral("farbe"), zustand == QLatin1String("leer") ? QString() : zustand);
        TFormKorvatSpiel* brett = u.zeigen();
        QCOMPARE(brett->Hintergrundfarbe(), farbe);
        // Reads a painted pixel near the corner, since the getter alone would not show that the
        // colour reaches the screen. The spot has to be clear of other elements.
        QCOMPARE(brett->Zeichenflaeche->grab(QRect(5, 5, 1, 1)).toImage().pixelColor(0, 0), farbe);
        // Opening the board adds rows for missing elements, but not for the background: 0 stays 0.
        QCOMPARE(anzahl(u, QStringLiteral("Hintergrund-Spiel")), zustand == QLatin1String("fehlt") ? 0 : 1);
    }

    // A lower-case row is not used for Zeit: a new hidden row is added next to it and the old one
    // stays as it was.
    void namesAreComparedExactly()
    {
        Umgebung u;
        vorbereiten(u);
        u.sql(QStringLiteral("update darstellung set name = 'zeit' where name = 'Zeit'"));
        u.zeigen();
        QCOMPARE(anzahl(u, QStringLiteral("Zeit")), 1);
        QCOMPARE(anzahl(u, QStringLiteral("zeit")), 1);
        QVERIFY(!u.sichtbar("LZeit"));
    }

    // Goes through the life of a logo on one open board: shown from a JPEG, kept when a GIF
    // arrives, and reported when the data is broken. The order matters, as the GIF step needs the
    // earlier picture.
    void pictureElements()
    {
        Umgebung u;
        vorbereiten(u);
        // The picture is deliberately larger than the 50 by 40 in the row of Bild-Spiel, so the
        // check can tell which of the two sizes won.
        const QByteArray rot = tavluxtest::png(Qt::red, {300, 200});
        zeileSetzen(u, QStringLiteral("Bild-Spiel"), {{"sichtbar", "1"}, {"links", "10"}, {"oben", "11"}, {"breite", "50"}, {"hoehe", "40"}});
        u.layoutBild(QStringLiteral("Bild-Spiel"), rot);
        zeileSetzen(u, QStringLiteral("Logo-Spiel"), {{"sichtbar", "1"}, {"links", "30"}, {"oben", "31"}, {"breite", "90"}, {"hoehe", "84"}});
        u.layoutBild(QStringLiteral("Logo-Spiel"), tavluxtest::jpeg(Qt::blue));
        // Visible by its row but with no picture, the opposite case to the two above.
        zeileSetzen(u, QStringLiteral("Logo2-Spiel"), {{"sichtbar", "1"}});
        TFormKorvatSpiel* brett = u.zeigen();

        // Bild takes its picture's size; the logos stretch theirs.
        QCOMPARE(brett->Bild->geometry(), QRect(10, 11, 300, 200));
        QVERIFY(u.sichtbar("Bild"));
        QCOMPARE(brett->Logo->geometry(), QRect(30, 31, 90, 84));
        QVERIFY(brett->Logo->hasPicture());
        // The centre of the logo: 30 + 90 / 2 = 75 and 31 + 84 / 2 = 73.
        const QColor mitte = brett->Zeichenflaeche->grab(QRect(75, 73, 1, 1)).toImage().pixelColor(0, 0);
        // JPEG is lossy, so the colour is checked against limits and not for exact blue.
        QVERIFY2(mitte.blue() > 200 && mitte.red() < 60, qPrintable(mitte.name()));
        // No picture stored: hidden although visible by its row.
        QVERIFY(!u.sichtbar("Logo2"));

        // A GIF (or any other kind) keeps the picture shown before, and the element stays visible.
        static const char gif[] = "GIF89a\x01\x00\x01\x00\x00\x00\x00;";
        // The data contains zero bytes, so its length comes from sizeof; the 1 taken off is the
        // terminating zero of the literal.
        u.layoutBild(QStringLiteral("Logo-Spiel"), QByteArray(gif, sizeof gif - 1));
        neuAktivieren(brett);
        QVERIFY(u.sichtbar("Logo"));
        QVERIFY(brett->Logo->hasPicture());
        // Still the blue of the JPEG, so the old picture was kept and not replaced by an empty
        // one.
        QCOMPARE(brett->Logo->picture().pixelColor(5, 5).blue() > 200, true);

        // Data that starts like a PNG but does not decode is an error of the activation.
        u.layoutBild(QStringLiteral("Logo-Spiel"), QByteArray("\x89PNG\r\n\x1a\nkaputt", 14));
        // The 14 bytes are the 8 of the PNG signature and the 6 of "kaputt".
        neuAktivieren(brett);
        // Exactly one box also shows that the GIF before was passed over without a message.
        QCOMPARE(dialogseam::shown().size(), 1);
        QCOMPARE(dialogseam::shown().first().kind, QStringLiteral("fehler"));
        QVERIFY(dialogseam::shown().first().text.contains(QStringLiteral("Logo-Spiel")));
    }

    // The board remembers the last failure. The same one again is silent, a different one is
    // shown, and an activation without an error clears the memory.
    void anErrorOfTheActivationIsReportedOnce()
    {
        Umgebung u;
        vorbereiten(u);
        u.layout(QStringLiteral("Tore-Links"), QStringLiteral("farbe"), QStringLiteral("grün"));
        TFormKorvatSpiel* brett = u.zeigen();
        QCOMPARE(dialogseam::shown().size(), 1);
        // The same failure at the next activations (each closing of its box brings one) is not
        // shown again; a different one is.
        neuAktivieren(brett);
        neuAktivieren(brett);
        QCOMPARE(dialogseam::shown().size(), 1);
        // Another invalid text gives another message, so this counts as a new failure although the
        // element and the column are the same.
        u.layout(QStringLiteral("Tore-Links"), QStringLiteral("farbe"), QStringLiteral("blau"));
        neuAktivieren(brett);
        QCOMPARE(dialogseam::shown().size(), 2);
        // A valid colour lets one activation succeed. After that the "blau" already reported
        // counts as new and brings the third box.
        u.layout(QStringLiteral("Tore-Links"), QStringLiteral("farbe"), QStringLiteral("#FFFFFF"));
        neuAktivieren(brett);
        u.layout(QStringLiteral("Tore-Links"), QStringLiteral("farbe"), QStringLiteral("blau"));
        neuAktivieren(brett);
        QCOMPARE(dialogseam::shown().size(), 3);
    }

    // Team names come from the database and may contain markup characters. Qt labels guess the
    // format by default, so plain text has to be set for the name to appear as stored.
    void labelsShowPlainText()
    {
        Umgebung u;
        Spiel s = vorbereiten(u);
        // The board shows the sides mirrored: the name of the row's right team appears in
        // LLangnameLinks.
        s.zeile.nameLangRechts = QStringLiteral("<b>Team</b> &amp; Co");
        u.anzeigeZeile(s.zeile);
        TFormKorvatSpiel* brett = u.zeigen();
        QCOMPARE(brett->LLangnameLinks->textFormat(), Qt::PlainText);
        QCOMPARE(brett->LLangnameLinks->text(), QStringLiteral("<b>Team</b> &amp; Co"));
        // Goes over the labels found under the drawing area, so a label added later without the
        // plain format fails here and is named in the message.
        for (TLabel* l : brett->Zeichenflaeche->findChildren<TLabel*>())
            QVERIFY2(l->textFormat() == Qt::PlainText, qPrintable(l->objectName()));
    }
};

TAVLUX_TEST_MAIN(TestTavluxLayout)
#include "test_tavlux_layout.moc"
