// The scoreboard while the database server hangs: the real server stopped (SIGSTOP) keeps its
// socket open and answers nothing. The board's event loop never waits for it: its clock counts
// on, Esc closes it at once, and once the server runs on (SIGCONT) the board follows the next event.
#include "common/wexeltimer.h"
#include "platform/tickcounter.h"
#include "tests/display/scoreboard_helper.h"
#include "tests/support/haltedserver.h"
#include "display/anzeige.h"
#include <QPointer>
#include <memory>
#include <QElapsedTimer>
#include <QSet>

using tavluxtest::Spiel;
using tavluxtest::Umgebung;
using testsupport::AngehaltenerServer;
using testsupport::Takt;

namespace {

constexpr int kHalt = 12000;   // how long the server stays stopped
constexpr int kPing = 300;     // the listener's check, often enough to be under way during the stop

// A board following the first game of a tournament, its listener checking every kPing ms.
struct Feld {
    Feld()
    {
        s.zeile.toreRechts = QStringLiteral("1");
        const std::uint32_t jetzt = platform::GetTickCount();
        tavluxtest::uhrLaeuft(s.zeile, jetzt, 600000, jetzt);   // a running period of ten minutes
        u.anzeigeZeile(s.zeile);
        brett = u.zeigen();
        brett->IBEventsKorvatSpiel->setPingInterval(kPing);
    }
    Umgebung u;
    Spiel s = tavluxtest::spielAufDemFeld(u, true, false);
    TFormKorvatSpiel* brett = nullptr;

    // A goal of the row's right team, shown on the left of the scoreboard once TOR1 has come.
    void torKommtAn(const QString& tore)
    {
        s.zeile.toreRechts = tore;
        u.anzeigeZeile(s.zeile);
        QVERIFY(u.signalUndWarten("TOR1", "Tor1"));
        QCOMPARE(u.text("LToreLinks"), tore);
    }
};

}

class TestTavluxHang : public QObject {
    Q_OBJECT

private slots:
    void init() { dialogseam::clear(); }

    // Twelve seconds without an answer: the board is never held, its clock counts on, it is no
    // outage (nothing was lost), and after the stop it follows the next goal.
    void theBoardRunsOnWhileTheServerHangs()
    {
        Feld f;
        QVERIFY(Timer && Timer->Enabled());
        QSet<QString> zeiten;
        bool getrennt = false;
        {
            AngehaltenerServer halt(kHalt + 5000);
            QVERIFY(halt.angehalten() > 0);
            Takt takt;
            QElapsedTimer dauer;
            dauer.start();
            while (dauer.elapsed() < kHalt) {
                QTest::qWait(100);
                zeiten << f.u.text("LZeit");
                getrennt = getrennt || f.brett->getrennt();
            }
            QVERIFY2(takt.laengste() < 1000, qPrintable(QStringLiteral("held for %1 ms").arg(takt.laengste())));
            QVERIFY2(!halt.vomWaechter(), "the server was continued by the watchdog: the test was held");
        }
        QVERIFY2(zeiten.size() >= kHalt / 1000 - 1, qPrintable(QStringList(zeiten.values()).join(' ')));
        QVERIFY(!getrennt);
        QVERIFY(dialogseam::shown().isEmpty());
        QVERIFY(f.brett->IBEventsKorvatSpiel->registered());
        f.torKommtAn(QStringLiteral("4"));
        QVERIFY(Timer->Enabled());
    }

    // Esc while a check waits on the stopped server: the board closes and goes at once; once the
    // server runs on, a new board follows the game.
    void escWhileTheServerHangsClosesTheBoardAtOnce()
    {
        Feld f;
        {
            AngehaltenerServer halt(6000);
            QVERIFY(halt.angehalten() > 0);
            Takt takt;
            QTest::qWait(3 * kPing);   // a check is under way now
            QElapsedTimer zeit;
            zeit.start();
            QTest::keyClick(f.brett, Qt::Key_Escape);
            QTRY_VERIFY_WITH_TIMEOUT(!f.brett->isVisible(), 1000);
            f.u.brett.reset();
            QVERIFY(!FormKorvatSpiel);
            QVERIFY2(zeit.elapsed() < 1000, qPrintable(QStringLiteral("%1 ms").arg(zeit.elapsed())));
            QTest::qWait(500);
            QVERIFY2(takt.laengste() < 1000, qPrintable(QStringLiteral("held for %1 ms").arg(takt.laengste())));
            QVERIFY(!halt.vomWaechter());
        }
        f.brett = f.u.zeigen();
        f.torKommtAn(QStringLiteral("6"));
        QVERIFY(dialogseam::shown().isEmpty());
    }

    // Tavlux as the matchday program starts it (without arguments) opens the board again after
    // Esc. While the server hangs the launcher waits for it instead of opening a board whose
    // first reads would hold the hall's screen; once the server runs on, the board is back.
    void withoutArgumentsEscWhileTheServerHangsWaitsForTheServer()
    {
        Umgebung u;
        tavluxtest::spielAufDemFeld(u, false);
        TFormTavlux launcher({});
        enum Schritt { Offen, Esc, Angehalten, Zurueck, Ende };
        Schritt schritt = Offen;
        std::unique_ptr<AngehaltenerServer> halt;
        std::unique_ptr<Takt> takt;
        QPointer<TFormKorvatSpiel> erstes;
        QString toreVorher, toreNachher;
        bool brettWaehrendDesHalts = false, vomWaechter = false;
        qint64 gehalten = -1, wiederDa = -1;
        QElapsedTimer seit;
        QTimer treiber;
        treiber.setInterval(20);
        connect(&treiber, &QTimer::timeout, this, [&] {
            TFormKorvatSpiel* b = FormKorvatSpiel;
            const bool aktiv = b && b->isVisible() && b->aktiv();
            switch (schritt) {
            case Offen:
                if (!aktiv)
                    return;
                erstes = b;
                toreVorher = b->LToreLinks->caption();
                b->IBEventsKorvatSpiel->setPingInterval(kPing);
                halt = std::make_unique<AngehaltenerServer>(kHalt + 5000);
                takt = std::make_unique<Takt>();
                seit.start();
                schritt = Esc;
                return;
            case Esc:
                if (seit.elapsed() < 3 * kPing)
                    return;   // a check is under way now
                QTest::keyClick(b, Qt::Key_Escape);
                seit.restart();
                schritt = Angehalten;
                return;
            case Angehalten:
                brettWaehrendDesHalts = brettWaehrendDesHalts || (b && b->isVisible());
                if (seit.elapsed() < 6000)
                    return;
                gehalten = takt->laengste();
                vomWaechter = halt->vomWaechter();
                halt.reset();   // the server runs on
                seit.restart();
                schritt = Zurueck;
                return;
            case Zurueck:
                if (!aktiv || b == erstes.data())
                    return;
                wiederDa = seit.elapsed();
                toreNachher = b->LToreLinks->caption();
                schritt = Ende;
                launcher.hide();   // ends the cycle of boards
                QTest::keyClick(b, Qt::Key_Escape);
                return;
            case Ende:
                return;
            }
        });
        treiber.start();
        launcher.show();
        QTRY_VERIFY_WITH_TIMEOUT(schritt == Ende && !FormKorvatSpiel, 40000);
        QVERIFY(!vomWaechter);
        QVERIFY2(gehalten >= 0 && gehalten < 1000, qPrintable(QStringLiteral("held for %1 ms").arg(gehalten)));
        QVERIFY(!brettWaehrendDesHalts);
        QVERIFY2(wiederDa < 2 * TFormKorvatSpiel::WiederholungsIntervall + 1000, qPrintable(QString::number(wiederDa)));
        QCOMPARE(toreNachher, toreVorher);
        QVERIFY(dialogseam::shown().isEmpty());
    }

    // Tavlux started as the matchday program starts it (without arguments) while the server says
    // nothing: the launcher is never held longer than about a second, says once that the database
    // does not answer, and opens the board by itself once the server runs on.
    void launcherStartedWhileTheServerHangs()
    {
        Umgebung u;
        tavluxtest::spielAufDemFeld(u, false);
        u.dm.IBDBKorvat.close();   // the launcher opens it at its activation
        std::unique_ptr<TFormTavlux> launcher;
        bool brettWaehrendDesHalts = false;
        QString tore;
        QElapsedTimer seit;
        QTimer treiber;
        treiber.setInterval(20);
        connect(&treiber, &QTimer::timeout, this, [&] {
            TFormKorvatSpiel* b = FormKorvatSpiel;
            if (!b || !b->isVisible() || !b->aktiv() || !tore.isEmpty())
                return;
            tore = b->LToreLinks->caption();
            launcher->hide();   // ends the cycle of boards
            QTest::keyClick(b, Qt::Key_Escape);
        });
        qint64 gehalten = -1;
        {
            AngehaltenerServer halt(kHalt + 30000);
            QVERIFY(halt.angehalten() > 0);
            Takt takt;
            seit.start();
            launcher = std::make_unique<TFormTavlux>(QStringList{});
            launcher->show();
            while (seit.elapsed() < kHalt) {
                QTest::qWait(50);
                brettWaehrendDesHalts = brettWaehrendDesHalts || FormKorvatSpiel;
            }
            gehalten = takt.laengste();
            QVERIFY(launcher->getrennt());
            QVERIFY(!halt.vomWaechter());
        }
        QVERIFY2(gehalten < 1500, qPrintable(QStringLiteral("held for %1 ms").arg(gehalten)));
        QVERIFY(!brettWaehrendDesHalts);
        const QList<dialogseam::Shown> gesagt = dialogseam::shown();
        QCOMPARE(gesagt.size(), 1);
        QCOMPARE(gesagt[0].text, QStringLiteral("Die Datenbank antwortet nicht (keine Antwort seit einer Sekunde)"));
        seit.restart();
        treiber.start();
        QTRY_VERIFY_WITH_TIMEOUT(!tore.isEmpty() && !FormKorvatSpiel, 15000);
        QVERIFY2(seit.elapsed() < 2 * TFormKorvatSpiel::WiederholungsIntervall + 3000, qPrintable(QString::number(seit.elapsed())));
        QCOMPARE(tore, QStringLiteral("1"));
        QCOMPARE(dialogseam::shown().size(), 1);
    }
};

TAVLUX_TEST_MAIN(TestTavluxHang)
#include "test_tavlux_hang.moc"
