// What the dialogs and commands outside the match window store of what the scorer did not touch:
// a stored referee the lists do not offer, stored values longer than a field lets one type, and
// commands that would write rows of no competition.
#include "exchange/kodownload.h"
#include "matchday/kobemerkungen.h"
#include "matchday/koergebnisse.h"
#include "matchday/kospiel.h"
#include "matchday/kospielbearbeiten.h"
#include "matchday/kospielleiter.h"
#include "matchday/kospieloptionen.h"
#include "matchday/mipersonen.h"
#include "tests/matchday/test_main_fixture.h"
#include "tests/support/builder.h"
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QToolButton>

using namespace hauptfenstertest;

namespace {

// A text of n characters that shows where it was cut.
QString langerText(int n, const QString& anfang)
{
    // The digits restart at 0 after the prefix, so with the same prefix a shorter text is the
    // beginning of a longer one. An expected cut can therefore be written as the same call with a
    // smaller n: langerText(45, p) cut to 40 equals langerText(40, p).
    QString t = anfang;
    for (int i = 0; t.size() < n; ++i)
        t += QString::number(i % 10);
    // The loop adds one character at a time and ends exactly at n, so this cuts only when the
    // prefix alone is longer than n.
    return t.left(n);
}

// Sends key events instead of calling setText, so the field treats the text as user input and
// emits textEdited. Selecting everything first makes the first key replace the stored text instead
// of adding to it.
void tippe(QLineEdit* feld, const QString& text)
{
    feld->setFocus();
    feld->selectAll();
    QTest::keyClicks(feld, text);
}

}

// Each test puts a state into the database with SQL, takes it through the real dialog or menu
// command and reads the columns back with SQL. The ids in c belong to the database of the current
// u, so the two are renewed together in init().
class TestDatensicherheit : public QObject {
    Q_OBJECT

    std::unique_ptr<Umgebung> u;
    testsupport::Competition c;   // the tournament: referees linked to the competition only

    // The statement must contain %1, which takes the game id. An SQL NULL comes back as the text
    // "<null>", which the referee test compares with.
    QString spalte(const QString& sql, int spiel) { return wert(u->db(), sql.arg(spiel)); }
    QString vollname(int person) { return wert(u->db(), QStringLiteral("select vollname from person where person_id = %1").arg(person)); }

private slots:
    void init()
    {
        u = std::make_unique<Umgebung>();
        // Needs the environment from the line above, because the builder writes its rows through
        // u->db().
        c = testsupport::CompetitionBuilder(u->db()).tournament();
    }
    void cleanup() { u.reset(); }

    // ---- a stored referee the lists do not offer --------------------------------------------

    void gespeicherterKommissaerBleibt_data()
    {
        QTest::addColumn<QString>("dialog");    // "Ergebnisse" (results entry) or "Kommissär" (referees dialog)
        QTest::addColumn<QString>("person");    // the stored referee: "Turnier" (a referee of the competition),
                                                // "Sportler" (no referee), "fehlt" (no such person)
        QTest::addColumn<QString>("aktion");    // "OK", "Pfeil" (results: save with the arrow), "geleert" (Ctrl+Del)
        // True: spielleiter_id must be the same after saving as before. False: it must be NULL.
        QTest::addColumn<bool>("bleibt");
        QTest::newRow("Ergebnisse, Turnier-Kommissär, OK") << "Ergebnisse" << "Turnier" << "OK" << true;
        QTest::newRow("Ergebnisse, Turnier-Kommissär, Pfeil") << "Ergebnisse" << "Turnier" << "Pfeil" << true;
        QTest::newRow("Ergebnisse, unbekannte Person") << "Ergebnisse" << "fehlt" << "OK" << true;
        QTest::newRow("Kommissär, kein Kommissär mehr") << "Kommissär" << "Sportler" << "OK" << true;
        QTest::newRow("Kommissär, unbekannte Person") << "Kommissär" << "fehlt" << "OK" << true;
        // The counterpart to the rows above: keeping a referee who is not offered must not prevent
        // the scorer from removing him on purpose.
        QTest::newRow("Kommissär, vom Benutzer geleert") << "Kommissär" << "Sportler" << "geleert" << false;
    }
    void gespeicherterKommissaerBleibt()
    {
        QFETCH(QString, dialog);
        QFETCH(QString, person);
        QFETCH(QString, aktion);
        QFETCH(bool, bleibt);
        const int spiel = c.games[0].id;
        // c.teams[2].players[0] exists as a person but is no referee; 987654 stands for an id
        // without a person, as left behind by a deleted one.
        const int id = person == "Turnier" ? c.referees[1] : person == "Sportler" ? c.teams[2].players[0] : 987654;
        // Recorded earlier, in the match window.
        ausfuehren(u->db(), QStringLiteral("update spiele set spielleiter_id = %1 where spiel_id = %2").arg(id).arg(spiel));
        const QString vorher = spalte("select spielleiter_id from spiele where spiel_id = %1", spiel);
        // A missing person has no name to look up, so the dialog is expected to show the bare id,
        // here "987654".
        const QString name = person == "fehlt" ? QString::number(id) : vollname(id);

        QString gezeigt;
        if (dialog == "Ergebnisse") {
            TFormErgebnisse d;
            // Both ids must be set before show(), because the fields are read right after it and
            // must already hold the stored game.
            d.Wettbew = QString::number(c.id);
            d.Spiel = QString::number(spiel);
            d.show();
            // Taken before the click, so that it holds what the scorer sees on opening and not
            // what a save or a move to the next game leaves in the field.
            gezeigt = d.DBLookupComboBoxSpielleiter->currentText();
            d.EGesamt1->setText("3");
            d.EGesamt2->setText("1");
            (aktion == "Pfeil" ? static_cast<QAbstractButton*>(d.SBDown) : d.BitBtnOK)->click();
            // Looks at a column other than the referee, since an unchanged referee alone would
            // also result from a save that never ran.
            QCOMPARE(spalte("select gespielt from spiele where spiel_id = %1", spiel), "J");
        } else {
            TFormSpielleiter d;
            d.SpielId = QString::number(spiel);
            d.show();
            gezeigt = d.DBLookupComboBoxSpielleiter->currentText();
            if (aktion == "geleert") {
                d.DBLookupComboBoxSpielleiter->setFocus();
                QTest::keyClick(d.DBLookupComboBoxSpielleiter, Qt::Key_Delete, Qt::ControlModifier);
            }
            d.BitBtnOK->click();
            QCOMPARE(d.result(), int(QDialog::Accepted));
        }
        QCOMPARE(gezeigt, name);
        // Compared with the value read before the dialog opened, so a kept referee must come back
        // as the same id, not merely as some referee.
        QCOMPARE(spalte("select spielleiter_id from spiele where spiel_id = %1", spiel), bleibt ? vorher : QStringLiteral("<null>"));
        QCOMPARE(meldungen(), QStringList());
    }

    // A referee the list offers can still be chosen instead of the kept one.
    void anderenKommissaerWaehlen()
    {
        const int spiel = c.games[1].id;
        ausfuehren(u->db(), QStringLiteral("update spiele set chief_id = 987654 where spiel_id = %1").arg(spiel));
        TFormSpielleiter d;
        d.SpielId = QString::number(spiel);
        d.show();
        // Exactly one entry more than the competition has referees: the unknown stored id must
        // neither push a referee out of the list nor add several entries.
        QCOMPARE(d.DBLookupComboBoxChief->count(), c.referees.size() + 1);
        // findText gives -1 for a name that is not in the list, which would deselect everything;
        // the check of chief_id below would then fail.
        d.DBLookupComboBoxChief->setCurrentIndex(d.DBLookupComboBoxChief->findText(vollname(c.referees[2])));
        d.BitBtnOK->click();
        QCOMPARE(spalte("select chief_id from spiele where spiel_id = %1", spiel), QString::number(c.referees[2]));
    }

    // ---- maximum lengths limit typing, not stored values ------------------------------------

    void nurGetipptesWirdBegrenzt_data()
    {
        QTest::addColumn<QString>("feld");        // which dialog's field
        QTest::addColumn<QString>("gespeichert"); // stored before
        // Null and empty differ here: the test asks isNull(), so an empty but non-null text would
        // count as typed and go through tippe().
        QTest::addColumn<QString>("getippt");     // null: left untouched
        QTest::addColumn<QString>("nachher");     // stored after OK
        const QString name48 = langerText(48, "Spiel um Platz 3 nach Entscheidungsschießen ");
        const QString adresse300 = langerText(300, "https://live.example/api/");
        QTest::newRow("Spiel Ändern: Name unberührt") << "Spielname" << name48 << QString() << name48;
        // The cut comes before the trimming. Of the 45 typed characters the field takes 40, and
        // removing the leading space leaves 39 to store; trimming first would have left 40.
        QTest::newRow("Spiel Ändern: Name getippt") << "Spielname" << name48 << langerText(45, " Finale ") << langerText(40, " Finale ").trimmed();
        QTest::newRow("Optionen: nur den Modus geändert") << "APILink" << adresse300 << QString() << adresse300;
        QTest::newRow("Optionen: Adresse getippt") << "APILink" << adresse300 << langerText(210, "https://neu/") << langerText(200, "https://neu/");
        QTest::newRow("Ergebnisse: Endstand 100 unberührt") << "Tore1" << "100" << QString() << "100";
        // The third key is refused by the two-character field, so "123" ends as "12", while the
        // untouched "100" of the row above survives although the field shows just "10".
        QTest::newRow("Ergebnisse: Endstand getippt") << "Tore1" << "100" << "123" << "12";
        // The leading space belongs to the case: an untouched remark is neither shortened nor
        // trimmed.
        QTest::newRow("Kommissär: Bemerkung unberührt") << "Bemerkung" << langerText(150, " Netz ") << QString() << langerText(150, " Netz ");
        // Mixes \n and \r\n on purpose. A QPlainTextEdit hands its text back with \n alone, so the
        // stored form cannot be rebuilt from the field and has to survive by itself.
        QTest::newRow("Bemerkungen: 30005 Zeichen, einzelne Zeilenumbrüche")
            << "Bemerkungen" << "Zeile 1\nZeile 2\r\n" + langerText(30000, "x") << QString() << "Zeile 1\nZeile 2\r\n" + langerText(30000, "x");
    }
    void nurGetipptesWirdBegrenzt()
    {
        QFETCH(QString, feld);
        QFETCH(QString, gespeichert);
        QFETCH(QString, getippt);
        QFETCH(QString, nachher);
        const int spiel = c.games[4].id;
        // Binds the value as a parameter, so its characters never become part of the SQL text. The
        // game id is bound only when the statement names :Spiel.
        auto speichere = [&](const QString& sql) {
            db::Query q(u->db(), sql);
            q.setParam("Wert", gespeichert);
            if (sql.contains(":Spiel"))
                q.setParam("Spiel", QString::number(spiel));
            q.exec();
        };
        auto lies = [&](const QString& sql) { return spalte(sql, spiel); };

        if (feld == "Spielname") {
            // Art 'e' marks a game added at the matchday, which a tournament allows to be changed.
            speichere("update spiele set art = 'e', spielname = :Wert where spiel_id = :Spiel");
            TFormKorvatSpiel w;
            w.show();
            QTRY_VERIFY(w.AktivierungGelaufen());
            // Discards the messages of the start, so that the check at the end sees only those of
            // the dialog.
            meldungen();
            w.DBGridSpiele->setCurrentIndex(w.SpieleModell->index(4, 0));
            // Registered before the trigger below, which returns only after the dialog is closed;
            // the stored name is read straight after it.
            beimDialog<TFormSpielBearbeiten>([&](TFormSpielBearbeiten* d) {
                QCOMPARE(d->ESpielname->text(), gespeichert.left(40));
                if (!getippt.isNull())
                    tippe(d->ESpielname, getippt);
                d->BitBtnOK->click();
            });
            w.SpielAendern->trigger();
            QCOMPARE(lies("select spielname from spiele where spiel_id = %1"), nachher);
        } else if (feld == "APILink") {
            u->einstellungen("0", gespeichert);
            TFormOptionen d;
            d.show();
            // Changes the mode from 0 to 1, so OK has something real to save while the address is
            // left alone.
            d.RGLiveUploadItems[1]->click();
            if (!getippt.isNull())
                tippe(d.EAPILink, getippt);
            d.BitBtnOK->click();
            QCOMPARE(wert(u->db(), "select liveupload from korvatspiel"), "1");
            QCOMPARE(wert(u->db(), "select apilink from korvatspiel"), nachher);
        } else if (feld == "Tore1") {
            // Sets tore2 as well, because in SQL joining a text with NULL gives NULL and the
            // comparison below reads both goals as one text.
            speichere("update spiele set tore1 = :Wert, tore2 = '0' where spiel_id = :Spiel");
            TFormErgebnisse d;
            d.Wettbew = QString::number(c.id);
            d.Spiel = QString::number(spiel);
            d.show();
            QCOMPARE(d.EGesamt1->text(), gespeichert.left(2));
            if (!getippt.isNull())
                tippe(d.EGesamt1, getippt);
            d.BitBtnOK->click();
            QCOMPARE(lies("select tore1 || ':' || tore2 from spiele where spiel_id = %1"), nachher + ":0");
        } else if (feld == "Bemerkung") {
            speichere("update spiele set bemerkung = :Wert where spiel_id = :Spiel");
            TFormSpielleiter d;
            d.SpielId = QString::number(spiel);
            d.show();
            d.RGAnspielRecht1->click();
            d.BitBtnOK->click();
            QCOMPARE(lies("select bemerkung from spiele where spiel_id = %1"), nachher);
            // Shows that the save really wrote the game, so the unchanged remark above is not just
            // the result of nothing being stored.
            QCOMPARE(lies("select anspiel from spiele where spiel_id = %1"), c.games[4].name1);
        } else {
            db::Query q(u->db(), "update spieltage set bemerkungen = :Wert where spieltage_id = :Tag");
            // The remarks are a blob, so the text is passed as UTF-8 bytes instead of as a string
            // parameter.
            q.setParamBlob("Wert", gespeichert.toUtf8());
            q.setParam("Tag", QString::number(c.matchdayId));
            q.exec();
            TFormBemerkungen d;
            d.Spieltag = QString::number(c.matchdayId);
            d.show();
            // Shown whole, beyond what the scorer could type.
            QCOMPARE(d.MemoBemerkungen->toPlainText(), TFormBemerkungen::FuerAnzeige(gespeichert));
            d.BitBtnOK->click();
            QCOMPARE(wert(u->db(), QStringLiteral("select bemerkungen from spieltage where spieltage_id = %1").arg(c.matchdayId)),
                     nachher);
        }
        QCOMPARE(meldungen(), QStringList());
    }

    // ---- no rows of no competition ------------------------------------------------------------

    void ohneWettbewerbNichtsGeschrieben_data()
    {
        QTest::addColumn<QString>("befehl");
        QTest::addColumn<QString>("meldung");
        QTest::newRow("Spiel Einfügen") << "SpielEinfueg"
                                        << "meldung|Spiel Einfügen   ---   Meldung|Es ist kein Wettbewerb vorhanden, es können "
                                           "keine Spiele eingefügt werden!";
        QTest::newRow("Spielleiter Einfügen") << "PMSpielleiterEinfuegen"
                                              << "meldung|Spielleiter Einfügen   ---   Meldung|Es ist kein Wettbewerb vorhanden, es "
                                                 "können keine Spielleiter eingefügt werden!";
    }
    void ohneWettbewerbNichtsGeschrieben()
    {
        QFETCH(QString, befehl);
        QFETCH(QString, meldung);
        // A fresh installation: no competition, and the download at the start was cancelled.
        u.reset();
        // The old environment is released first; assignment alone would build the new one while
        // the old one still existed.
        u = std::make_unique<Umgebung>();
        beimDialog<TFormDownload>([](TFormDownload* d) { d->BitBtnAbbrechen->click(); });
        TFormKorvatSpiel w;
        w.show();
        QTRY_VERIFY(w.AktivierungGelaufen());
        meldungen();
        bool geoeffnet = false;
        // Catches whatever dialog the command might still open and closes it, so a wrong opening
        // shows up as a failed check instead of a test that hangs.
        beimDialog<QDialog>([&geoeffnet](QDialog* d) {
            geoeffnet = true;
            d->reject();
        });
        // The command is found by its object name, so the names in the data rows must match those
        // of the window's actions.
        w.findChild<QAction*>(befehl)->trigger();
        QCOMPARE(meldungen(), QStringList{meldung});
        // Lets the event loop run, so that a dialog opened with a delay is noticed too.
        QTest::qWait(30);
        QVERIFY(!geoeffnet);
        // rdb$database is Firebird's system table with a single row, which makes this one query
        // with one result. Counts cannot be negative, so a sum of 0 means that all three tables
        // are empty.
        QCOMPARE(wert(u->db(), "select (select count(*) from spiele) + (select count(*) from korvatspiel_spielleiter) "
                               "+ (select count(*) from person) from rdb$database"),
                 "0");
    }
};

KORVAT_HAUPTFENSTER_TEST_MAIN(TestDatensicherheit)
#include "test_datensicherheit.moc"
