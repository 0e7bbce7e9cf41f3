// The match window while the database server hangs: the real server stopped (SIGSTOP) keeps its
// socket open and answers nothing until it is continued (SIGCONT, also when a test fails). The
// window never waits on it: keys act at once, the clock stops at the time shown when Stop was
// pressed, one notice says that the database does not answer, and once the server runs on
// everything is written once, the scoreboard following.
#include "tests/matchday/test_karten_spielfenster.h"
#include "tests/matchday/test_spielen_fixture.h"
#include "tests/support/haltedserver.h"
#include <QAbstractButton>
#include <QElapsedTimer>
#include <QPushButton>
#include <QToolButton>

using spielen::anzeige;
using spielen::Bench;
using spielen::geschrieben;
using spielen::meldungen;
using testsupport::AngehaltenerServer;
using testsupport::Takt;
using testsupport::TestServer;

namespace {

// The bound within which a key returns and the event loop runs again while the server hangs.
constexpr qint64 kGehaltenMs = 200;

// How long a key took to return.
qint64 taste(TFormSpielen* w, Qt::Key key, Qt::KeyboardModifiers mod = Qt::NoModifier)
{
    QElapsedTimer t;
    t.start();
    QTest::keyClick(w, key, mod);
    return t.elapsed();
}

// The clock as the window shows it, in the display row's form.
QString gezeigt(TFormSpielen* w)
{
    const QStringList z = w->STSpielzeit->text().split(':');
    return QStringLiteral("%1:%2 %3 %4:%5 %6")
        .arg(z[0])
        .arg(z[1].toInt())
        .arg(w->STHalbzeit->text().left(1))
        .arg(w->TLinks)
        .arg(w->TRechts)
        .arg(w->SBStarten->isChecked() ? 1 : 0);
}

// The boxes shown since the last call, each checked to be the notice that begins with text; how
// many there were.
int hinweise(const QString& text)
{
    const QStringList alle = meldungen();
    for (const QString& m : alle)
        if (!m.section('|', 2).startsWith(text))
            return -1;
    return int(alle.size());
}

const QString kKeineAntwort = QStringLiteral("Die Datenbank antwortet nicht (keine Antwort");

}

class TestSpielenHaengt : public QObject {
    Q_OBJECT
    std::unique_ptr<Bench> b;

    // A bench whose window waits on its writes no longer than in the program.
    TFormSpielen* fenster(const QString& optionen = {})
    {
        b = std::make_unique<Bench>();
        b->sql("update optionen set blitztabelle = '1'");   // every goal into the game row at once
        if (!optionen.isEmpty())
            b->sql("update optionen set " + optionen);
        TFormSpielen::AntwortWarteMs = TFormSpielen::kAntwortWarteMs;
        TFormSpielen* w = b->openQuiet();
        // The scorer's keys go to it.
        QApplication::setActiveWindow(w);
        if (!QTest::qWaitForWindowActive(w))
            return nullptr;
        // The opening's writes are done before the server stops, and its signals, which may come
        // after openQuiet looked (the writer has them then), are not counted for the test.
        if (!geschrieben(w))
            return nullptr;
        b->signals_();
        return w;
    }

private slots:
    void cleanup() { b.reset(); }

    void keysDuringAStop_data()
    {
        QTest::addColumn<int>("haltMs");
        QTest::newRow("3 s") << 3000;
        QTest::newRow("12 s") << 12000;
    }
    // Start, goals and Stop while the server is stopped: every key returns at once, the event loop
    // is never held, the clock counts on in the window, and Stop takes the time shown when it was
    // pressed. Once the server runs on, each goal is stored once, the row holds the stop time and
    // the scoreboard got the signals in order; the notice came once.
    void keysDuringAStop()
    {
        QFETCH(int, haltMs);
        TFormSpielen* w = fenster();
        QVERIFY(w);
        QString beimStopp;
        qint64 laengsteTaste = 0, laengsteLuecke = 0;
        {
            AngehaltenerServer halt(haltMs + 30000);
            QVERIFY(halt.angehalten() > 0);
            QElapsedTimer seit;
            seit.start();
            Takt takt;
            laengsteTaste = std::max(laengsteTaste, taste(w, Qt::Key_F8, Qt::ControlModifier));
            QVERIFY(w->SBStarten->isChecked());
            b->tick(3000);
            laengsteTaste = std::max(laengsteTaste, taste(w, Qt::Key_F5));
            b->tick(1200);
            laengsteTaste = std::max(laengsteTaste, taste(w, Qt::Key_F5));
            QCOMPARE(w->STSpielstandlinks->text(), QStringLiteral("2"));
            b->tick(800);
            QCOMPARE(w->STSpielzeit->text(), QStringLiteral("6:56"));   // the clock counted on meanwhile
            laengsteTaste = std::max(laengsteTaste, taste(w, Qt::Key_F6, Qt::ControlModifier));
            QVERIFY(w->SBAnhalten->isChecked());
            beimStopp = gezeigt(w);
            QVERIFY(w->Offen() != 0u);   // owed while the server hangs
            QTest::qWait(std::max(0, haltMs - int(seit.elapsed())));
            laengsteLuecke = takt.laengste();
            QVERIFY(!halt.vomWaechter());
        }
        QVERIFY2(laengsteTaste < kGehaltenMs, qPrintable(QString::number(laengsteTaste)));
        QVERIFY2(laengsteLuecke < kGehaltenMs, qPrintable(QString::number(laengsteLuecke)));
        QCOMPARE(beimStopp, QStringLiteral("6:56 1 2:0 0"));

        QVERIFY(geschrieben(w));
        QCOMPARE(anzeige(*b), beimStopp);
        QCOMPARE(b->game(0, "tore1, tore2"), QStringLiteral("2|0"));
        // The start went out before the stop; what came meanwhile follows as it stands now.
        QCOMPARE(b->signals_(), (QStringList{"StartZeit1", "Tor1", "StopZeit1"}));
        QCOMPARE(hinweise(kKeineAntwort), 1);
        // After the answer a key writes at once again, and the next stop is news again.
        w->TorRechts->trigger();
        QVERIFY(geschrieben(w));
        QCOMPARE(anzeige(*b), QStringLiteral("6:56 1 2:1 0"));
        QCOMPARE(meldungen(), QStringList());
    }

    // A minute of stops a second apart with goals between them, the server stopped for a few
    // seconds in the middle: nothing lost, nothing doubled.
    void aMinuteOfStops()
    {
        TFormSpielen* w = fenster();
        QVERIFY(w);
        int links = 0, rechts = 0;
        std::unique_ptr<AngehaltenerServer> halt;
        QElapsedTimer seit;
        seit.start();
        for (int sekunde = 0; sekunde < 60; ++sekunde) {
            if (sekunde == 20)
                halt = std::make_unique<AngehaltenerServer>(30000);
            if (sekunde == 25)
                halt.reset();
            QVERIFY(taste(w, Qt::Key_F8, Qt::ControlModifier) < kGehaltenMs);
            b->tick(600);
            if (sekunde % 3 == 2) {
                QVERIFY(taste(w, Qt::Key_F9) < kGehaltenMs);
                ++rechts;
            } else {
                QVERIFY(taste(w, Qt::Key_F5) < kGehaltenMs);
                ++links;
            }
            b->tick(600);
            QVERIFY(taste(w, Qt::Key_F6, Qt::ControlModifier) < kGehaltenMs);
            QTest::qWait(std::max(0, int((sekunde + 1) * 1000 - seit.elapsed())));
        }
        QVERIFY(!halt);
        QVERIFY(geschrieben(w));
        QCOMPARE(gezeigt(w), QStringLiteral("6:0 1 %1:%2 0").arg(links).arg(rechts));
        QCOMPARE(anzeige(*b), gezeigt(w));
        QCOMPARE(b->game(0, "tore1, tore2"), QStringLiteral("%1|%2").arg(links).arg(rechts));
        const QStringList signale = b->signals_();
        QCOMPARE(signale.constLast(), QStringLiteral("StopZeit1"));
        QVERIFY(signale.count("Tor1") >= 1 && signale.count("Tor1") <= links + rechts);
        QVERIFY(hinweise(kKeineAntwort) >= 1);   // said once per stop that lasted
    }

    void dialogsDuringAStop_data()
    {
        QTest::addColumn<QString>("optionen");   // set before the window opens
        QTest::addColumn<QString>("oeffnen");    // the match window's button, or F5
        QTest::addColumn<QString>("geladen");    // how the dialog's load or opening is said to fail
        QTest::addColumn<QString>("knopf");      // pressed in the dialog; none when it does not open
        QTest::addColumn<QString>("gedrueckt");  // how the press is said to be not stored
        QTest::newRow("cards") << QString() << "SBKartenvergebenLinks"
                               << "Die Karten können nicht geöffnet werden. " + kKeineAntwort << QString() << QString();
        QTest::newRow("goal protocol") << "protokolltore = '1'" << "F5"
                                       << "Die Liste ist nicht geladen. " + kKeineAntwort << "SBTreffer1Links"
                                       << "Die Eingabe ist nicht gespeichert. " + kKeineAntwort;
        QTest::newRow("referees") << QString() << "SBSpielprotokollinformationen" << kKeineAntwort << "BitBtnOK"
                                  << kKeineAntwort;
    }
    // A dialog opened from the match window while the server is stopped answers within the bound:
    // its load says that the database does not answer, in the dialog's own words, and so does a
    // press in it, which is not stored. Nothing holds the window: once the dialog is closed its
    // keys act, and everything is written after the server runs on.
    void dialogsDuringAStop()
    {
        QFETCH(QString, optionen);
        QFETCH(QString, oeffnen);
        QFETCH(QString, geladen);
        QFETCH(QString, knopf);
        QFETCH(QString, gedrueckt);
        TFormSpielen* w = fenster(optionen);
        QVERIFY(w);
        auto* oeffner = w->findChild<QAbstractButton*>(oeffnen);
        QVERIFY(oeffner || oeffnen == QLatin1String("F5"));
        constexpr qint64 kGebunden = TFormSpielen::kKeineAntwortMs + 500;
        QStringList beimLaden, nachDruck;
        qint64 bisGeladen = -1, druckDauer = -1;
        bool gefunden = false, zuLange = false;
        QElapsedTimer t;
        {
            AngehaltenerServer halt(30000);
            QVERIFY(halt.angehalten() > 0);
            if (!knopf.isEmpty())
                testsupport::beiDialog<QDialog>(
                    [&](QDialog* d) {
                        bisGeladen = t.elapsed();
                        beimLaden = meldungen();
                        QElapsedTimer druck;
                        druck.start();
                        // Through the event loop, as the scorer's press: what a handler throws
                        // reaches the program's handler, not this test.
                        if (auto* k = d->findChild<QAbstractButton*>(knopf))
                            QTest::mouseClick(k, Qt::LeftButton);
                        druckDauer = druck.elapsed();
                        nachDruck = meldungen();
                        // done, not reject: the goal protocol leaves only through its OK.
                        d->done(QDialog::Rejected);
                    },
                    &gefunden);
            // A dialog left open ends here, so that the test fails instead of waiting for ever.
            QTimer waechter;
            waechter.setSingleShot(true);
            connect(&waechter, &QTimer::timeout, this, [&] {
                if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                    zuLange = true;
                    d->done(QDialog::Rejected);
                }
            });
            waechter.start(15000);
            t.start();
            if (oeffnen == QLatin1String("F5"))
                QTest::keyClick(w, Qt::Key_F5);
            else
                QTest::mouseClick(oeffner, Qt::LeftButton);
            if (knopf.isEmpty()) {
                bisGeladen = t.elapsed();
                beimLaden = meldungen();
            }
            testsupport::beiDialogAbbrechen();
            QVERIFY(!zuLange);
            QCOMPARE(gefunden, !knopf.isEmpty());
            // The scorer's keys go to the window again once the dialog is closed.
            QApplication::setActiveWindow(w);
            QVERIFY(QTest::qWaitForWindowActive(w));
            QTest::keyClick(w, Qt::Key_F8, Qt::ControlModifier);
            QVERIFY(w->SBStarten->isChecked());
            QTest::keyClick(w, Qt::Key_F6, Qt::ControlModifier);
        }
        QVERIFY2(bisGeladen < kGebunden, qPrintable(QString::number(bisGeladen)));
        QCOMPARE(beimLaden.size(), 1);
        QVERIFY2(beimLaden[0].section('|', 2).startsWith(geladen), qPrintable(beimLaden[0]));
        if (!knopf.isEmpty()) {
            QVERIFY2(druckDauer < kGebunden, qPrintable(QString::number(druckDauer)));
            QCOMPARE(nachDruck.size(), 1);
            QVERIFY2(nachDruck[0].section('|', 2).startsWith(gedrueckt), qPrintable(nachDruck[0]));
        }
        QVERIFY(geschrieben(w));
        QCOMPARE(w->STSpielstandlinks->text(), QStringLiteral("0"));   // the goal key opened the protocol only
        meldungen();
    }

    // OK while the server is stopped for ten seconds: the waiting is shown at once, nothing changes
    // the game meanwhile (a second OK, Abbrechen, a goal key), and the window closes once the
    // result is stored, once.
    void okDuringAStop()
    {
        TFormSpielen* w = fenster();
        QVERIFY(w);
        w->TorLinks->trigger();
        w->TorRechts->trigger();
        QVERIFY(geschrieben(w));
        b->ergebnisseZaehlen();
        meldungen();
        {
            AngehaltenerServer halt(40000);
            QVERIFY(halt.angehalten() > 0);
            Takt takt;
            QElapsedTimer t;
            t.start();
            QTest::mouseClick(w->BitBtnOK, Qt::LeftButton);
            QVERIFY2(t.elapsed() < kGehaltenMs, qPrintable(QString::number(t.elapsed())));
            QCOMPARE(hinweise(QStringLiteral("Das Spiel wartet auf die Datenbank")), 1);
            QVERIFY(w->isVisible());
            QVERIFY(!w->BitBtnOK->isEnabled());
            QVERIFY(!w->BitBtnAbbrechen->isEnabled());
            // Nothing changes it meanwhile.
            QTest::mouseClick(w->BitBtnOK, Qt::LeftButton);
            dialogseam::queueAnswer(true);
            w->BitBtnAbbrechen->click();
            w->reject();
            QTest::keyClick(w, Qt::Key_F5);
            QTest::keyClick(w, Qt::Key_F9, Qt::ShiftModifier);
            QCOMPARE(gezeigt(w), QStringLiteral("7:0 1 1:1 0"));
            dialogseam::clear();
            QTest::qWait(10000 - int(t.elapsed()));
            QCOMPARE(meldungen(), QStringList());   // the waiting said it: no notice besides
            QVERIFY(w->isVisible());
            QVERIFY2(takt.laengste() < kGehaltenMs, qPrintable(QString::number(takt.laengste())));
        }
        QTRY_VERIFY_WITH_TIMEOUT(!w->isVisible(), 30000);
        QCOMPARE(w->result(), int(mrOk));
        const QString gespeichert = b->game(0, "tore1, tore2, gespielt");
        QCOMPARE(gespeichert, QStringLiteral("1|1|J"));
        QCOMPARE(b->ergebnisse(), QStringLiteral("1"));
        QTRY_COMPARE_WITH_TIMEOUT(anzeige(*b), QStringLiteral("<keine Zeile>"), 10000);
        QCOMPARE(b->signals_().constLast(), QStringLiteral("Spielende1"));
    }
};

KORVAT_DIALOG_TEST_MAIN(TestSpielenHaengt)
#include "test_spielen_haengt.moc"
