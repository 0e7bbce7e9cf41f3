// The dialogs outside the match window while the database server is gone (killed with SIGKILL)
// and after it is back: a failed save keeps the input in the open dialog and saving again
// succeeds; a dialog that could not load saves nothing over the stored data; a value the database
// refuses is reported with the database's text and changes nothing.
#include "exchange/koupload.h"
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
using testsupport::TestServer;

namespace {

const QString kNeuGeladen = QStringLiteral("   ---   Meldung|Die gespeicherten Daten wurden neu geladen, bitte prüfen und erneut bestätigen!");

// A click as the scorer makes it: through the event loop, so that an exception of the handler
// reaches the program's default exception handler.
void klicke(QWidget* knopf) { QTest::mouseClick(knopf, Qt::LeftButton); }

// The kinds of the boxes shown since the last call ("fehler" for the default exception handler).
QStringList arten()
{
    QStringList out;
    for (const auto& s : dialogseam::takeShown())
        out << s.kind;
    return out;
}

}

class TestDialogeAusfall : public QObject {
    Q_OBJECT

    std::unique_ptr<Umgebung> u;
    testsupport::Competition c;   // the league: referees in the results lists too

    // What is stored, read on a connection of its own (the test's one died with the server).
    QString gespeichert(const QString& sql)
    {
        db::Database d;
        u->local.connect(d);
        return wert(d, sql);
    }
    QString spiel(int i) const { return QString::number(c.games[i].id); }
    QString ergebnis(int i)
    {
        return gespeichert(QStringLiteral("select coalesce(tore1, '') || ':' || coalesce(tore2, '') || ' ' || gespielt || ' ' "
                                          "|| coalesce(spielleiter_id, '-') from spiele where spiel_id = %1").arg(spiel(i)));
    }
    QString bemerkungen()
    {
        return gespeichert(QStringLiteral("select bemerkungen from spieltage where spieltage_id = %1").arg(c.matchdayId));
    }

    // The dialogs under test, each with what it shows, what the scorer types and what it stores.
    struct Fall {
        std::unique_ptr<QDialog> dialog;
        std::function<void()> tippen;        // the scorer's input
        std::function<QString()> gezeigt;    // what the fields show
        QPushButton* ok = nullptr;
    };
    Fall fall(const QString& art)
    {
        Fall f;
        if (art == "Ergebnisse") {
            auto* d = new TFormErgebnisse;
            d->Wettbew = QString::number(c.id);
            d->Spiel = spiel(3);
            f.dialog.reset(d);
            f.tippen = [d] {
                d->EGesamt1->setText("7");
                d->EGesamt2->setText("2");
            };
            f.gezeigt = [d] { return d->EGesamt1->text() + ':' + d->EGesamt2->text() + ' ' + d->DBLookupComboBoxSpielleiter->currentText(); };
            f.ok = d->BitBtnOK;
        } else if (art == "Bemerkungen") {
            auto* d = new TFormBemerkungen;
            d->Spieltag = QString::number(c.matchdayId);
            f.dialog.reset(d);
            f.tippen = [d] { d->MemoBemerkungen->setPlainText(QStringLiteral("Halle kalt.\nSpiel 4 verspätet")); };
            f.gezeigt = [d] { return d->MemoBemerkungen->toPlainText(); };
            f.ok = d->BitBtnOK;
        } else if (art == "Optionen") {
            auto* d = new TFormOptionen;
            f.dialog.reset(d);
            f.tippen = [d] {
                d->RGLiveUploadItems[2]->setChecked(true);
                d->EAPILink->setText(QStringLiteral("https://live.example/neu"));
            };
            f.gezeigt = [d] { return QString::number(d->ItemIndex()) + ' ' + d->EAPILink->text(); };
            f.ok = d->BitBtnOK;
        } else {
            auto* d = new TFormSpielleiter;
            d->SpielId = spiel(3);
            f.dialog.reset(d);
            f.tippen = [d] {
                d->DBLookupComboBoxChief->setCurrentIndex(1);
                d->EVorkommnisse->setText(QStringLiteral("Netz gerissen"));
            };
            f.gezeigt = [d] { return d->DBLookupComboBoxChief->currentText() + ' ' + d->EVorkommnisse->text(); };
            f.ok = d->BitBtnOK;
        }
        return f;
    }
    // The stored values each dialog works on.
    QString gespeichertFuer(const QString& art)
    {
        if (art == "Ergebnisse")
            return ergebnis(3);
        if (art == "Bemerkungen")
            return bemerkungen();
        if (art == "Optionen")
            return gespeichert("select liveupload || ' ' || apilink from korvatspiel");
        return gespeichert(QStringLiteral("select coalesce(chief_id, '-') || ' ' || coalesce(bemerkung, '-') from spiele "
                                          "where spiel_id = %1").arg(spiel(3)));
    }

private slots:
    void init()
    {
        TestServer::instance().startServer();
        u = std::make_unique<Umgebung>();
        c = testsupport::CompetitionBuilder(u->db()).league();
        u->einstellungen(QStringLiteral("1"), QStringLiteral("https://live.example/api"));
        ausfuehren(u->db(), QStringLiteral("update spiele set tore1 = '3', tore2 = '3', gespielt = 'J', spielleiter_id = %1, "
                                           "chief_id = %2, bemerkung = 'alt' where spiel_id = %3")
                                .arg(c.referees[0]).arg(c.referees[1]).arg(spiel(3)));
        ausfuehren(u->db(), QStringLiteral("update spieltage set bemerkungen = 'vorher'"));
    }
    void cleanup()
    {
        TestServer::instance().startServer();
        u.reset();
    }

    void dialoge_data()
    {
        QTest::addColumn<QString>("art");
        QTest::newRow("Ergebnisse") << "Ergebnisse";
        QTest::newRow("Bemerkungen") << "Bemerkungen";
        QTest::newRow("Optionen") << "Optionen";
        QTest::newRow("Kommissär") << "Kommissär";
    }

    // The server dies while the scorer types: OK fails, the dialog stays open with the input, and
    // fails again while the server is still gone; once it is back, OK stores what the dialog shows.
    void speichernNachAusfall_data() { dialoge_data(); }
    void speichernNachAusfall()
    {
        QFETCH(QString, art);
        const QString vorher = gespeichertFuer(art);
        Fall f = fall(art);
        f.dialog->show();
        f.tippen();
        const QString eingabe = f.gezeigt();

        TestServer::instance().killServer();
        klicke(f.ok);
        QCOMPARE(arten(), QStringList{"fehler"});
        QVERIFY(f.dialog->isVisible());
        QCOMPARE(f.gezeigt(), eingabe);
        klicke(f.ok);   // still gone: the program cannot start the server from this folder
        QCOMPARE(arten(), QStringList{"fehler"});
        QVERIFY(f.dialog->isVisible());

        TestServer::instance().startServer();
        QCOMPARE(gespeichertFuer(art), vorher);   // nothing half-stored
        klicke(f.ok);
        QCOMPARE(arten(), QStringList());
        QVERIFY(!f.dialog->isVisible());
        QCOMPARE(f.dialog->result(), int(QDialog::Accepted));

        // Opened again, the dialog shows what it stored.
        Fall wieder = fall(art);
        wieder.dialog->show();
        QCOMPARE(wieder.gezeigt(), eingabe);
        QVERIFY(gespeichertFuer(art) != vorher);
    }

    // The dialog opens while the server is gone: its fields show nothing stored, and OK does not
    // store them; it loads again once the server is back, says so, and saves only when confirmed.
    void okNachFehlgeschlagenemLaden_data() { dialoge_data(); }
    void okNachFehlgeschlagenemLaden()
    {
        QFETCH(QString, art);
        const QString vorher = gespeichertFuer(art);
        Fall geladen = fall(art);
        geladen.dialog->show();
        const QString richtig = geladen.gezeigt();
        geladen.dialog.reset();

        TestServer::instance().killServer();
        Fall f = fall(art);
        f.dialog->show();
        QCOMPARE(arten(), QStringList{"fehler"});
        klicke(f.ok);   // loading again fails too: reported, nothing stored, the dialog stays
        QCOMPARE(arten(), QStringList{"fehler"});
        QVERIFY(f.dialog->isVisible());

        TestServer::instance().startServer();
        klicke(f.ok);
        QCOMPARE(meldungen(), QStringList{"meldung|" + art + kNeuGeladen});
        QVERIFY(f.dialog->isVisible());
        QCOMPARE(f.gezeigt(), richtig);
        QCOMPARE(gespeichertFuer(art), vorher);

        // Confirmed: the stored values go back unchanged.
        klicke(f.ok);
        QVERIFY(!f.dialog->isVisible());
        QCOMPARE(gespeichertFuer(art), vorher);
    }

    // The upload could not read the matchday's responsible person: Upload reads it again instead
    // of exporting an empty one, and asks nothing yet.
    void uploadNachFehlgeschlagenemLaden()
    {
        ausfuehren(u->db(), "update spieltage set verantwortlich = 'Ines Scheibner'");
        TestServer::instance().killServer();
        TFormUpload d;
        d.Wettbewerb = QString::number(c.id);
        d.Spieltag = QString::number(c.matchdayId);
        d.show();
        QCOMPARE(arten(), QStringList{"fehler"});
        QCOMPARE(d.EVerantwortlich->text(), QString());
        TestServer::instance().startServer();
        klicke(d.BitBtnUpload);
        QCOMPARE(meldungen(), QStringList{"meldung|Upload" + kNeuGeladen});
        QCOMPARE(d.EVerantwortlich->text(), QStringLiteral("Ines Scheibner"));
        QVERIFY(!QFile::exists(u->ordner() + "exportspielergebnisse.xml"));
    }

    // The arrows of the results entry: a failed save stays on the game with the input; after the
    // server is back the arrow saves it and goes on to the next game.
    void ergebnisPfeilNachAusfall()
    {
        TFormErgebnisse d;
        d.Wettbew = QString::number(c.id);
        d.Spiel = spiel(3);
        d.show();
        d.EGesamt1->setText("5");
        d.EGesamt2->setText("4");
        TestServer::instance().killServer();
        klicke(d.SBDown);
        QCOMPARE(arten(), QStringList{"fehler"});
        QCOMPARE(d.windowTitle(), QStringLiteral("Ergebnisse   Spiel Nr.:   4"));
        QCOMPARE(d.EGesamt1->text() + ':' + d.EGesamt2->text(), QStringLiteral("5:4"));

        TestServer::instance().startServer();
        klicke(d.SBDown);
        QCOMPARE(arten(), QStringList());
        QCOMPARE(d.windowTitle(), QStringLiteral("Ergebnisse   Spiel Nr.:   5"));
        QCOMPARE(ergebnis(3), QStringLiteral("5:4 J %1").arg(c.referees[0]));
    }

    // Game editing and adding a referee save inside their dialogs: the dialog stays open over a
    // failed save and closes once the save worked.
    void spielAendernUndSpielleiterNachAusfall_data()
    {
        QTest::addColumn<QString>("befehl");
        QTest::newRow("Spiel Ändern") << "SpielAendern";
        QTest::newRow("Spielleiter Einfügen") << "PMSpielleiterEinfuegen";
    }
    void spielAendernUndSpielleiterNachAusfall()
    {
        QFETCH(QString, befehl);
        ausfuehren(u->db(), "delete from spiele where reihenfolge > 1");
        // A tournament allows changing the games added at the matchday.
        ausfuehren(u->db(), "update wettbewerb set art = 'Turnier'");
        ausfuehren(u->db(), "update spiele set art = 'e', spielname = 'alt'");
        TFormKorvatSpiel w;
        w.show();
        QTRY_VERIFY(w.AktivierungGelaufen());
        meldungen();
        QStringList nachAusfall;
        bool sichtbar = false;
        auto speichern = [&](QDialog* d, QPushButton* ok) {
            TestServer::instance().killServer();
            klicke(ok);
            nachAusfall = arten();
            sichtbar = d->isVisible();
            TestServer::instance().startServer();
            klicke(ok);
        };
        if (befehl == "SpielAendern") {
            beimDialog<TFormSpielBearbeiten>([&](TFormSpielBearbeiten* d) {
                d->ESpielname->setText(QStringLiteral("Finale"));
                speichern(d, d->BitBtnOK);
            });
        } else {
            beimDialog<TFormPerson>([&](TFormPerson* d) {
                d->EditName->setText(QStringLiteral("Lindner"));
                d->EditVorname->setText(QStringLiteral("Petra"));
                speichern(d, d->BitBtnOK);
            });
        }
        w.findChild<QAction*>(befehl)->trigger();
        QCOMPARE(nachAusfall, QStringList{"fehler"});
        QVERIFY(sichtbar);
        QCOMPARE(arten(), QStringList());
        if (befehl == "SpielAendern") {
            QCOMPARE(gespeichert("select spielname from spiele"), "Finale");
            QCOMPARE(w.SpieleModell->item(0, 5)->text(), QStringLiteral("Finale"));
        } else {
            QCOMPARE(gespeichert("select count(*) from korvatspiel_spielleiter ks join person p on p.person_id = ks.person_id "
                                 "where p.name = 'Lindner'"),
                     "1");
            QCOMPARE(w.KommissaereModell->rowCount(), c.referees.size() + 1);
        }
    }

    // "Daten Löschen" while the server is gone deletes nothing; asked again once it is back, it
    // deletes everything.
    void datenLoeschenNachAusfall()
    {
        TFormKorvatSpiel w;
        w.show();
        QTRY_VERIFY(w.AktivierungGelaufen());
        meldungen();
        const QString vorher = gespeichert("select (select count(*) from spiele) || '|' || (select count(*) from person) "
                                           "|| '|' || (select count(*) from korvatspiel) from rdb$database");
        TestServer::instance().killServer();
        dialogseam::queueAnswer(true);
        w.DatenLoeschen->trigger();
        QStringList gezeigt = meldungen();
        QCOMPARE(gezeigt.size(), 2);
        QVERIFY2(gezeigt[1].startsWith("meldung|Löschen   ---   Meldung|Die Daten konnten NICHT gelöscht werden, es wurde nichts "
                                       "gelöscht!\n"),
                 qPrintable(gezeigt[1]));
        TestServer::instance().startServer();
        QCOMPARE(gespeichert("select (select count(*) from spiele) || '|' || (select count(*) from person) "
                             "|| '|' || (select count(*) from korvatspiel) from rdb$database"),
                 vorher);
        QCOMPARE(w.SpieleModell->rowCount(), c.games.size());

        dialogseam::queueAnswer(true);
        w.DatenLoeschen->trigger();
        QCOMPARE(meldungen().last(), QStringLiteral("meldung|Löschen   ---   Meldung|Daten wurden erfolgreich gelöscht!|OK"));
        QCOMPARE(gespeichert("select (select count(*) from spiele) + (select count(*) from person) "
                             "+ (select count(*) from korvatspiel) from rdb$database"),
                 "0");
        QCOMPARE(w.SpieleModell->rowCount(), 0);
    }

    // A value the database refuses is not an outage: its text is shown, nothing changes, the
    // connection stays, and the input stays for correcting.
    void abgewiesenerWert()
    {
        ausfuehren(u->db(), "create exception ergebnis_abgewiesen 'Ergebnis nicht plausibel'");
        u->db().close();
        TestServer::instance().isql(u->local.connection(),
            "set term ^ ;\n"
            "create trigger bu_spiele_pruefen for spiele before update as begin "
            "if (new.tore1 = '99') then exception ergebnis_abgewiesen; end^\n"
            "set term ; ^\ncommit;\n");
        const QString vorher = ergebnis(3);
        TFormErgebnisse d;
        d.Wettbew = QString::number(c.id);
        d.Spiel = spiel(3);
        d.show();
        d.EGesamt1->setText("99");
        klicke(d.BitBtnOK);
        const QList<dialogseam::Shown> gezeigt = dialogseam::takeShown();
        QCOMPARE(gezeigt.size(), 1);
        QCOMPARE(gezeigt[0].kind, QStringLiteral("fehler"));
        QVERIFY2(gezeigt[0].text.contains("Ergebnis nicht plausibel"), qPrintable(gezeigt[0].text));
        QVERIFY(d.isVisible());
        QCOMPARE(d.EGesamt1->text(), QStringLiteral("99"));
        QVERIFY(u->dm->IBDBKorvat.connected());
        QCOMPARE(ergebnis(3), vorher);
        d.EGesamt1->setText("9");
        klicke(d.BitBtnOK);
        QVERIFY(!d.isVisible());
        QCOMPARE(ergebnis(3).left(3), QStringLiteral("9:3"));
    }
};

KORVAT_HAUPTFENSTER_TEST_MAIN(TestDialogeAusfall)
#include "test_dialoge_ausfall.moc"
