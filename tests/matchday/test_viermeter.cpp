// The goal-protocol and four-metre dialog driven from the match window's ToreProtokollieren:
// minute of play, which buttons it offers, what a hit or a miss writes and raises, the order of
// the list, deleting, the corrections by key, and a screenshot of a shoot-out.
#include "db/error.h"
#include "matchday/koviermeter.h"
#include "matchday/miscrolldbgrid2.h"
#include "tests/matchday/test_karten_spielfenster.h"
#include <QAction>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace testsupport;

namespace {

// One row of the game's list: "reihenfolge vollname getroffen zeit art".
QStringList liste(db::Database& d, const QString& spiel)
{
    // The inner join ties a row to its player, and the sort by reihenfolge makes the result list
    // follow the stored order, so tests can compare whole lists by position.
    db::Query q(d, "select v.reihenfolge, p.vollname, v.getroffen, v.zeit, v.art from viermeter v "
                   "join person p on p.person_id = v.person_id where v.spiel_id = :Spiel order by v.reihenfolge");
    q.setParam("Spiel", spiel);
    q.open();
    QStringList zeilen;
    for (; !q.eof(); q.next())
        zeilen << QStringList{q.text("reihenfolge"), q.text("vollname"), q.text("getroffen"), q.text("zeit"),
                              q.text("art")}.join(' ');
    return zeilen;
}

// Reads what the dialog holds in memory rather than the table. It carries three fields per row,
// without zeit and art, so a comparison with liste() has to cut the last two fields there.
QStringList gezeigt(TFormVierMeter* d)
{
    QStringList zeilen;
    for (const auto& z : d->Liste())
        zeilen << z.reihenfolge + " " + z.vollname + " " + z.getroffen;
    return zeilen;
}

}

// Every test follows one pattern: a handler is handed to beiDialog first, then ToreProtokollieren
// opens the dialog, the handler works its widgets and closes it with OK, and the call returns.
// After that the test compares the window's counters, its captions, the recorded scoreboard raises
// and the table viermeter.
class TestVierMeter : public QObject {
    Q_OBJECT
    std::unique_ptr<Spielumgebung> u;
    // Declared after u, so it is destroyed before the environment whose database it was opened on.
    // cleanup() resets the two in the same order.
    std::unique_ptr<Spielfenster> f;

    // Has no where clause, so it sets blitztabelle in whatever rows optionen holds. Tests that
    // depend on the value call it before they open the dialog.
    void setzeOption(const QString& blitz)
    {
        db::Query q(u->t.db(), "update optionen set blitztabelle = :B");
        q.setParam("B", blitz);
        q.exec();
    }
    // Replaces the window made by init(), so fields a test set on the old one are gone; set MRest,
    // the score and the like after this call. With tausch the teams change sides: the left team is
    // then the game's second one.
    void oeffne(bool tausch = false)
    {
        f = std::make_unique<Spielfenster>();
        f->oeffne(u->t.db(), u->c.games[0], tausch);
    }
    // Vollname of the first (or second) member of a team, in the order the dialog offers them.
    QString spieler(const QString& team, int nr)
    {
        db::Query q(u->t.db(), "select p.vollname from mannschaft_person mp join person p on p.person_id = mp.person_id "
                               "where mp.mannschaft_id = :M order by p.name, p.vorname");
        q.setParam("M", team);
        q.open();
        // nr counts from 1, the record position from 0. The min() makes nr 2 fall back to the only
        // member of a team of one, just as the dialog shows that player in both rows.
        q.seek(std::min(nr, q.recordCount()) - 1);
        return q.text("vollname");
    }
    // Records goals and shots in one opening of the dialog: "L1", "R2" hit of a player row,
    // "l1", "r2" miss.
    void schiesse(bool vierMeter, const QString& seite, const QStringList& schuesse)
    {
        // Has to be registered before ToreProtokollieren, which returns only after the dialog is
        // closed. The lambda captures by reference, which holds because it runs while this method
        // is still waiting in that call.
        beiDialog<TFormVierMeter>([&](TFormVierMeter* d) {
            for (const QString& s : schuesse) {
                // The letter gives the side, its case hit or miss, the digit the player row. "r2"
                // is not L, is lower case and has number 2, so it presses SBDaneben2Rechts. A
                // number other than 1 selects the second row.
                const bool links = s[0].toUpper() == 'L';
                const bool treffer = s[0].isUpper();
                const int nr = s.mid(1).toInt();
                QToolButton* b = treffer ? (links ? (nr == 1 ? d->SBTreffer1Links : d->SBTreffer2Links)
                                                  : (nr == 1 ? d->SBTreffer1Rechts : d->SBTreffer2Rechts))
                                         : (links ? (nr == 1 ? d->SBDaneben1Links : d->SBDaneben2Links)
                                                  : (nr == 1 ? d->SBDaneben1Rechts : d->SBDaneben2Rechts));
                QTest::mouseClick(b, Qt::LeftButton);
            }
            // OK ends the dialog, and it is also the moment when the match window's score captions
            // are brought up to date.
            QTest::mouseClick(d->BitBtnOK, Qt::LeftButton);
        });
        koviermeter::ToreProtokollieren(*f, vierMeter, seite);
    }

private slots:
    // Qt Test calls this before each test function and again for each data row, so a row starts
    // with its own environment and an empty goal list.
    void init()
    {
        u = std::make_unique<Spielumgebung>();
        // The match window loads the playing time of its competition when it is shown.
        DMKorvatSpiel->IBQSpielzeit.setParam("Wettbewerb", QString::number(u->c.id));
        // Opened before oeffne(), because showing the window reads the playing time from this
        // dataset.
        DMKorvatSpiel->IBQSpielzeit.open();
        oeffne();
    }
    void cleanup()
    {
        // No handler may have failed behind the test's back.
        QCOMPARE(Spielumgebung::fehler(), QString());
        // The window goes first, since it still refers to the database that u owns.
        f.reset();
        u.reset();
    }

    // The expected minute is the end of the current period minus the minutes left, with periods
    // ending at 7, 14 and 21. First half with 3 left gives 7 - 3 = 4, overtime with 5 left gives
    // 21 - 5 = 16.
    void minuteOfPlay_data()
    {
        QTest::addColumn<int>("rest");
        QTest::addColumn<QString>("halbzeit");
        QTest::addColumn<QString>("minute");
        // Halves of 7 minutes (Elite Männer).
        QTest::newRow("first half, 3 left") << 3 << "1" << "4";
        QTest::newRow("first half at its start") << 7 << "1" << "0";
        QTest::newRow("first half, 0 left") << 0 << "1" << "7";
        QTest::newRow("second half at its start") << 7 << "2" << "7";
        // MRest holds whole minutes, so 6:59 left arrives as 6 and the goal falls in minute 14 - 6
        // = 8, one more than at the start of the half.
        QTest::newRow("second half, 6:59 left") << 6 << "2" << "8";
        QTest::newRow("overtime, 5 left") << 5 << "Verlängerung" << "16";
        // A negative rest must not push the minute past the end of its period: 7 - (-2) would be
        // 9, but 7 is expected. The two rows below check the same limit at 14 and 21.
        QTest::newRow("first half capped") << -2 << "1" << "7";
        QTest::newRow("second half capped") << -1 << "2" << "14";
        QTest::newRow("overtime capped") << -3 << "Verlängerung" << "21";
    }
    void minuteOfPlay()
    {
        QFETCH(int, rest);
        QFETCH(QString, halbzeit);
        QFETCH(QString, minute);
        // MRest and STHalbzeit are what the minute is derived from; they are set on the window
        // before the dialog is opened.
        f->MRest = rest;
        f->STHalbzeit = halbzeit;
        schiesse(false, "links", {"L1"});
        const QStringList zeilen = liste(u->t.db(), f->Spiel);
        QCOMPARE(zeilen.size(), 1);
        // Counted from the end, because a full name contains spaces itself. The last field is art,
        // the one before it zeit.
        QCOMPARE(zeilen[0].section(' ', -2, -2), minute);
    }

    // The four digits stand for the buttons in the order L1 L2 R1 R2, the same order in which the
    // test walks through them. Misses are offered in the shoot-out only; an empty side in goal
    // mode opens the hits of both teams.
    void offersTheButtonsOfTheMode_data()
    {
        QTest::addColumn<bool>("vierMeter");
        QTest::addColumn<QString>("seite");
        QTest::addColumn<QString>("treffer");   // enabled state of hit L1 L2 R1 R2
        QTest::addColumn<QString>("daneben");   // and of the misses
        QTest::addColumn<QString>("titel");
        QTest::newRow("goal left") << false << "links" << "1100" << "0000" << "Tore Protokollieren";
        QTest::newRow("goal right") << false << "rechts" << "0011" << "0000" << "Tore Protokollieren";
        QTest::newRow("take-back") << false << "" << "1111" << "0000" << "Tore Protokollieren";
        QTest::newRow("shoot-out") << true << "alle" << "1111" << "1111" << "4 Meter Schießen";
    }
    void offersTheButtonsOfTheMode()
    {
        QFETCH(bool, vierMeter);
        QFETCH(QString, seite);
        QFETCH(QString, treffer);
        QFETCH(QString, daneben);
        QFETCH(QString, titel);
        QString t, d1, caption;
        QStringList namen;
        // The widgets are read into locals while the dialog is open and compared after it has
        // closed. A QCOMPARE that fails inside the lambda would leave just the lambda, before the
        // click on OK.
        beiDialog<TFormVierMeter>([&](TFormVierMeter* d) {
            for (QToolButton* b : {d->SBTreffer1Links, d->SBTreffer2Links, d->SBTreffer1Rechts, d->SBTreffer2Rechts})
                t += b->isEnabled() ? "1" : "0";
            for (QToolButton* b : {d->SBDaneben1Links, d->SBDaneben2Links, d->SBDaneben1Rechts, d->SBDaneben2Rechts})
                d1 += b->isEnabled() ? "1" : "0";
            caption = d->windowTitle();
            namen << d->STMannschaftlinks->text() << d->StMannschaftRechts2->text() << d->STSpieler2MannschaftLinks->text();
            d->BitBtnOK->click();
        });
        koviermeter::ToreProtokollieren(*f, vierMeter, seite);
        QCOMPARE(t, treffer);
        QCOMPARE(d1, daneben);
        // The title names the teams as Mannschaft1 and Mannschaft2, the order of the game, while
        // the two labels checked next follow the sides of the window.
        QCOMPARE(caption, titel + "   ---   Spiel-Nr:  1   ---   Mannschaften:  " + f->Mannschaft1 + " - " + f->Mannschaft2);
        QCOMPARE(namen[0], f->STMannschaftLinks);
        QCOMPARE(namen[1], f->STMannschaftrechts);
        QVERIFY(!namen[2].isEmpty());
        // Closed with OK without a shot: nothing counted, nothing written.
        QCOMPARE(f->TLinks + f->TRechts, 0);
        // anzeigen collects an entry for each raise of the scoreboard, so an empty list means that
        // the board was not touched.
        QCOMPARE(f->anzeigen, QList<bool>{});
        QCOMPARE(liste(u->t.db(), f->Spiel), QStringList());
    }

    // A hit raises the side's score in the dialog, the match window's counter and the scoreboard;
    // only a goal of the goal protocol with Blitztabelle "1" writes the game row at once.
    void aHitRaisesTheScore_data()
    {
        QTest::addColumn<bool>("vierMeter");
        QTest::addColumn<QString>("blitz");
        QTest::addColumn<bool>("tausch");
        QTest::addColumn<QString>("schuss");
        QTest::addColumn<QString>("stand");        // left:right in the match window afterwards
        QTest::addColumn<QString>("spielzeile");   // tore1:tore2
        QTest::addColumn<QString>("art");
        // The test starts every row at 2:1, so a left hit ends at 3:1 and a right hit at 2:2.
        QTest::newRow("goal left blitz") << false << "1" << false << "L1" << "3:1" << "3:1" << "t";
        QTest::newRow("goal right blitz swapped") << false << "1" << true << "R2" << "2:2" << "2:2" << "t";
        // With the sides swapped the left team is the game's second one: 3:1 in the window has to
        // be stored as tore1 = 1 and tore2 = 3. The row above cannot show this, as 2:2 reads the
        // same both ways.
        QTest::newRow("goal left blitz swapped") << false << "1" << true << "L2" << "3:1" << "1:3" << "t";
        // ":" means that both goal columns are still empty, so the game row was not written. The
        // shoot-out rows below expect the same even with Blitztabelle "1".
        QTest::newRow("goal right no blitz") << false << "0" << false << "R1" << "2:2" << ":" << "t";
        QTest::newRow("shot left blitz") << true << "1" << false << "L1" << "3:1" << ":" << "v";
        QTest::newRow("shot right swapped") << true << "1" << true << "R1" << "2:2" << ":" << "v";
    }
    void aHitRaisesTheScore()
    {
        QFETCH(bool, vierMeter);
        QFETCH(QString, blitz);
        QFETCH(bool, tausch);
        QFETCH(QString, schuss);
        QFETCH(QString, stand);
        QFETCH(QString, spielzeile);
        QFETCH(QString, art);
        // The option is stored first and the window reopened afterwards, so it is opened with both
        // the option and the side swap of this row in place.
        setzeOption(blitz);
        oeffne(tausch);
        f->MRest = 0;
        // The numeric counters and the caption strings are separate fields of the window. Both are
        // set to 2:1, otherwise the dialog and the later comparisons would start from different
        // scores.
        f->TLinks = 2;
        f->TRechts = 1;
        f->STSpielstandlinks = "2";
        f->STSpielstandrechts = "1";
        QString imDialog, fensterWaehrend;
        beiDialog<TFormVierMeter>([&](TFormVierMeter* d) {
            const bool links = schuss[0] == 'L';
            QToolButton* b = schuss[1] == '1' ? (links ? d->SBTreffer1Links : d->SBTreffer1Rechts)
                                              : (links ? d->SBTreffer2Links : d->SBTreffer2Rechts);
            QTest::mouseClick(b, Qt::LeftButton);
            // Taken between the hit and OK: the dialog's own label has to show the new score
            // already, while the window's captions still hold the old one.
            imDialog = d->STSpielstandlinks->text() + ":" + d->STSpielstandrechts->text();
            fensterWaehrend = f->STSpielstandlinks + ":" + f->STSpielstandrechts;
            QTest::mouseClick(d->BitBtnOK, Qt::LeftButton);
        });
        // Goal mode needs the side that scored, since just that side's hit buttons are enabled;
        // the shoot-out is opened for both with "alle".
        koviermeter::ToreProtokollieren(*f, vierMeter, vierMeter ? "alle" : (schuss[0] == 'L' ? "links" : "rechts"));
        QCOMPARE(imDialog, stand);
        QCOMPARE(fensterWaehrend, QString("2:1"));   // the window's captions follow at OK
        QCOMPARE(QString("%1:%2").arg(f->TLinks).arg(f->TRechts), stand);
        QCOMPARE(f->STSpielstandlinks + ":" + f->STSpielstandrechts, stand);
        QCOMPARE(f->anzeigen, QList<bool>{true});
        db::Query spiel(u->t.db(), "select tore1, tore2 from spiele where spiel_id = :Spiel");
        spiel.setParam("Spiel", f->Spiel);
        spiel.open();
        QCOMPARE(spiel.text("tore1") + ":" + spiel.text("tore2"), spielzeile);
        // MLinksId and MRechtsId follow the side in the window, so this is the right team with
        // swapped sides too.
        const QString team = schuss[0] == 'L' ? f->MLinksId : f->MRechtsId;
        const QStringList zeilen = liste(u->t.db(), f->Spiel);
        // Minute 7 comes from MRest = 0 in the first half of 7 minutes. The row is number 1
        // because the list was empty before.
        QCOMPARE(zeilen, QStringList{"1 " + spieler(team, schuss[1].digitValue()) + " ja 7 " + art});
        db::Query m(u->t.db(), "select mannschaften_id from viermeter where spiel_id = :Spiel");
        m.setParam("Spiel", f->Spiel);
        m.open();
        QCOMPARE(m.text("mannschaften_id"), team);
    }

    // Misses get a row with "nein" and take part in the numbering in the order of the clicks, but
    // leave the counters, the captions and the scoreboard alone. Minute 0 follows from the new
    // window, whose first half has not begun to run down.
    void aMissIsStoredWithoutScore()
    {
        setzeOption("1");
        schiesse(true, "alle", {"r2", "l1"});
        const QStringList zeilen = liste(u->t.db(), f->Spiel);
        QCOMPARE(zeilen, (QStringList{"1 " + spieler(f->MRechtsId, 2) + " nein 0 v",
                                      "2 " + spieler(f->MLinksId, 1) + " nein 0 v"}));
        QCOMPARE(f->TLinks + f->TRechts, 0);
        QCOMPARE(f->anzeigen, QList<bool>{});
        QCOMPARE(f->STSpielstandlinks + ":" + f->STSpielstandrechts, QString("0:0"));
    }

    // The dialog is opened twice, once for a goal and once for the shoot-out. The second opening
    // continues at 2 instead of starting again at 1, and art alone tells the kinds apart. With 3
    // minutes left all three rows get minute 4.
    void goalsAndShotsShareOneNumbering()
    {
        f->MRest = 3;
        schiesse(false, "rechts", {"R1"});
        schiesse(true, "alle", {"l2", "L1"});
        QCOMPARE(liste(u->t.db(), f->Spiel),
                 (QStringList{"1 " + spieler(f->MRechtsId, 1) + " ja 4 t", "2 " + spieler(f->MLinksId, 2) + " nein 4 v",
                              "3 " + spieler(f->MLinksId, 1) + " ja 4 v"}));
        QCOMPARE(QString("%1:%2").arg(f->TLinks).arg(f->TRechts), QString("1:1"));
    }

    void theLastShotButtonStaysDown()
    {
        QString unten;
        beiDialog<TFormVierMeter>([&](TFormVierMeter* d) {
            QTest::mouseClick(d->SBDaneben1Links, Qt::LeftButton);
            QTest::mouseClick(d->SBTreffer2Rechts, Qt::LeftButton);
            // Searches every tool button of the dialog, so a second button left down would show up
            // in the string. The first pass must add one name and the second, after the repeated
            // press, none.
            for (QToolButton* b : d->findChildren<QToolButton*>())
                if (b->isChecked())
                    unten += b->objectName() + " ";
            QTest::mouseClick(d->SBTreffer2Rechts, Qt::LeftButton);   // pressed again: up
            for (QToolButton* b : d->findChildren<QToolButton*>())
                if (b->isChecked())
                    unten += b->objectName() + " ";
            d->BitBtnOK->click();
        });
        koviermeter::ToreProtokollieren(*f, true, "alle");
        QCOMPARE(unten, QString("SBTreffer2Rechts "));
        // The press that releases the button counts as a hit like the one before it, hence 2 for
        // the right team.
        QCOMPARE(f->TRechts, 2);
    }

    // Moving in a list of three: the first row up and the last row down change nothing; the moved
    // row stays selected.
    void movesTheSelectedRow_data()
    {
        // The letters a, b and c stand for the three rows as they were before the move. "bac"
        // means that the second row has changed places with the first.
        QTest::addColumn<int>("zeile");
        QTest::addColumn<bool>("hoch");
        QTest::addColumn<QString>("reihenfolge");   // the players' order afterwards, by shot
        QTest::addColumn<int>("danach");            // selected row afterwards
        QTest::newRow("first up") << 0 << true << "abc" << 0;
        QTest::newRow("second up") << 1 << true << "bac" << 0;
        QTest::newRow("second down") << 1 << false << "acb" << 2;
        QTest::newRow("last down") << 2 << false << "abc" << 2;
        QTest::newRow("last up") << 2 << true << "acb" << 1;
    }
    void movesTheSelectedRow()
    {
        QFETCH(int, zeile);
        QFETCH(bool, hoch);
        QFETCH(QString, reihenfolge);
        QFETCH(int, danach);
        // Recorded in an opening of its own, so the move below works on a list that the next
        // dialog has loaded from the table.
        schiesse(true, "alle", {"L1", "r1", "l2"});
        const QStringList vorher = liste(u->t.db(), f->Spiel);
        int gewaehlt = -1;
        QStringList imGrid;
        beiDialog<TFormVierMeter>([&](TFormVierMeter* d) {
            // Item views take mouse events on their viewport, so the click goes there, to the
            // middle of the row's cell in column 1. This selects the row the way a user does, not
            // through WaehleZeile.
            QTest::mouseClick(d->DBGridVierMeter->viewport(), Qt::LeftButton, {},
                              d->DBGridVierMeter->visualRect(d->DBGridVierMeter->model()->index(zeile, 1)).center());
            QCOMPARE(d->GewaehlteZeile(), zeile);
            QTest::mouseClick(hoch ? d->SBHoch : d->SBDown, Qt::LeftButton);
            gewaehlt = d->GewaehlteZeile();
            imGrid = gezeigt(d);
            d->BitBtnOK->click();
        });
        koviermeter::ToreProtokollieren(*f, true, "alle");
        QStringList erwartet;
        // Builds the expected list from the old one: the letter picks the old row, its number is
        // cut off and the new position put in front. For "bac" the first entry is the old "2 name
        // nein ...", which becomes "1 name nein ...".
        for (QChar c : reihenfolge) {
            const QString z = vorher[c.unicode() - 'a'];
            erwartet << QString::number(erwartet.size() + 1) + z.mid(z.indexOf(' '));
        }
        QCOMPARE(liste(u->t.db(), f->Spiel), erwartet);
        QCOMPARE(gewaehlt, danach);
        QCOMPARE(imGrid.size(), 3);
        QCOMPARE(imGrid[danach].section(' ', 0, 0), QString::number(danach + 1));
        // Drops zeit and art from the expected row, since gezeigt() returns number, name and
        // result only. The dialog's list must therefore agree with the table after the move.
        QCOMPARE(imGrid[danach], erwartet[danach].section(' ', 0, -3));
    }

    void deletesARowAfterTheQuestion_data()
    {
        QTest::addColumn<bool>("ja");
        QTest::addColumn<int>("zeilen");
        QTest::newRow("Ja") << true << 2;
        QTest::newRow("Nein") << false << 3;
    }
    void deletesARowAfterTheQuestion()
    {
        QFETCH(bool, ja);
        QFETCH(int, zeilen);
        // The empty side enables the hits of both teams in goal mode, which gives 2:1 and three
        // rows.
        schiesse(false, "", {"L1", "R1", "L2"});
        const QStringList vorher = liste(u->t.db(), f->Spiel);
        // The answer has to be queued before the dialog runs, because the question comes up inside
        // the key press.
        dialogseam::queueAnswer(ja);
        beiDialog<TFormVierMeter>([&](TFormVierMeter* d) {
            // Rows count from 0 here, so this is the goal with number 2, the one of the right
            // team. The caption of the question is checked against it.
            d->WaehleZeile(1);
            d->DBGridVierMeter->setFocus();
            QTest::keyClick(d->DBGridVierMeter, Qt::Key_Delete);
            d->BitBtnOK->click();
        });
        koviermeter::ToreProtokollieren(*f, false, "");
        const auto boxen = dialogseam::takeShown();
        QCOMPARE(boxen.size(), 1);
        QCOMPARE(boxen[0].caption, "Torschütze --- 2 - " + spieler(f->MRechtsId, 1) + " - ja");
        QCOMPARE(boxen[0].text, QString("Wollen Sie diesen 4 Meter wirklich löschen?"));
        const QStringList nachher = liste(u->t.db(), f->Spiel);
        QCOMPARE(nachher.size(), zeilen);
        // After a yes the rows behind the gap move up: the former third row keeps its content and
        // gets number 2. mid(1) cuts its one-digit number.
        if (ja)
            QCOMPARE(nachher, (QStringList{vorher[0], "2" + vorher[2].mid(1)}));
        // Deleting does not take the goal back.
        QCOMPARE(QString("%1:%2").arg(f->TLinks).arg(f->TRechts), QString("2:1"));
    }

    // With an empty list there is no row to delete, so the key must not raise the question. No
    // answer is queued for that reason.
    void deletingWithoutARowAsksNothing()
    {
        beiDialog<TFormVierMeter>([&](TFormVierMeter* d) {
            d->DBGridVierMeter->setFocus();
            QTest::keyClick(d->DBGridVierMeter, Qt::Key_Delete);
            d->BitBtnOK->click();
        });
        koviermeter::ToreProtokollieren(*f, false, "");
        QCOMPARE(dialogseam::shown().size(), 0);
    }

    // F5, F9, Shift+F5, Shift+F9 correct the counters and the scoreboard without writing a row.
    void correctsTheScoreByKey_data()
    {
        // Each token is one key press: the sign says up or down, the letter the side. "+R" is F9,
        // "-L" is Shift+F5.
        QTest::addColumn<QString>("tasten");
        QTest::addColumn<QString>("stand");
        QTest::addColumn<int>("anzeigen");
        QTest::newRow("F5 F9 F9") << "+L +R +R" << "1:2" << 3;
        // A counter does not go below 0, and a press without effect does not raise the scoreboard.
        // In the row below, F9 goes to 1, Shift+F9 back to 0 and the third press does nothing, so
        // there are 2 raises for 3 presses.
        QTest::newRow("Shift+F5 at 0") << "-L" << "0:0" << 0;
        QTest::newRow("F9 Shift+F9 Shift+F9") << "+R -R -R" << "0:0" << 2;
        QTest::newRow("F5 Shift+F5") << "+L -L" << "0:0" << 2;
    }
    void correctsTheScoreByKey()
    {
        QFETCH(QString, tasten);
        QFETCH(QString, stand);
        QFETCH(int, anzeigen);
        QString imDialog;
        beiDialog<TFormVierMeter>([&](TFormVierMeter* d) {
            for (const QString& t : tasten.split(' ')) {
                const Qt::Key key = t[1] == 'L' ? Qt::Key_F5 : Qt::Key_F9;
                // Sent to the dialog itself and not to a child, so the keys are checked without a
                // particular widget being chosen.
                QTest::keyClick(d, key, t[0] == '-' ? Qt::ShiftModifier : Qt::NoModifier);
            }
            imDialog = d->STSpielstandlinks->text() + ":" + d->STSpielstandrechts->text();
            d->BitBtnOK->click();
        });
        koviermeter::ToreProtokollieren(*f, false, "");
        QCOMPARE(imDialog, stand);
        QCOMPARE(QString("%1:%2").arg(f->TLinks).arg(f->TRechts), stand);
        QCOMPARE(f->STSpielstandlinks + ":" + f->STSpielstandrechts, stand);
        QCOMPARE(f->anzeigen.size(), anzeigen);
        QCOMPARE(liste(u->t.db(), f->Spiel), QStringList());
    }

    void playerRowsOfSmallTeams_data()
    {
        QTest::addColumn<int>("mitglieder");
        QTest::addColumn<QString>("treffer");   // enabled hit L1 L2 in the shoot-out
        QTest::newRow("one member") << 1 << "11";
        QTest::newRow("no member") << 0 << "00";
    }
    // A team of one shows its player in both rows and either row records for that player. A team
    // of none has empty rows with disabled buttons, and a click on one changes nothing.
    void playerRowsOfSmallTeams()
    {
        QFETCH(int, mitglieder);
        QFETCH(QString, treffer);
        // Starts from a team of two and removes 2 - mitglieder of them, last by name first: one
        // for a team of one, both for an empty team. It runs before the dialog is opened, which
        // then loads the smaller team.
        db::Query weg(u->t.db(), "delete from mannschaft_person where mannschaft_id = :M and person_id in "
                                 "(select first (:N) mp.person_id from mannschaft_person mp join person p "
                                 "on p.person_id = mp.person_id where mp.mannschaft_id = :M order by p.name desc)");
        weg.setParam("M", f->MLinksId);
        weg.setParam("N", QString::number(2 - mitglieder));
        weg.exec();
        QStringList namen;
        QString t;
        beiDialog<TFormVierMeter>([&](TFormVierMeter* d) {
            namen << d->STSpieler1MannschaftLinks->text() << d->STSpieler2MannschaftLinks->text();
            // Hits come first, then misses, so the result is four digits and the expectation is
            // the two-digit column twice: "1111" or "0000".
            for (QToolButton* b : {d->SBTreffer1Links, d->SBTreffer2Links, d->SBDaneben1Links, d->SBDaneben2Links})
                t += b->isEnabled() ? "1" : "0";
            // Pressed in both cases. With one member the second row has to record like the first;
            // with none the button is disabled and the press must have no effect.
            QTest::mouseClick(d->SBTreffer2Links, Qt::LeftButton);
            d->BitBtnOK->click();
        });
        koviermeter::ToreProtokollieren(*f, true, "alle");
        QCOMPARE(t, treffer + treffer);
        if (mitglieder == 1) {
            QVERIFY(!namen[0].isEmpty());
            QCOMPARE(namen[1], namen[0]);
            QCOMPARE(liste(u->t.db(), f->Spiel).size(), 1);
            QCOMPARE(f->TLinks, 1);
        } else {
            QCOMPARE(namen, (QStringList{"", ""}));
            QCOMPARE(liste(u->t.db(), f->Spiel), QStringList());
            QCOMPARE(f->TLinks, 0);
        }
    }

    // Starts at 3:3 and presses five buttons: hits for L1, R2 and L1 again, misses for R1 and L2.
    // That makes 3 + 2 = 5 on the left and 3 + 1 = 4 on the right, with a row for each of the five
    // shots.
    void screenshotOfAShootOut()
    {
        f->TLinks = 3;
        f->TRechts = 3;
        f->STSpielstandlinks = "3";
        f->STSpielstandrechts = "3";
        f->STHalbzeit = "Verlängerung";
        f->MRest = 0;
        QString datei;
        beiDialog<TFormVierMeter>([&](TFormVierMeter* d) {
            for (QToolButton* b : {d->SBTreffer1Links, d->SBDaneben1Rechts, d->SBDaneben2Links, d->SBTreffer2Rechts,
                                   d->SBTreffer1Links})
                QTest::mouseClick(b, Qt::LeftButton);
            const QString ordner = QStringLiteral(KORVAT_BINARY_DIR "/tests/screenshots");
            QDir().mkpath(ordner);
            datei = ordner + "/viermeter_schiessen.png";
            // Grabbed before OK, while the list and the score are on screen. If saving fails the
            // name is cleared, and the check after the dialog reports it.
            if (!d->grab().save(datei))
                datei.clear();
            d->BitBtnOK->click();
        });
        koviermeter::ToreProtokollieren(*f, true, "alle");
        QVERIFY(!datei.isEmpty());
        QCOMPARE(QString("%1:%2").arg(f->TLinks).arg(f->TRechts), QString("5:4"));
        QCOMPARE(liste(u->t.db(), f->Spiel).size(), 5);
    }

    void aPressOnAListThatCouldNotLoad_data()
    {
        QTest::addColumn<int>("mitglieder");       // members of the left team
        QTest::addColumn<QString>("stand");         // the dialog's left score after each press
        QTest::addColumn<QStringList>("boxen");     // how the text of each box begins
        const QString weg = " Die Datenbank antwortet nicht";
        // The first box comes from opening the dialog, the second from the press while the server
        // is dead. The second press then loads the list and counts 1, the third counts 2.
        QTest::newRow("a team of two")
            << 2 << "0 1 2" << QStringList{"Die Liste ist nicht geladen." + weg, "Die Eingabe ist nicht gespeichert." + weg};
        // Loading succeeds on the second press here as well, but the row holds nobody, which gives
        // the third box. The score stays at 0 and the last press adds no further box.
        QTest::newRow("a team without members")
            << 0 << "0 0 0"
            << QStringList{"Die Liste ist nicht geladen." + weg, "Die Eingabe ist nicht gespeichert." + weg,
                           "Die Eingabe ist nicht gespeichert. In dieser Reihe steht kein Spieler."};
    }
    // Opened while the server is dead, the dialog shows no players. A press while it is still
    // dead says that it is not stored; the first press once it is back loads the list and counts
    // for the player the row then holds, or says that the row holds nobody.
    void aPressOnAListThatCouldNotLoad()
    {
        QFETCH(int, mitglieder);
        QFETCH(QStringList, boxen);
        // Window and team have to be ready while the server still runs; the delete below would
        // fail after the kill.
        oeffne();
        if (mitglieder == 0) {
            db::Query weg(u->t.db(), "delete from mannschaft_person where mannschaft_id = :M");
            weg.setParam("M", f->MLinksId);
            weg.exec();
        }
        TestServer::instance().killServer();
        // Drops the connection on the client's side too, so the dialog opens with a database
        // object that already counts as disconnected.
        u->t.db().drop(db::Error("Der Server ist beendet", true));
        QStringList namen, stand;
        beiDialog<TFormVierMeter>([&](TFormVierMeter* d) {
            // Notes the left score after every press, so the steps can be compared one by one and
            // not just the final result.
            auto treffer = [&] {
                QTest::mouseClick(d->SBTreffer1Links, Qt::LeftButton);
                stand << d->STSpielstandlinks->text();
            };
            namen << d->STSpieler1MannschaftLinks->text();
            treffer();   // the server still dead
            // Restarted while the dialog stays open: the next press has to recover without the
            // dialog being opened again.
            TestServer::instance().startServer();
            treffer();   // loads, then records
            namen << d->STSpieler1MannschaftLinks->text();
            treffer();
            d->BitBtnOK->click();
        });
        koviermeter::ToreProtokollieren(*f, true, "alle");
        // The queries below need a running server, even if the handler did not get as far as its
        // own start.
        TestServer::instance().startServer();
        const auto gezeigt = dialogseam::takeShown();
        QCOMPARE(gezeigt.size(), boxen.size());
        // Only the beginning of each text is compared, so whatever follows the expected words may
        // vary. The size check above keeps the index within both lists.
        for (int i = 0; i < boxen.size(); ++i)
            QVERIFY2(gezeigt[i].text.startsWith(boxen[i]), qPrintable(gezeigt[i].text));
        QCOMPARE(namen.size(), 2);
        QCOMPARE(namen[0], QString());
        QCOMPARE(namen[1].isEmpty(), mitglieder == 0);
        // QTEST fetches the column "stand" itself. It is not fetched at the top because the local
        // list already uses that name.
        QTEST(stand.join(' '), "stand");
        // The last score in the dialog has to agree with the number of rows stored, the window's
        // counter and the scoreboard raises. For 2 goals the last list is {true, true}, for 0 it
        // is empty.
        const int tore = stand.constLast().toInt();
        QCOMPARE(liste(u->t.db(), f->Spiel).size(), tore);
        QCOMPARE(f->TLinks, tore);
        QCOMPARE(f->anzeigen, QList<bool>(tore, true));
    }
};

// The .moc file is included below because the class with Q_OBJECT is defined in this source file
// and not in a header.
KORVAT_DIALOG_TEST_MAIN(TestVierMeter)
#include "test_viermeter.moc"
