// The referees and kick-off right dialog driven from the match window's button: the lists, the
// kick-off choice it opens with, and the five columns of the game row it writes on OK.
#include "matchday/kospielleiter.h"
#include "tests/matchday/test_karten_spielfenster.h"
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

using namespace testsupport;

namespace {

// Every column of the game row as text, nulls marked.
QMap<QString, QString> spielzeile(db::Database& d, const QString& spiel)
{
    // An id that matches no row is not reported here, so callers pass an id they know to be
    // stored, such as the negated one after a game was moved away.
    db::Query q(d, "select * from spiele where spiel_id = :Spiel");
    q.setParam("Spiel", spiel);
    q.open();
    QMap<QString, QString> werte;
    // Keys are lower-cased so that the tests can look columns up by one spelling. A null becomes
    // "<null>", which keeps it apart from a stored empty string when two rows are compared.
    for (const QString& feld : q.fieldNames())
        werte[feld.toLower()] = q.isNull(feld) ? QString("<null>") : q.text(feld);
    return werte;
}

// The assignment is pasted into the statement as SQL, so it may name several columns or copy one
// from another, as in "anspiel = mannschaft1". Free text goes through :Wert instead; without :Wert
// in the assignment, wert is ignored.
void setze(db::Database& d, const QString& spiel, const QString& zuweisung, const QString& wert = {})
{
    db::Query q(d, "update spiele set " + zuweisung + " where spiel_id = :Spiel");
    if (zuweisung.contains(":Wert"))
        q.setParam("Wert", wert);
    q.setParam("Spiel", spiel);
    q.exec();
}

// findText gives -1 for a name that is not listed, and setCurrentIndex(-1) empties the box, so a
// wrong name shows up later as a missing choice. For a referee listed twice the first entry is
// taken.
int waehle(QComboBox* box, const QString& name) { return box->findText(name); }

// A click on the radio item's circle.
void klicke(QRadioButton* item) { QTest::mouseClick(item, Qt::LeftButton, {}, QPoint(8, item->height() / 2)); }

}

// Each test hands beiDialog a callback before it calls Spielprotokollinformationen. The callback
// acts on the open dialog, copies what it sees into locals and closes the dialog; most checks
// follow once the call has returned, against those locals and the game row.
class TestSpielleiter : public QObject {
    Q_OBJECT
    std::unique_ptr<Spielumgebung> u;
    // Works on the database that u holds, so it is created after u and released before it.
    std::unique_ptr<Spielfenster> f;

    // The name as the dialog's boxes list it, for the referee at index i of the competition. It
    // lets the tests select and compare by name while the game row stores the id.
    QString refName(int i)
    {
        db::Query q(u->t.db(), "select vollname from person where person_id = :P");
        q.setParam("P", QString::number(u->c.referees[i]));
        q.open();
        return q.text("vollname");
    }

private slots:
    void init()
    {
        // Every test gets a new environment and window, so rows changed by one test do not reach
        // the next.
        u = std::make_unique<Spielumgebung>();
        f = std::make_unique<Spielfenster>();
        f->oeffne(u->t.db(), u->c.games[2], false);
        // A known text in the kick-off label: a test can tell whether the dialog rewrote it or
        // left it alone.
        f->StAnspiel = "Anspiel:\r\nvorher";
    }
    void cleanup()
    {
        // No handler may have failed behind the test's back.
        QCOMPARE(Spielumgebung::fehler(), QString());
        f.reset();
        u.reset();
    }

    // In the anspiel column "1" and "2" stand for the game's own team names, which are looked up
    // when the test runs; other values are stored as written. With equal names both teams match,
    // and the second is expected.
    void opensWithTheKickOffTeamSelected_data()
    {
        QTest::addColumn<QString>("name1");   // empty: as built
        QTest::addColumn<QString>("name2");
        QTest::addColumn<QString>("anspiel");
        QTest::addColumn<int>("index");
        QTest::newRow("team 1") << "" << "" << "1" << 0;
        QTest::newRow("team 2") << "" << "" << "2" << 1;
        QTest::newRow("neither") << "" << "" << "Kirchberg" << -1;
        QTest::newRow("none stored") << "" << "" << "" << -1;
        QTest::newRow("equal names") << "Gleich" << "Gleich" << "Gleich" << 1;
    }
    void opensWithTheKickOffTeamSelected()
    {
        QFETCH(QString, name1);
        QFETCH(QString, name2);
        QFETCH(QString, anspiel);
        QFETCH(int, index);
        if (!name1.isEmpty()) {
            setze(u->t.db(), f->Spiel, "mannschaft1 = :Wert", name1);
            setze(u->t.db(), f->Spiel, "mannschaft2 = :Wert", name2);
        }
        // Read after the names may have been replaced, so that wert and the expected button texts
        // carry the names the dialog will load.
        const QMap<QString, QString> z = spielzeile(u->t.db(), f->Spiel);
        const QString wert = anspiel == "1" ? z["mannschaft1"] : anspiel == "2" ? z["mannschaft2"] : anspiel;
        setze(u->t.db(), f->Spiel, "anspiel = :Wert", wert);

        // -1 already means that no team is selected, so -2 marks a callback that never ran and
        // fails the comparison below in every row.
        int gewaehlt = -2;
        QStringList texte;
        QString titel;
        bool chiefFokus = false;
        beiDialog<TFormSpielleiter>([&](TFormSpielleiter* d) {
            gewaehlt = d->AnspielIndex();
            texte << d->RGAnspielRecht1->text() << d->RGAnspielRecht2->text();
            titel = d->windowTitle();
            chiefFokus = d->focusWidget() == d->DBLookupComboBoxChief;
            d->BitBtnAbbrechen->click();
        });
        kospielleiter::Spielprotokollinformationen(*f);
        QCOMPARE(gewaehlt, index);
        QCOMPARE(texte, (QStringList{z["mannschaft1"], z["mannschaft2"]}));
        QCOMPARE(titel, "Spielprotollinformationen   ---   " + z["mannschaft1"] + " - " + z["mannschaft2"]);
        QVERIFY(chiefFokus);
        // Abbrechen writes nothing and leaves the kick-off label alone.
        QCOMPARE(f->StAnspiel, QString("Anspiel:\r\nvorher"));
        QCOMPARE(spielzeile(u->t.db(), f->Spiel)["anspiel"], wert);
    }

    void listsEveryLinkOfAReferee()
    {
        // A referee linked twice appears twice; a linked person who is no referee does not appear.
        db::Query q(u->t.db(), "insert into korvatspiel_spielleiter (person_id, wettbewerb_id, kommissaer_id) "
                               "values (:P, :W, 2)");
        q.setParam("P", QString::number(u->c.referees[0]));
        q.setParam("W", QString::number(u->c.id));
        q.exec();
        // Only :P is set anew; the second insert relies on :W keeping the competition from the
        // first.
        q.setParam("P", QString::number(u->c.teams[0].players[0]));
        q.exec();
        // One entry per referee plus the second link of referee 0, sorted by name. Referees A, B
        // and C would give A, A, B, C. The player linked above is left out, and the boxes must
        // match in order as well as in content.
        QStringList erwartet;
        for (int i = 0; i < u->c.referees.size(); ++i)
            erwartet << refName(i);
        erwartet << refName(0);
        std::sort(erwartet.begin(), erwartet.end());

        QList<QStringList> listen;
        beiDialog<TFormSpielleiter>([&](TFormSpielleiter* d) {
            for (QComboBox* box : {d->DBLookupComboBoxChief, d->DBLookupComboBoxSpielleiter, d->DBLookupComboBoxSpielleiter2}) {
                QStringList namen;
                for (int i = 0; i < box->count(); ++i)
                    namen << box->itemText(i);
                listen << namen;
                // Nobody has been chosen for this game yet, so each box must open without a
                // selection instead of on its first entry.
                QCOMPARE(box->currentIndex(), -1);
            }
            d->BitBtnAbbrechen->click();
        });
        kospielleiter::Spielprotokollinformationen(*f);
        // Without this check the loop below would pass over an empty list if the callback had not
        // run.
        QCOMPARE(listen.size(), 3);
        for (const QStringList& namen : listen)
            QCOMPARE(namen, erwartet);
    }

    // OK writes exactly spielleiter_id, spielleiter2_id, chief_id, bemerkung and anspiel.
    void okWritesTheFiveColumnsAndNothingElse_data()
    {
        // The remark is typed as given in bemerkung and expected in the row as gespeichert: outer
        // blanks are dropped, and of 120 characters the first 100 are kept.
        QTest::addColumn<bool>("zweites");      // select team 2, else no kick-off team
        QTest::addColumn<QString>("bemerkung");
        QTest::addColumn<QString>("gespeichert");
        QTest::newRow("team 2, remark trimmed") << true << "  Netz gerissen  " << "Netz gerissen";
        QTest::newRow("no kick-off, long remark") << false << QString(120, 'x') << QString(100, 'x');
    }
    void okWritesTheFiveColumnsAndNothingElse()
    {
        QFETCH(bool, zweites);
        QFETCH(QString, bemerkung);
        QFETCH(QString, gespeichert);
        // Stored before: referee 2 chosen (to be cleared), a remark, and team 1 kicking off or a
        // kick-off name that matches neither team.
        setze(u->t.db(), f->Spiel, "spielleiter2_id = :Wert", QString::number(u->c.referees[1]));
        // The old remark must be replaced, while spielleiter and tore1 hold values that OK has to
        // leave as they are.
        setze(u->t.db(), f->Spiel, "bemerkung = 'alt', spielleiter = 'Altname', tore1 = '3'");
        // Both starting values differ from the result, so the write is visible: team 1 gives way
        // to team 2, and 'niemand', which selects neither button, gives way to an empty kick-off.
        setze(u->t.db(), f->Spiel, zweites ? "anspiel = mannschaft1" : "anspiel = 'niemand'");
        const QMap<QString, QString> vorher = spielzeile(u->t.db(), f->Spiel);

        QString gezeigtVorher;
        beiDialog<TFormSpielleiter>([&](TFormSpielleiter* d) {
            // Read before anything is changed, to show that the stored second referee was loaded
            // and that the later null comes from clearing the box.
            gezeigtVorher = d->DBLookupComboBoxSpielleiter2->currentText();
            // The same referee as chief and as referee 1.
            d->DBLookupComboBoxChief->setCurrentIndex(waehle(d->DBLookupComboBoxChief, refName(2)));
            d->DBLookupComboBoxSpielleiter->setFocus();
            d->DBLookupComboBoxSpielleiter->setCurrentIndex(waehle(d->DBLookupComboBoxSpielleiter, refName(2)));
            d->DBLookupComboBoxSpielleiter2->setFocus();
            // Ctrl+Delete takes the choice out of the box, and OK then has to store null for this
            // referee.
            QTest::keyClick(d->DBLookupComboBoxSpielleiter2, Qt::Key_Delete, Qt::ControlModifier);
            d->EVorkommnisse->setFocus();
            // With the old remark selected, the first typed character replaces it instead of
            // adding to it.
            d->EVorkommnisse->selectAll();
            QTest::keyClicks(d->EVorkommnisse, bemerkung);
            if (zweites)
                klicke(d->RGAnspielRecht2);
            QTest::mouseClick(d->BitBtnOK, Qt::LeftButton);
        });
        kospielleiter::Spielprotokollinformationen(*f);
        QCOMPARE(gezeigtVorher, refName(1));

        const QMap<QString, QString> nachher = spielzeile(u->t.db(), f->Spiel);
        // The expectation starts from the whole earlier row and overrides five entries. A change
        // to any other column therefore fails the comparison too.
        QMap<QString, QString> erwartet = vorher;
        erwartet["chief_id"] = QString::number(u->c.referees[2]);
        erwartet["spielleiter_id"] = QString::number(u->c.referees[2]);
        erwartet["spielleiter2_id"] = "<null>";
        erwartet["bemerkung"] = gespeichert;
        // With no team selected the column holds an empty string, not null, which spielzeile would
        // return as "<null>".
        erwartet["anspiel"] = zweites ? vorher["mannschaft2"] : QString();
        QCOMPARE(nachher, erwartet);
        QCOMPARE(f->StAnspiel, "Anspiel:\r\n" + erwartet["anspiel"]);

        // Opened again, the dialog shows what was saved.
        int index = -2;
        QString chief, leiter2, text;
        // This second opening reads the row just written, so it checks loading and saving against
        // each other.
        beiDialog<TFormSpielleiter>([&](TFormSpielleiter* d) {
            index = d->AnspielIndex();
            chief = d->DBLookupComboBoxChief->currentText();
            leiter2 = d->DBLookupComboBoxSpielleiter2->currentText();
            text = d->EVorkommnisse->text();
            d->BitBtnAbbrechen->click();
        });
        kospielleiter::Spielprotokollinformationen(*f);
        QCOMPARE(index, zweites ? 1 : -1);
        QCOMPARE(chief, refName(2));
        QCOMPARE(leiter2, QString());
        QCOMPARE(text, gespeichert);
    }

    // A game deleted while the dialog is open stores nothing: said so, and the dialog stays open
    // with the choices; the kick-off label keeps what it showed.
    void aGameGoneMeanwhileKeepsTheDialogOpenWithTheInput()
    {
        QStringList gezeigt;
        QList<dialogseam::Shown> boxen;
        beiDialog<TFormSpielleiter>([&](TFormSpielleiter* d) {
            d->DBLookupComboBoxChief->setCurrentIndex(waehle(d->DBLookupComboBoxChief, refName(1)));
            d->DBLookupComboBoxSpielleiter->setCurrentIndex(waehle(d->DBLookupComboBoxSpielleiter, refName(2)));
            d->EVorkommnisse->setFocus();
            QTest::keyClicks(d->EVorkommnisse, "Netz gerissen");
            klicke(d->RGAnspielRecht2);
            // Negating the id makes an update under the old id match no row, yet keeps the row
            // readable for the check below: game 17 would become -17.
            setze(u->t.db(), f->Spiel, "spiel_id = -spiel_id");   // gone under its id
            QTest::mouseClick(d->BitBtnOK, Qt::LeftButton);
            // Taken right after the press and before the dialog closes, so the box belongs to OK
            // and not to Abbrechen.
            boxen = dialogseam::takeShown();
            gezeigt << (d->isVisible() ? "offen" : "zu") << d->DBLookupComboBoxChief->currentText()
                    << d->DBLookupComboBoxSpielleiter->currentText() << d->EVorkommnisse->text()
                    << QString::number(d->AnspielIndex());
            // OK has left the dialog open, so the callback has to close it for the call below to
            // return.
            d->BitBtnAbbrechen->click();
        });
        kospielleiter::Spielprotokollinformationen(*f);
        QCOMPARE(boxen.size(), 1);
        QCOMPARE(boxen[0].kind, QString("meldung"));
        QCOMPARE(boxen[0].caption, QString("Kommissär   ---   Meldung"));
        QCOMPARE(boxen[0].text, QString("Die Kommissäre sind nicht gespeichert: das Spiel ist nicht mehr in der Datenbank !!!"));
        QCOMPARE(gezeigt, (QStringList{"offen", refName(1), refName(2), "Netz gerissen", "1"}));
        QCOMPARE(f->StAnspiel, QString("Anspiel:\r\nvorher"));
        // The row moved away is as it was: nothing was written to any game.
        const QMap<QString, QString> z = spielzeile(u->t.db(), "-" + f->Spiel);
        QCOMPARE(z["chief_id"] + '|' + z["spielleiter_id"] + '|' + z["bemerkung"] + '|' + z["anspiel"],
                 QString("<null>|<null>|<null>|<null>"));
        // Nothing may exist under the old id either: a save that inserted the missing game again
        // would be counted here.
        db::Query alt(u->t.db(), "select count(*) as n from spiele where spiel_id = :Spiel");
        alt.setParam("Spiel", f->Spiel);
        alt.open();
        QCOMPARE(alt.integer("n"), 0);
    }

    // Losing and regaining activation must not reload the lists or reset the kick-off choice. The
    // values are read after the return and then saved with OK, so both the display and the row are
    // checked.
    void comingBackFromAnotherWindowKeepsTheChoices()
    {
        QWidget anderes;
        QString chief;
        int index = -2;
        beiDialog<TFormSpielleiter>([&](TFormSpielleiter* d) {
            d->DBLookupComboBoxChief->setCurrentIndex(waehle(d->DBLookupComboBoxChief, refName(1)));
            klicke(d->RGAnspielRecht1);
            anderes.show();
            anderes.activateWindow();
            // Lets the pending window events be handled before the dialog is activated again;
            // otherwise the two switches could run together.
            QCoreApplication::processEvents();
            d->activateWindow();
            QCoreApplication::processEvents();
            chief = d->DBLookupComboBoxChief->currentText();
            index = d->AnspielIndex();
            QTest::mouseClick(d->BitBtnOK, Qt::LeftButton);
        });
        kospielleiter::Spielprotokollinformationen(*f);
        QCOMPARE(chief, refName(1));
        QCOMPARE(index, 0);
        // The row must hold the choices made before the switch: referee 1 as chief and team 1,
        // index 0, as the kick-off team.
        const QMap<QString, QString> z = spielzeile(u->t.db(), f->Spiel);
        QCOMPARE(z["chief_id"], QString::number(u->c.referees[1]));
        QCOMPARE(z["anspiel"], z["mannschaft1"]);
        QCOMPARE(f->StAnspiel, "Anspiel:\r\n" + z["mannschaft1"]);
    }
};

KORVAT_DIALOG_TEST_MAIN(TestSpielleiter)
#include "test_spielleiter.moc"
