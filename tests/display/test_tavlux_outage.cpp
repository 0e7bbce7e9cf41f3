// The scoreboard through a database outage, with the real server killed (SIGKILL) and started
// again: the board notices it, says so once, stays on screen and usable, tries again by itself,
// and once the server answers it registers its events, reads the display row and the standings
// anew and follows the game. Also with the real error box, which must neither stack nor stop the
// retries, and with the board itself starting the killed server through its connect handler.
#include "common/mifehler.h"
#include "common/wexeltimer.h"
#include "platform/dbserver.h"
#include "platform/tickcounter.h"
#include "tests/display/scoreboard_helper.h"
#include <QElapsedTimer>
#include <QMessageBox>
#include <functional>
#include <QPushButton>
#include <QTimer>

using tavluxtest::Spiel;
using tavluxtest::Spielzeile;
using tavluxtest::Umgebung;
using testsupport::TestServer;

namespace {

constexpr int kErkennen = 10000;   // the listener pings every 5 s
const QString kMeldung = QStringLiteral("Fehler bei den Ereignissen !");

// The outage and its end. Without a restart the server's binary is gone, so neither the board nor
// anybody else can start it again until the test does.
class Ausfall {
public:
    explicit Ausfall(Umgebung& u) : m_u(u), m_normal(Installation::current()) {}
    ~Ausfall()
    {
        Installation::setCurrent(m_normal);
        TestServer::instance().startServer();
    }

    void beginnen(bool neustartMoeglich = false)
    {
        if (!neustartMoeglich) {
            Installation ohne = m_normal;
            ohne.serverBinary = QStringLiteral("/nonexistent/firebird");
            Installation::setCurrent(ohne);
        }
        TestServer::instance().killServer();
        QVERIFY(!platform::serverAnswers(m_normal.port));
    }

    // The server runs again; mitBrett false keeps the board from attaching for the moment (its
    // settings name a file that is not there), so the test can change the data behind its back.
    void serverZurueck(bool mitBrett = true)
    {
        if (!mitBrett) {
            Installation daneben = m_normal;
            daneben.localDatabase += QStringLiteral(".fehlt");
            Installation::setCurrent(daneben);
        }
        TestServer::instance().startServer();
        schreiberVerbinden();
        if (mitBrett)
            Installation::setCurrent(m_normal);
    }

    void brettDarf() { Installation::setCurrent(m_normal); }

    // The matchday program's connection meets the loss only at its next statement, which fails;
    // the one after it connects again.
    void schreiberVerbinden()
    {
        try {
            m_u.wert(QStringLiteral("select 1 from rdb$database"));
        } catch (const db::Error&) {
        }
    }

private:
    Umgebung& m_u;
    Installation m_normal;
};

// A board following the first game of a tournament; its listener checks the connection every
// ping ms (0: never, so only a read finds the loss).
struct Feld {
    explicit Feld(int ping = 300) { brett->IBEventsKorvatSpiel->setPingInterval(ping); }
    Umgebung u;
    Spiel s = tavluxtest::spielAufDemFeld(u);
    TFormKorvatSpiel* brett = u.zeigen();
    Ausfall ausfall{u};
};

QStringList meldungen()
{
    QStringList m;
    for (const dialogseam::Shown& s : dialogseam::shown())
        m << s.kind + QLatin1Char('|') + s.caption + QLatin1Char('|') + s.text;
    return m;
}

const QStringList kEinmal{QStringLiteral("meldung|Fehler-Meldung|Fehler bei den Ereignissen !")};

// A goal of the row's right team, shown on the left of the scoreboard once TOR1 has come.
void torKommtAn(Umgebung& u, Spielzeile zeile, const QString& tore)
{
    zeile.toreRechts = tore;
    u.anzeigeZeile(zeile);
    QVERIFY(u.signalUndWarten("TOR1", "Tor1"));
    QCOMPARE(u.text("LToreLinks"), tore);
}

// With the real boxes. A modal box runs its own event loop, inside whatever the test waits in, so
// what the test does while one is open runs from here: beiBox is called every 20 ms with the
// board's open error box. Any other box is remembered and closed; it must not come.
class Boxen : public QObject {
public:
    Boxen()
    {
        dialogseam::enable(false);
        m_takt.setInterval(20);
        connect(&m_takt, &QTimer::timeout, this, [this] { pruefen(); });
        m_takt.start();
    }
    ~Boxen() override { dialogseam::enable(true); }

    std::function<void(TFormFehler*)> beiBox;
    int erschienen = 0;   // error boxes that came up
    int hoechstens = 0;   // error boxes open at once
    QStringList andere;   // texts of other boxes

    QString bilanz() const
    {
        return QStringLiteral("%1 erschienen, %2 zugleich, andere: %3").arg(erschienen).arg(hoechstens).arg(andere.join('|'));
    }
    static QString eineBox() { return QStringLiteral("1 erschienen, 1 zugleich, andere: "); }

private:
    void pruefen()
    {
        QList<TFormFehler*> offen;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* f = qobject_cast<TFormFehler*>(w); f && f->isVisible())
                offen << f;
            else if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                andere << box->text();
                box->reject();
            }
        }
        for (TFormFehler* f : offen)
            if (!m_bekannt.contains(f)) {
                ++erschienen;
                m_bekannt << f;
            }
        m_bekannt.removeIf([&](const QPointer<TFormFehler>& p) { return !p || !offen.contains(p.data()); });
        hoechstens = std::max(hoechstens, int(offen.size()));
        if (!offen.isEmpty() && beiBox)
            beiBox(offen.first());
    }
    QTimer m_takt;
    QList<QPointer<TFormFehler>> m_bekannt;
};

}

class TestTavluxOutage : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        TestServer::instance().startServer();   // a test before may have left it dead
        dialogseam::clear();
    }
    void cleanup() { platform::setFakeTickCount(std::nullopt); }

    // The whole outage at the listener's own pace: the board says so once, keeps its game and its
    // running clock, tries again without a word, and after the server is back shows what the
    // database holds by then, without any signal, and follows the game again.
    void followsTheGameAgainAfterTheServerWasKilled()
    {
        std::uint32_t tick = 7000000;
        platform::setFakeTickCount(tick);
        Umgebung u;
        Spiel s = tavluxtest::spielAufDemFeld(u, true, false);
        tavluxtest::uhrLaeuft(s.zeile, tick, 601000, tick);
        u.anzeigeZeile(s.zeile);
        tick += 1000;
        platform::setFakeTickCount(tick);
        TFormKorvatSpiel* brett = u.zeigen();
        QCOMPARE(u.text("LToreLinks"), QStringLiteral("1"));
        QCOMPARE(u.text("LZeit"), QStringLiteral("10:00"));
        QVERIFY(Timer->Enabled());

        Ausfall ausfall(u);
        ausfall.beginnen();
        QTRY_VERIFY_WITH_TIMEOUT(brett->getrennt(), kErkennen);
        QTRY_COMPARE(meldungen(), kEinmal);
        QVERIFY(!brett->IBEventsKorvatSpiel->registered());
        // Still on screen with the game it knew, its clock counting on.
        QVERIFY(brett->isVisible());
        QCOMPARE(u.text("LToreLinks"), QStringLiteral("1"));
        tick += 5000;
        platform::setFakeTickCount(tick);
        QTRY_COMPARE(u.text("LZeit"), QStringLiteral("9:55"));
        // Several attempts fail without another word.
        QTest::qWait(2 * TFormKorvatSpiel::WiederholungsIntervall + 500);
        QVERIFY(brett->getrennt());
        QCOMPARE(meldungen(), kEinmal);

        // The server is back; before the board gets through, the match window has written the
        // game as it stands now (a goal each, second half, clock stopped) and the standings moved.
        ausfall.serverZurueck(false);
        Spielzeile jetzt = s.zeile;
        jetzt.toreLinks = QStringLiteral("4");
        jetzt.toreRechts = QStringLiteral("2");
        jetzt.halbzeit = QStringLiteral("2");
        tavluxtest::uhrSteht(jetzt, 3, 21);
        u.anzeigeZeile(jetzt);
        u.sql(QStringLiteral("update tabellenanzeige set punkte1 = 42 where flaeche = '0' and platz = 1"));
        QTest::qWait(TFormKorvatSpiel::WiederholungsIntervall + 500);
        QVERIFY(brett->getrennt());

        ausfall.brettDarf();
        QTRY_VERIFY_WITH_TIMEOUT(!brett->getrennt(), 2 * TFormKorvatSpiel::WiederholungsIntervall);
        QVERIFY(brett->IBEventsKorvatSpiel->registered());
        QVERIFY(brett->aktiv());
        QCOMPARE(u.text("LToreLinks"), QStringLiteral("2"));
        QCOMPARE(u.text("LToreRechts"), QStringLiteral("4"));
        QCOMPARE(u.text("LHalbzeit"), QStringLiteral("2"));
        QCOMPARE(u.text("LZeit"), QStringLiteral("3:21"));
        QVERIFY(!Timer->Enabled());
        QCOMPARE(brett->LPunkte[0]->caption(), QStringLiteral("42"));
        QCOMPARE(meldungen(), kEinmal);
        torKommtAn(u, jetzt, QStringLiteral("3"));

        // A second outage is said again, once.
        dialogseam::clear();
        brett->IBEventsKorvatSpiel->setPingInterval(300);
        ausfall.beginnen();
        QTRY_COMPARE_WITH_TIMEOUT(meldungen(), kEinmal, kErkennen);
        ausfall.serverZurueck();
        QTRY_VERIFY_WITH_TIMEOUT(!brett->getrennt(), 2 * TFormKorvatSpiel::WiederholungsIntervall);
        torKommtAn(u, jetzt, QStringLiteral("5"));
        QCOMPARE(meldungen(), kEinmal);
    }

    // Nobody else starts the server: the board's connect handler does, at its next attempt.
    void theBoardStartsTheKilledServerItself()
    {
        Feld f;
        TFormKorvatSpiel* brett = f.brett;
        f.ausfall.beginnen(true);
        QTRY_VERIFY_WITH_TIMEOUT(brett->getrennt(), kErkennen);
        QTRY_VERIFY_WITH_TIMEOUT(!brett->getrennt(), 4 * TFormKorvatSpiel::WiederholungsIntervall);
        QVERIFY(platform::serverAnswers(Installation::current().port));
        QVERIFY(brett->IBEventsKorvatSpiel->registered());
        QCOMPARE(meldungen(), kEinmal);
        f.ausfall.schreiberVerbinden();
        torKommtAn(f.u, f.s.zeile, QStringLiteral("8"));
    }

    // A read that meets the loss (an event handled just as the server died) starts the same
    // outage: no exception box, one message although the listener reports the loss as well.
    void aReadThatMeetsTheLossStartsTheOutage_data()
    {
        QTest::addColumn<QString>("ereignis");
        QTest::newRow("Spielstart1") << "Spielstart1";
        QTest::newRow("Tor1") << "Tor1";
        QTest::newRow("StartZeit1") << "StartZeit1";
    }
    void aReadThatMeetsTheLossStartsTheOutage()
    {
        QFETCH(QString, ereignis);
        Feld f(0);   // the read finds the loss, not the ping
        TFormKorvatSpiel* brett = f.brett;
        f.ausfall.beginnen();
        brett->IBEventsKorvatSpielEventAlert(ereignis);
        QVERIFY(brett->getrennt());
        QTRY_COMPARE(meldungen(), kEinmal);
        QTest::qWait(300);
        QCOMPARE(meldungen(), kEinmal);
        QCOMPARE(f.u.text("LToreLinks"), QStringLiteral("1"));
        f.ausfall.serverZurueck();
        QTRY_VERIFY_WITH_TIMEOUT(!brett->getrennt(), 2 * TFormKorvatSpiel::WiederholungsIntervall);
        torKommtAn(f.u, f.s.zeile, QStringLiteral("4"));
        QCOMPARE(meldungen(), kEinmal);
    }

    // The real box, closed before the server is back: the activation that follows fails without a
    // further box, the attempts go on, and the board follows the game once the server answers.
    void theBoxClosedBeforeTheServerIsBack()
    {
        Feld f;
        TFormKorvatSpiel* brett = f.brett;
        Boxen boxen;
        QElapsedTimer offen;
        QString text, titel;
        bool aktivDahinter = true, getrenntDahinter = false;
        boxen.beiBox = [&](TFormFehler* box) {
            if (!offen.isValid()) {
                offen.start();
                text = box->LFehler->text();
                titel = box->windowTitle();
                aktivDahinter = brett->aktiv();
            }
            // Attempts run behind the open box; then it is closed by hand, the server still dead.
            if (offen.elapsed() > 2 * TFormKorvatSpiel::WiederholungsIntervall + 500) {
                getrenntDahinter = brett->getrennt();
                box->BitBtnAbbrechen->click();
            }
        };
        f.ausfall.beginnen();
        // Waits until the box came and went (the wait runs inside the box's own loop meanwhile).
        QTRY_VERIFY_WITH_TIMEOUT(offen.isValid() && !brett->findChild<TFormFehler*>(), kErkennen + 10000);
        QCOMPARE(boxen.bilanz(), Boxen::eineBox());
        QCOMPARE(text, kMeldung);
        QCOMPARE(titel, QStringLiteral("Fehler-Meldung"));
        QVERIFY(!aktivDahinter);
        QVERIFY(getrenntDahinter);

        // A box that comes from now on is closed at once, and counted.
        boxen.beiBox = [](TFormFehler* box) { box->BitBtnAbbrechen->click(); };
        QTRY_VERIFY(brett->aktiv());
        QTest::qWait(2 * TFormKorvatSpiel::WiederholungsIntervall + 500);
        QVERIFY(brett->getrennt());
        QCOMPARE(boxen.bilanz(), Boxen::eineBox());

        f.ausfall.serverZurueck();
        QTRY_VERIFY_WITH_TIMEOUT(!brett->getrennt(), 2 * TFormKorvatSpiel::WiederholungsIntervall);
        QVERIFY(brett->IBEventsKorvatSpiel->registered());
        torKommtAn(f.u, f.s.zeile, QStringLiteral("6"));
        QCOMPARE(boxen.bilanz(), Boxen::eineBox());
    }

    // The real box left open: once the board follows the game again it closes by itself, and the
    // board is the active window again.
    void theBoxGoesWhenTheBoardFollowsAgain()
    {
        Feld f;
        TFormKorvatSpiel* brett = f.brett;
        Boxen boxen;
        QElapsedTimer zurueck;
        bool vonHand = false;
        boxen.beiBox = [&](TFormFehler* box) {
            if (!zurueck.isValid()) {
                f.ausfall.serverZurueck();
                zurueck.start();
            } else if (zurueck.elapsed() > 3 * TFormKorvatSpiel::WiederholungsIntervall) {
                vonHand = true;   // it stayed: closed so that the test goes on
                box->BitBtnAbbrechen->click();
            }
        };
        f.ausfall.beginnen();
        QTRY_VERIFY_WITH_TIMEOUT(zurueck.isValid() && !brett->findChild<TFormFehler*>(),
                                 kErkennen + 4 * TFormKorvatSpiel::WiederholungsIntervall);
        QVERIFY(!vonHand);
        QVERIFY(!brett->getrennt());
        QTRY_VERIFY(brett->aktiv());
        QVERIFY(brett->IBEventsKorvatSpiel->registered());
        torKommtAn(f.u, f.s.zeile, QStringLiteral("2"));
        QCOMPARE(boxen.bilanz(), Boxen::eineBox());
    }

    // Esc works during the outage too, and a closed board tries no more.
    void escDuringTheOutageClosesTheBoard()
    {
        Feld f;
        TFormKorvatSpiel* brett = f.brett;
        f.ausfall.beginnen();
        QTRY_VERIFY_WITH_TIMEOUT(brett->getrennt(), kErkennen);
        QTest::keyClick(brett, Qt::Key_Escape);
        QTRY_VERIFY(!brett->isVisible());
        auto* wiederholung = brett->findChild<QTimer*>(QStringLiteral("Wiederholung"));
        QVERIFY(wiederholung);
        QTRY_VERIFY_WITH_TIMEOUT(!wiederholung->isActive(), 2 * TFormKorvatSpiel::WiederholungsIntervall);
        QCOMPARE(meldungen(), kEinmal);
    }
};

TAVLUX_TEST_MAIN(TestTavluxOutage)
#include "test_tavlux_outage.moc"
