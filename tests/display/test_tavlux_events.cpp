// The scoreboard and the database events: what each of the nine events of court 1 does, with
// the other connection playing the matchday program (row written and committed, then the signal
// procedure), the table rules, registration only while the scoreboard is active, and the
// listener's error box.
#include "common/mifehler.h"
#include "common/wexeltimer.h"
#include "db/events.h"
#include "db/transaction.h"
#include "tests/display/scoreboard_helper.h"
#include <QDialog>
#include <QMenu>
#include <QPushButton>
#include <thread>

using tavluxtest::Spielzeile;
using tavluxtest::Umgebung;

namespace {

using tavluxtest::Spiel;

Spiel vorbereiten(Umgebung& u) { return tavluxtest::spielAufDemFeld(u); }

// A goal of the row's right team, shown on the left of the scoreboard once TOR1 has come.
void torKommtAn(Umgebung& u, Spielzeile zeile, const QString& tore)
{
    zeile.toreRechts = tore;
    u.anzeigeZeile(zeile);
    QVERIFY(u.signalUndWarten("TOR1", "Tor1"));
    QCOMPARE(u.text("LToreLinks"), tore);
}

// Marks the standings so that a re-read, an emptying and no change can be told apart.
void tabelleMarkieren(TFormKorvatSpiel* brett)
{
    brett->LPunkte[0]->setCaption(QStringLiteral("?"));
    brett->LAnzSpiele[0]->show();
}

QString tabellenZustand(TFormKorvatSpiel* brett)
{
    const QString punkte = brett->LPunkte[0]->caption();
    if (punkte == QLatin1String("?"))
        return QStringLiteral("unverändert");
    if (punkte.isEmpty() && brett->LAnzSpiele[0]->isHidden())
        return QStringLiteral("leer");
    return QStringLiteral("gezeigt");
}

}

class TestTavluxEvents : public QObject {
    Q_OBJECT

private slots:
    void init() { dialogseam::clear(); }

    void registersTheNineEventsOfCourtOne()
    {
        Umgebung u;
        vorbereiten(u);
        TFormKorvatSpiel* brett = u.zeigen();
        QVERIFY(brett->IBEventsKorvatSpiel->registered());
        QCOMPARE(brett->IBEventsKorvatSpiel->events(),
                 QStringList({"Spielstart1", "Tor1", "Spielende1", "StartZeit1", "StopZeit1", "Diashow1", "Tabelle1",
                              "LeereBildschirm1", "TabelleSpiel1"}));
        QVERIFY(brett->aktiv());
    }

    void eventEffect_data()
    {
        QTest::addColumn<QString>("prozedur");     // empty: the event is posted without a procedure
        QTest::addColumn<QString>("ereignis");
        QTest::addColumn<QString>("blitztabelle");
        QTest::addColumn<QString>("ausblenden");   // of the rewritten row; empty: the row is deleted
        QTest::addColumn<QString>("toreLinks");    // the left goal label afterwards
        QTest::addColumn<QString>("kurzLinks");    // the left short name afterwards
        QTest::addColumn<QString>("tabelle");
        QTest::addColumn<bool>("uhrLaeuft");

        // Before each event the row changes from 3:1 (names of the game) to 5:4 with new names;
        // the left of the scoreboard shows the row's right team.
        QTest::newRow("Spielstart1, Blitztabelle 0") << "SPIELSTART1" << "Spielstart1" << "0" << "n" << "4" << "Neu R" << "unverändert" << false;
        QTest::newRow("Spielstart1, Blitztabelle 1") << "SPIELSTART1" << "Spielstart1" << "1" << "n" << "4" << "Neu R" << "gezeigt" << false;
        QTest::newRow("Spielstart1, game added at the matchday") << "SPIELSTART1" << "Spielstart1" << "1" << "j" << "4" << "Neu R" << "leer" << false;
        QTest::newRow("Tor1, Blitztabelle 0: only the goals") << "TOR1" << "Tor1" << "0" << "n" << "4" << "old" << "unverändert" << false;
        QTest::newRow("Tor1, Blitztabelle 1") << "TOR1" << "Tor1" << "1" << "n" << "4" << "old" << "gezeigt" << false;
        QTest::newRow("Tor1, game added at the matchday") << "TOR1" << "Tor1" << "1" << "j" << "4" << "old" << "leer" << false;
        QTest::newRow("Spielende1 after the row was deleted, Blitztabelle 0") << "SPIELENDE1" << "Spielende1" << "0" << "" << "" << "" << "gezeigt" << false;
        QTest::newRow("StopZeit1, Blitztabelle 0") << "STOPZEIT1" << "StopZeit1" << "0" << "n" << "4" << "Neu R" << "unverändert" << false;
        QTest::newRow("StopZeit1, Blitztabelle 1") << "STOPZEIT1" << "StopZeit1" << "1" << "n" << "4" << "Neu R" << "gezeigt" << false;
        QTest::newRow("StartZeit1 reads nothing") << "STARTZEIT1" << "StartZeit1" << "1" << "n" << "1" << "old" << "unverändert" << true;
        QTest::newRow("TabelleSpiel1 has no effect") << "TABELLESPIEL1" << "TabelleSpiel1" << "1" << "n" << "1" << "old" << "unverändert" << false;
        QTest::newRow("Diashow1 has no effect") << "" << "Diashow1" << "1" << "n" << "1" << "old" << "unverändert" << false;
        QTest::newRow("Tabelle1 has no effect") << "" << "Tabelle1" << "1" << "n" << "1" << "old" << "unverändert" << false;
        QTest::newRow("LeereBildschirm1 has no effect") << "" << "LeereBildschirm1" << "1" << "n" << "1" << "old" << "unverändert" << false;
    }
    void eventEffect()
    {
        QFETCH(QString, prozedur);
        QFETCH(QString, ereignis);
        QFETCH(QString, blitztabelle);
        QFETCH(QString, ausblenden);
        QFETCH(QString, toreLinks);
        QFETCH(QString, kurzLinks);
        QFETCH(QString, tabelle);
        QFETCH(bool, uhrLaeuft);

        Umgebung u;
        Spiel s = vorbereiten(u);
        u.option(QStringLiteral("blitztabelle"), blitztabelle);
        TFormKorvatSpiel* brett = u.zeigen();
        QCOMPARE(u.text("LToreLinks"), QStringLiteral("1"));
        const QString alterName = u.text("LKurznameLinks");
        QCOMPARE(alterName, s.zeile.nameKurzRechts);
        tabelleMarkieren(brett);

        if (ausblenden.isEmpty()) {
            u.keineAnzeigeZeile();
        } else {
            Spielzeile neu = s.zeile;
            neu.toreLinks = QStringLiteral("5");
            neu.toreRechts = QStringLiteral("4");
            neu.nameKurzLinks = QStringLiteral("Neu L");
            neu.nameKurzRechts = QStringLiteral("Neu R");
            neu.ausblenden = ausblenden;
            u.anzeigeZeile(neu);
        }
        QVERIFY(u.signalUndWarten(prozedur, ereignis));

        QCOMPARE(u.text("LToreLinks"), toreLinks);
        QCOMPARE(u.text("LKurznameLinks"), kurzLinks == QLatin1String("old") ? alterName : kurzLinks);
        QCOMPARE(tabellenZustand(brett), tabelle);
        QVERIFY(Timer);
        QCOMPARE(Timer->Enabled(), uhrLaeuft);
        if (ausblenden.isEmpty()) {
            for (const char* weg : {"LZeit", "LHaelfte", "LTrennungTore", "LSpielname", "LHalbzeit"})
                QVERIFY2(!u.sichtbar(QLatin1String(weg)), weg);
            QVERIFY(!u.sichtbar("GrafikLinks"));
        }
        QVERIFY(dialogseam::shown().isEmpty());
    }

    void gameAddedAtTheMatchdayKeepsTheTableEmpty()
    {
        Umgebung u;
        Spiel s = vorbereiten(u);
        u.option(QStringLiteral("blitztabelle"), QStringLiteral("0"));
        TFormKorvatSpiel* brett = u.zeigen();
        QCOMPARE(tabellenZustand(brett), QStringLiteral("gezeigt"));

        Spielzeile e = s.zeile;
        e.ausblenden = QStringLiteral("j");
        u.anzeigeZeile(e);
        QVERIFY(u.signalUndWarten("SPIELSTART1", "Spielstart1"));
        QVERIFY(brett->WarEntscheidungsspiel);
        QCOMPARE(tabellenZustand(brett), QStringLiteral("leer"));

        // The match window closes: the row goes, and the table stays empty all the same.
        u.keineAnzeigeZeile();
        QVERIFY(u.signalUndWarten("SPIELENDE1", "Spielende1"));
        QCOMPARE(tabellenZustand(brett), QStringLiteral("leer"));
        QVERIFY(brett->LPlatz[0]->caption().isEmpty());

        // The next ordinary game shows it again at its first goal.
        u.anzeigeZeile(s.zeile);
        QVERIFY(u.signalUndWarten("SPIELSTART1", "Spielstart1"));
        QVERIFY(!brett->WarEntscheidungsspiel);
        QVERIFY(u.signalUndWarten("SPIELENDE1", "Spielende1"));
        QCOMPARE(tabellenZustand(brett), QStringLiteral("gezeigt"));
        QVERIFY(brett->LPlatz[0]->caption().startsWith(QStringLiteral("1. ")));
    }

    void overtimeShowsOvertime()
    {
        Umgebung u;
        Spiel s = vorbereiten(u);
        TFormKorvatSpiel* brett = u.zeigen();
        QCOMPARE(u.text("LHalbzeit"), QStringLiteral("1"));
        QVERIFY(u.sichtbar("LHaelfte"));
        const QRect halbzeitPlatz = brett->LHalbzeit->geometry();

        Spielzeile v = s.zeile;
        v.halbzeit = QStringLiteral("V");
        u.anzeigeZeile(v);
        QVERIFY(u.signalUndWarten("SPIELSTART1", "Spielstart1"));
        QCOMPARE(u.text("LHalbzeit"), QStringLiteral("Overtime"));
        QCOMPARE(brett->LHalbzeit->x(), 50);
        QCOMPARE(brett->LHalbzeit->width(), 600);
        QCOMPARE(brett->LHalbzeit->horizontalAlignment(), Qt::AlignLeft);
        QVERIFY(!u.sichtbar("LHaelfte"));

        // Back to a half: the layout row gives the label its place again.
        Spielzeile zwei = s.zeile;
        zwei.halbzeit = QStringLiteral("2");
        u.layout(QStringLiteral("Text: Hälfte"), QStringLiteral("sichtbar"), QStringLiteral("0"));
        u.anzeigeZeile(zwei);
        QVERIFY(u.signalUndWarten("SPIELSTART1", "Spielstart1"));
        QCOMPARE(u.text("LHalbzeit"), QStringLiteral("2"));
        QCOMPARE(brett->LHalbzeit->geometry(), halbzeitPlatz);
        // Shown for a half even though its row (re-read only at the next activation) would hide it.
        QVERIFY(u.sichtbar("LHaelfte"));
    }

    void noEventsWhileAnotherWindowOfTavluxIsOverIt()
    {
        Umgebung u;
        Spiel s = vorbereiten(u);
        TFormKorvatSpiel* brett = u.zeigen();
        QCOMPARE(u.text("LToreLinks"), QStringLiteral("1"));

        QSignalSpy behandelt(brett, &TFormKorvatSpiel::ereignisBehandelt);
        auto* darueber = new QDialog(brett);
        darueber->show();
        QVERIFY(!brett->aktiv());
        QVERIFY(!brett->IBEventsKorvatSpiel->registered());
        QVERIFY(brett->cursor().shape() != Qt::BlankCursor);

        Spielzeile neu = s.zeile;
        neu.toreRechts = QStringLiteral("2");
        u.anzeigeZeile(neu);
        u.signal(QStringLiteral("TOR1"));
        QTest::qWait(300);
        QCOMPARE(behandelt.count(), 0);
        QCOMPARE(u.text("LToreLinks"), QStringLiteral("1"));

        // Closing it activates the scoreboard again: it registers and reads what it missed.
        darueber->close();
        QTRY_VERIFY(brett->aktiv());
        QVERIFY(brett->IBEventsKorvatSpiel->registered());
        QCOMPARE(u.text("LToreLinks"), QStringLiteral("2"));
        QCOMPARE(brett->cursor().shape(), Qt::BlankCursor);
        delete darueber;

        torKommtAn(u, neu, QStringLiteral("3"));
    }

    void switchingFocusToAnotherProgramKeepsTheEvents()
    {
        Umgebung u;
        Spiel s = vorbereiten(u);
        TFormKorvatSpiel* brett = u.zeigen();
        // The window system takes the focus away (another program) and gives it back.
        QApplication::setActiveWindow(nullptr);
        QCoreApplication::processEvents();
        QVERIFY(brett->aktiv());
        QVERIFY(brett->IBEventsKorvatSpiel->registered());
        torKommtAn(u, s.zeile, QStringLiteral("7"));
        const int layoutZeilen = brett->Darstellung().size();
        QApplication::setActiveWindow(brett);
        QCoreApplication::processEvents();
        QCOMPARE(brett->Darstellung().size(), layoutZeilen);
        QVERIFY(brett->aktiv());
    }

    void severalPostingsInOneCommitActOnce()
    {
        Umgebung u;
        Spiel s = vorbereiten(u);
        TFormKorvatSpiel* brett = u.zeigen();
        QSignalSpy behandelt(brett, &TFormKorvatSpiel::ereignisBehandelt);
        Spielzeile neu = s.zeile;
        neu.toreRechts = QStringLiteral("2");
        u.anzeigeZeile(neu);
        {
            db::Transaction tra(u.schreiber);
            db::Query tor(tra, QStringLiteral("execute procedure TOR1"));
            tor.exec();
            tor.exec();
            tra.commit();
        }
        QTRY_COMPARE(u.text("LToreLinks"), QStringLiteral("2"));
        // An event without effect after them proves every delivery before it has been handled.
        QVERIFY(u.signalUndWarten("", "Diashow1"));
        int tore = 0;
        for (const auto& args : behandelt)
            tore += args.value(0).toString() == QLatin1String("Tor1");
        QCOMPARE(tore, 1);
    }

    void listenerErrorShowsTheBox()
    {
        Umgebung u;
        vorbereiten(u);
        TFormKorvatSpiel* brett = u.zeigen();
        emit brett->IBEventsKorvatSpiel->error(QStringLiteral("Verbindung verloren"));
        QTRY_COMPARE(dialogseam::shown().size(), 1);
        const dialogseam::Shown box = dialogseam::shown().first();
        QCOMPARE(box.kind, QStringLiteral("meldung"));
        QCOMPARE(box.caption, QStringLiteral("Fehler-Meldung"));
        QCOMPARE(box.text, QStringLiteral("Fehler bei den Ereignissen !"));
    }

    // The real box: shown on the board without taking the keyboard (not modal, not activated,
    // accepting no focus), it deactivates the board while it is up; closed with the mouse, the
    // board registers anew and follows the game.
    void realErrorBoxDeactivatesAndReactivates()
    {
        Umgebung u;
        Spiel s = vorbereiten(u);
        TFormKorvatSpiel* brett = u.zeigen();
        dialogseam::enable(false);
        brett->IBEventsKorvatSpielError();
        dialogseam::enable(true);
        auto* fehler = brett->findChild<TFormFehler*>();
        QVERIFY(fehler && fehler->isVisible());
        QCOMPARE(fehler->LFehler->text(), QStringLiteral("Fehler bei den Ereignissen !"));
        QCOMPARE(fehler->windowTitle(), QStringLiteral("Fehler-Meldung"));
        QVERIFY(fehler->tavluxBuild());
        QVERIFY(!fehler->isModal());
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        QVERIFY(fehler->testAttribute(Qt::WA_ShowWithoutActivating));
        QVERIFY(fehler->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
        QVERIFY(!brett->aktiv());
        QVERIFY(!brett->IBEventsKorvatSpiel->registered());

        QTest::mouseClick(fehler->BitBtnAbbrechen, Qt::LeftButton);
        QTRY_VERIFY(!brett->findChild<TFormFehler*>());
        QTRY_VERIFY(brett->aktiv());
        QVERIFY(brett->IBEventsKorvatSpiel->registered());
        torKommtAn(u, s.zeile, QStringLiteral("6"));
    }

    void escClosesTheScoreboard()
    {
        Umgebung u;
        vorbereiten(u);
        TFormKorvatSpiel* brett = u.zeigen();
        QCOMPARE(brett->Schliessen1->shortcut(), QKeySequence(Qt::Key_Escape));
        QVERIFY(brett->PMKorvatspiel->actions().contains(brett->Schliessen1));
        QCOMPARE(brett->Schliessen1->text(), QStringLiteral("Schliessen"));
        QTest::keyClick(brett, Qt::Key_Escape);
        QTRY_VERIFY(!brett->isVisible());
        QVERIFY(!brett->aktiv());
        QVERIFY(!brett->IBEventsKorvatSpiel->registered());
    }

    void databaseErrorInAnEventReachesTheDefaultHandlerAndTheBoardGoesOn()
    {
        Umgebung u;
        Spiel s = vorbereiten(u);
        TFormKorvatSpiel* brett = u.zeigen();
        // A layout row the game read applies that holds no colour.
        u.layout(QStringLiteral("Zeit"), QStringLiteral("farbe"), QStringLiteral("orange"));
        // Re-read only at an activation: bring it in with one.
        tavluxtest::neuAktivieren(brett);
        QVERIFY(!dialogseam::shown().isEmpty());
        QCOMPARE(dialogseam::shown().last().kind, QStringLiteral("fehler"));
        QVERIFY(dialogseam::shown().last().text.contains(QStringLiteral("'orange'")));
        dialogseam::clear();
        // The listener is registered (step 6 came before the failing layout) and goals still arrive.
        torKommtAn(u, s.zeile, QStringLiteral("9"));
        // A game read that meets the row fails the same way and is reported.
        u.signal(QStringLiteral("SPIELSTART1"));
        QTRY_VERIFY(!dialogseam::shown().isEmpty());
        QCOMPARE(dialogseam::shown().last().kind, QStringLiteral("fehler"));
    }
};

TAVLUX_TEST_MAIN(TestTavluxEvents)
#include "test_tavlux_events.moc"
