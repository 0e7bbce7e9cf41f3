// The end of a game while the database server hangs (the real server stopped with SIGSTOP, always
// continued) or is dead: OK's result and Abbrechen's restore are the game row's last write, whatever
// the window still owed and in whatever order the server answers; and the last live result goes
// out after the window is closed and deleted, however long the writer takes to build it.
#include "db/error.h"
#include "platform/xml.h"
#include "tests/matchday/test_karten_spielfenster.h"
#include "tests/matchday/test_spielen_fixture.h"
#include "tests/support/haltedserver.h"
#include <QPushButton>
#include <QToolButton>

using spielen::anzeige;
using spielen::Bench;
using spielen::geschrieben;
using spielen::meldungen;
using testsupport::AngehaltenerServer;
using testsupport::TestServer;
namespace xml = platform::xml;

namespace {

// Tore1|Tore2|Gespielt of the first game in a posted live XML.
QString erstesSpiel(const QByteArray& body)
{
    const xml::Document doc = xml::Document::parse(body);
    for (xmlNodePtr g : xml::elements(xml::element(doc.root(), "Spiele"), "Spiel"))
        if (xml::text(xml::element(g, "Reihenfolge")) == QLatin1String("1"))
            return QStringList{xml::text(xml::element(g, "Tore1")), xml::text(xml::element(g, "Tore2")),
                               xml::text(xml::element(g, "Gespielt"))}
                .join('|');
    return QStringLiteral("<kein Spiel>");
}

// The boxes shown since the last call that report something: not the questions the test answers,
// nor the notice that the end waits for the database.
QStringList berichte()
{
    QStringList out;
    for (const QString& m : meldungen())
        if (!m.startsWith("frage|") && !m.section('|', 2).startsWith("Das Spiel wartet auf die Datenbank"))
            out << m;
    return out;
}

// The server dies: the test's own connection goes with it.
void toete(Bench& b)
{
    TestServer::instance().killServer();
    b.t.db().drop(db::Error(QStringLiteral("Der Server ist beendet"), true));
}

}

class TestSpielenEnde : public QObject {
    Q_OBJECT
    std::unique_ptr<Bench> b;

    // A window on the first game, its opening written, waiting on its writes no longer than in the
    // program; every goal goes into the game row at once, and the results stored are counted.
    TFormSpielen* fenster(const QString& modus)
    {
        b = std::make_unique<Bench>(QStringLiteral("Elite Männer"), modus);
        b->sql("update optionen set blitztabelle = '1'");
        b->ergebnisseZaehlen();
        TFormSpielen::AntwortWarteMs = TFormSpielen::kAntwortWarteMs;
        TFormSpielen* w = b->openQuiet();
        if (!geschrieben(w) || b->posts() < 0)
            return nullptr;
        b->signals_();
        b->live->clearRequests();
        meldungen();
        return w;
    }

    // The end pressed: OK, Abbrechen (confirmed), the program's end, or the program's end while
    // OK waits for its write.
    static void beende(TFormSpielen* w, const QString& ende)
    {
        if (ende.startsWith("OK"))
            w->BitBtnOK->click();
        if (ende == "Abbrechen") {
            dialogseam::queueAnswer(true);
            w->BitBtnAbbrechen->click();
        }
        if (ende.endsWith("Programmende"))
            w->Programmende();
    }

private slots:
    void init() { TestServer::instance().startServer(); }
    void cleanup()
    {
        b.reset();
        TFormSpielen::NachErgebnis = nullptr;
        TestServer::instance().startServer();
    }

    void endWhileWritesAreOwed_data()
    {
        QTest::addColumn<QString>("ende");
        QTest::addColumn<QString>("ablauf");   // how the state write under way and the end's write are answered
        QTest::addColumn<QString>("modus");    // live upload
        QTest::addColumn<QString>("zeile");    // tore1|tore2|gespielt|halbzeittore1|halbzeittore2 at the end
        QTest::addColumn<QString>("ergebnisse");   // updates that leave the row played
        QTest::addColumn<QString>("live");     // the first game in the last live request; "-" unchecked
        const QString ok = "2|0|J|2|0", zurueck = "||N|<null>|<null>";
        for (const char* modus : {"0", "1", "2"}) {
            const QString live = QString(modus) == "0" ? "<keine>" : "2|0|J";
            QTest::addRow("OK, hang, live %s", modus) << "OK" << "haengt" << modus << ok << "1" << live;
            QTest::addRow("Abbrechen, hang, live %s", modus)
                << "Abbrechen" << "haengt" << modus << zurueck << "0" << (QString(modus) == "2" ? "||N" : "<keine>");
        }
        QTest::newRow("OK, the write under way back before OK")
            << "OK" << "vorher" << "2" << ok << "1" << "2|0|J";
        QTest::newRow("Abbrechen, the write under way back before Abbrechen")
            << "Abbrechen" << "vorher" << "2" << zurueck << "0" << "||N";
        QTest::newRow("OK, the server dies instead") << "OK" << "Ausfall" << "2" << ok << "1" << "2|0|J";
        QTest::newRow("Abbrechen, the server dies instead") << "Abbrechen" << "Ausfall" << "2" << zurueck << "0" << "||N";
        // The program's end gives the row back as Abbrechen does, keeping the goals of a game
        // not played before; while OK waits, OK's result is the last write.
        QTest::newRow("program's end, hang") << "Programmende" << "haengt" << "2" << "2||N|<null>|<null>" << "0" << "-";
        QTest::newRow("program's end while OK waits")
            << "OK, dann Programmende" << "haengt" << "2" << ok << "1" << "-";
    }
    // With the server stopped before the first goal: Start, two goals, Stop, the second half (2:0
    // at half time, sides changed), then the end. Once the server answers, the row holds exactly
    // what the end stores or gives back, nothing owed lands after it, and the last live result
    // carries it. When the server dies instead, the end says that it is not stored, the window
    // stays with the game as shown, and the end once the server is back stores all of it.
    void endWhileWritesAreOwed()
    {
        QFETCH(QString, ende);
        QFETCH(QString, ablauf);
        QFETCH(QString, modus);
        TFormSpielen* w = fenster(modus);
        QVERIFY(w);
        {
            auto halt = std::make_unique<AngehaltenerServer>(30000);
            QVERIFY(halt->angehalten() > 0);
            w->Starten->trigger();
            b->tick(3000);
            w->TorLinks->trigger();
            w->TorLinks->trigger();
            b->tick(1000);
            w->Anhalten->trigger();
            dialogseam::queueAnswer(true);
            w->SBHalzeitWechseln->click();
            QCOMPARE(w->STHalbzeit->text(), QStringLiteral("2"));
            QCOMPARE(w->STSpielstandrechts->text(), QStringLiteral("2"));
            QVERIFY(w->Unterwegs() && w->Offen() != 0u);   // the start under way, the rest owed
            if (ablauf == "vorher") {
                // The server runs on and the writer has everything back before the end is
                // pressed, but the window has not looked yet.
                halt.reset();
                QVERIFY(DMKorvatSpiel->Schreiber.frei(20000));
            }
            beende(w, ende);
            if (ablauf == "Ausfall") {
                toete(*b);
                QTRY_VERIFY_WITH_TIMEOUT(w->BitBtnOK->isEnabled(), 20000);
            }
        }
        if (ablauf == "Ausfall") {
            const QStringList boxen = berichte();
            QCOMPARE(boxen.size(), 1);
            const QString nicht = ende == "OK" ? "Das Ergebnis ist nicht gespeichert. Die Datenbank antwortet nicht ("
                                               : "Das Spiel ist nicht zurückgesetzt. Die Datenbank antwortet nicht (";
            QVERIFY2(boxen[0].startsWith("fehler|") && boxen[0].section('|', 2).startsWith(nicht), qPrintable(boxen[0]));
            QVERIFY(w->isVisible());
            QCOMPARE(w->STSpielstandrechts->text(), QStringLiteral("2"));
            TestServer::instance().startServer();
            b->listen();
            beende(w, ende);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!w->isVisible(), 30000);
        QVERIFY(DMKorvatSpiel->Schreiber.frei(20000));
        QTRY_VERIFY_WITH_TIMEOUT(!w->Unterwegs(), 20000);
        QVERIFY(DMKorvatSpiel->Schreiber.frei(20000));
        QCOMPARE(berichte(), QStringList());

        QTEST(b->game(0, "tore1, tore2, gespielt, halbzeittore1, halbzeittore2"), "zeile");
        QTEST(b->ergebnisse(), "ergebnisse");
        if (ende.startsWith("OK"))
            QVERIFY(b->game(0, "spielende") != QLatin1String("<null>"));
        QCOMPARE(anzeige(*b), QStringLiteral("<keine Zeile>"));
        QFETCH(QString, live);
        QVERIFY(b->posts() >= 0);
        const auto requests = b->live->requests();
        if (live == "<keine>") {
            QCOMPARE(requests.size(), 0);
        } else if (live != "-") {
            QVERIFY(!requests.isEmpty());
            QCOMPARE(erstesSpiel(requests.constLast().body), live);
            int gleich = 0;
            for (const auto& r : requests)
                gleich += erstesSpiel(r.body) == live;
            QCOMPARE(gleich, 1);   // the end's publication, once
        }
    }

    // A part of what OK carries that the database refuses (here the half-time score) does not
    // keep the result from being stored: the window closes, the refusal is said with the
    // database's text, and nothing else owed is lost.
    void refusedPartDoesNotStopTheResult()
    {
        TFormSpielen* w = fenster(QStringLiteral("0"));
        QVERIFY(w);
        TestServer::instance().isql(b->t.connection(),
                                    "create exception wert_abgelehnt 'Wert abgelehnt';\n"
                                    "set term ^ ;\n"
                                    "create trigger halbzeit_sperre for spiele before update as begin "
                                    "if (new.halbzeittore1 is not null) then exception wert_abgelehnt; end^\n"
                                    "set term ; ^\n");
        {
            AngehaltenerServer halt(30000);
            QVERIFY(halt.angehalten() > 0);
            w->Starten->trigger();
            w->TorLinks->trigger();
            w->Anhalten->trigger();
            dialogseam::queueAnswer(true);
            w->SBHalzeitWechseln->click();
            w->TorLinks->trigger();   // team 2, shown on the left now
            w->BitBtnOK->click();
        }
        QTRY_VERIFY_WITH_TIMEOUT(!w->isVisible(), 30000);
        QCOMPARE(w->result(), int(mrOk));
        QVERIFY(DMKorvatSpiel->Schreiber.frei(20000));
        const QStringList boxen = berichte();
        QCOMPARE(boxen.size(), 1);
        QVERIFY2(boxen[0].startsWith("fehler|") && boxen[0].contains("Wert abgelehnt"), qPrintable(boxen[0]));
        QCOMPARE(b->game(0, "tore1, tore2, gespielt, halbzeittore1, halbzeittore2"), QStringLiteral("1|1|J|<null>|<null>"));
        QCOMPARE(b->ergebnisse(), QStringLiteral("1"));
        QCOMPARE(anzeige(*b), QStringLiteral("<keine Zeile>"));
    }

    void lastLiveResultAfterTheWindowIsGone_data()
    {
        QTest::addColumn<QString>("ablauf");
        QTest::addColumn<int>("anfragen");        // live requests made
        QTest::addColumn<QString>("meldung");     // the one box shown, how its text begins; empty: none
        QTest::newRow("the service takes it") << "antwortet" << 1 << QString();
        QTest::newRow("the service fails") << "Dienst 500" << 1
                                           << "Live-Upload kann NICHT durchgeführt werden werden, Server antwortet NICHT!";
        QTest::newRow("the server dies before it is built")
            << "tot" << 0 << "Das Ergebnis ist gespeichert. Die Datenbank antwortet nicht (";
    }
    // Upload after each game; the server stops right after OK stored the result, for half a second
    // (or dies while stopped), and the window closes without waiting for the live XML and is
    // deleted at once, as the main window deletes it. The live request goes out once with the final
    // score once the writer has built it; a failure is said as the live publication says it, or,
    // when the XML could not be built, as part of the outage.
    void lastLiveResultAfterTheWindowIsGone()
    {
        QFETCH(QString, ablauf);
        QFETCH(int, anfragen);
        QFETCH(QString, meldung);
        b = std::make_unique<Bench>(QStringLiteral("Elite Männer"), QStringLiteral("1"));
        if (ablauf == "Dienst 500")
            b->live->setRoute(QStringLiteral("/live"), {500, "Fehler"});
        TFormSpielen* w = b->openQuiet();
        w->TorLinks->trigger();
        w->TorLinks->trigger();
        w->TorRechts->trigger();
        QVERIFY(geschrieben(w));
        meldungen();
        TFormSpielen::AntwortWarteMs = TFormSpielen::kAntwortWarteMs;
        std::unique_ptr<AngehaltenerServer> halt;
        TFormSpielen::NachErgebnis = [&] { halt = std::make_unique<AngehaltenerServer>(ablauf == "tot" ? 30000 : 500); };
        w->BitBtnOK->click();
        QTRY_VERIFY_WITH_TIMEOUT(!w->isVisible(), 20000);
        TFormSpielen::NachErgebnis = nullptr;
        QVERIFY(halt && halt->angehalten() > 0);
        QCOMPARE(w->result(), int(mrOk));
        if (ablauf == "tot")
            toete(*b);
        b->w.reset();
        FormSpielen = nullptr;

        QCOMPARE(b->posts(), anfragen);
        halt.reset();
        QTest::qWait(300);
        QCOMPARE(b->live->requests().size(), anfragen);
        if (anfragen > 0)
            QCOMPARE(erstesSpiel(b->live->requests().constLast().body), QStringLiteral("2|1|J"));
        const QStringList boxen = meldungen();
        if (meldung.isEmpty()) {
            QCOMPARE(boxen, QStringList());
        } else {
            QCOMPARE(boxen.size(), 1);
            QVERIFY2(boxen[0].section('|', 2).startsWith(meldung), qPrintable(boxen[0]));
            if (ablauf == "tot")
                QVERIFY2(boxen[0].endsWith("Der Live-Upload folgt mit dem nächsten Spiel."), qPrintable(boxen[0]));
        }
        if (ablauf == "tot") {
            TestServer::instance().startServer();
            b->listen();
        }
        QCOMPARE(b->game(0, "tore1, tore2, gespielt"), QStringLiteral("2|1|J"));
    }
};

KORVAT_DIALOG_TEST_MAIN(TestSpielenEnde)
#include "test_spielen_ende.moc"
