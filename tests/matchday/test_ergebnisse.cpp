// Results entry without playing: the results dialog with its checks, no-show boxes and arrows,
// and the main window's two results commands with their live publication.
#include "matchday/koergebnisse.h"
#include "matchday/kospiel.h"
#include "tests/matchday/test_main_fixture.h"
#include "tests/support/builder.h"
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QToolButton>

using namespace hauptfenstertest;
using testsupport::HttpServer;

namespace {

// meldungen() gives each recorded box as kind, caption and text, joined by a bar. This is the part
// in front of the text for messages of the results dialog.
const QString kMeldung = QStringLiteral("meldung|Ergebnisse   ---   Meldung|");

}

// The first tests drive the results dialog directly and without a modal loop. The later ones start
// it from the main window and also count what reaches the local HTTP server.
class TestErgebnisse : public QObject {
    Q_OBJECT

    std::unique_ptr<Umgebung> u;
    // One server serves the whole run, while the database and the competition are made anew for
    // each test.
    std::unique_ptr<HttpServer> m_http;
    testsupport::Competition c;   // the league: 10 games, referees of the matchday

    // The index counts from 0 and the order numbers in the captions from 1, so index 3 is the game
    // titled "Spiel Nr.:   4".
    QString spiel(int index) const { return QString::number(c.games[index].id); }

    // The fields are joined by bars, with <null> for a null and nothing for an empty text, so the
    // two can be told apart. For a game that is no longer there the list has no row, and value(0)
    // gives an empty string.
    QString ergebnis(int index)
    {
        return zeilen(u->db(), QStringLiteral("select tore1, tore2, halbzeittore1, halbzeittore2, gespielt, spielleiter_id, "
                                              "spielleiter2_id, nichtanwesend1, nichtanwesend2 from spiele where spiel_id = %1")
                                   .arg(spiel(index)))
            .value(0);
    }

    std::unique_ptr<TFormErgebnisse> dialog(int index)
    {
        // Competition and game are set before show(), because the tests expect the stored values
        // in the fields right after it. show() returns at once, so a test can go on working with
        // the dialog.
        auto d = std::make_unique<TFormErgebnisse>();
        d->Wettbew = QString::number(c.id);
        d->Spiel = spiel(index);
        d->show();
        return d;
    }

private slots:
    void initTestCase()
    {
        m_http = std::make_unique<HttpServer>();
        m_http->setRoute(QStringLiteral("/live"), HttpServer::Route{});
    }
    void init()
    {
        u = std::make_unique<Umgebung>();
        c = testsupport::CompetitionBuilder(u->db()).league();
        // The server outlives the test, so its requests are dropped here and each count starts at
        // zero.
        m_http->clearRequests();
    }
    void cleanup()
    {
        // The tests through the main window switch this on; it is switched back so that the next
        // test starts offline.
        setzeOnline(false);
        u.reset();
    }

    void zeigtGespeichertesSpiel()
    {
        // The first referee is set and the second is null, so that one box has to show a name and
        // the other no choice at all, index -1.
        db::Query q(u->db(), "update spiele set tore1 = '5', tore2 = '3', halbzeittore1 = '2', halbzeittore2 = '1', "
                             "spielleiter_id = :P, spielleiter2_id = null where spiel_id = :S");
        q.setParam("P", QString::number(c.referees[1]));
        q.setParam("S", spiel(3));
        q.exec();
        auto d = dialog(3);
        QCOMPARE(d->windowTitle(), QStringLiteral("Ergebnisse   Spiel Nr.:   4"));
        QCOMPARE(d->StSpielmannschaften->text(),
                 QStringLiteral("Spielpaarung:   %1   -   %2").arg(c.games[3].name1, c.games[3].name2));
        // The fields are read half-time first, then the final score: 2 and 1, then 5 and 3, which
        // makes "2153".
        QCOMPARE(d->EHalbzeit1->text() + d->EHalbzeit2->text() + d->EGesamt1->text() + d->EGesamt2->text(), QStringLiteral("2153"));
        QCOMPARE(d->DBLookupComboBoxSpielleiter->currentText(), QStringLiteral("Dieter Roßberg"));
        QCOMPARE(d->DBLookupComboBoxSpielleiter2->currentIndex(), -1);
        QCOMPARE(d->DBLookupComboBoxSpielleiter->count(), 2);
        QVERIFY(!d->CBNichtanwesend1->isChecked() && !d->CBNichtanwesend2->isChecked());
        QCOMPARE(d->focusWidget(), d->EHalbzeit1);
    }

    void speichertErgebnis()
    {
        auto d = dialog(0);
        d->EGesamt1->setText("4");
        d->EGesamt2->setText("2");
        // Chosen by name, so the test does not depend on the order of the list. The id stored must
        // then be that of referees[0].
        d->DBLookupComboBoxSpielleiter2->setCurrentIndex(d->DBLookupComboBoxSpielleiter2->findText("Ines Scheibner"));
        d->BitBtnOK->click();
        QCOMPARE(d->result(), int(mrOk));
        // Half-time may stay empty; no first referee chosen stores none.
        QCOMPARE(ergebnis(0), QStringLiteral("4|2|||J|<null>|%1|0|0").arg(c.referees[0]));
        // A save that succeeds says nothing.
        QCOMPARE(meldungen(), QStringList());
    }

    void nurZiffernHoechstensZwei()
    {
        auto d = dialog(0);
        d->EGesamt1->setFocus();
        // The text is typed key by key because setText() is not held to a validator. Of "1a-23"
        // the letter and the dash are refused, 1 and 2 are taken, and the 3 is one character too
        // many, leaving "12".
        QTest::keyClicks(d->EGesamt1, "1a-23");
        QCOMPARE(d->EGesamt1->text(), QStringLiteral("12"));
        QCOMPARE(d->EHalbzeit2->maxLength(), 2);
    }

    void nichtanwesend_data()
    {
        QTest::addColumn<int>("box");
        QTest::addColumn<bool>("taste");
        QTest::newRow("Mannschaft 1, Maus") << 1 << false;
        QTest::newRow("Mannschaft 2, Maus") << 2 << false;
        QTest::newRow("Mannschaft 1, Leertaste") << 1 << true;
    }
    void nichtanwesend()
    {
        QFETCH(int, box);
        QFETCH(bool, taste);
        auto d = dialog(2);
        // The 7 is there to be replaced by the star, the 3 to show that half-time scores are left
        // alone.
        d->EGesamt1->setText("7");
        d->EHalbzeit1->setText("3");
        QCheckBox* cb = box == 1 ? d->CBNichtanwesend1 : d->CBNichtanwesend2;
        // Works on the chosen box by mouse or by space bar, so that both ways must lead to the
        // same state.
        auto klick = [&] {
            if (taste) {
                cb->setFocus();
                QTest::keyClick(cb, Qt::Key_Space);
            } else {
                QTest::mouseClick(cb, Qt::LeftButton);
            }
        };
        // Ticking either box ticks both, puts a star into both final scores and locks those two
        // fields.
        klick();
        QVERIFY(d->CBNichtanwesend1->isChecked() && d->CBNichtanwesend2->isChecked());
        QCOMPARE(d->EGesamt1->text() + d->EGesamt2->text(), QStringLiteral("**"));
        QVERIFY(!d->EGesamt1->isEnabled() && !d->EGesamt2->isEnabled());
        QCOMPARE(d->EHalbzeit1->text(), QStringLiteral("3"));   // not touched

        // The second click takes it all back, but the scores come out empty: the 7 typed before
        // does not return.
        klick();
        QVERIFY(!d->CBNichtanwesend1->isChecked() && !d->CBNichtanwesend2->isChecked());
        QCOMPARE(d->EGesamt1->text() + d->EGesamt2->text(), QString());
        QVERIFY(d->EGesamt1->isEnabled() && d->EGesamt2->isEnabled());

        // Ticked a third time and then saved: both scores are stars, both flags are 1, and the
        // half-time score of 3 is stored beside an empty one.
        klick();
        d->BitBtnOK->click();
        QCOMPARE(ergebnis(2), QStringLiteral("*|*|3||J|<null>|<null>|1|1"));
    }

    // Loading a game with stored no-show flags shows them as stored; a single flag is refused.
    void gespeichertesNichtanwesend()
    {
        // A single flag has to be written straight into the database, since a click in the dialog
        // sets both.
        ausfuehren(u->db(), QStringLiteral("update spiele set tore1 = '*', tore2 = '*', nichtanwesend1 = '1', nichtanwesend2 = '0' "
                                           "where spiel_id = %1").arg(spiel(5)));
        auto d = dialog(5);
        QVERIFY(d->CBNichtanwesend1->isChecked());
        QVERIFY(!d->CBNichtanwesend2->isChecked());
        QCOMPARE(d->EGesamt1->text() + d->EGesamt2->text(), QStringLiteral("**"));
        // The refused save leaves the row as the update made it: still N for not played, with
        // half-time null and not empty.
        d->BitBtnOK->click();
        QCOMPARE(meldungen(), QStringList{kMeldung + "Es müssen beide Mannschaften Nichtanwesend gesetzt werden oder keine!"});
        QVERIFY(d->isVisible());
        QCOMPARE(ergebnis(5), QStringLiteral("*|*|<null>|<null>|N|<null>|<null>|1|0"));
    }

    void pruefungen_data()
    {
        QTest::addColumn<QString>("tore1");
        QTest::addColumn<QString>("tore2");
        QTest::addColumn<bool>("nicht1");
        QTest::addColumn<bool>("nicht2");
        QTest::addColumn<QString>("meldung");
        // With both scores empty only the message for the first team comes, so the checks stop at
        // the first one that fails.
        QTest::newRow("beide leer") << "" << "" << false << false
                                    << "Endstand Mannschaft1 muss eingetragen sein oder Mannschaft1 Nichtanwesend muss gesetzt sein!";
        QTest::newRow("zweiter leer") << "3" << "" << false << false
                                      << "Endstand Mannschaft2 muss eingetragen sein oder Mannschaft2 Nichtanwesend muss gesetzt sein!";
        QTest::newRow("erster leer") << "" << "3" << false << false
                                     << "Endstand Mannschaft1 muss eingetragen sein oder Mannschaft1 Nichtanwesend muss gesetzt sein!";
        // With both boxes ticked an empty score gets a different message from the one above, which
        // would ask for a tick that is already there.
        QTest::newRow("einer leer, beide nicht anwesend") << "" << "2" << true << true << "Es müssen beide Ergebnisse eingetragen sein!";
        QTest::newRow("ein Kästchen") << "3" << "2" << true << false
                                      << "Es müssen beide Mannschaften Nichtanwesend gesetzt werden oder keine!";
    }
    void pruefungen()
    {
        QFETCH(QString, tore1);
        QFETCH(QString, tore2);
        QFETCH(bool, nicht1);
        QFETCH(bool, nicht2);
        QFETCH(QString, meldung);
        // Read before the dialog opens, to prove afterwards that the refused entry changed
        // nothing.
        const QString vorher = ergebnis(1);
        auto d = dialog(1);
        d->EGesamt1->setText(tore1);
        d->EGesamt2->setText(tore2);
        // setChecked() does not emit clicked(), unlike a real click. The last row needs this,
        // because there one box must stay ticked without the other following.
        d->CBNichtanwesend1->setChecked(nicht1);
        d->CBNichtanwesend2->setChecked(nicht2);
        // Called directly and not through the OK button, so that the return value can be checked
        // as well.
        QVERIFY(!d->ErgebnisEintragen());
        QCOMPARE(meldungen(), QStringList{kMeldung + meldung});
        QCOMPARE(ergebnis(1), vorher);
        QVERIFY(d->isVisible());
    }

    // The arrows save and step by the place in the list, also across a gap in the order numbers.
    void pfeile()
    {
        ausfuehren(u->db(), QStringLiteral("delete from spiele where spiel_id = %1").arg(spiel(1)));   // order 2 is gone
        auto d = dialog(0);
        // The first game has none above it, so only the arrow down is open.
        QVERIFY(!d->SBHoch->isEnabled());
        QVERIFY(d->SBDown->isEnabled());
        d->EGesamt1->setText("1");
        d->EGesamt2->setText("0");
        // Saves game 1 and goes to the next place in the list. As order 2 has been deleted, that
        // is order 3.
        d->SBDown->click();
        QCOMPARE(d->windowTitle(), QStringLiteral("Ergebnisse   Spiel Nr.:   3"));
        // The first six characters cover the two scores and the two empty half-time fields,
        // "1|0|||".
        QCOMPARE(ergebnis(0).left(6), QStringLiteral("1|0|||"));
        QVERIFY(d->SBHoch->isEnabled());

        // A refused save keeps what was typed and stays on the game.
        d->EGesamt1->setText("5");
        d->EHalbzeit1->setText("2");
        // The second score of this game is still empty, so the save is refused and the step does
        // not happen.
        d->SBDown->click();
        QCOMPARE(meldungen().size(), 1);
        QCOMPARE(d->windowTitle(), QStringLiteral("Ergebnisse   Spiel Nr.:   3"));
        QCOMPARE(d->EGesamt1->text() + '/' + d->EHalbzeit1->text(), QStringLiteral("5/2"));

        // Up again: saved, back on the first game with its stored values.
        d->EGesamt2->setText("4");
        // With 4 as second score the game is complete. It is stored as 5 to 4 with a half-time
        // score of 2, and only then does the dialog go back to game 1.
        d->SBHoch->click();
        QCOMPARE(d->windowTitle(), QStringLiteral("Ergebnisse   Spiel Nr.:   1"));
        QCOMPARE(d->EGesamt1->text() + ':' + d->EGesamt2->text(), QStringLiteral("1:0"));
        QCOMPARE(ergebnis(2).left(8), QStringLiteral("5|4|2||J"));

        // The game before the last place (order 9 of 9 games) still goes down; the last does not.
        auto e = dialog(8);
        QCOMPARE(e->windowTitle(), QStringLiteral("Ergebnisse   Spiel Nr.:   9"));
        // One game is deleted, so nine are left, and the one with order 9 stands in eighth place.
        // Comparing its order number with the number of games would take it for the last one.
        QVERIFY(e->SBDown->isEnabled());
        auto f = dialog(9);
        QVERIFY(!f->SBDown->isEnabled());
        QVERIFY(f->SBHoch->isEnabled());
    }

    // A game deleted while its result is typed in stores nothing: said so, and the dialog stays on
    // the game with what was typed, for OK and both arrows.
    void verschwundenesSpiel_data()
    {
        // These are object names, by which the test finds the button. Game index 3 has neighbours
        // on both sides, so both arrows can be used.
        QTest::addColumn<QString>("knopf");
        QTest::newRow("OK") << "BitBtnOK";
        QTest::newRow("Pfeil runter") << "SBDown";
        QTest::newRow("Pfeil hoch") << "SBHoch";
    }
    void verschwundenesSpiel()
    {
        QFETCH(QString, knopf);
        auto d = dialog(3);
        d->EHalbzeit1->setText("1");
        d->EGesamt1->setText("4");
        d->EGesamt2->setText("2");
        // A referee is chosen too, so that the test can tell whether the whole entry survives the
        // failed save and not just the scores.
        d->DBLookupComboBoxSpielleiter->setCurrentIndex(1);
        const QString kommissaer = d->DBLookupComboBoxSpielleiter->currentText();
        // The row goes while the dialog has it open, so the update that follows finds nothing to
        // change.
        ausfuehren(u->db(), QStringLiteral("delete from spiele where spiel_id = %1").arg(spiel(3)));
        // Taken after the delete. If the table is the same later, the game was not inserted again
        // and no other game was written to.
        const QStringList vorher = zeilen(u->db(), "select * from spiele order by spiel_id");

        // QAbstractButton is the common base of push buttons and tool buttons, so one call finds
        // OK as well as the arrows.
        d->findChild<QAbstractButton*>(knopf)->click();
        QCOMPARE(meldungen(),
                 QStringList{kMeldung + "Das Ergebnis ist nicht gespeichert: das Spiel ist nicht mehr in der Datenbank !!!"});
        QVERIFY(d->isVisible());
        QCOMPARE(d->windowTitle(), QStringLiteral("Ergebnisse   Spiel Nr.:   4"));
        QCOMPARE(d->EHalbzeit1->text() + '|' + d->EGesamt1->text() + ':' + d->EGesamt2->text() + '|'
                     + d->DBLookupComboBoxSpielleiter->currentText(),
                 "1|4:2|" + kommissaer);
        // The dialog must not report a save, even though the entry itself was valid.
        QVERIFY(!d->Gespeichert());
        // Neither the game gone nor its neighbours got anything.
        QCOMPARE(zeilen(u->db(), "select * from spiele order by spiel_id"), vorher);
        QCOMPARE(ergebnis(3), QString());
    }

    // ---- through the main window -------------------------------------------------------------

    void eintragenUndVeroeffentlichen_data()
    {
        QTest::addColumn<QString>("modus");
        QTest::addColumn<bool>("ok");          // OK, or Abbrechen after a save with the arrows
        QTest::addColumn<int>("sendungen");
        // Mode 0 sends nothing, while modes 1 and 2 each send a result entered here once.
        QTest::newRow("kein Upload") << "0" << true << 0;
        QTest::newRow("pro Spiel") << "1" << true << 1;
        QTest::newRow("pro Tor") << "2" << true << 1;
        // The arrow has already saved the game, so it must be published although the dialog is
        // then left by Abbrechen.
        QTest::newRow("Pfeil, dann Abbrechen") << "1" << false << 1;
    }
    void eintragenUndVeroeffentlichen()
    {
        QFETCH(QString, modus);
        QFETCH(bool, ok);
        QFETCH(int, sendungen);
        u->einstellungen(modus, m_http->url(QStringLiteral("/live")));
        setzeOnline(true);
        TFormKorvatSpiel w;
        w.show();
        // Showing the window starts work that runs on after show(). The test waits for it, so that
        // it cannot mix with the steps below.
        QTRY_VERIFY(w.AktivierungGelaufen());
        // The start's question was answered No; the scorer then chose the mode in the options.
        ausfuehren(u->db(), QStringLiteral("update korvatspiel set liveupload = '%1'").arg(modus));
        // The module's open query still holds the old row, so it is opened again to take in the
        // mode just written.
        u->dm->IBQKorvatSpiel.open();
        // Called only to drop what was recorded during the start, so that the last check sees just
        // the messages of this entry.
        meldungen();
        w.DBGridSpiele->setCurrentIndex(w.SpieleModell->index(3, 0));

        // Set up before trigger(), which does not return until the dialog has been closed.
        beimDialog<TFormErgebnisse>([ok](TFormErgebnisse* d) {
            d->EGesamt1->setText("6");
            d->EGesamt2->setText("1");
            if (ok) {
                d->BitBtnOK->click();
            } else {
                // This saves the game shown and goes to the next one, where Abbrechen then closes
                // the dialog without storing anything.
                d->SBDown->click();
                d->BitBtnAbbrechen->click();
            }
        });
        w.SpielErgebnisse->trigger();
        QCOMPARE(w.SpieleModell->item(3, 3)->text() + ':' + w.SpieleModell->item(3, 4)->text(), QStringLiteral("6:1"));
        // The first game shown stays selected.
        QCOMPARE(w.SpielFeld("Spiel_Id"), spiel(3));
        // The sending goes on after the dialog has closed. Counting earlier could miss a request,
        // or pass a row that expects none too soon.
        QTRY_VERIFY(!u->dm->Liveversand.Beschaeftigt());
        QCOMPARE(m_http->requests().size(), sendungen);
        if (sendungen)
            QVERIFY(m_http->requests().first().body.contains("<Tore1>6</Tore1>"));
        QCOMPARE(meldungen(), QStringList());
    }

    void abbrechenOhneSpeichernTutNichts()
    {
        u->einstellungen(QStringLiteral("2"), m_http->url(QStringLiteral("/live")));
        setzeOnline(true);
        TFormKorvatSpiel w;
        w.show();
        QTRY_VERIFY(w.AktivierungGelaufen());
        ausfuehren(u->db(), "update korvatspiel set liveupload = '2'");
        u->dm->IBQKorvatSpiel.open();
        beimDialog<TFormErgebnisse>([](TFormErgebnisse* d) {
            // One score is typed but not saved. In contrast to the arrow row above, Abbrechen then
            // leaves nothing to publish.
            d->EGesamt1->setText("6");
            d->BitBtnAbbrechen->click();
        });
        w.SpielErgebnisse->trigger();
        QTRY_VERIFY(!u->dm->Liveversand.Beschaeftigt());
        QCOMPARE(m_http->requests().size(), 0);
        // Two bars with nothing before them mean that both scores are still empty in the database.
        QCOMPARE(ergebnis(0).left(2), QStringLiteral("||"));
    }

    void ergebnisLoeschen_data()
    {
        QTest::addColumn<bool>("ja");
        QTest::newRow("Ja") << true;
        QTest::newRow("Nein") << false;
    }
    void ergebnisLoeschen()
    {
        QFETCH(bool, ja);
        const QString s = spiel(2);
        // Each column that the delete should reset gets a value first, so that a column left out
        // would show in the comparison.
        ausfuehren(u->db(), QStringLiteral("update spiele set tore1 = '3', tore2 = '1', halbzeittore1 = '1', halbzeittore2 = '0', "
                                           "gespielt = 'J', spielleiter_id = %1, spielleiter2_id = %2, chief_id = 7, spielende = '12:00', "
                                           "spielleiter = 'X', anspiel = 'links', bemerkung = 'b', nichtanwesend1 = '0', "
                                           "nichtanwesend2 = '0' where spiel_id = %3")
                                .arg(c.referees[0])
                                .arg(c.referees[1])
                                .arg(s));
        // One card and one shot row belong to the game, because the delete treats the two tables
        // differently.
        ausfuehren(u->db(), QStringLiteral("insert into kartevergeben (spiel_id, gelb) values (%1, '1')").arg(s));
        ausfuehren(u->db(), QStringLiteral("insert into viermeter (spiel_id, art) values (%1, 'v')").arg(s));
        u->einstellungen(QStringLiteral("1"), m_http->url(QStringLiteral("/live")));
        setzeOnline(true);
        TFormKorvatSpiel w;
        w.show();
        QTRY_VERIFY(w.AktivierungGelaufen());
        ausfuehren(u->db(), "update korvatspiel set liveupload = '1'");
        u->dm->IBQKorvatSpiel.open();
        meldungen();
        w.DBGridSpiele->setCurrentIndex(w.SpieleModell->index(2, 0));

        // Queued before the command is triggered: the seam answers the question at once and no box
        // opens.
        dialogseam::queueAnswer(ja);
        w.Spielloeschen->trigger();
        QTRY_VERIFY(!u->dm->Liveversand.Beschaeftigt());
        // The caption names order number 3 for index 2, along with both teams, and this question
        // is the only box recorded.
        QCOMPARE(meldungen(), QStringList{QStringLiteral("frage|Ergebnis Löschen   ---   3  %1 - %2|Wollen Sie das ausgewählte "
                                                         "Spielergebnis wirklich löschen?")
                                              .arg(c.games[2].name1, c.games[2].name2)});
        const QString zeile = zeilen(u->db(), QStringLiteral("select tore1, tore2, halbzeittore1, halbzeittore2, gespielt, spielleiter_id, "
                                                             "spielleiter2_id, chief_id, spielende, spielleiter, anspiel, bemerkung, "
                                                             "nichtanwesend1, nichtanwesend2 from spiele where spiel_id = %1")
                                                  .arg(s))
                                  .value(0);
        if (ja) {
            // After yes the scores are empty texts, the game is not played and both flags are 0;
            // the other columns read here are null.
            QCOMPARE(zeile, QStringLiteral("||<null>|<null>|N|<null>|<null>|<null>|<null>|<null>|<null>|<null>|0|0"));
            QCOMPARE(wert(u->db(), QStringLiteral("select count(*) from kartevergeben where spiel_id = %1").arg(s)), "0");
            // A deleted result is published too, once, so that the live page does not keep the old
            // score.
            QCOMPARE(m_http->requests().size(), 1);
            QCOMPARE(w.SpielFeld("Spiel_Id"), s);
            QCOMPARE(w.SpieleModell->item(2, 3)->text(), QString());
        } else {
            // After no the result is as it was, the card is still there and nothing is sent.
            QVERIFY(zeile.startsWith("3|1|1|0|J|"));
            QCOMPARE(wert(u->db(), QStringLiteral("select count(*) from kartevergeben where spiel_id = %1").arg(s)), "1");
            QCOMPARE(m_http->requests().size(), 0);
        }
        // The game's shot rows stay in either case.
        QCOMPARE(wert(u->db(), QStringLiteral("select count(*) from viermeter where spiel_id = %1").arg(s)), "1");
    }

    void leereListeTutNichts()
    {
        // Emptied before the window is made, so the list has no game to select when the commands
        // are triggered.
        ausfuehren(u->db(), "delete from spiele");
        TFormKorvatSpiel w;
        w.show();
        QTRY_VERIFY(w.AktivierungGelaufen());
        meldungen();
        bool geoeffnet = false;
        // Set up although no dialog should come. If one did, it would be noted and closed, and the
        // test would fail instead of hanging in the modal loop.
        beimDialog<TFormErgebnisse>([&geoeffnet](TFormErgebnisse* d) {
            geoeffnet = true;
            d->BitBtnAbbrechen->click();
        });
        w.SpielErgebnisse->trigger();
        w.Spielloeschen->trigger();
        // Leaves time for a dialog opened with a delay to appear before the flag is read.
        QTest::qWait(50);
        QVERIFY(!geoeffnet);
        // Without a game the delete command does not even ask its question.
        QCOMPARE(meldungen(), QStringList());
    }
};

KORVAT_HAUPTFENSTER_TEST_MAIN(TestErgebnisse)
#include "test_ergebnisse.moc"
