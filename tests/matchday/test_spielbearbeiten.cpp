// Games added, changed and deleted at the matchday, with the refusals for plan games and league
// matchdays.
#include "matchday/kospiel.h"
#include "matchday/kospielbearbeiten.h"
#include "tests/matchday/test_main_fixture.h"
#include "tests/support/builder.h"
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>

using namespace hauptfenstertest;

class TestSpielBearbeiten : public QObject {
    Q_OBJECT

    std::unique_ptr<Umgebung> u;
    std::unique_ptr<TFormKorvatSpiel> w;
    testsupport::Competition c;

    void starte(bool liga)
    {
        testsupport::CompetitionBuilder b(u->db());
        c = liga ? b.league() : b.tournament();
        w = std::make_unique<TFormKorvatSpiel>();
        w->show();
        QTRY_VERIFY(w->AktivierungGelaufen());
        meldungen();
    }
    void waehle(int zeile) { w->DBGridSpiele->setCurrentIndex(w->SpieleModell->index(zeile, 0)); }
    void setzeArt(int index, const QString& art)
    {
        ausfuehren(u->db(), QStringLiteral("update spiele set art = '%1' where spiel_id = %2").arg(art).arg(c.games[index].id));
        // The list as the window reads it after its next command.
        w->HoleSpiele(QString::number(c.id));
        meldungen();
    }
    QString anzahlSpiele() { return wert(u->db(), "select count(*) from spiele"); }

private slots:
    void init() { u = std::make_unique<Umgebung>(); }
    void cleanup()
    {
        w.reset();
        u.reset();
    }

    void einfuegen()
    {
        starte(false);
        waehle(7);
        beimDialog<TFormSpielBearbeiten>([](TFormSpielBearbeiten* d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("Spiel Einfügen"));
            QCOMPARE(d->ESpielname->text(), QString());
            // Every team in seeding order, the first chosen in both lists.
            QCOMPARE(d->DBLookupComboBoxMannschaft1->count(), 12);
            QCOMPARE(d->DBLookupComboBoxMannschaft1->currentText(), QStringLiteral("Kirchberg 1"));
            QCOMPARE(d->DBLookupComboBoxMannschaft2->currentText(), QStringLiteral("Kirchberg 1"));
            QCOMPARE(d->focusWidget(), d->DBLookupComboBoxMannschaft1);
            d->DBLookupComboBoxMannschaft2->setCurrentIndex(d->DBLookupComboBoxMannschaft2->findText("Bergen 1"));
            d->ESpielname->setText(QStringLiteral("  Finale  "));
            d->BitBtnOK->click();
        });
        w->SpielEinfueg->trigger();
        QCOMPARE(zeilen(u->db(), "select reihenfolge, art, gespielt, spieltag2, mannschaft1, anzeige1, mannschaft2, anzeige2, "
                                 "spielname, tore1, wettbewerb_id from spiele where art = 'e'"),
                 QStringList{QStringLiteral("31|e|N|1|Kirchberg 1|Kirchberg 1|Bergen 1|Bergen 1|Finale|<null>|%1").arg(c.id)});
        QCOMPARE(wert(u->db(), "select mannschaft2_id from spiele where art = 'e'"), QString::number(c.teamId("Bergen 1")));
        // The new game is the selected one.
        QCOMPARE(w->SpielFeld("Reihenfolge"), QStringLiteral("31"));
        QCOMPARE(w->SpieleModell->rowCount(), 31);
    }

    // After a deleted game the new number follows the highest one, not the count.
    void einfuegenNachLoeschenWiederholtKeineNummer()
    {
        starte(false);
        ausfuehren(u->db(), "delete from spiele where reihenfolge = 5");
        w->HoleSpiele(QString::number(c.id));
        meldungen();
        beimDialog<TFormSpielBearbeiten>([](TFormSpielBearbeiten* d) { d->BitBtnOK->click(); });
        w->SpielEinfueg->trigger();
        QCOMPARE(wert(u->db(), "select reihenfolge from spiele where art = 'e'"), "31");
        QCOMPARE(wert(u->db(), "select count(*) from spiele where reihenfolge = 30"), "1");
        QCOMPARE(w->SpielFeld("Art"), QStringLiteral("e"));
    }

    void einfuegenAbbrechen()
    {
        starte(false);
        beimDialog<TFormSpielBearbeiten>([](TFormSpielBearbeiten* d) { d->BitBtnAbbrechen->click(); });
        w->SpielEinfueg->trigger();
        QCOMPARE(anzahlSpiele(), "30");
    }

    void einfuegenOhneMannschaften()
    {
        starte(false);
        ausfuehren(u->db(), "delete from mannschaften");
        beimDialog<TFormSpielBearbeiten>([](TFormSpielBearbeiten* d) {
            QCOMPARE(d->DBLookupComboBoxMannschaft1->count(), 0);
            QCOMPARE(d->DBLookupComboBoxMannschaft1->currentIndex(), -1);
            d->BitBtnOK->click();
        });
        w->SpielEinfueg->trigger();
        QCOMPARE(zeilen(u->db(), "select mannschaft1, mannschaft1_id, mannschaft2, mannschaft2_id from spiele where art = 'e'"),
                 QStringList{"|<null>||<null>"});
    }

    void aendernBeginntBeiDenMannschaftenDesSpiels()
    {
        starte(false);
        setzeArt(3, QStringLiteral("e"));
        ausfuehren(u->db(), QStringLiteral("update spiele set spielname = 'Spiel um Platz 3' where spiel_id = %1").arg(c.games[3].id));
        w->HoleSpiele(QString::number(c.id));
        meldungen();
        waehle(3);
        beimDialog<TFormSpielBearbeiten>([this](TFormSpielBearbeiten* d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("Spiel Ändern"));
            QCOMPARE(d->ESpielname->text(), QStringLiteral("Spiel um Platz 3"));
            QCOMPARE(d->DBLookupComboBoxMannschaft1->currentText(), c.games[3].name1);
            QCOMPARE(d->DBLookupComboBoxMannschaft2->currentText(), c.games[3].name2);
            d->BitBtnOK->click();
        });
        w->SpielAendern->trigger();
        // OK at once changes nothing.
        QCOMPARE(zeilen(u->db(), QStringLiteral("select mannschaft1, mannschaft2, anzeige1, spielname from spiele where spiel_id = %1")
                                     .arg(c.games[3].id)),
                 QStringList{QStringLiteral("%1|%2|%1|Spiel um Platz 3").arg(c.games[3].name1, c.games[3].name2)});

        beimDialog<TFormSpielBearbeiten>([](TFormSpielBearbeiten* d) {
            d->DBLookupComboBoxMannschaft1->setCurrentIndex(d->DBLookupComboBoxMannschaft1->findText("Rosenau 1"));
            d->ESpielname->setText(QStringLiteral(" Halbfinale "));
            d->BitBtnOK->click();
        });
        w->SpielAendern->trigger();
        QCOMPARE(zeilen(u->db(), QStringLiteral("select mannschaft1, mannschaft1_id, anzeige1, spielname from spiele where spiel_id = %1")
                                     .arg(c.games[3].id)),
                 QStringList{QStringLiteral("Rosenau 1|%1|Rosenau 1|Halbfinale").arg(c.teamId("Rosenau 1"))});
        QCOMPARE(w->SpielFeld("Spiel_Id"), QString::number(c.games[3].id));
    }

    void loeschen_data()
    {
        QTest::addColumn<bool>("ja");
        QTest::newRow("Ja") << true;
        QTest::newRow("Nein") << false;
    }
    void loeschen()
    {
        QFETCH(bool, ja);
        starte(false);
        setzeArt(6, QStringLiteral("e"));
        ausfuehren(u->db(), QStringLiteral("insert into kartevergeben (spiel_id, gelb) values (%1, '1')").arg(c.games[6].id));
        waehle(6);
        dialogseam::queueAnswer(ja);
        w->SpielLoesch->trigger();
        QCOMPARE(meldungen(), QStringList{QStringLiteral("frage|Spiel Löschen   ---   7  %1 - %2|Wollen Sie das ausgewählte Spiel "
                                                         "wirklich löschen?")
                                              .arg(c.games[6].name1, c.games[6].name2)});
        QCOMPARE(anzahlSpiele(), ja ? "29" : "30");
        QCOMPARE(w->SpieleModell->rowCount(), ja ? 29 : 30);
        // Only the game goes; its cards stay.
        QCOMPARE(wert(u->db(), "select count(*) from kartevergeben"), "1");
    }

    void planspieleUndLigaAbgewiesen_data()
    {
        QTest::addColumn<bool>("liga");
        QTest::addColumn<QString>("befehl");
        QTest::addColumn<QString>("art");      // art of the selected game
        QTest::addColumn<QString>("meldung");  // %1: "7_team1-team2" of the selected game
        QTest::newRow("Turnier: Planspiel ändern") << false << "SpielAendern" << "r"
                                                   << "meldung|Spiel Ändern   ---   Meldung: %1|Dieses Spiel kann NICHT geändert werden!";
        QTest::newRow("Turnier: Planspiel löschen") << false << "SpielLoesch" << "r"
                                                    << "meldung|Spiel Löschen   ---   Meldung: %1|Dieses Spiel kann NICHT gelöscht werden!";
        QTest::newRow("Liga: einfügen") << true << "SpielEinfueg" << "e"
                                        << "meldung|Spiel Einfügen   ---   Meldung|Bei einem Liga-Spieltag können keine Spiele eingefügt werden!";
        QTest::newRow("Liga: ändern") << true << "SpielAendern" << "e"
                                      << "meldung|Spiel Ändern   ---   Meldung|Bei einem Liga-Spieltag können keine Spiele geändert werden!";
        QTest::newRow("Liga: Planspiel löschen") << true << "SpielLoesch" << "r"
                                                 << "meldung|Spiel Löschen   ---   Meldung: %1|Dieses Spiel kann NICHT gelöscht werden!";
    }
    void planspieleUndLigaAbgewiesen()
    {
        QFETCH(bool, liga);
        QFETCH(QString, befehl);
        QFETCH(QString, art);
        QFETCH(QString, meldung);
        starte(liga);
        setzeArt(6, art);
        waehle(6);
        const QString vorher = zeilen(u->db(), "select * from spiele order by spiel_id").join('\n');
        bool geoeffnet = false;
        beimDialog<TFormSpielBearbeiten>([&geoeffnet](TFormSpielBearbeiten* d) {
            geoeffnet = true;
            d->BitBtnOK->click();
        });
        w->findChild<QAction*>(befehl)->trigger();
        QCOMPARE(meldungen(), QStringList{meldung.arg(QStringLiteral("7_%1-%2").arg(c.games[6].name1, c.games[6].name2))});
        QTest::qWait(30);
        QVERIFY(!geoeffnet);
        QCOMPARE(zeilen(u->db(), "select * from spiele order by spiel_id").join('\n'), vorher);
    }

    // In a league a game that is not of the plan may still be deleted.
    void ligaLoeschtZusatzspiel()
    {
        starte(true);
        setzeArt(2, QStringLiteral("e"));
        waehle(2);
        dialogseam::queueAnswer(true);
        w->SpielLoesch->trigger();
        QCOMPARE(wert(u->db(), QStringLiteral("select count(*) from spiele where spiel_id = %1").arg(c.games[2].id)), "0");
    }

    void leereListe()
    {
        starte(false);
        ausfuehren(u->db(), "delete from spiele");
        w->HoleSpiele(QString::number(c.id));
        meldungen();
        bool geoeffnet = false;
        beimDialog<TFormSpielBearbeiten>([&geoeffnet](TFormSpielBearbeiten* d) {
            geoeffnet = true;
            d->BitBtnAbbrechen->click();
        });
        w->SpielAendern->trigger();
        w->SpielLoesch->trigger();
        QTest::qWait(30);
        QVERIFY(!geoeffnet);
        vergissDialoge();
        QCOMPARE(meldungen(), QStringList());
        // Inserting into an empty list starts at 1.
        beimDialog<TFormSpielBearbeiten>([](TFormSpielBearbeiten* d) { d->BitBtnOK->click(); });
        w->SpielEinfueg->trigger();
        QCOMPARE(wert(u->db(), "select reihenfolge from spiele"), "1");
        QVERIFY(w->BitBtnSpielen->isEnabled());
    }
};

KORVAT_HAUPTFENSTER_TEST_MAIN(TestSpielBearbeiten)
#include "test_spielbearbeiten.moc"
