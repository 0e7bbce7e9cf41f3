// The default layout as the hall sees it: a grab of the 1920 x 1080 canvas, checked pixel by
// pixel where it matters (background, bar, a team graphic in its place, the goals inside their
// field) and saved as a screenshot under the build's tests folder.
#include "tests/display/scoreboard_helper.h"

using tavluxtest::Spielzeile;
using tavluxtest::Umgebung;

namespace {

// The background is compared exactly, channel for channel. Yellow is exact on the bar but has a
// tolerance in farbRahmen, because the edges of digits can be smoothed.
const QColor kHintergrund(0x0B, 0x1F, 0x3A);
const QColor kGelb(0xFF, 0xD2, 0x00);

// Each channel is judged on its own and the limit is inclusive: with a tolerance of 8, a red of
// 200 accepts 192 to 208.
bool nahe(const QColor& a, const QColor& b, int toleranz = 40)
{
    return qAbs(a.red() - b.red()) <= toleranz && qAbs(a.green() - b.green()) <= toleranz
           && qAbs(a.blue() - b.blue()) <= toleranz;
}

// The box around every pixel of that colour within the region.
QRect farbRahmen(const QImage& bild, const QRect& bereich, const QColor& farbe)
{
    // The box starts as a null QRect, and united() with a null rectangle gives the other one, so
    // the first hit sets it. Without a hit it stays null, which the callers test with isNull() or
    // isValid().
    QRect box;
    // bottom() and right() are the last row and column inside the rectangle, hence <=. A region of
    // 380 rows from y = 700 ends at 1079, the last row of the canvas.
    for (int y = bereich.top(); y <= bereich.bottom(); ++y)
        for (int x = bereich.left(); x <= bereich.right(); ++x)
            if (nahe(bild.pixelColor(x, y), farbe, 20))
                box = box.united(QRect(x, y, 1, 1));
    return box;
}

// The row is handed back with the competition so that a test can change single fields and write it
// again, or look up the colours of the two teams.
struct Spieltag {
    testsupport::Competition c;
    Spielzeile zeile;
};

// Writes everything into the database through u.schreiber and the helpers. Both tests call it
// before zeigen(), so the data is there when the board opens.
Spieltag aufbauen(Umgebung& u, const QString& blitz)
{
    testsupport::CompetitionBuilder b(u.schreiber);
    Spieltag s;
    s.c = b.tournament();
    // farbeVon repeats this table and must keep the same colours in the same order, since it works
    // out the expected colour from the team's index alone.
    const QColor farben[] = {QColor(200, 30, 30), QColor(30, 120, 220), QColor(40, 170, 60), QColor(230, 140, 20),
                             QColor(140, 60, 190), QColor(20, 170, 170), QColor(220, 220, 220), QColor(120, 80, 40),
                             QColor(250, 120, 180), QColor(90, 90, 90), QColor(160, 200, 40), QColor(30, 60, 140)};
    // The graphic is stored per club but looked up per team, so the two playing teams need clubs
    // of their own. The colours repeat after twelve: the team at index 12 gets the first one
    // again.
    for (int i = 0; i < s.c.teams.size(); ++i)
        u.vereinsGrafik(s.c.teams[i].clubId, tavluxtest::png(farben[i % 12], {128, 128}));
    u.option(QStringLiteral("blitztabelle"), blitz);
    // A few games played, so the table has something to say.
    const auto& g = s.c.games;
    // Game 0 is left out because it is the one on the court. The results become 2:1, 3:2, 4:0 and
    // 5:1, and the competition must have at least five games.
    for (int i : {1, 2, 3, 4}) {
        u.sql(QStringLiteral("update spiele set tore1 = :A, tore2 = :B, gespielt = 'J' where spiel_id = :Id"),
              {{"A", QString::number(i + 1)}, {"B", QString::number(i % 3)}, {"Id", QString::number(g[i].id)}});
    }
    s.zeile.nameLangLinks = g[0].name1;
    s.zeile.nameLangRechts = g[0].name2;
    s.zeile.nameKurzLinks = g[0].name1;
    s.zeile.nameKurzRechts = g[0].name2;
    // These are the row's sides. The board mirrors them, so 3:1 here appears as 1 on the left and
    // 3 on the right.
    s.zeile.toreLinks = QStringLiteral("3");
    s.zeile.toreRechts = QStringLiteral("1");
    s.zeile.minuten = QStringLiteral("4");
    s.zeile.sekunden = QStringLiteral("27");
    s.zeile.mannschaftLinks = QString::number(g[0].team1);
    s.zeile.mannschaftRechts = QString::number(g[0].team2);
    s.zeile.spielId = QString::number(g[0].id);
    s.zeile.spielname = QStringLiteral("Gruppe A");
    u.tabellenAnfrage(s.c.id);
    u.anzeigeZeile(s.zeile);
    u.signal(QStringLiteral("TOR1"));
    return s;
}

QColor farbeVon(const testsupport::Competition& c, int team)
{
    const QColor farben[] = {QColor(200, 30, 30), QColor(30, 120, 220), QColor(40, 170, 60), QColor(230, 140, 20),
                             QColor(140, 60, 190), QColor(20, 170, 170), QColor(220, 220, 220), QColor(120, 80, 40),
                             QColor(250, 120, 180), QColor(90, 90, 90), QColor(160, 200, 40), QColor(30, 60, 140)};
    for (int i = 0; i < c.teams.size(); ++i)
        if (c.teams[i].id == team)
            return farben[i % 12];
    // An invalid colour reads as 0, 0, 0. Every colour in the table has a channel well above 8, so
    // an unknown team fails the comparisons with that tolerance.
    return QColor();
}

}

class TestTavluxCanvas : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test function, so a box recorded by an earlier test cannot count against
    // the next one.
    void init() { dialogseam::clear(); }

    void defaultLayoutOnTheCanvas()
    {
        Umgebung u;
        Spieltag s = aufbauen(u, QStringLiteral("1"));
        TFormKorvatSpiel* brett = u.zeigen();
        QVERIFY(dialogseam::shown().isEmpty());
        // The window fills its 1920 x 1080 screen, maximised and without border.
        QVERIFY(brett->windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(brett->windowState() & Qt::WindowMaximized);
        QCOMPARE(brett->geometry(), QRect(0, 0, 1920, 1080));

        const QImage bild = brett->Zeichenflaeche->grab().toImage();
        // The positions below are canvas coordinates. They only match image pixels if the grab has
        // exactly this size.
        QCOMPARE(bild.size(), QSize(1920, 1080));
        const QString datei = tavluxtest::screenshotOrdner() + QStringLiteral("/tavlux_default_layout.png");
        QVERIFY(bild.save(datei));
        qInfo("screenshot: %s", qPrintable(datei));

        // Background where no element stands.
        for (QPoint p : {QPoint(8, 600), QPoint(1912, 600), QPoint(960, 1078), QPoint(1000, 690)})
            QVERIFY2(bild.pixelColor(p) == kHintergrund, qPrintable(bild.pixelColor(p).name()));
        // The bar across the screen under the competition name.
        for (int x : {0, 500, 960, 1919})
            QCOMPARE(bild.pixelColor(x, 105), kGelb);
        // Background at 100 and 111 with yellow at 105 limits the bar to the rows 101 to 110.
        QCOMPARE(bild.pixelColor(960, 100), kHintergrund);
        QCOMPARE(bild.pixelColor(960, 111), kHintergrund);

        // The left graphic is the row's right team (mirrored) and fills its rectangle.
        const QColor links = farbeVon(s.c, s.zeile.mannschaftRechts.toInt());
        // The corners are sampled two pixels inside, at (62, 217) and (277, 432), and the
        // background two pixels to the left, at x = 58. Together they show that the picture is
        // scaled to the rectangle and does not spill over on that side.
        const QRect grafik(60, 215, 220, 220);
        for (QPoint p : {grafik.topLeft() + QPoint(2, 2), grafik.center(), grafik.bottomRight() - QPoint(2, 2)})
            QVERIFY2(nahe(bild.pixelColor(p), links, 8), qPrintable(bild.pixelColor(p).name()));
        QCOMPARE(bild.pixelColor(grafik.left() - 2, grafik.center().y()), kHintergrund);
        const QColor rechts = farbeVon(s.c, s.zeile.mannschaftLinks.toInt());
        QVERIFY(nahe(bild.pixelColor(QRect(1640, 215, 220, 220).center()), rechts, 8));

        // The goals: big yellow digits inside their fields, nothing of them outside.
        const QRect toreLinks = brett->LToreLinks->geometry();
        QCOMPARE(toreLinks, QRect(300, 190, 520, 300));
        // The search area is larger than the field, x 270 to 819 and y 160 to 519. Otherwise the
        // contains() check could not notice digits sticking out on the left, above or below.
        const QRect umgebung = toreLinks.adjusted(-30, -30, 0, 30) & QRect(0, 112, 1920, 968);
        const QRect ziffer = farbRahmen(bild, umgebung, kGelb);
        QVERIFY(ziffer.isValid());
        QVERIFY2(toreLinks.contains(ziffer), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(ziffer.x()).arg(ziffer.y()).arg(ziffer.width()).arg(ziffer.height())));
        QVERIFY2(ziffer.height() > 150, "the goals are read from the end of the hall");
        // Centred in the field.
        QVERIFY(qAbs(ziffer.center().x() - toreLinks.center().x()) < 30);
        const QRect zifferRechts = farbRahmen(bild, brett->LToreRechts->geometry(), kGelb);
        QVERIFY(zifferRechts.height() > 150);
        QVERIFY(zifferRechts.width() > ziffer.width());   // "3" is wider than "1"

        // The standings are there, with the two playing teams in their colour.
        QVERIFY(!brett->LPlatz[0]->isHidden());
        int hervorgehoben = 0;
        for (int i = 0; i < 8; ++i)
            hervorgehoben += brett->LPlatz[i]->fontColor() == QColor(0xFF, 0x5A, 0x3C);
        // A playing team placed below eighth has no line on the board, so the expected number of
        // coloured lines is counted from the table data and not fixed at two.
        const int plaetzeDerSpieler = u.wert(QStringLiteral("select count(*) from tabellenanzeige where flaeche = '0' "
                                                             "and platz <= 8 and mannschaften_id in (%1, %2)")
                                                 .arg(s.zeile.mannschaftLinks, s.zeile.mannschaftRechts)).toInt();
        QCOMPARE(hervorgehoben, plaetzeDerSpieler);
    }

    void gameAddedAtTheMatchdayAndNoGame()
    {
        Umgebung u;
        Spieltag s = aufbauen(u, QStringLiteral("0"));
        // "j" marks a game added at the matchday, which keeps the standings empty; "V" as the half
        // stands for overtime.
        s.zeile.ausblenden = QStringLiteral("j");
        s.zeile.halbzeit = QStringLiteral("V");
        s.zeile.spielname = QStringLiteral("Entscheidungsspiel");
        u.anzeigeZeile(s.zeile);
        TFormKorvatSpiel* brett = u.zeigen();
        // Waits until the board has handled the event, so the grab shows its result.
        QVERIFY(u.signalUndWarten("SPIELSTART1", "Spielstart1"));
        const QImage bild = brett->Zeichenflaeche->grab().toImage();
        const QString datei = tavluxtest::screenshotOrdner() + QStringLiteral("/tavlux_overtime_added_game.png");
        QVERIFY(bild.save(datei));
        qInfo("screenshot: %s", qPrintable(datei));
        // The standings area is empty background.
        QVERIFY(farbRahmen(bild, QRect(0, 700, 1920, 380), QColor(0xFF, 0xFF, 0xFF)).isNull());

        // The row must be gone before the event is sent, because the board reads it again while
        // handling Spielende1.
        u.keineAnzeigeZeile();
        QVERIFY(u.signalUndWarten("SPIELENDE1", "Spielende1"));
        const QImage leer = brett->Zeichenflaeche->grab().toImage();
        const QString datei2 = tavluxtest::screenshotOrdner() + QStringLiteral("/tavlux_between_games.png");
        QVERIFY(leer.save(datei2));
        qInfo("screenshot: %s", qPrintable(datei2));
        // No goals and no time between games.
        QVERIFY(farbRahmen(leer, QRect(300, 190, 1320, 300), kGelb).isNull());
    }
};

TAVLUX_TEST_MAIN(TestTavluxCanvas)
#include "test_tavlux_canvas.moc"
