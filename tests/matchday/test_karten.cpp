// The cards dialog driven from the match window's card buttons: which card rows it shows, what OK
// and Abbrechen store, and the final-score question after a red card.
#include "db/error.h"
#include "matchday/kokartenvergeben.h"
#include "tests/matchday/test_karten_spielfenster.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace testsupport;

namespace {

// Card rows of a game as the match window creates them at its first opening: one per active
// player of both teams.
void kartenZeilenAnlegen(db::Database& d, const Competition& c, const Competition::Game& g)
{
    // The join on both team ids gives one row for each active player of either team. The flags
    // gelb, gelbrot and rot are not set here and stay null, which flags() shows as "---" until the
    // dialog saves.
    db::Query q(d, "insert into kartevergeben (person_id, mannschaft_id, wettbewerb_id, spiel_id) "
                   "select mp.person_id, mp.mannschaft_id, :Wettbewerb, s.spiel_id from spiele s "
                   "join mannschaft_person mp on mp.mannschaft_id in (s.mannschaft1_id, s.mannschaft2_id) "
                   "where s.spiel_id = :Spiel and mp.aktiv = 'ja'");
    q.setParam("Wettbewerb", QString::number(c.id));
    q.setParam("Spiel", QString::number(g.id));
    q.exec();
}

// Adds an active player to a team; the name decides the place in the dialog.
int spielerDazu(db::Database& d, int team, const QString& vorname, const QString& name)
{
    db::Query p(d, "insert into person (vorname, name, istsportler) values (:Vorname, :Name, '1') returning person_id");
    p.setParam("Vorname", vorname);
    p.setParam("Name", name);
    p.exec();
    const QString id = p.text("person_id");
    // Card rows are created from this table for players with aktiv = 'ja', so a player must be
    // added before kartenZeilenAnlegen runs. One added later has no card row and does not appear
    // in the dialog.
    db::Query m(d, "insert into mannschaft_person (mannschaft_id, person_id, stamm, aktiv) values (:M, :P, '1', 'ja')");
    m.setParam("M", QString::number(team));
    m.setParam("P", id);
    m.exec();
    return id.toInt();
}

// Gives the three flags in the order gelb, gelbrot, rot, with "-" for null, so that a flag never
// stored differs from a stored "0". A saved yellow card alone reads "100", an untouched row "---",
// and a deleted row "<keine Zeile>".
QString flags(Spielumgebung& u, const QString& kartevergebenId)
{
    db::Query q(u.t.db(), "select gelb, gelbrot, rot from kartevergeben where kartevergeben_id = :Id");
    q.setParam("Id", kartevergebenId);
    q.open();
    if (q.isEmpty())
        return QStringLiteral("<keine Zeile>");
    auto f = [&](const char* s) { return q.isNull(s) ? QString("-") : q.text(s); };
    return f("gelb") + f("gelbrot") + f("rot");
}

}

// KartenVergeben blocks while its dialog is open, so each test first hands beiDialog the clicks to
// make and then calls KartenVergeben, whose second argument is true for the left team and false
// for the right. The action runs inside the modal loop and has to close the dialog. Message boxes
// are recorded by dialogseam, and the stored cards are read back from the database afterwards.
class TestKarten : public QObject {
    Q_OBJECT
    std::unique_ptr<Spielumgebung> u;
    // Writes the score through the global DMKorvatSpiel that u sets up, so it is created after u
    // and released before it.
    std::unique_ptr<Spielfenster> f;

private slots:
    // Qt Test calls this before each test function and again for each data row, so a trigger, a
    // deleted row or a changed score does not reach the next run. The game opens with team 1 on
    // the left.
    void init()
    {
        u = std::make_unique<Spielumgebung>();
        f = std::make_unique<Spielfenster>();
        f->oeffne(u->t.db(), u->c.games[0], false);
    }
    // fehler() looks at the boxes still recorded, so a test that expects an error box has to take
    // it with takeShown before it ends.
    void cleanup()
    {
        // No handler may have failed behind the test's back.
        QCOMPARE(Spielumgebung::fehler(), QString());
        f.reset();
        u.reset();
    }

    void teamWithoutActivePlayersGetsTheRedMessageAndNoDialog()
    {
        // Only the right team loses its active players, and the false passed to KartenVergeben
        // below asks for just that team. The card rows created next are therefore those of the
        // left team alone.
        db::Query q(u->t.db(), "update mannschaft_person set aktiv = 'nein' where mannschaft_id = :M");
        q.setParam("M", f->MRechtsId);
        q.exec();
        kartenZeilenAnlegen(u->t.db(), u->c, u->c.games[0]);
        bool gezeigt = false;
        // Should the dialog open after all, it is rejected, so that the test fails at gezeigt
        // instead of waiting in the modal loop. When it does not open, the poll keeps waiting
        // until the environment is torn down.
        beiDialog<TFormKartenVergeben>([](TFormKartenVergeben* d) { d->reject(); }, &gezeigt);
        kokartenvergeben::KartenVergeben(*f, false);
        QVERIFY(!gezeigt);
        const auto boxen = dialogseam::takeShown();
        QCOMPARE(boxen.size(), 1);
        QCOMPARE(boxen[0].kind, QString("meldung"));
        QCOMPARE(boxen[0].caption, QString("Karten Vergeben   ---   Meldung"));
        QCOMPARE(boxen[0].text, QString("Es sind keine Sportler zugeordnet!!!"));
        QVERIFY(boxen[0].red);
    }

    void activePlayersWithoutCardRowsShowNoRow()
    {
        // kartenZeilenAnlegen is not called here. The team has active players, so the dialog opens
        // without the red message, but there is no card row for it to show.
        QStringList sichtbar;
        QString titel;
        beiDialog<TFormKartenVergeben>([&](TFormKartenVergeben* d) {
            // A row counts as shown as soon as its yellow box, its red reasons or a player name
            // can be seen. The numbers collected start at 1.
            for (int z = 0; z < TFormKartenVergeben::Zeilen; ++z)
                if (d->DBCBGelb[z]->isVisible() || d->DBLBRot[z]->isVisible() || !d->DBTSpieler[z]->text().isEmpty())
                    sichtbar << QString::number(z + 1);
            titel = d->windowTitle();
            d->BitBtnOK->click();
        });
        kokartenvergeben::KartenVergeben(*f, true);
        QCOMPARE(sichtbar, QStringList());
        QCOMPARE(titel, "Karten Vergeben   ---   Spiel: 1   " + f->Mannschaft1 + " - " + f->Mannschaft2);
        QVERIFY(dialogseam::shown().isEmpty());
    }

    void showsTheFirstSevenOfNineByNameAndLeavesTheOthers()
    {
        const int team = f->MLinksId.toInt();
        // Two players from the builder plus seven more; names chosen so the order is known.
        for (const char* v : {"Anna", "Bert", "Carl", "Dora", "Emil", "Fritz", "Gustav"})
            spielerDazu(u->t.db(), team, v, "Zahn");
        kartenZeilenAnlegen(u->t.db(), u->c, u->c.games[0]);
        // Sorting by vollname gives the order expected in the dialog, so namen and ids share their
        // index with its rows: ids[6] belongs to row 7, while ids[7] and ids[8] are the two
        // players beyond the seven rows.
        db::Query alle(u->t.db(), "select k.kartevergeben_id, p.vollname from kartevergeben k join person p "
                                  "on p.person_id = k.person_id where k.spiel_id = :S and k.mannschaft_id = :M "
                                  "order by p.vollname");
        alle.setParam("S", f->Spiel);
        alle.setParam("M", f->MLinksId);
        alle.open();
        QCOMPARE(alle.recordCount(), 9);
        QStringList namen, ids;
        for (; !alle.eof(); alle.next()) {
            namen << alle.text("vollname");
            ids << alle.text("kartevergeben_id");
        }

        QStringList gezeigt;
        QString mannschaft;
        beiDialog<TFormKartenVergeben>([&](TFormKartenVergeben* d) {
            for (int z = 0; z < TFormKartenVergeben::Zeilen; ++z) {
                QVERIFY(d->DBCBRot[z]->isVisible());
                gezeigt << d->DBTSpieler[z]->text();
            }
            mannschaft = d->DBTMannschaft->text();
            QTest::mouseClick(d->DBCBGelb[6], Qt::LeftButton);
            d->DBEZeitGelb[6]->setFocus();
            QTest::keyClicks(d->DBEZeitGelb[6], "12:345");
            d->DBLBGelb[6]->setFocus();
            // No reason is chosen at first, so the first Down reaches the first entry and the
            // second Down the one after it.
            QTest::keyClick(d->DBLBGelb[6], Qt::Key_Down);
            QTest::keyClick(d->DBLBGelb[6], Qt::Key_Down);
            // mkpath creates missing parent folders and accepts an existing one. The picture has
            // to be taken before OK closes the dialog, and so shows row 7 with its card filled in.
            const QString ordner = QStringLiteral(KORVAT_BINARY_DIR "/tests/screenshots");
            QDir().mkpath(ordner);
            d->grab().save(ordner + "/karten_vergeben.png");
            d->BitBtnOK->click();
        });
        kokartenvergeben::KartenVergeben(*f, true);
        QCOMPARE(gezeigt, namen.mid(0, 7));
        QCOMPARE(mannschaft, f->STMannschaftLinks);

        // Row 7 holds the yellow card; its time edit takes five characters, its reason is the
        // second of the yellow reasons in alphabetical order.
        const QString id7 = ids[6];
        QCOMPARE(flags(*u, id7), QString("100"));
        QCOMPARE(u->wert("select zeitgelb from kartevergeben where kartevergeben_id = :Id", "zeitgelb", id7),
                 QString("12:34"));
        QCOMPARE(u->wert("select g.grund from kartevergeben k join kartegrund g on g.kartegrund_id = k.grundgelb_id "
                         "where k.kartevergeben_id = :Id",
                         "grund", id7),
                 QString("Unsportliches Verhalten"));
        // Rows 8 and 9 were neither shown nor touched.
        for (int i : {7, 8})
            QCOMPARE(flags(*u, ids[i]), QString("---"));
        // The shown rows without a card got "0" in their empty flags.
        QCOMPARE(flags(*u, ids[0]), QString("000"));
    }

    void emptyFlagsAreStoredAsZeroOnOkOnly_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("erwartet");
        // OK turns each null flag of a shown row into "0" even if nothing was ticked, giving
        // "000". Abbrechen writes nothing, so the nulls stay.
        QTest::newRow("OK") << true << "000";
        QTest::newRow("Abbrechen") << false << "---";
    }
    void emptyFlagsAreStoredAsZeroOnOkOnly()
    {
        QFETCH(bool, ok);
        QFETCH(QString, erwartet);
        kartenZeilenAnlegen(u->t.db(), u->c, u->c.games[0]);
        QStringList zeilen;
        beiDialog<TFormKartenVergeben>([&](TFormKartenVergeben* d) {
            // The right team has the builder's two players, so rows 0 and 1 are filled. Their ids
            // are asked for while the dialog is still up.
            zeilen << d->KartenZeileId(0) << d->KartenZeileId(1);
            QTest::mouseClick(ok ? d->BitBtnOK : d->BitBtnAbbrechen, Qt::LeftButton);
        });
        kokartenvergeben::KartenVergeben(*f, false);
        QCOMPARE(zeilen.size(), 2);
        for (const QString& id : zeilen)
            QCOMPARE(flags(*u, id), erwartet);
        QVERIFY(dialogseam::shown().isEmpty());
    }

    void savedCardsAreShownAgain()
    {
        kartenZeilenAnlegen(u->t.db(), u->c, u->c.games[0]);
        beiDialog<TFormKartenVergeben>([&](TFormKartenVergeben* d) {
            QTest::mouseClick(d->DBCBGelbRot[1], Qt::LeftButton);
            d->DBEZeitGelbRot[1]->setFocus();
            QTest::keyClicks(d->DBEZeitGelbRot[1], "9");
            d->BitBtnOK->click();
        });
        kokartenvergeben::KartenVergeben(*f, true);
        // Both start as the opposite of what is expected, so the test also fails if the second
        // action never runs.
        bool gelbRot = false, gelb = true;
        QString zeit;
        // This second opening has to get its values from the stored row. A yellow-red card is a
        // flag of its own and must not tick the plain yellow box as well.
        beiDialog<TFormKartenVergeben>([&](TFormKartenVergeben* d) {
            gelbRot = d->DBCBGelbRot[1]->isChecked();
            gelb = d->DBCBGelb[1]->isChecked();
            zeit = d->DBEZeitGelbRot[1]->text();
            d->BitBtnAbbrechen->click();
        });
        kokartenvergeben::KartenVergeben(*f, true);
        QVERIFY(gelbRot);
        QVERIFY(!gelb);
        // The time comes back exactly as typed, without padding.
        QCOMPARE(zeit, QString("9"));
    }

    // A red card in player row 1, 2 or 3 of the left or the right team, the final-score question
    // answered yes or no, with the sides changed or not and the score written at once or not.
    void redCardOffersTheFinalScoreAgainstTheCardedTeam_data()
    {
        QTest::addColumn<int>("zeile");
        QTest::addColumn<bool>("links");
        QTest::addColumn<bool>("ja");
        QTest::addColumn<bool>("tausch");
        QTest::addColumn<QString>("blitz");
        QTest::addColumn<QString>("frage");       // empty: no question
        QTest::addColumn<QString>("stand");       // left:right afterwards
        QTest::addColumn<QString>("spielzeile");  // tore1:tore2 of the game row afterwards

        // The score in the question reads left:right as on the screen, with five goals against the
        // carded team: 0:5 for a card on the left, 5:0 for one on the right.
        const QString f05 = "Wollen sie den Spielendstand 0:5 setzen?";
        const QString f50 = "Wollen sie den Spielendstand 5:0 setzen?";
        // With Blitztabelle "0" a yes changes the score in the window only; the game row keeps its
        // empty goals, which read as ":".
        QTest::newRow("row 1 left yes") << 1 << true << true << false << "0" << f05 << "0:5" << ":";
        QTest::newRow("row 2 right yes blitz") << 2 << false << true << false << "1" << f50 << "5:0" << "5:0";
        // The window shows 0:5, but with the sides changed team 1 stands on the right, so
        // SetzeToreSofort writes the right score 5 to tore1 and the left score 0 to tore2. The
        // game row reads 5:0.
        QTest::newRow("row 1 left yes blitz swapped") << 1 << true << true << true << "1" << f05 << "0:5" << "5:0";
        QTest::newRow("row 2 right yes blitz swapped") << 2 << false << true << true << "1" << f50 << "5:0" << "0:5";
        // After a no the score stays 2:1 and the game row is not written, even with Blitztabelle
        // "1".
        QTest::newRow("row 1 right no blitz") << 1 << false << false << false << "1" << f50 << "2:1" << ":";
        QTest::newRow("row 2 left no swapped") << 2 << true << false << true << "0" << f05 << "2:1" << ":";
        // A red card in the third row is stored like the others but brings no question, so the
        // queued yes has no effect on the score.
        QTest::newRow("row 3 left") << 3 << true << true << false << "1" << "" << "2:1" << ":";
        QTest::newRow("row 3 right swapped") << 3 << false << true << true << "1" << "" << "2:1" << ":";
    }
    void redCardOffersTheFinalScoreAgainstTheCardedTeam()
    {
        QFETCH(int, zeile);
        QFETCH(bool, links);
        QFETCH(bool, ja);
        QFETCH(bool, tausch);
        QFETCH(QString, blitz);
        QFETCH(QString, frage);
        QFETCH(QString, stand);
        QFETCH(QString, spielzeile);

        // Replaces the window opened by init, which has the sides unchanged. With tausch set,
        // MLinksId is the id of team 2, so this has to come before the team is picked below.
        f = std::make_unique<Spielfenster>();
        f->oeffne(u->t.db(), u->c.games[0], tausch);
        f->Blitztabelle = blitz;
        // The window keeps the score twice, as numbers and as label texts. Both start at 2:1 and
        // both are compared below, so updating just one of them is noticed.
        f->TLinks = 2;
        f->TRechts = 1;
        f->STSpielstandlinks = "2";
        f->STSpielstandrechts = "1";
        const int team = (links ? f->MLinksId : f->MRechtsId).toInt();
        spielerDazu(u->t.db(), team, "Xaver", "Zorn");   // a third player, last by name
        kartenZeilenAnlegen(u->t.db(), u->c, u->c.games[0]);
        // The question comes up while KartenVergeben is still running, so its answer has to be
        // queued beforehand.
        dialogseam::queueAnswer(ja);

        QString kartenZeile;
        beiDialog<TFormKartenVergeben>([&](TFormKartenVergeben* d) {
            kartenZeile = d->KartenZeileId(zeile - 1);
            QTest::mouseClick(d->DBCBRot[zeile - 1], Qt::LeftButton);
            QTest::keyClick(d->BitBtnOK, Qt::Key_Return);
        });
        kokartenvergeben::KartenVergeben(*f, links);

        QVERIFY(!kartenZeile.isEmpty());
        QCOMPARE(flags(*u, kartenZeile), QString("001"));
        const auto boxen = dialogseam::takeShown();
        if (frage.isEmpty()) {
            QVERIFY(boxen.isEmpty());
        } else {
            QCOMPARE(boxen.size(), 1);
            QCOMPARE(boxen[0].kind, QString("frage"));
            QCOMPARE(boxen[0].caption, QString("Spielstand Abfrage"));
            QCOMPARE(boxen[0].text, frage);
        }
        QCOMPARE(QString("%1:%2").arg(f->TLinks).arg(f->TRechts), stand);
        QCOMPARE(f->STSpielstandlinks + ":" + f->STSpielstandrechts, stand);
        // A yes rewrites the scoreboard once, with the signal, whether or not the game row is
        // written. The row "row 1 left yes" has Blitztabelle "0" and still expects one entry.
        const bool gesetzt = !frage.isEmpty() && ja;
        QCOMPARE(f->anzeigen, gesetzt ? QList<bool>{true} : QList<bool>{});
        // These columns follow the teams of the game and not the sides of the screen, which is why
        // spielzeile can be the reverse of stand.
        db::Query spiel(u->t.db(), "select tore1, tore2 from spiele where spiel_id = :Spiel");
        spiel.setParam("Spiel", f->Spiel);
        spiel.open();
        QCOMPARE(spiel.text("tore1") + ":" + spiel.text("tore2"), spielzeile);
    }

    void aFailingRowLeavesEveryRowAsItWas()
    {
        kartenZeilenAnlegen(u->t.db(), u->c, u->c.games[0]);
        QStringList zeilen;
        bool offenNachFehler = false;
        beiDialog<TFormKartenVergeben>([&](TFormKartenVergeben* d) {
            // The trigger below carries the second row's id as a literal in its text, so the ids
            // are needed first. In that script, set term changes the end mark to ^, since the
            // semicolons inside the trigger body would otherwise cut the statement short.
            zeilen << d->KartenZeileId(0) << d->KartenZeileId(1);
            // The database refuses the second row's update.
            TestServer::instance().isql(u->t.connection(),
                "create exception karte_gesperrt 'Karte gesperrt';\n"
                "set term ^ ;\n"
                "create trigger karte_sperre for kartevergeben before update as begin "
                "if (new.kartevergeben_id = " + zeilen[1] + ") then exception karte_gesperrt; end^\n"
                "set term ; ^\n");
            // The first row's update is accepted and the second row's is refused. That the first
            // still reads "---" afterwards shows that both belong to one transaction, which is
            // rolled back as a whole.
            QTest::mouseClick(d->DBCBGelb[0], Qt::LeftButton);
            QTest::mouseClick(d->DBCBRot[1], Qt::LeftButton);
            QTest::mouseClick(d->BitBtnOK, Qt::LeftButton);
            // Has to be read before Abbrechen, which closes the dialog in either case.
            offenNachFehler = d->isVisible();
            QTest::mouseClick(d->BitBtnAbbrechen, Qt::LeftButton);
        });
        kokartenvergeben::KartenVergeben(*f, true);
        QVERIFY(offenNachFehler);
        const auto boxen = dialogseam::takeShown();
        QCOMPARE(boxen.size(), 1);
        // The exception escaped the OK handler and was recorded as a box. It is the only one: the
        // red card of the second row was not saved, so the final-score question does not follow.
        QCOMPARE(boxen[0].kind, QString("fehler"));
        QVERIFY2(boxen[0].text.contains("Karte gesperrt"), qPrintable(boxen[0].text));
        QCOMPARE(flags(*u, zeilen[0]), QString("---"));
        QCOMPARE(flags(*u, zeilen[1]), QString("---"));
        QCOMPARE(f->anzeigen, QList<bool>{});
    }

    // A card row deleted while the dialog is open stores nothing, the rows written before it
    // included: said so with the player's name, and the dialog stays open with every tick.
    void aCardRowGoneMeanwhileStoresNothingAndKeepsTheInput_data()
    {
        QTest::addColumn<int>("weg");   // player row whose card row goes
        QTest::newRow("first row gone") << 0;
        // Here the first row's update succeeds before the second finds nothing to change, so this
        // case also needs the first one undone. In the other case the save stops at the first row.
        QTest::newRow("second row gone, the first written before") << 1;
    }
    void aCardRowGoneMeanwhileStoresNothingAndKeepsTheInput()
    {
        QFETCH(int, weg);
        kartenZeilenAnlegen(u->t.db(), u->c, u->c.games[0]);
        QStringList zeilen, gezeigt;
        QString spieler;
        QList<dialogseam::Shown> boxen;
        beiDialog<TFormKartenVergeben>([&](TFormKartenVergeben* d) {
            zeilen << d->KartenZeileId(0) << d->KartenZeileId(1);
            spieler = d->DBTSpieler[weg]->text();
            QTest::mouseClick(d->DBCBGelb[0], Qt::LeftButton);
            QTest::mouseClick(d->DBCBRot[1], Qt::LeftButton);
            // The dialog has already loaded this row, so its name and ticks stay on the screen
            // although the record is gone.
            db::Query loeschen(u->t.db(), "delete from kartevergeben where kartevergeben_id = :Id");
            loeschen.setParam("Id", zeilen[weg]);
            loeschen.exec();
            QTest::mouseClick(d->BitBtnOK, Qt::LeftButton);
            // Taken before Abbrechen is clicked, so these are the boxes of OK alone.
            boxen = dialogseam::takeShown();
            gezeigt << (d->isVisible() ? "offen" : "zu") << (d->DBCBGelb[0]->isChecked() ? "gelb" : "-")
                    << (d->DBCBRot[1]->isChecked() ? "rot" : "-");
            QTest::mouseClick(d->BitBtnAbbrechen, Qt::LeftButton);
        });
        kokartenvergeben::KartenVergeben(*f, true);
        QCOMPARE(boxen.size(), 1);   // and no final-score question for the red card
        QCOMPARE(boxen[0].caption, QString("Karten Vergeben   ---   Meldung"));
        QCOMPARE(boxen[0].text,
                 "Die Karten sind nicht gespeichert: die Karten von " + spieler + " sind nicht mehr in der Datenbank !!!");
        QCOMPARE(gezeigt, (QStringList{"offen", "gelb", "rot"}));
        QCOMPARE(flags(*u, zeilen[weg]), QString("<keine Zeile>"));
        // 1 - weg is the other of the two rows: with weg = 1 it is row 0, which was written first
        // and must be back at its nulls.
        QCOMPARE(flags(*u, zeilen[1 - weg]), QString("---"));
        QCOMPARE(f->anzeigen, QList<bool>{});
    }

    void aRedCardOnceSavedAsksAgainAtEveryOk()
    {
        kartenZeilenAnlegen(u->t.db(), u->c, u->c.games[0]);
        beiDialog<TFormKartenVergeben>([](TFormKartenVergeben* d) {
            QTest::mouseClick(d->DBCBRot[0], Qt::LeftButton);
            d->BitBtnOK->click();
        });
        kokartenvergeben::KartenVergeben(*f, false);
        // Nothing is ticked in this second opening. The stored red card alone is enough for OK to
        // ask again.
        beiDialog<TFormKartenVergeben>([](TFormKartenVergeben* d) { d->BitBtnOK->click(); });
        kokartenvergeben::KartenVergeben(*f, false);
        const auto boxen = dialogseam::takeShown();
        QCOMPARE(boxen.size(), 2);
        // The card belongs to the right team, so the five goals go to the left.
        QCOMPARE(boxen[1].text, QString("Wollen sie den Spielendstand 5:0 setzen?"));
        QCOMPARE(f->anzeigen, QList<bool>{});   // both answered no
    }

    // With the server dead the card buttons say so and open nothing. A dialog that could not load
    // its rows never saves blanks over the stored cards: OK loads them again, and saves only what a
    // loaded dialog shows.
    void aDialogThatCouldNotLoadSavesNothingUntilLoaded()
    {
        kartenZeilenAnlegen(u->t.db(), u->c, u->c.games[0]);
        db::Query karte(u->t.db(), "update kartevergeben set gelb = '1', zeitgelb = '12' where mannschaft_id = :M");
        karte.setParam("M", f->MLinksId);
        karte.exec();
        // Puts both card rows of the left team into one text, each as gelb/gelbrot/zeitgelb with
        // "-" for null. Before any saving this is "1/-/12" twice, joined by a comma.
        const QString gespeichert = "select list(coalesce(gelb, '-') || '/' || coalesce(gelbrot, '-') || '/' || "
                                    "coalesce(zeitgelb, '-')) from kartevergeben where mannschaft_id = :Id";
        const QString vorher = u->wert(gespeichert, "list", f->MLinksId);
        QCOMPARE(vorher, QString("1/-/12,1/-/12"));

        TestServer::instance().killServer();
        u->t.db().drop(db::Error("Der Server ist beendet", true));
        bool gezeigt = false;
        beiDialog<TFormKartenVergeben>([](TFormKartenVergeben* d) { d->reject(); }, &gezeigt);
        kokartenvergeben::KartenVergeben(*f, true);
        QVERIFY(!gezeigt);
        auto boxen = dialogseam::takeShown();
        QCOMPARE(boxen.size(), 1);
        QVERIFY2(boxen[0].text.startsWith("Die Karten können nicht geöffnet werden. Die Datenbank antwortet nicht"),
                 qPrintable(boxen[0].text));

        // KartenVergeben opens nothing while the server is dead, so the dialog is built directly,
        // and the team and game it works on are set by hand.
        TFormKartenVergeben dialog(&f->fenster);
        dialog.KartenMannschaft = f->MLinksId;
        dialog.Spielid = f->Spiel;
        QStringList gesehen;
        // This also drops the poll left over from the call above, which found no dialog. Still
        // running, it would reject this one as soon as it appeared.
        beiDialog<TFormKartenVergeben>([&](TFormKartenVergeben* d) {
            auto zeile1 = [d] {
                return QString("%1 %2 '%3'").arg(d->DBCBGelb[0]->isVisible() ? "sichtbar" : "verborgen",
                                                d->DBCBGelb[0]->isChecked() ? "gelb" : "-", d->DBEZeitGelb[0]->text());
            };
            gesehen << zeile1();
            QTest::mouseClick(d->BitBtnOK, Qt::LeftButton);   // loads again: still dead
            gesehen << zeile1() + (d->isVisible() ? " offen" : " zu");
            // The server comes back between two clicks of the same open dialog. The next OK only
            // loads, so the stored yellow card and its time appear and the dialog stays open; the
            // OK after that saves and closes it.
            TestServer::instance().startServer();
            QTest::mouseClick(d->BitBtnOK, Qt::LeftButton);   // loads, saves nothing yet
            gesehen << zeile1() + (d->isVisible() ? " offen" : " zu");
            QTest::mouseClick(d->BitBtnOK, Qt::LeftButton);
        });
        // Accepted shows that the dialog was closed by OK and not by a reject.
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        // The query at the end and the tests that follow need a running server.
        TestServer::instance().startServer();
        QCOMPARE(gesehen, (QStringList{"verborgen - ''", "verborgen - '' offen", "sichtbar gelb '12' offen"}));
        boxen = dialogseam::takeShown();
        // One box comes from the failed load at opening and one from the first OK. The message of
        // KartenVergeben was already taken above.
        QCOMPARE(boxen.size(), 2);
        for (const auto& box : boxen)
            QVERIFY2(box.text.startsWith("Die Karten sind nicht geladen. Die Datenbank antwortet nicht"), qPrintable(box.text));
        // The "0" in gelbrot shows that the last OK really saved, while the yellow card and its
        // time 12 came through unchanged. Blank rows saved over them would have lost both.
        QCOMPARE(u->wert(gespeichert, "list", f->MLinksId), QString("1/0/12,1/0/12"));
    }
};

// The main defined here runs the tests under KorvatApplication, on which the test with the refused
// update relies to find its exception as a box. The include after it brings in the moc code of the
// class and has to follow its definition.
KORVAT_DIALOG_TEST_MAIN(TestKarten)
#include "test_karten.moc"
