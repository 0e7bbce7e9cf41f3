// "Daten Löschen" (all or nothing) and the referee list's commands with the person dialog.
#include "exchange/kodownload.h"
#include "matchday/kospiel.h"
#include "matchday/mipersonen.h"
#include "tests/matchday/test_main_fixture.h"
#include "tests/support/builder.h"
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>

using namespace hauptfenstertest;

namespace {

// Tables that must be empty after a confirmed deletion. The persons and clubs belong to them, so
// the referees go with the competition.
const QStringList kWettbewerbsTabellen{"wettbewerb_spielleiter", "korvatspiel_spielleiter", "spiele", "spieltage", "mannschaften",
                                       "wettbewerb", "spielleiter_spieltage", "vereine", "korvatspiel", "mannschaft_person", "person"};
// Tables whose row counts must not change. kartevergeben and viermeter are among them although
// their rows carry a spiel_id, so they keep rows of games that are gone.
const QStringList kBleibendeTabellen{"austragungsorte", "kartevergeben", "viermeter", "kommissaer", "disziplin", "kartetyp",
                                     "kartegrund", "lv", "optionen", "darstellung", "softwareversion"};

// One "table=count" entry for each table, in the order given. A failed comparison thus names the
// table, and two results compare only when taken with the same list.
QStringList anzahlen(db::Database& d, const QStringList& tabellen)
{
    QStringList out;
    for (const QString& t : tabellen)
        out << t + '=' + wert(d, QStringLiteral("select count(*) from ") + t);
    return out;
}

}

// Each test function and each data row gets a fresh environment from init(). The window is not
// built there but in starte(), so that a test chooses between a stored league and an empty
// database.
class TestDatenLoeschen : public QObject {
    Q_OBJECT

    std::unique_ptr<Umgebung> u;
    // Declared after u, so it is destroyed before the environment it works on, the order cleanup()
    // keeps too.
    std::unique_ptr<TFormKorvatSpiel> w;
    testsupport::Competition c;

    // Opens the main window and returns once its activation has run. What the activation asks
    // depends on the data, so the reply is prepared before show(): with a league a queued yes,
    // without one a handler that cancels the download dialog.
    void starte(bool mitDaten = true)
    {
        if (mitDaten) {
            testsupport::CompetitionBuilder b(u->db());
            c = b.league();
            u->einstellungen(QStringLiteral("2"));
            // A card and a shot row for the first game, so that the tables that stay hold
            // something a deletion could wrongly take.
            ausfuehren(u->db(), QStringLiteral("insert into kartevergeben (spiel_id, gelb) values (%1, '1')").arg(c.games[0].id));
            ausfuehren(u->db(), QStringLiteral("insert into viermeter (spiel_id, art) values (%1, 't')").arg(c.games[0].id));
            dialogseam::queueAnswer(true);
        } else {
            beimDialog<TFormDownload>([](TFormDownload* d) { d->BitBtnAbbrechen->click(); });
        }
        w = std::make_unique<TFormKorvatSpiel>();
        w->show();
        QTRY_VERIFY(w->AktivierungGelaufen());
        // Reading the boxes also empties their record. Discarding those of the start lets a test
        // compare exactly the boxes of its own command.
        meldungen();
    }

private slots:
    void init() { u = std::make_unique<Umgebung>(); }
    void cleanup()
    {
        w.reset();
        u.reset();
    }

    void datenLoeschen()
    {
        starte();
        const QStringList bleibend = anzahlen(u->db(), kBleibendeTabellen);
        QVERIFY(!w->LUploadAnzeige->text().isEmpty());
        // The answer has to be queued before the trigger, because the question is asked while the
        // command runs.
        dialogseam::queueAnswer(true);
        w->DatenLoeschen->trigger();
        QCOMPARE(meldungen(), (QStringList{"frage|Daten Löschen|Wollen Sie die Daten wirklich löschen?",
                                           "meldung|Löschen   ---   Meldung|Daten wurden erfolgreich gelöscht!|OK"}));
        QStringList leer;
        for (const QString& t : kWettbewerbsTabellen)
            leer << t + "=0";
        QCOMPARE(anzahlen(u->db(), kWettbewerbsTabellen), leer);
        // Venues, cards, shot rows and the master data stay.
        QCOMPARE(anzahlen(u->db(), kBleibendeTabellen), bleibend);
        QCOMPARE(w->SpieleModell->rowCount(), 0);
        QCOMPARE(w->KommissaereModell->rowCount(), 0);
        // The four texts are joined, so the comparison with an empty string holds only if each of
        // them is empty.
        QCOMPARE(w->STWettbewerb->text() + w->StDatum->text() + w->StOrt->text() + w->LUploadAnzeige->text(), QString());
        QVERIFY(!w->BitBtnSpielen->isEnabled());
        // The data module's query must be empty as well, not just the widgets filled from it.
        QVERIFY(u->dm->IBQKorvatSpiel.isEmpty());

        // The download no longer refuses.
        bool geoeffnet = false;
        // The flag proves that the dialog came up: the handler sets it, and it stays false if the
        // command ends with a message instead.
        beimDialog<TFormDownload>([&geoeffnet](TFormDownload* d) {
            geoeffnet = true;
            d->BitBtnAbbrechen->click();
        });
        w->Download->trigger();
        QVERIFY(geoeffnet);
        QCOMPARE(meldungen(), QStringList());
    }

    void neinAendertNichts()
    {
        starte();
        const QStringList vorher = anzahlen(u->db(), kWettbewerbsTabellen + kBleibendeTabellen);
        dialogseam::queueAnswer(false);
        w->DatenLoeschen->trigger();
        QCOMPARE(meldungen(), QStringList{"frage|Daten Löschen|Wollen Sie die Daten wirklich löschen?"});
        QCOMPARE(anzahlen(u->db(), kWettbewerbsTabellen + kBleibendeTabellen), vorher);
        // The league lists ten games, and a declined question leaves them all in the window.
        QCOMPARE(w->SpieleModell->rowCount(), 10);
        QVERIFY(!w->LUploadAnzeige->text().isEmpty());
    }

    void leereDatenbank()
    {
        starte(false);
        dialogseam::queueAnswer(true);
        w->DatenLoeschen->trigger();
        // Only the closing message is checked: with nothing stored the deletion still reports
        // success.
        QCOMPARE(meldungen().last(), QStringLiteral("meldung|Löschen   ---   Meldung|Daten wurden erfolgreich gelöscht!|OK"));
    }

    // The last deletion fails: nothing of the competition is gone, and the message says so.
    void allesOderNichts()
    {
        starte();
        u->db().close();
        // The trigger raises an exception for each person row about to be deleted. Its body
        // contains semicolons, so the terminator is switched to ^ while it is defined, and the
        // commit makes it visible to the window's connection.
        testsupport::TestServer::instance().isql(u->local.connection(),
            "create exception e_person_gesperrt 'Personen sind gesperrt';\n"
            "set term ^ ;\n"
            "create trigger bd_person_gesperrt for person before delete as begin exception e_person_gesperrt; end^\n"
            "set term ; ^\n"
            "commit;\n");
        const QStringList vorher = anzahlen(u->db(), kWettbewerbsTabellen + kBleibendeTabellen);
        const QString label = w->LUploadAnzeige->text();
        dialogseam::queueAnswer(true);
        w->DatenLoeschen->trigger();
        const QStringList gezeigt = meldungen();
        // Checked first, because the lines below index both entries.
        QCOMPARE(gezeigt.size(), 2);
        QCOMPARE(gezeigt[0], QStringLiteral("frage|Daten Löschen|Wollen Sie die Daten wirklich löschen?"));
        // With the database's own text.
        QVERIFY2(gezeigt[1].startsWith("meldung|Löschen   ---   Meldung|Die Daten konnten NICHT gelöscht werden, es wurde "
                                       "nichts gelöscht!\n")
                     && gezeigt[1].contains("Personen sind gesperrt"),
                 qPrintable(gezeigt[1]));
        QCOMPARE(anzahlen(u->db(), kWettbewerbsTabellen + kBleibendeTabellen), vorher);
        QCOMPARE(w->SpieleModell->rowCount(), 10);
        QCOMPARE(w->LUploadAnzeige->text(), label);
        // The window goes on with the competition: the download still refuses.
        w->Download->trigger();
        QCOMPARE(meldungen(), QStringList{"meldung|Download   ---   Meldung|Vorhandene Daten müssen erst gelöscht werden!"});
    }

    // ---- referees -----------------------------------------------------------------------------

    void spielleiterEinfuegen_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("vorname");
        // Whether a person row is added. An existing person is reused only on an exact match:
        // "roßberg" and "Roßberg " with a trailing blank both count as new, while an athlete with
        // the same name becomes a referee without a second row.
        QTest::addColumn<bool>("neuePerson");
        QTest::newRow("gleicher Name") << "Roßberg" << "Dieter" << false;
        QTest::newRow("andere Schreibung") << "roßberg" << "Dieter" << true;
        QTest::newRow("Leerzeichen") << "Roßberg " << "Dieter" << true;
        QTest::newRow("neu") << "Lindner" << "Petra" << true;
        QTest::newRow("Sportler wird Kommissär") << "Baumgärtel" << "Marcel" << false;
    }
    void spielleiterEinfuegen()
    {
        QFETCH(QString, name);
        QFETCH(QString, vorname);
        QFETCH(bool, neuePerson);
        starte();
        const int personen = wert(u->db(), "select count(*) from person").toInt();
        // Only the assignments go, the persons stay. That leaves the one assignment made below as
        // the sole row of the join.
        ausfuehren(u->db(), "delete from korvatspiel_spielleiter");
        // The rows were deleted behind the window's back, so it has to load its lists again.
        w->HoleSpiele(QString::number(c.id));
        meldungen();
        w->DBGridKommissaere->setFocus();
        beimDialog<TFormPerson>([name, vorname](TFormPerson* d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("Spielleiter Einfügen"));
            QCOMPARE(d->focusWidget(), d->EditName);
            d->EditName->setText(name);
            d->EditVorname->setText(vorname);
            d->BitBtnOK->click();
        });
        w->PMSpielleiterEinfuegen->trigger();
        QCOMPARE(wert(u->db(), "select count(*) from person").toInt(), personen + (neuePerson ? 1 : 0));
        db::Query q(u->db(), "select p.person_id, p.istkampfrichter, ks.wettbewerb_id, ks.kommissaer_id from korvatspiel_spielleiter ks "
                             "join person p on p.person_id = ks.person_id");
        q.open();
        QCOMPARE(q.recordCount(), 1);
        // The referee flag is set, for a reused athlete too, and the assignment carries the open
        // competition and kommissaer_id 2.
        QCOMPARE(q.text("istkampfrichter") + '|' + q.text("wettbewerb_id") + '|' + q.text("kommissaer_id"),
                 QStringLiteral("1|%1|2").arg(c.id));
        QCOMPARE(w->KommissaereModell->rowCount(), 1);
        // The list shows first name and surname without outer blanks: "Roßberg " appears as
        // "Dieter Roßberg", hence trimmed().
        QCOMPARE(w->KommissaereModell->item(0, 1)->text(), (vorname + ' ' + name).trimmed());
    }

    // Both attempts use the same open dialog. A surname of three blanks counts as empty; then
    // "Scheibner" completes the first name "Ines" still in its field, which gives a referee
    // already listed.
    void spielleiterPruefungen()
    {
        starte();
        const QString vorher = wert(u->db(), "select count(*) from korvatspiel_spielleiter");
        // Without a surname nothing is stored and the dialog stays open.
        beimDialog<TFormPerson>([](TFormPerson* d) {
            d->EditVorname->setText(QStringLiteral("Ines"));
            d->EditName->setText(QStringLiteral("   "));
            d->BitBtnOK->click();
            QCOMPARE(meldungen(), QStringList{"meldung|Spielleiter Einfügen   ---   Meldung|Der Name darf NICHT leer sein!"});
            QVERIFY(d->isVisible());
            // A referee already in the list gets no second line.
            d->EditName->setText(QStringLiteral("Scheibner"));
            d->BitBtnOK->click();
        });
        w->PMSpielleiterEinfuegen->trigger();
        QCOMPARE(wert(u->db(), "select count(*) from korvatspiel_spielleiter"), vorher);
        QCOMPARE(wert(u->db(), "select count(*) from person where name = '   '"), "0");
    }

    void spielleiterLoeschen_data()
    {
        QTest::addColumn<bool>("ja");
        QTest::newRow("Ja") << true;
        QTest::newRow("Nein") << false;
    }
    // Deleting a referee removes the person's assignments in all competitions, not just the open
    // one: two rows before, none after yes, still two after no.
    void spielleiterLoeschen()
    {
        QFETCH(bool, ja);
        starte();
        // The same person also refereed another competition.
        ausfuehren(u->db(), QStringLiteral("insert into korvatspiel_spielleiter (person_id, wettbewerb_id, kommissaer_id) "
                                           "values (%1, 999, 2)").arg(c.referees[1]));
        // The list holds two referees, and the row is looked up by name so that the test does not
        // depend on their order.
        const int zeile = w->KommissaereModell->item(0, 1)->text() == QLatin1String("Dieter Roßberg") ? 0 : 1;
        // The current row decides who is deleted and whose name stands in the question's title.
        w->DBGridKommissaere->setCurrentIndex(w->KommissaereModell->index(zeile, 0));
        dialogseam::queueAnswer(ja);
        w->PMSpielleiterLoeschen->trigger();
        QCOMPARE(meldungen(), QStringList{"frage|Dieter Roßberg Löschen|Wollen Sie den Kommissär wirklich löschen?"});
        QCOMPARE(wert(u->db(), QStringLiteral("select count(*) from korvatspiel_spielleiter where person_id = %1").arg(c.referees[1])),
                 ja ? "0" : "2");
        QCOMPARE(w->KommissaereModell->rowCount(), ja ? 1 : 2);
        // The person and the referee flag stay.
        QCOMPARE(wert(u->db(), QStringLiteral("select istkampfrichter from person where person_id = %1").arg(c.referees[1])), "1");
    }

    // With no referee to select the question still comes, its title without a name. A yes then
    // changes nobody: both persons keep their referee flag.
    void spielleiterLoeschenLeereListe()
    {
        starte();
        ausfuehren(u->db(), "delete from korvatspiel_spielleiter");
        w->HoleSpiele(QString::number(c.id));
        meldungen();
        dialogseam::queueAnswer(true);
        w->PMSpielleiterLoeschen->trigger();
        QCOMPARE(meldungen(), QStringList{"frage| Löschen|Wollen Sie den Kommissär wirklich löschen?"});
        QCOMPARE(wert(u->db(), "select count(*) from person where istkampfrichter = '1'"), "2");
    }
};

KORVAT_HAUPTFENSTER_TEST_MAIN(TestDatenLoeschen)
#include "test_datenloeschen.moc"
