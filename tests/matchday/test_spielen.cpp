// The match window on the real server: opening and closing, the scoreboard row and its signals,
// ending a game, goals, halves, overtime and side change, and the live publication triggers.
#include "tests/matchday/test_spielen_fixture.h"
#include "matchday/koviermeter.h"
#include <QApplication>
#include <QTimer>
#include <QDir>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>
#include <functional>

using spielen::Bench;
using spielen::kErstAnhalten;
using spielen::kKorrekturen;
using spielen::meldungen;

namespace {

using Aktion = std::function<void(Bench&)>;

// Plays a series of goals, one letter each: L and R count a goal for the left or right side of the
// window, l takes one back on the left, and any other letter takes one back on the right. The
// letters mean sides, not teams, so after a side change L counts for team 2. "LLRl" ends at 1:1.
void tore(Bench& b, const QString& folge)
{
    for (QChar ch : folge)
        (ch == 'L' ? b.w->TorLinks : ch == 'R' ? b.w->TorRechts : ch == 'l' ? b.w->TorLinksZurueck : b.w->TorRechtsZurueck)
            ->trigger();
}

// A double click on a team name changes sides. With a clock running it is refused with a message,
// so the tests call this while the time stands.
void seitenwechsel(Bench& b) { QTest::mouseDClick(b.w->STMannschaftLinks, Qt::LeftButton); }

// The answer is queued before the click, because the question is asked and answered within it.
// With ja false the window must stay in the first half.
void zweiteHalbzeit(Bench& b, bool ja = true)
{
    dialogseam::queueAnswer(ja);
    QTest::mouseClick(b.w->SBHalzeitWechseln, Qt::LeftButton);
}

// Shortcuts and Esc need the window to be active, so tests that send keys to it check this first.
bool aktiv(TFormSpielen* w)
{
    w->activateWindow();
    return QTest::qWaitForWindowActive(w);
}

// Names the clock buttons that are down, in the fixed order of the list. A comparison with one
// name thus also checks that the others are up: two pressed buttons would read as
// "SBStarten,SBHalbzeit".
QString uhrKnopf(TFormSpielen* w)
{
    QStringList down;
    for (QToolButton* k : {w->SBStarten, w->SBAnhalten, w->SBVLZeitrechts, w->SBHalbzeit})
        if (k->isChecked())
            down << k->objectName();
    return down.join(',');
}

}

// Each slot builds its own Bench, changes options and game rows by SQL, then opens the match
// window on a game and works its buttons, actions or keys. Settings are written before opening,
// because the window starts from them. The clock moves with tick rather than by waiting. signals_
// and meldungen empty what they return, so tests call them once to discard earlier entries and
// once to compare. openQuiet is used where the signals of the opening itself should not count.
class TestSpielen : public QObject {
    Q_OBJECT
    std::unique_ptr<Bench> b;

    // The old bench is destroyed before the new one is built; assigning the new one directly would
    // keep both alive for a moment. The mode is the setting of the live upload and is fixed here,
    // before a window exists.
    Bench& bench(const QString& mode = QStringLiteral("0"))
    {
        b.reset();
        b = std::make_unique<Bench>(QStringLiteral("Elite Männer"), mode);
        return *b;
    }
    // Gives the id as text for SQL. The index counts from 0: game 0 is number 1 and is played by
    // teams 0 and 1.
    QString gameId(int i) const { return QString::number(b->c.games[i].id); }
    QString teamId(int i) const { return QString::number(b->c.teams[i].id); }

private slots:
    void cleanup() { b.reset(); }

    void opensFromTheGameRow_data()
    {
        QTest::addColumn<QString>("tore1");
        QTest::addColumn<QString>("tore2");
        QTest::addColumn<QString>("anzeigeinspiel");
        QTest::addColumn<QString>("links");
        QTest::addColumn<QString>("rechts");
        QTest::addColumn<QString>("standLinks");
        QTest::addColumn<QString>("standRechts");
        QTest::newRow("unplayed, long names") << "" << "" << "1" << "Kirchberg 1" << "Schönbach 1" << "0" << "0";
        // The star marks a team that did not appear. The board shows it as 0, but the game row
        // must keep the star.
        QTest::newRow("team did not appear, short names") << "*" << "3" << "0" << "KIR" << "SCH" << "0" << "3";
        QTest::newRow("empty setting shows long names") << "2" << "5" << "" << "Kirchberg 1" << "Schönbach 1" << "2" << "5";
        // The board shows 0 for the stored -3, while the check of the game row further down still
        // expects -3: opening corrects the display, not the data.
        QTest::newRow("a count below zero reads as 0") << "-3" << "4" << "1" << "Kirchberg 1" << "Schönbach 1" << "0" << "4";
    }
    void opensFromTheGameRow()
    {
        QFETCH(QString, tore1);
        QFETCH(QString, tore2);
        QFETCH(QString, anzeigeinspiel);
        bench();
        b->sql(QStringLiteral("update spiele set tore1 = '%1', tore2 = '%2', anspiel = 'Schönbach 1' where spiel_id = %3")
                   .arg(tore1, tore2, gameId(0)));
        b->sql(QStringLiteral("update wettbewerb set anzeigeinspiel = '%1'").arg(anzeigeinspiel));

        TFormSpielen* w = b->open();
        QTEST(w->STMannschaftLinks->text(), "links");
        QTEST(w->STMannschaftrechts->text(), "rechts");
        QTEST(w->STSpielstandlinks->text(), "standLinks");
        QTEST(w->STSpielstandrechts->text(), "standRechts");
        QCOMPARE(w->windowTitle(), QString("Spiel   ---   1   Kirchberg 1 - Schönbach 1"));
        QCOMPARE(w->StAnspiel->text(), QString("Anspiel:\nSchönbach 1"));
        QCOMPARE(uhrKnopf(w), QString("SBAnhalten"));
        QVERIFY(w->BitBtnOK->isEnabled());
        QVERIFY(w->BitBtnAbbrechen->isEnabled());
        QCOMPARE(w->STSpielzeit->text(), QString("7:00"));
        QCOMPARE(w->STVLZeitrechts->text(), QString("2:00"));
        QCOMPARE(w->STPausenZeit->text(), QString("2:00"));
        QCOMPARE(w->STHalbzeit->text(), QString("1"));
        // Holds the stored text, not the number on the board: for a star it is "*" although 0 is
        // shown. A converted value could not bring the star back when the game is left without
        // saving.
        QCOMPARE(w->Tore1Alt, tore1);
        QVERIFY(!w->Bereitsgespielt);

        // The scoreboard: the full half on the display row, the table requested, and the signals.
        QCOMPARE(b->rowTime(), QString("7:0 1"));
        QTEST(b->row().value("torelinks"), "standLinks");
        // A null is written out as the word null, so that it cannot be mistaken for an empty text
        // in the joined string.
        QCOMPARE(b->value("select list(flaeche || '/' || art || '/' || wettbewerb_id || '/' || coalesce(seite, 'null') || '/' "
                          "|| coalesce(blaettern, 'null')) from anzeige"),
                 QString("0/TabelleSpiel/%1/null/null").arg(b->c.id));
        QCOMPARE(b->signals_(), (QStringList{"TabelleSpiel1", "Tor1", "Spielstart1", "StopZeit1"}));
        QCOMPARE(meldungen(), QStringList());
        // Opening alone must not touch the result, not even to turn an empty count into 0. With
        // upload mode 0 nothing else writes the row at this point.
        QCOMPARE(b->game(0), tore1 + '|' + tore2 + "|N");
        QVERIFY(!Timer->Enabled());
    }

    void playedGameOpensWithItsResultAndAFullClock()
    {
        bench();
        // The small 'j' has to count as played just like the 'J' the window writes itself.
        b->sql(QStringLiteral("update spiele set tore1 = '4', tore2 = '2', gespielt = 'j', spielende = '10:15:00' "
                              "where spiel_id = %1").arg(gameId(0)));
        TFormSpielen* w = b->open(0, false);
        QVERIFY(w->Bereitsgespielt);
        QCOMPARE(w->STSpielstandlinks->text() + ':' + w->STSpielstandrechts->text(), QString("4:2"));
        QCOMPARE(w->STSpielzeit->text(), QString("7:00"));
    }

    void cardRowsOnlyAtTheFirstOpening()
    {
        bench();
        // One player of team 1 no longer active; the third game's teams get theirs removed.
        b->sql(QStringLiteral("update mannschaft_person set aktiv = 'nein' where person_id = %1").arg(b->c.teams[0].players[1]));
        const QString rows = QStringLiteral("select list(person_id || '/' || mannschaft_id || '/' || wettbewerb_id) from "
                                            "(select * from kartevergeben where spiel_id = %1 order by person_id)");
        b->open(0);
        // Three rows instead of four: the second player of team 1 was set inactive above and gets
        // no card row, while both players of the other team do.
        QCOMPARE(b->value(rows.arg(gameId(0))),
                 QStringList({QString("%1/%2/%3").arg(b->c.teams[0].players[0]).arg(b->c.teams[0].id).arg(b->c.id),
                              QString("%1/%2/%3").arg(b->c.teams[1].players[0]).arg(b->c.teams[1].id).arg(b->c.id),
                              QString("%1/%2/%3").arg(b->c.teams[1].players[1]).arg(b->c.teams[1].id).arg(b->c.id)})
                     .join(','));
        // The game is left without saving and opened again. The card rows of the first opening
        // stay, and the second must find them and add none, so the count is still 3.
        dialogseam::queueAnswer(true);
        b->w->BitBtnAbbrechen->click();
        b->open(0);
        QCOMPARE(b->value(QStringLiteral("select count(*) from kartevergeben where spiel_id = %1").arg(gameId(0))), QString("3"));

        // Now neither team of game 2 has an active player, so its first opening creates no card
        // row.
        b->sql(QStringLiteral("update mannschaft_person set aktiv = 'nein' where mannschaft_id in (%1, %2)")
                   .arg(teamId(2), teamId(0)));
        b->open(2);
        QCOMPARE(b->value(QStringLiteral("select count(*) from kartevergeben where spiel_id = %1").arg(gameId(2))), QString("0"));
    }

    void closing_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<int>("result");
        // The answer plays no part here, because OK on an unplayed game asks nothing.
        QTest::newRow("OK") << "OK" << false << int(mrOk);
        QTest::newRow("Abbrechen, Ja") << "Abbrechen" << true << int(mrCancel);
        QTest::newRow("Abbrechen, Nein: stays open") << "Abbrechen" << false << int(mrNone);
        QTest::newRow("Esc, Ja") << "Esc" << true << int(mrCancel);
    }
    void closing()
    {
        QFETCH(QString, button);
        QFETCH(bool, answer);
        QFETCH(int, result);
        bench();
        TFormSpielen* w = b->openQuiet();
        dialogseam::queueAnswer(answer);
        if (button == "Esc") {
            QVERIFY(aktiv(w));
            QTest::keyClick(w, Qt::Key_Escape);
        } else {
            QTest::mouseClick(button == "OK" ? w->BitBtnOK : w->BitBtnAbbrechen, Qt::LeftButton);
        }
        // mrNone stands for a window that stayed open. The display row and the signals must then
        // be untouched, as the game simply goes on.
        if (result == mrNone) {
            QVERIFY(w->isVisible());
            QCOMPARE(b->rowTime(), QString("7:0 1"));
            QCOMPARE(b->signals_(), QStringList());
            return;
        }
        QVERIFY(!w->isVisible());
        QCOMPARE(w->result(), result);
        QVERIFY(b->row().isEmpty());
        QCOMPARE(b->signals_(), QStringList{"Spielende1"});
    }

    void displayRow_data()
    {
        QTest::addColumn<QString>("gedreht");
        QTest::addColumn<bool>("swapped");
        QTest::addColumn<QString>("art");
        QTest::addColumn<int>("leftTeam");   // 0: team 1, 1: team 2 of the game
        QTest::addColumn<QString>("ausblenden");
        // Mirroring and a side change each swap the display, and together they cancel out: gedreht
        // 1 with changed sides puts team 1 on the left again. A null option counts as not
        // mirrored.
        QTest::newRow("as shown") << "0" << false << "" << 0 << "n";
        QTest::newRow("as shown, sides changed") << "0" << true << "" << 1 << "n";
        QTest::newRow("mirrored") << "1" << false << "" << 1 << "n";
        QTest::newRow("mirrored, sides changed") << "1" << true << "" << 0 << "n";
        QTest::newRow("option null") << "null" << false << "r" << 0 << "n";
        QTest::newRow("option null, sides changed") << "null" << true << "r" << 1 << "n";
        // Only the art 'e' sets ausblenden to "j" in these rows; an empty art and 'r' leave it at
        // "n".
        QTest::newRow("game added at the matchday") << "0" << false << "e" << 0 << "j";
        // The comparison of the art is case sensitive, so "E" does not hide anything. Team 2 is on
        // the left here because of the mirroring, not because of the art.
        QTest::newRow("art in capitals is another art") << "1" << false << "E" << 1 << "n";
    }
    void displayRow()
    {
        QFETCH(QString, gedreht);
        QFETCH(bool, swapped);
        QFETCH(QString, art);
        QFETCH(int, leftTeam);
        bench();
        // The value goes into the statement without quotes, so the word null becomes a real null.
        b->sql("update optionen set gedreht1 = " + gedreht);
        b->sql(QStringLiteral("update spiele set art = '%1' where spiel_id = %2").arg(art, gameId(0)));
        b->openQuiet();
        // The goals fall before the side change, while the left side is still team 1. Scored
        // afterwards, the same letters would give team 2 the three goals.
        tore(*b, "LLLR");   // team 1: 3, team 2: 1
        if (swapped)
            seitenwechsel(*b);

        const auto r = b->row();
        const int rightTeam = 1 - leftTeam;
        const QString lang[] = {"Kirchberg 1", "Schönbach 1"}, kurz[] = {"KIR", "SCH"}, goals[] = {"3", "1"};
        const QString ids[] = {teamId(0), teamId(1)};
        QCOMPARE(r.value("namelanglinks"), lang[leftTeam]);
        QCOMPARE(r.value("namekurzlinks"), kurz[leftTeam]);
        QCOMPARE(r.value("torelinks"), goals[leftTeam]);
        QCOMPARE(r.value("mannschaftlinks"), ids[leftTeam]);
        QCOMPARE(r.value("namelangrechts"), lang[rightTeam]);
        QCOMPARE(r.value("namekurzrechts"), kurz[rightTeam]);
        QCOMPARE(r.value("torerechts"), goals[rightTeam]);
        QCOMPARE(r.value("mannschaftrechts"), ids[rightTeam]);
        QTEST(r.value("ausblenden"), "ausblenden");
        QCOMPARE(r.value("spielname"), QString("Gruppe A"));
        QCOMPARE(r.value("spiel_id"), gameId(0));
        QCOMPARE(r.value("flaeche"), QString("0"));
        QCOMPARE(r.value("FEHLER"), QString());
    }

    void refusedWhileAClockRuns_data()
    {
        QTest::addColumn<QString>("clock");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("message");
        const QString spiel = "meldung|Fehler-Meldung|Spiel kann NUR angezeigt werden, wenn die Zeit angehalten wurde!!!";
        const QString tabelle = "meldung|Fehler-Meldung|Tabelle kann NUR angezeigt werden, wenn die Zeit angehalten wurde!!!";
        // Nine commands for each of three clocks give 27 rows. The two commands added below are
        // tried with the playing time only, because showing the game is allowed while the pause
        // runs.
        for (const char* clock : {"Spielzeit", "VL-Zeit", "Pause"}) {
            const QList<std::pair<const char*, QString>> commands{
                {"2. Halbzeit Setzen", kErstAnhalten}, {"OK", kErstAnhalten},           {"Abbrechen", kErstAnhalten},
                {"Verlängerung", kKorrekturen},       {"Seite Vertauschen", kKorrekturen}, {"Hälfte", kKorrekturen},
                {"Restspielzeit", kKorrekturen},      {"Verletzungszeit", kKorrekturen}, {"Pausenzeit", kKorrekturen}};
            for (const auto& [command, message] : commands)
                QTest::addRow("%s: %s", command, clock) << clock << command << message;
        }
        QTest::newRow("Spiel Anzeigen: Spielzeit") << "Spielzeit" << "Spiel Anzeigen" << spiel;
        QTest::newRow("Tabelle Anzeigen: Spielzeit") << "Spielzeit" << "Tabelle Anzeigen" << tabelle;
    }
    void refusedWhileAClockRuns()
    {
        QFETCH(QString, clock);
        QFETCH(QString, command);
        bench();
        TFormSpielen* w = b->openQuiet();
        // One goal makes the score 1:0, so a refused side change that swapped the score anyway
        // would be seen.
        tore(*b, "L");
        QToolButton* start = clock == "Spielzeit" ? w->SBStarten : clock == "VL-Zeit" ? w->SBVLZeitrechts : w->SBHalbzeit;
        QTest::mouseClick(start, Qt::LeftButton);
        QVERIFY(start->isChecked());
        QVERIFY(!w->BitBtnOK->isEnabled());   // started by its button: the window cannot be left
        // Moves the running clock off its full value, so that a command that reset it would change
        // the text compared at the end.
        b->tick(1500);
        b->signals_();
        // Display row, game row and window texts are all recorded before the command. A refusal
        // has to leave the three of them exactly as they were, apart from its message.
        const auto row = b->row();
        const QString game = b->game(0, "tore1, tore2, gespielt, halbzeittore1, halbzeittore2");
        const QString shown = w->STHalbzeit->text() + '|' + w->STSpielzeit->text() + '|' + w->STVLZeitrechts->text() + '|' +
                              w->STPausenZeit->text() + '|' + w->STMannschaftLinks->text() + '|' + w->STSpielstandlinks->text();

        // OK and Abbrechen call their handlers directly, because a click on a disabled button
        // would not reach them. This shows that the handlers refuse by themselves and do not rely
        // on the button being disabled.
        const QMap<QString, std::function<void()>> run{
            {"2. Halbzeit Setzen", [&] { zweiteHalbzeit(*b); }},
            {"OK", [&] { w->BitBtnOKClick(); }},
            {"Abbrechen", [&] { dialogseam::queueAnswer(true); w->BitBtnAbbrechenClick(); }},
            {"Verlängerung", [&] { w->Verlaengerung->trigger(); }},
            {"Seite Vertauschen", [&] { QTest::mouseDClick(w->STSpielstandrechts, Qt::LeftButton); }},
            {"Hälfte", [&] { QTest::mouseDClick(w->STHalbzeit, Qt::LeftButton); }},
            {"Restspielzeit", [&] { QTest::mouseDClick(w->STSpielzeit, Qt::LeftButton); }},
            {"Verletzungszeit", [&] { w->VLZeitrechts->trigger(); }},
            {"Pausenzeit", [&] { QTest::mouseDClick(w->STPausenZeit, Qt::LeftButton); }},
            {"Spiel Anzeigen", [&] { w->SpielAnzeigen->trigger(); }},
            {"Tabelle Anzeigen", [&] { w->TabelleAnzeigen->trigger(); }}};
        // Looking up an unknown name with [] would insert an empty function and calling it would
        // throw, so a mistyped command is caught here.
        QVERIFY(run.contains(command));
        run[command]();

        QFETCH(QString, message);
        QCOMPARE(meldungen(), QStringList{message});
        QVERIFY(w->isVisible());
        QVERIFY(start->isChecked());
        QCOMPARE(b->signals_(), QStringList());
        QCOMPARE(b->row(), row);
        QCOMPARE(b->game(0, "tore1, tore2, gespielt, halbzeittore1, halbzeittore2"), game);
        QCOMPARE(w->STHalbzeit->text() + '|' + w->STSpielzeit->text() + '|' + w->STVLZeitrechts->text() + '|' +
                     w->STPausenZeit->text() + '|' + w->STMannschaftLinks->text() + '|' + w->STSpielstandlinks->text(),
                 shown);
    }

    // The menu action starts the pause without disabling OK, unlike the button. A real click
    // therefore gets through, and the handler's own check is what keeps the window open and the
    // game unplayed.
    void pauseStartedFromTheMenuLeavesOkEnabledButRefuses()
    {
        bench();
        TFormSpielen* w = b->openQuiet();
        w->Halbzeit->trigger();
        QCOMPARE(uhrKnopf(w), QString("SBHalbzeit"));
        QVERIFY(w->BitBtnOK->isEnabled());
        QTest::mouseClick(w->BitBtnOK, Qt::LeftButton);
        QCOMPARE(meldungen(), QStringList{kErstAnhalten});
        QVERIFY(w->isVisible());
        QCOMPARE(b->game(0), QString("||N"));
    }

    void signalOrder_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("signals");
        QTest::newRow("start") << "start" << QStringList{"StartZeit1"};
        QTest::newRow("start, stop") << "start, stop" << QStringList{"StartZeit1", "StopZeit1"};
        QTest::newRow("Ctrl+F8, Ctrl+F6") << "keys start, stop" << QStringList{"StartZeit1", "StopZeit1"};
        QTest::newRow("goal by F5") << "F5" << QStringList{"Tor1"};
        QTest::newRow("take-back at 0 by Shift+F5") << "Shift+F5" << QStringList{};
        QTest::newRow("goal, take-back") << "F9, Shift+F9" << QStringList{"Tor1", "Tor1"};
        QTest::newRow("side change") << "side" << QStringList{"Spielstart1"};
        QTest::newRow("half end, stopped") << "half end" << QStringList{"Spielstart1"};
        // The order matters: the clock is reported as stopped before the new half is announced. A
        // half end with the clock already stopped sends just Spielstart1.
        QTest::newRow("half end by Ctrl+E while running") << "start, Ctrl+E" << QStringList{"StartZeit1", "StopZeit1", "Spielstart1"};
        QTest::newRow("second half") << "second half" << QStringList{"StopZeit1"};
        QTest::newRow("second half, No") << "second half, no" << QStringList{};
        QTest::newRow("overtime") << "overtime" << QStringList{"StopZeit1"};
        QTest::newRow("injury time while playing") << "start, injury" << QStringList{"StartZeit1", "StopZeit1"};
        QTest::newRow("pause") << "pause" << QStringList{"StopZeit1"};
        // Showing the game is refused only during the playing time in these tests; in the pause it
        // goes out as a new Spielstart1.
        QTest::newRow("show game while the pause runs") << "pause, show" << QStringList{"StopZeit1", "Spielstart1"};
        QTest::newRow("show game by Ctrl+S") << "Ctrl+S" << QStringList{"Spielstart1"};
        QTest::newRow("table by Ctrl+T") << "Ctrl+T" << QStringList{};
        QTest::newRow("OK") << "OK" << QStringList{"Spielende1"};
    }
    void signalOrder()
    {
        QFETCH(QString, action);
        bench();
        TFormSpielen* w = b->openQuiet();
        // Several steps are key presses, which need the active window.
        QVERIFY(aktiv(w));
        const QMap<QString, std::function<void()>> run{
            {"start", [&] { QTest::mouseClick(w->SBStarten, Qt::LeftButton); }},
            {"stop", [&] { QTest::mouseClick(w->SBAnhalten, Qt::LeftButton); }},
            {"keys start", [&] { QTest::keyClick(w, Qt::Key_F8, Qt::ControlModifier); }},
            {"keys stop", [&] { QTest::keyClick(w, Qt::Key_F6, Qt::ControlModifier); }},
            {"F5", [&] { QTest::keyClick(w, Qt::Key_F5); }},
            {"Shift+F5", [&] { QTest::keyClick(w, Qt::Key_F5, Qt::ShiftModifier); }},
            {"F9", [&] { QTest::keyClick(w, Qt::Key_F9); }},
            {"Shift+F9", [&] { QTest::keyClick(w, Qt::Key_F9, Qt::ShiftModifier); }},
            {"side", [&] { seitenwechsel(*b); }},
            {"half end", [&] { w->HalbzeitEnde->trigger(); }},
            {"Ctrl+E", [&] { QTest::keyClick(w, Qt::Key_E, Qt::ControlModifier); }},
            {"second half", [&] { zweiteHalbzeit(*b); }},
            {"overtime", [&] { w->Verlaengerung->trigger(); }},
            {"injury", [&] { QTest::mouseClick(w->SBVLZeitrechts, Qt::LeftButton); }},
            {"pause", [&] { QTest::mouseClick(w->SBHalbzeit, Qt::LeftButton); }},
            {"show", [&] { w->SpielAnzeigen->trigger(); }},
            {"Ctrl+S", [&] { QTest::keyClick(w, Qt::Key_S, Qt::ControlModifier); }},
            {"Ctrl+T", [&] { QTest::keyClick(w, Qt::Key_T, Qt::ControlModifier); }},
            {"OK", [&] { QTest::mouseClick(w->BitBtnOK, Qt::LeftButton); }}};
        const QStringList steps = action.split(", ");
        for (int i = 0; i < steps.size(); ++i) {
            // "second half, no" is one step with its answer, so the index moves past both parts.
            // value returns an empty text beyond the end of the list, where [] would be out of
            // range when "second half" comes last.
            if (steps[i] == "second half" && steps.value(i + 1) == "no") {
                zweiteHalbzeit(*b, false);
                ++i;
                continue;
            }
            QVERIFY2(run.contains(steps[i]), qPrintable(steps[i]));
            run[steps[i]]();
            // Lets 0.7 seconds of playing time pass after each step, so that a signal sent by a
            // running clock would turn up in the list too.
            b->tick(700);
        }
        QTEST(b->signals_(), "signals");
        // Some steps ask a question; those texts are not compared here and are taken out of the
        // list.
        meldungen();
    }

    void halfEndWhileRunningStopsTheClockFirst()
    {
        bench();
        TFormSpielen* w = b->openQuiet();
        QTest::mouseClick(w->SBStarten, Qt::LeftButton);
        b->tick(90500);   // 5:30 left
        w->HalbzeitEnde->trigger();
        QCOMPARE(uhrKnopf(w), QString("SBAnhalten"));
        QVERIFY(!Timer->Enabled());
        QVERIFY(w->BitBtnOK->isEnabled());
        QCOMPARE(w->STHalbzeit->text(), QString("2"));
        // The new half begins with its full time. The 5:30 left over from the first half are
        // dropped, not carried on.
        QCOMPARE(w->STSpielzeit->text(), QString("7:00"));
        QCOMPARE(b->rowTime(), QString("7:0 2"));
        QCOMPARE(b->signals_(), (QStringList{"StartZeit1", "StopZeit1", "Spielstart1"}));
        // The half end has already moved the window to half 2, so the command for the second half
        // is refused. For that reason no half-time goals are stored and team 1 is still on the
        // left.
        zweiteHalbzeit(*b);
        QCOMPARE(meldungen(), QStringList{"meldung|Spiel   -   Meldung|2. Halbzeit oder Verlängerung Halbzeit ist bereits aktiv !!!"});
        QCOMPARE(b->game(0, "halbzeittore1, halbzeittore2"), QString("<null>|<null>"));
        QCOMPARE(w->STMannschaftLinks->text(), QString("Kirchberg 1"));
    }

    void endWithOK_data()
    {
        QTest::addColumn<QString>("gespielt");
        QTest::addColumn<bool>("neuSetzen");
        QTest::addColumn<bool>("swapped");
        QTest::addColumn<bool>("newTime");
        QTest::addColumn<QStringList>("boxes");
        const QString frage = "frage|Spielende Abfrage|Wollen sie das Spielende neu setzen?";
        QTest::newRow("unplayed") << "N" << false << false << true << QStringList{};
        QTest::newRow("unplayed, sides changed") << "N" << false << true << true << QStringList{};
        QTest::newRow("played before, keep the end") << "J" << false << false << false << QStringList{frage};
        QTest::newRow("played before, lower case, set anew") << "j" << true << true << true << QStringList{frage};
    }
    void endWithOK()
    {
        QFETCH(QString, gespielt);
        QFETCH(bool, neuSetzen);
        QFETCH(bool, swapped);
        QFETCH(bool, newTime);
        bench();
        // Even the unplayed game gets an end time, so the test can tell a newly written time from
        // one left alone.
        b->sql(QStringLiteral("update spiele set gespielt = '%1', spielende = '09:41:17' where spiel_id = %2").arg(gespielt, gameId(0)));
        TFormSpielen* w = b->openQuiet();
        tore(*b, "LLLR");
        if (swapped)
            seitenwechsel(*b);
        // Queued in all rows, but only a game that was already played asks for it.
        dialogseam::queueAnswer(neuSetzen);
        const QTime vorher = QTime::currentTime();
        QTest::mouseClick(w->BitBtnOK, Qt::LeftButton);
        QTEST(meldungen(), "boxes");
        QCOMPARE(w->result(), int(mrOk));
        QVERIFY(w->Bereitsgespielt);
        QCOMPARE(b->game(0), QString("3|1|J"));   // tore1 is team 1's, whichever side it was on
        const QString ende = b->game(0, "spielende");
        if (newTime) {
            const QTime t = QTime::fromString(ende, "HH:mm:ss");
            QVERIFY2(t.isValid(), qPrintable(ende));
            // The end time must lie within 2 seconds of the moment before the click or of now. The
            // second comparison also covers midnight: with 23:59:59 before and 00:00:00 stored,
            // the first would be almost a day off.
            QVERIFY(qAbs(t.secsTo(vorher)) <= 2 || qAbs(t.secsTo(QTime::currentTime())) <= 2);
        } else {
            QCOMPARE(ende, QString("09:41:17"));
        }
    }

    void okNeedsTheGameRow_data()
    {
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<QString>("before");   // the game row when OK is pressed
        QTest::addColumn<QString>("after");
        QTest::addColumn<QStringList>("boxes");
        QTest::newRow("game row there") << false << "2|0|N" << "2|0|J" << QStringList{};
        QTest::newRow("game row deleted meanwhile")
            << true << "<keine Zeile>" << "<keine Zeile>"
            << QStringList{"meldung|Spiel   -   Meldung|Das Ergebnis ist nicht gespeichert: das Spiel ist nicht mehr in der "
                           "Datenbank !!!"};
    }
    // A result write that changes no row stored nothing: the window says so and stays open.
    void okNeedsTheGameRow()
    {
        QFETCH(bool, deleted);
        bench();
        // With the live standings on, each goal is written to the game row at once. That is why
        // the row already reads 2|0|N before OK is pressed.
        b->sql("update optionen set blitztabelle = '1'");
        TFormSpielen* w = b->openQuiet();
        tore(*b, "LL");
        if (deleted)
            b->sql("delete from spiele where spiel_id = " + gameId(0));
        // Counts first, so that a deleted game gives a text of its own and is not confused with a
        // row of empty columns.
        auto zeile = [&] {
            const QString n = b->value("select count(*) from spiele where spiel_id = " + gameId(0));
            return n == "0" ? QString("<keine Zeile>") : b->game(0);
        };
        QTEST(zeile(), "before");
        QTest::mouseClick(w->BitBtnOK, Qt::LeftButton);
        QTEST(meldungen(), "boxes");
        QTEST(zeile(), "after");
        // The window stays open exactly when the row is missing. Closing would throw away a result
        // that was stored nowhere.
        QCOMPARE(w->isVisible(), deleted);
        if (deleted) {
            QVERIFY(w->BitBtnOK->isEnabled());
            QCOMPARE(b->row().value("torelinks"), QString("2"));   // the game goes on as shown
            // Just the two goals were signalled and no Spielende1, so for the scoreboard the game
            // has not ended either.
            QCOMPARE(b->signals_(), (QStringList{"Tor1", "Tor1"}));
        }
    }

    void cancelRestoresTheRowAsShown_data()
    {
        QTest::addColumn<QString>("before");     // tore1|tore2|gespielt|spielende as stored
        QTest::addColumn<bool>("bereitsgespielt");
        QTest::newRow("team did not appear") << "*|3|J|11:02:33" << true;
        QTest::newRow("no result") << "||N|" << false;
        // An empty text and a null both mean no result, but each must come back as it was.
        QTest::newRow("nulls stay null") << "<null>|<null>|N|<null>" << false;
    }
    void cancelRestoresTheRowAsShown()
    {
        QFETCH(QString, before);
        bench();
        b->sql("update optionen set blitztabelle = '1'");   // every goal writes the game row at once
        const QStringList v = before.split('|');
        // Turns a field of the data row into an SQL literal: the marker becomes null, everything
        // else is put in quotes, including the empty text.
        auto lit = [](const QString& s) { return s == "<null>" ? QString("null") : "'" + s + "'"; };
        b->sql(QStringLiteral("update spiele set tore1 = %1, tore2 = %2, gespielt = %3, spielende = %4 where spiel_id = %5")
                   .arg(lit(v[0]), lit(v[1]), lit(v[2]), lit(v[3]), gameId(0)));
        TFormSpielen* w = b->openQuiet();
        QTEST(w->Bereitsgespielt, "bereitsgespielt");
        tore(*b, "LR");
        // Proves that the goals did reach the game row. Without this the comparison at the end
        // would also hold if nothing had been written or restored. The section takes the first
        // three fields, as many as game returns by default.
        QVERIFY(b->game(0) != before.section('|', 0, 2));

        // No comes first and must leave the window open; the same button answered with Yes then
        // ends the game.
        dialogseam::queueAnswer(false);
        QTest::mouseClick(w->BitBtnAbbrechen, Qt::LeftButton);
        QCOMPARE(meldungen(), QStringList{"frage|Spielende Abfrage|Wollen Sie wirklich ohne Übernahme der Daten beenden?"});
        QVERIFY(w->isVisible());

        dialogseam::queueAnswer(true);
        QTest::mouseClick(w->BitBtnAbbrechen, Qt::LeftButton);
        QCOMPARE(w->result(), int(mrCancel));
        QCOMPARE(b->game(0, "tore1, tore2, gespielt, spielende"), before);
    }

    void programEndWithTheGameOpen_data()
    {
        QTest::addColumn<QString>("mode");     // live upload: "2" keeps the running game's flag in the row
        QTest::addColumn<QString>("before");   // tore1|tore2|gespielt|spielende as stored
        QTest::addColumn<QString>("goals");
        QTest::addColumn<bool>("running");     // the playing time runs at the end
        QTest::addColumn<QString>("after");
        // A game with an earlier result gets it back complete, star and end time included, and the
        // two new goals are lost.
        QTest::newRow("played before, its result back") << "2" << "*|3|J|11:02:33" << "LR" << true << "*|3|J|11:02:33";
        // A game without a result keeps the goals scored so far, here 2:1. It goes back to N, so
        // the flag of the running game that mode 2 writes does not remain in the row.
        QTest::newRow("no result, the goals kept") << "2" << "||N|" << "LRL" << false << "2|1|N|";
        // Only side 2 scored. Its goal is kept, while side 1 returns to its stored null instead of
        // being written as 0.
        QTest::newRow("no result, a side without goals as stored") << "0" << "<null>|<null>|N|<null>" << "R" << true
                                                                  << "<null>|1|N|<null>";
        QTest::newRow("no result, no goal") << "2" << "||N|<null>" << "" << false << "||N|<null>";
    }
    // The program ending with the game open ends it as leaving does: the game row as the row
    // above says, the display row gone and the game-end signal, and nothing of the game after it.
    void programEndWithTheGameOpen()
    {
        QFETCH(QString, mode);
        QFETCH(QString, before);
        QFETCH(QString, goals);
        QFETCH(bool, running);
        bench(mode);
        b->sql("update optionen set blitztabelle = '1'");
        const QStringList v = before.split('|');
        auto lit = [](const QString& s) { return s == "<null>" ? QString("null") : "'" + s + "'"; };
        b->sql(QStringLiteral("update spiele set tore1 = %1, tore2 = %2, gespielt = %3, spielende = %4 where spiel_id = %5")
                   .arg(lit(v[0]), lit(v[1]), lit(v[2]), lit(v[3]), gameId(0)));
        TFormSpielen* w = b->openQuiet();
        tore(*b, goals);
        if (running) {
            QTest::mouseClick(w->SBStarten, Qt::LeftButton);
            b->tick(2000);
        }
        // Drops the signals of the goals and of the clock, so that the end must account for the
        // single one expected below.
        b->signals_();

        // Ends the game without asking, unlike Abbrechen: no answer is queued, and the list of
        // messages must be empty at the end of the test.
        w->Programmende();
        QVERIFY(!w->isVisible());
        QCOMPARE(w->result(), int(mrCancel));
        QVERIFY(!Timer->Enabled());
        QTEST(b->game(0, "tore1, tore2, gespielt, spielende"), "after");
        QVERIFY(b->row().isEmpty());
        QCOMPARE(b->signals_(), QStringList{"Spielende1"});
        // A goal key or a retry still arriving changes nothing.
        w->TorLinks->trigger();
        w->Nachholen();
        QTEST(b->game(0, "tore1, tore2, gespielt, spielende"), "after");
        QVERIFY(b->row().isEmpty());
        QCOMPARE(b->signals_(), QStringList());
        QCOMPARE(meldungen(), QStringList());
    }

    void publication_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("atOpening");
        QTest::addColumn<int>("afterAction");
        QTest::addColumn<QString>("row");   // tore1|tore2|gespielt afterwards
        // In modes 0 and 1 nothing is published during the game, and the row stays as stored,
        // because the live standings are off as well.
        for (const char* mode : {"0", "1"}) {
            QTest::addRow("mode %s: goal", mode) << mode << "goal" << 0 << 0 << "||N";
            QTest::addRow("mode %s: take-back", mode) << mode << "goal, take-back" << 0 << 0 << "||N";
            QTest::addRow("mode %s: Abbrechen", mode) << mode << "goal, cancel" << 0 << 0 << "||N";
        }
        QTest::newRow("mode 0: OK") << "0" << "goal, ok" << 0 << 0 << "1|0|J";
        // Mode 1 publishes the finished game once. Leaving without saving publishes nothing in
        // this mode.
        QTest::newRow("mode 1: OK") << "1" << "goal, ok" << 0 << 1 << "1|0|J";
        // Mode 2 publishes at the opening and again with every counted goal, and keeps the flag 1
        // in gespielt while the game runs.
        QTest::newRow("mode 2: goal") << "2" << "goal" << 1 << 1 << "1|0|1";
        QTest::newRow("mode 2: goal, take-back") << "2" << "goal, take-back" << 1 << 2 << "0|0|1";
        // Nothing is counted, so nothing is sent. The 0|0|1 in the row was written at the opening.
        QTest::newRow("mode 2: take-back at 0 counts nothing") << "2" << "take-back" << 1 << 0 << "0|0|1";
        QTest::newRow("mode 2: OK") << "2" << "goal, ok" << 1 << 2 << "1|0|J";
        // Leaving is published too: the goal went out first, then the row as it was before the
        // game, so that the running game does not remain in the published state.
        QTest::newRow("mode 2: Abbrechen") << "2" << "goal, cancel" << 1 << 2 << "||N";
        QTest::newRow("mode 2: side change publishes nothing") << "2" << "side" << 1 << 0 << "0|0|1";
    }
    void publication()
    {
        QFETCH(QString, mode);
        QFETCH(QString, action);
        QFETCH(int, atOpening);
        bench(mode);
        b->sql("update optionen set blitztabelle = '0'");   // only the publication writes the row
        TFormSpielen* w = b->open();
        QCOMPARE(b->posts(), atOpening);
        // Clears the request of the opening, so the second number counts just what the action
        // caused.
        b->live->clearRequests();
        for (const QString& step : action.split(", ")) {
            if (step == "goal")
                QTest::mouseClick(w->SBToorLinks, Qt::LeftButton);
            else if (step == "take-back")
                w->TorLinksZurueck->trigger();
            else if (step == "side")
                seitenwechsel(*b);
            else if (step == "ok")
                w->BitBtnOK->click();
            else if (step == "cancel") {
                dialogseam::queueAnswer(true);
                w->BitBtnAbbrechen->click();
            }
        }
        QTEST(b->posts(), "afterAction");
        QTEST(b->game(0), "row");
        QCOMPARE(meldungen().filter("Live"), QStringList());
        if (mode == "2" && b->posts() > 0) {
            // The running game's teams are marked with its flag, the others not.
            const QByteArray body = b->live->requests().last().body;
            // After OK the row ends with J and after Abbrechen with N, so the last publication
            // must mark the team as no longer playing. After a goal it still ends with 1.
            const bool running = b->game(0).endsWith("|1");
            QCOMPARE(body.contains("Mannschaft=\"Kirchberg 1\" Aktiv=\"1\""), running);
            // Obernau 1 does not play in this game, so it must stay unmarked whatever the action
            // was.
            QVERIFY(body.contains("Mannschaft=\"Obernau 1\" Aktiv=\"0\""));
        }
    }

    void goals_data()
    {
        QTest::addColumn<QString>("blitztabelle");
        QTest::addColumn<bool>("swapped");
        QTest::addColumn<QString>("folge");
        QTest::addColumn<QString>("shown");   // left:right in the window
        QTest::addColumn<QString>("row");     // tore1|tore2 of the game row
        QTest::addColumn<QString>("board");   // torelinks:torerechts of the display row
        // Two goals on the left, one on the right, then one taken back on the left: 2:0, 2:1, 1:1.
        QTest::newRow("live standings") << "1" << false << "LLRl" << "1:1" << "1|1" << "1:1";
        // After the side change the left side is team 2. The window and the display row read 2:1
        // by side, while the game row stores 1|2 by team.
        QTest::newRow("live standings, sides changed") << "1" << true << "LLR" << "2:1" << "1|2" << "2:1";
        QTest::newRow("without live standings the row waits") << "0" << false << "LLR" << "2:1" << "|" << "2:1";
        // Both take-backs meet a 0 and are ignored, so the score does not go below zero and just
        // the last R counts.
        QTest::newRow("take-back at 0 changes nothing") << "1" << false << "lrR" << "0:1" << "0|1" << "0:1";
    }
    void goals()
    {
        QFETCH(QString, blitztabelle);
        QFETCH(bool, swapped);
        QFETCH(QString, folge);
        bench();
        b->sql("update optionen set blitztabelle = '" + blitztabelle + "'");
        TFormSpielen* w = b->openQuiet();
        if (swapped)
            seitenwechsel(*b);
        b->signals_();
        tore(*b, folge);
        QTEST(w->STSpielstandlinks->text() + ':' + w->STSpielstandrechts->text(), "shown");
        // The counters must agree with the labels, because the next goal is added to the counter
        // and not to the text.
        QTEST(QString::number(w->TLinks) + ':' + QString::number(w->TRechts), "shown");
        QTEST(b->game(0, "tore1, tore2"), "row");
        QTEST(b->row().value("torelinks") + ':' + b->row().value("torerechts"), "board");
        // One goal signal per goal or take-back counted; a take-back at 0 sends none.
        const int counted = int(folge.size()) - (folge.startsWith("lr") ? 2 : 0);
        // Expects one Tor1 per counted letter: four for "LLRl", since a take-back signals too, but
        // one for "lrR".
        QCOMPARE(b->signals_(), QStringList(counted, "Tor1"));
        QCOMPARE(meldungen(), QStringList());
    }

    void goalWhileTheClockRunsLeavesItRunning()
    {
        bench();
        TFormSpielen* w = b->openQuiet();
        QTest::mouseClick(w->SBStarten, Qt::LeftButton);
        b->tick(2300);
        QTest::mouseClick(w->SBToorRechts, Qt::LeftButton);
        QCOMPARE(uhrKnopf(w), QString("SBStarten"));
        QVERIFY(Timer->Enabled());
        b->tick(1000);
        // 3.3 seconds have passed in all. The remaining 6:56.7 are shown rounded up, as 6:57, so
        // the goal neither stopped nor restarted the clock.
        QCOMPARE(w->STSpielzeit->text(), QString("6:57"));
        QCOMPARE(b->signals_(), (QStringList{"StartZeit1", "Tor1"}));
    }

    void goalProtocolModeOpensTheProtocolInsteadOfCounting()
    {
        bench();
        b->sql("update optionen set protokolltore = '1', blitztabelle = '1'");
        TFormSpielen* w = b->openQuiet();
        // Each goal key opens the goal protocol; closed without recording, nothing is counted.
        int opened = 0;
        // The protocol is modal and holds up tore until it is closed. This timer goes on firing
        // inside the dialog's event loop and presses its OK. It has to be started before the
        // goals.
        QTimer closer;
        connect(&closer, &QTimer::timeout, this, [&] {
            if (auto* d = qobject_cast<TFormVierMeter*>(QApplication::activeModalWidget())) {
                ++opened;
                d->BitBtnOK->click();
            }
        });
        closer.start(20);
        tore(*b, "LR");
        closer.stop();
        QCOMPARE(opened, 2);
        // The counting is left to the protocol here: had the keys also counted, the score would
        // read 1:1.
        QCOMPARE(w->STSpielstandlinks->text() + ':' + w->STSpielstandrechts->text(), QString("0:0"));
        QCOMPARE(b->game(0, "tore1, tore2"), QString("|"));
    }

    void secondHalf_data()
    {
        QTest::addColumn<bool>("swapFirst");
        QTest::newRow("team 1 on the left") << false;
        QTest::newRow("sides changed before") << true;
    }
    void secondHalf()
    {
        QFETCH(bool, swapFirst);
        bench();
        b->sql("update optionen set blitztabelle = '0'");   // the game row keeps its goals until the end
        TFormSpielen* w = b->openQuiet();
        if (swapFirst)
            seitenwechsel(*b);
        // The letters are exchanged along with the sides, so team 1 has 3 goals and team 2 has 2
        // in both rows.
        tore(*b, swapFirst ? "RRRLL" : "LLLRR");   // team 1: 3, team 2: 2
        b->signals_();

        zweiteHalbzeit(*b);
        QCOMPARE(meldungen(), QStringList{"frage|Halbzeit Abfrage|Wollen sie wirklich die 2. Halbzeit aktivieren?"});
        // The second half changes sides from wherever they were. If they had been changed already,
        // team 1 comes back to the left.
        const bool team2Left = !swapFirst;
        QCOMPARE(w->SeitenTausch, team2Left);
        QCOMPARE(w->STMannschaftLinks->text(), QString(team2Left ? "Schönbach 1" : "Kirchberg 1"));
        QCOMPARE(w->STSpielstandlinks->text() + ':' + w->STSpielstandrechts->text(), QString(team2Left ? "2:3" : "3:2"));
        // The counters have to move with the labels; otherwise the next goal would be added to the
        // other team's score.
        QCOMPARE(QString::number(w->TLinks) + ':' + QString::number(w->TRechts), QString(team2Left ? "2:3" : "3:2"));
        QCOMPARE(w->STHalbzeit->text(), QString("2"));
        QCOMPARE(w->STSpielzeit->text(), QString("7:00"));
        // The half-time goals are stored by team, 3|2 in both rows, although the sides differ.
        // tore1 and tore2 are still empty, as the live standings are off.
        QCOMPARE(b->game(0, "halbzeittore1, halbzeittore2, tore1, tore2"), QString("3|2||"));
        const auto r = b->row();
        QCOMPARE(r.value("namelanglinks") + ' ' + r.value("torelinks") + ' ' + r.value("halbzeit"),
                 QString(team2Left ? "Schönbach 1 2 2" : "Kirchberg 1 3 2"));
        QCOMPARE(b->signals_(), QStringList{"StopZeit1"});

        // A goal now counts for the team shown on that side; OK still stores team 1's in tore1.
        QTest::mouseClick(w->SBToorLinks, Qt::LeftButton);
        w->BitBtnOK->click();
        // The extra goal on the left belongs to team 2 if it now stands there, which makes 2 into
        // 3. Otherwise team 1 goes from 3 to 4.
        QCOMPARE(b->game(0, "tore1, tore2"), QString(team2Left ? "3|3" : "4|2"));
    }

    void secondHalfNeedsYes()
    {
        bench();
        TFormSpielen* w = b->openQuiet();
        tore(*b, "L");
        b->signals_();
        // A No must not do half of the work: the half, the sides, the half-time goals and the
        // signals all stay as before.
        zweiteHalbzeit(*b, false);
        QCOMPARE(w->STHalbzeit->text(), QString("1"));
        QCOMPARE(w->STMannschaftLinks->text(), QString("Kirchberg 1"));
        QVERIFY(!w->SeitenTausch);
        QCOMPARE(b->game(0, "halbzeittore1"), QString("<null>"));
        QCOMPARE(b->signals_(), QStringList());
    }

    void overtime()
    {
        bench();
        TFormSpielen* w = b->openQuiet();
        zweiteHalbzeit(*b);
        w->Verlaengerung->trigger();
        QCOMPARE(w->STHalbzeit->text(), QString("Verlängerung"));
        // The label that otherwise completes "2" to "2. Hälfte" is emptied, because it would not
        // fit after the word Verlängerung.
        QCOMPARE(w->StaticText3->text(), QString());
        QCOMPARE(w->STSpielzeit->text(), QString("7:00"));
        QCOMPARE(b->rowTime(), QString("7:0 V"));
        // Overtime counts as already active, so the command is refused here although the half is
        // not "2".
        zweiteHalbzeit(*b);
        QCOMPARE(meldungen().last(), QString("meldung|Spiel   -   Meldung|2. Halbzeit oder Verlängerung Halbzeit ist bereits aktiv !!!"));

        // The half toggle turns overtime back into the first half; ". Hälfte" stays away.
        QTest::mouseDClick(w->STHalbzeit, Qt::LeftButton);
        QCOMPARE(w->STHalbzeit->text(), QString("1"));
        QCOMPARE(w->StaticText3->text(), QString());
        QTest::mouseDClick(w->STHalbzeit, Qt::LeftButton);
        QCOMPARE(w->STHalbzeit->text(), QString("2"));
        // The third double click leads back to the first half, from which the second can be
        // started again below.
        QTest::mouseDClick(w->STHalbzeit, Qt::LeftButton);
        QCOMPARE(meldungen(), QStringList());
        b->signals_();
        zweiteHalbzeit(*b);
        // Accepted this time, since the half was "1" again. The single StopZeit1 shows that the
        // command really ran.
        QCOMPARE(w->STHalbzeit->text(), QString("2"));
        QCOMPARE(b->signals_(), QStringList{"StopZeit1"});
    }

    void activationErrorClosesWithoutWritingTheGame()
    {
        // Mode 2 would publish at a normal opening and write its flag into the row, so the checks
        // below can show that neither happened.
        bench("2");
        b->sql(QStringLiteral("update spiele set tore1 = 'x' where spiel_id = %1").arg(gameId(0)));
        TFormSpielen* w = b->open();
        // The window closes itself some time after open has returned, so the check is repeated
        // until it is gone.
        QTRY_VERIFY(!w->isVisible());
        const QStringList boxes = meldungen();
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes[0].startsWith("fehler|") && boxes[0].contains("'x'"), qPrintable(boxes.join('\n')));
        QCOMPARE(w->result(), int(mrCancel));
        QVERIFY(b->row().isEmpty());
        QCOMPARE(b->signals_(), QStringList{"Spielende1"});
        // The unreadable count stays in the row as it was, and gespielt has not been set to the
        // flag of a running game.
        QCOMPARE(b->game(0), QString("x||N"));
        QCOMPARE(b->posts(), 0);
        // The opening failed before card rows were created, so the game can still get them at a
        // later opening.
        QCOMPARE(b->value(QStringLiteral("select count(*) from kartevergeben where spiel_id = %1").arg(gameId(0))), QString("0"));
    }

    void hiddenWindowOnlyPublishes()
    {
        bench("1");
        // This window is not opened through the bench, so the test opens the query of the games
        // itself.
        b->dm->IBQKorvatSpiel.open();
        auto w = std::make_unique<TFormSpielen>();
        w->Wettbew = QString::number(b->c.id);
        w->XMLLiveStandard();
        QCOMPARE(b->posts(), 1);
        QVERIFY(b->live->requests()[0].body.contains("<Wettbewerbsname>Hallenpokal Elite Männer</Wettbewerbsname>"));
        // A window that was never shown had no display row to remove and no game to end, so
        // destroying it sends no Spielende1.
        w.reset();
        QVERIFY(b->row().isEmpty());
        QCOMPARE(b->signals_(), QStringList());
        QCOMPARE(b->game(0), QString("||N"));
    }

    void longNamesAreNotCutOff()
    {
        bench();
        b->sql(QStringLiteral("update spiele set mannschaft1 = 'RV Wanderer Großolbersdorf 2' where spiel_id = %1").arg(gameId(0)));
        TFormSpielen* w = b->openQuiet();
        for (QLabel* l : {static_cast<QLabel*>(w->STMannschaftLinks), static_cast<QLabel*>(w->STMannschaftrechts)})
            QVERIFY(QFontMetrics(l->font()).horizontalAdvance(l->text()) <= l->width());
        // The long name is fitted by a smaller font on its own label; the short name beside it
        // keeps the full 60 pixels.
        QVERIFY(w->STMannschaftLinks->font().pixelSize() < 60);
        QCOMPARE(w->STMannschaftrechts->font().pixelSize(), 60);
        // After the change both sizes are worked out anew: the left label must grow back to 60 as
        // well as the right one shrink.
        seitenwechsel(*b);
        QCOMPARE(w->STMannschaftLinks->font().pixelSize(), 60);
        QVERIFY(w->STMannschaftrechts->font().pixelSize() < 60);
    }

    void screenshotSecondHalf()
    {
        bench();
        b->sql(QStringLiteral("update spiele set anspiel = 'Schönbach 1' where spiel_id = %1").arg(gameId(0)));
        TFormSpielen* w = b->openQuiet();
        tore(*b, "LLR");        // Kirchberg 2, Schönbach 1
        zweiteHalbzeit(*b);     // Schönbach now on the left
        // Kirchberg plays on the right after the change, so this goal brings it from 2 to 3, and
        // the board reads 1:3.
        tore(*b, "R");          // Kirchberg 3
        QTest::mouseClick(w->SBStarten, Qt::LeftButton);
        b->tick(300);
        // Together with the 300 ms before, 133.3 seconds are played. 420 minus 133.3 leaves 286.7
        // seconds, shown rounded up as 4:47.
        b->tick(133000);        // 2:13 played
        QCOMPARE(w->STMannschaftLinks->text() + ' ' + w->STSpielstandlinks->text() + ':' + w->STSpielstandrechts->text() +
                     ' ' + w->STMannschaftrechts->text(),
                 QString("Schönbach 1 1:3 Kirchberg 1"));
        QCOMPARE(w->STHalbzeit->text() + w->StaticText3->text() + w->StaticText4->text() + ' ' + w->STSpielzeit->text(),
                 QString("2. Hälfte Restspielzeit 4:47"));
        QVERIFY(Timer->Enabled());
        const QString dir = QStringLiteral(KORVAT_BINARY_DIR "/tests/screenshots");
        // Saving an image does not create missing folders, so the path is made first.
        QDir().mkpath(dir);
        const QImage bild = w->grab().toImage();
        // On a scaled screen the image has more pixels than the window has units. Dividing by the
        // ratio gives the window size, so the check holds at any scaling.
        QCOMPARE(bild.size() / bild.devicePixelRatio(), QSize(1064, 581));
        QVERIFY(bild.save(dir + "/spielen_zweite_haelfte.png"));
    }
};

QTEST_MAIN(TestSpielen)
#include "test_spielen.moc"
