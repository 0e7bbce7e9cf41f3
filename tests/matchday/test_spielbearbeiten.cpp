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

// Works the matchday window through its menu actions and reads the outcome back from the database.
// A slot calls starte first, arranges games by SQL, rereads the list with HoleSpiele, selects a
// row, registers what the dialog is to do with beimDialog and then triggers the action. The
// handler has to be registered before the trigger, because the dialog is answered while the action
// is still running. Reading meldungen also empties it, so a comparison sees just the messages
// since the last reading.
class TestSpielBearbeiten : public QObject {
    Q_OBJECT

    std::unique_ptr<Umgebung> u;
    // Declared after u, so that even without cleanup the window is destroyed before the
    // environment whose database it works on.
    std::unique_ptr<TFormKorvatSpiel> w;
    testsupport::Competition c;

    // Fills the database before the window is created, because the window reads the competition
    // while it activates. The wait for AktivierungGelaufen keeps a test from selecting rows in a
    // list that is not loaded yet, and the last call throws away messages from the start.
    void starte(bool liga)
    {
        testsupport::CompetitionBuilder b(u->db());
        c = liga ? b.league() : b.tournament();
        w = std::make_unique<TFormKorvatSpiel>();
        w->show();
        QTRY_VERIFY(w->AktivierungGelaufen());
        meldungen();
    }
    // The row counts from 0 while the games are numbered from 1: waehle(6) selects game number 7.
    void waehle(int zeile) { w->DBGridSpiele->setCurrentIndex(w->SpieleModell->index(zeile, 0)); }
    // The index is a position in c.games, which is also the row in the list as long as no earlier
    // game was deleted. The tests use 'e' for a game added by hand and 'r' for one of the plan.
    // The list is read anew here, so a test selects its row after this call, not before.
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
        // The window goes first, while the database it was opened on still exists.
        w.reset();
        u.reset();
    }

    void einfuegen()
    {
        starte(false);
        // Row 7 holds number 8. Selecting it first makes the later check for 31 prove that the
        // selection moved to the new game.
        waehle(7);
        beimDialog<TFormSpielBearbeiten>([](TFormSpielBearbeiten* d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("Spiel Einfügen"));
            QCOMPARE(d->ESpielname->text(), QString());
            // Every team in seeding order, the first chosen in both lists.
            QCOMPARE(d->DBLookupComboBoxMannschaft1->count(), 12);
            QCOMPARE(d->DBLookupComboBoxMannschaft1->currentText(), QStringLiteral("Kirchberg 1"));
            QCOMPARE(d->DBLookupComboBoxMannschaft2->currentText(), QStringLiteral("Kirchberg 1"));
            QCOMPARE(d->focusWidget(), d->DBLookupComboBoxMannschaft1);
            // Just the second list is changed, so the first keeps its opening choice. Kirchberg 1
            // in the stored row therefore shows that an untouched list is saved as it is
            // displayed.
            d->DBLookupComboBoxMannschaft2->setCurrentIndex(d->DBLookupComboBoxMannschaft2->findText("Bergen 1"));
            // The blanks on both sides must be gone in the stored name, which is expected as plain
            // Finale.
            d->ESpielname->setText(QStringLiteral("  Finale  "));
            d->BitBtnOK->click();
        });
        w->SpielEinfueg->trigger();
        // The tournament has 30 games, so the new one gets number 31. Both display names are
        // filled from the chosen teams, and tore1 stays null rather than becoming 0, since no
        // result exists yet.
        QCOMPARE(zeilen(u->db(), "select reihenfolge, art, gespielt, spieltag2, mannschaft1, anzeige1, mannschaft2, anzeige2, "
                                 "spielname, tore1, wettbewerb_id from spiele where art = 'e'"),
                 QStringList{QStringLiteral("31|e|N|1|Kirchberg 1|Kirchberg 1|Bergen 1|Bergen 1|Finale|<null>|%1").arg(c.id)});
        // The id is checked apart from the name, because the row could carry the right name and
        // still point to another team.
        QCOMPARE(wert(u->db(), "select mannschaft2_id from spiele where art = 'e'"), QString::number(c.teamId("Bergen 1")));
        // The new game is the selected one.
        QCOMPARE(w->SpielFeld("Reihenfolge"), QStringLiteral("31"));
        QCOMPARE(w->SpieleModell->rowCount(), 31);
    }

    // After a deleted game the new number follows the highest one, not the count.
    void einfuegenNachLoeschenWiederholtKeineNummer()
    {
        starte(false);
        // 29 games remain and the highest number is still 30. Count plus one would give 30 a
        // second time, while highest plus one gives 31.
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

    // Without teams the lists are empty and have no current entry, yet OK still inserts the game.
    // Both sides then get an empty name and a null id, not -1, which is the id of a placeholder of
    // the plan.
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
        // The text reads as empty name, null id, empty name, null id, with the bars as separators.
        QCOMPARE(zeilen(u->db(), "select mannschaft1, mannschaft1_id, mannschaft2, mannschaft2_id from spiele where art = 'e'"),
                 QStringList{"|<null>||<null>"});
    }

    void aendernBeginntBeiDenMannschaftenDesSpiels()
    {
        starte(false);
        // The game is turned into an added one first, because a plan game of a tournament is
        // refused before the dialog opens.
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

        // There is no new waehle before the second change. The test relies on the window still
        // having the same game selected after it has written the first one.
        beimDialog<TFormSpielBearbeiten>([](TFormSpielBearbeiten* d) {
            d->DBLookupComboBoxMannschaft1->setCurrentIndex(d->DBLookupComboBoxMannschaft1->findText("Rosenau 1"));
            d->ESpielname->setText(QStringLiteral(" Halbfinale "));
            d->BitBtnOK->click();
        });
        w->SpielAendern->trigger();
        // Name, id and display name of a side have to change together. If anzeige1 kept the old
        // team, the display would name a team that no longer plays.
        QCOMPARE(zeilen(u->db(), QStringLiteral("select mannschaft1, mannschaft1_id, anzeige1, spielname from spiele where spiel_id = %1")
                                     .arg(c.games[3].id)),
                 QStringList{QStringLiteral("Rosenau 1|%1|Rosenau 1|Halbfinale").arg(c.teamId("Rosenau 1"))});
        QCOMPARE(w->SpielFeld("Spiel_Id"), QString::number(c.games[3].id));
    }

    // A side the team list does not offer (a placeholder of the plan with team id -1, a side
    // without a team id) is shown under its stored name and saved back as stored; only a side the
    // scorer chooses changes. "#Name" stands for the id of that team.
    void aendernBehaeltSeitenDieDieListeNichtHat_data()
    {
        // Seven fields separated by bars, in the order of the select that reads the game back. The
        // same text can therefore be split into parameters for writing and compared whole after
        // reading.
        QTest::addColumn<QString>("vorher");    // mannschaft1|mannschaft1_id|anzeige1|mannschaft2|mannschaft2_id|anzeige2|spielname
        QTest::addColumn<QString>("aktion");    // "": OK at once; "name": the game name typed; "1:Team": that team chosen in list 1
        QTest::addColumn<QString>("gezeigt");   // the two lists' texts, and their numbers of entries
        QTest::addColumn<QString>("nachher");
        // The display name of side 1 differs from its name on purpose: a save that copied the name
        // into anzeige1 would turn "Sieger Sp. 12" into "Sieger Spiel 12" and fail.
        const QString platzhalter = "Sieger Spiel 12|-1|Sieger Sp. 12|Verlierer Spiel 11|-1|Verlierer Spiel 11|Finale";
        // Side 1 has a name but no team id, side 2 has neither. Split at the bars, field 3 is the
        // empty name and field 5 the empty display name of side 2.
        const QString ohneId = "Gastmannschaft|<null>|Gast||<null>||Finale";
        // The number in brackets is the count of entries: 12 teams plus one for the stored side
        // that is not among them. A side that is a team of the list leaves the count at 12.
        QTest::newRow("Platzhalter, OK") << platzhalter << "" << "Sieger Spiel 12 (13)|Verlierer Spiel 11 (13)" << platzhalter;
        QTest::newRow("Platzhalter, nur der Name") << platzhalter << "name" << "Sieger Spiel 12 (13)|Verlierer Spiel 11 (13)"
                                                   << "Sieger Spiel 12|-1|Sieger Sp. 12|Verlierer Spiel 11|-1|Verlierer Spiel 11|Platz 3";
        QTest::newRow("ohne Mannschaft, OK") << ohneId << "" << "Gastmannschaft (13)| (13)" << ohneId;
        QTest::newRow("ohne Mannschaft, nur der Name") << ohneId << "name" << "Gastmannschaft (13)| (13)"
                                                       << "Gastmannschaft|<null>|Gast||<null>||Platz 3";
        QTest::newRow("Mannschaft mit eigenem Anzeigenamen, OK")
            << "Bergen 1|#Bergen 1|Bergen (Sachsen)|Sieger Spiel 12|-1|Sieger Spiel 12|Finale" << ""
            << "Bergen 1 (12)|Sieger Spiel 12 (13)" << "Bergen 1|#Bergen 1|Bergen (Sachsen)|Sieger Spiel 12|-1|Sieger Spiel 12|Finale";
        QTest::newRow("Platzhalter durch Mannschaft ersetzt") << platzhalter << "1:Rosenau 1" << "Sieger Spiel 12 (13)|Verlierer Spiel 11 (13)"
                                                              << "Rosenau 1|#Rosenau 1|Rosenau 1|Verlierer Spiel 11|-1|Verlierer Spiel 11|Finale";
        QTest::newRow("Mannschaft der Liste geändert")
            << "Bergen 1|#Bergen 1|Bergen (Sachsen)|Sieger Spiel 12|-1|Sieger Spiel 12|Finale" << "1:Rosenau 1"
            << "Bergen 1 (12)|Sieger Spiel 12 (13)" << "Rosenau 1|#Rosenau 1|Rosenau 1|Sieger Spiel 12|-1|Sieger Spiel 12|Finale";
        // Going back works only if the extra entry stays in the list after a team was chosen. The
        // stored id -1 and the shorter display name must then return as well, not just the shown
        // text.
        QTest::newRow("Mannschaft gewählt, dann wieder der Platzhalter")
            << platzhalter << "1:Rosenau 1,1:Sieger Spiel 12" << "Sieger Spiel 12 (13)|Verlierer Spiel 11 (13)" << platzhalter;
    }
    void aendernBehaeltSeitenDieDieListeNichtHat()
    {
        QFETCH(QString, vorher);
        QFETCH(QString, aktion);
        QFETCH(QString, gezeigt);
        QFETCH(QString, nachher);
        starte(false);
        // The ids exist only after starte has written the teams, so the data rows carry names with
        // a # and are translated here. The text is taken by value, which leaves the fetched column
        // unchanged for the next use.
        auto ids = [this](QString zeile) {
            for (const auto& t : c.teams)
                zeile.replace('#' + t.name, QString::number(t.id));
            return zeile;
        };
        // Empty parts are kept by split, so v[i] belongs to namen[i] even where a name is empty.
        const QStringList v = ids(vorher).split('|');
        db::Query q(u->db(), "update spiele set mannschaft1 = :M1, mannschaft1_id = :I1, anzeige1 = :A1, mannschaft2 = :M2, "
                             "mannschaft2_id = :I2, anzeige2 = :A2, spielname = :N where spiel_id = :S");
        const char* namen[] = {"M1", "I1", "A1", "M2", "I2", "A2", "N"};
        for (int i = 0; i < 7; ++i) {
            // The marker has to become a real null. Passed as a normal parameter it would be sent
            // as the text "<null>".
            if (v[i] == "<null>")
                q.setParamNull(namen[i]);
            else
                q.setParam(namen[i], v[i]);
        }
        q.setParam("S", QString::number(c.games[3].id));
        q.exec();
        // Called after the update has run, because it rereads the list: the window then knows both
        // the new sides and the new art.
        setzeArt(3, QStringLiteral("e"));
        const QString zeile = QStringLiteral("select mannschaft1, mannschaft1_id, anzeige1, mannschaft2, mannschaft2_id, anzeige2, "
                                             "spielname from spiele where spiel_id = %1")
                                  .arg(c.games[3].id);
        // Makes sure the game is stored as arranged, so that a difference after OK can come only
        // from the dialog.
        QCOMPARE(zeilen(u->db(), zeile), QStringList{ids(vorher)});
        waehle(3);

        QString gesehen;
        beimDialog<TFormSpielBearbeiten>([&](TFormSpielBearbeiten* d) {
            for (QComboBox* box : {d->DBLookupComboBoxMannschaft1, d->DBLookupComboBoxMannschaft2})
                gesehen += (gesehen.isEmpty() ? "" : "|") + QStringLiteral("%1 (%2)").arg(box->currentText()).arg(box->count());
            // An empty action gives no step at all and goes straight to OK. Without skipping empty
            // parts it would give one empty step, which would be taken for a team choice in list
            // 2.
            for (const QString& schritt : aktion.split(',', Qt::SkipEmptyParts)) {
                if (schritt == "name") {
                    // The old name is selected first, so typing replaces it instead of adding to
                    // it.
                    d->ESpielname->selectAll();
                    QTest::keyClicks(d->ESpielname, " Platz 3 ");
                } else {
                    QComboBox* box = schritt.startsWith("1:") ? d->DBLookupComboBoxMannschaft1 : d->DBLookupComboBoxMannschaft2;
                    box->setFocus();
                    // Cuts off the "1:" and looks for the rest. For "1:Sieger Spiel 12" that is
                    // the extra entry made for the stored side.
                    const int ziel = box->findText(schritt.mid(2));
                    QVERIFY(ziel >= 0);
                    // Stepped to with the arrow keys, as the scorer would.
                    while (box->currentIndex() != ziel)
                        QTest::keyClick(box, box->currentIndex() < ziel ? Qt::Key_Down : Qt::Key_Up);
                }
            }
            d->BitBtnOK->click();
        });
        w->SpielAendern->trigger();
        QCOMPARE(gesehen, gezeigt);
        QCOMPARE(zeilen(u->db(), zeile), QStringList{ids(nachher)});
        QCOMPARE(meldungen(), QStringList());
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
        // Index 6 is game number 7, the number expected in the title of the question.
        setzeArt(6, QStringLiteral("e"));
        // A card row for this game, so that the last check can tell deleting the game from
        // deleting what refers to it.
        ausfuehren(u->db(), QStringLiteral("insert into kartevergeben (spiel_id, gelb) values (%1, '1')").arg(c.games[6].id));
        waehle(6);
        // The answer must be waiting before the trigger, which asks its question at once.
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
        // The league rows for inserting and changing use an added game. The same game could be
        // changed in a tournament, so the refusal must come from the league and not from the art.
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
        // The whole table is kept as text, sorted by id, so that a change to any column of any
        // game shows up and the order of rows cannot cause a difference.
        const QString vorher = zeilen(u->db(), "select * from spiele order by spiel_id").join('\n');
        bool geoeffnet = false;
        // If the dialog did open by mistake, this handler closes it, so the test fails at the
        // check below instead of waiting in a modal window.
        beimDialog<TFormSpielBearbeiten>([&geoeffnet](TFormSpielBearbeiten* d) {
            geoeffnet = true;
            d->BitBtnOK->click();
        });
        w->findChild<QAction*>(befehl)->trigger();
        // A message without %1 is left as it is by arg, which lets one line serve the rows with
        // and without the game in the title.
        QCOMPARE(meldungen(), QStringList{meldung.arg(QStringLiteral("7_%1-%2").arg(c.games[6].name1, c.games[6].name2))});
        // Leaves the event loop some time, so that a dialog opened with a delay would still be
        // noticed.
        QTest::qWait(30);
        QVERIFY(!geoeffnet);
        QCOMPARE(zeilen(u->db(), "select * from spiele order by spiel_id").join('\n'), vorher);
    }

    // In a league a game that is not of the plan may still be deleted.
    void ligaLoeschtZusatzspiel()
    {
        starte(true);
        // The art decides here: the same command on a game with art 'r' is refused in a league.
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
        // Without a selected game both actions end silently, with neither a dialog, a question nor
        // a message.
        w->SpielAendern->trigger();
        w->SpielLoesch->trigger();
        QTest::qWait(30);
        QVERIFY(!geoeffnet);
        // The handler above presses Abbrechen and has not run. It is dropped here so that the
        // insertion below is answered with OK.
        vergissDialoge();
        QCOMPARE(meldungen(), QStringList());
        // Inserting into an empty list starts at 1.
        beimDialog<TFormSpielBearbeiten>([](TFormSpielBearbeiten* d) { d->BitBtnOK->click(); });
        w->SpielEinfueg->trigger();
        QCOMPARE(wert(u->db(), "select reihenfolge from spiele"), "1");
        // The first game in an empty list must also make the button for playing usable again.
        QVERIFY(w->BitBtnSpielen->isEnabled());
    }
};

KORVAT_HAUPTFENSTER_TEST_MAIN(TestSpielBearbeiten)
#include "test_spielbearbeiten.moc"
