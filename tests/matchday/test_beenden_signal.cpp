// KorvatSpiel and SIGTERM, the signal of a system shutdown (and SIGINT, Ctrl+C): the built program as a process of its
// own ends as "Beenden" ends it (normal exit, code 0, its end-of-run steps done), on its main
// window and with a modal dialog open over it, although its audio library catches the signal.
// With a game open, the game ends on the scoreboard as leaving the match window ends it.
#include "db/events.h"
#include "db/query.h"
#include "tests/support/builder.h"
#include "tests/support/haltedserver.h"
#include "tests/support/testdb.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>

namespace {

// Attachments of a process to the database, as the server lists them.
int anmeldungen(db::Database& d, qint64 pid)
{
    db::Query q(d, QStringLiteral("select count(*) as n from mon$attachments where mon$remote_pid = :P"));
    q.setParam(QStringLiteral("P"), QString::number(pid));
    q.open();
    return q.integer(QStringLiteral("n"));
}

// The built program started as a process of its own in a program folder of its own, with the
// boxes written to standard output.
struct Programm {
    QTemporaryDir ordner{QDir::tempPath() + QStringLiteral("/korvat-signal-XXXXXX")};
    QProcess p;

    // Starts it on the database and waits until its activation has opened the database and what
    // follows runs in an event loop. extra: further environment.
    bool starte(testsupport::TestDatabase& t, const QMap<QString, QString>& extra = {})
    {
        // The program folder is the binary's folder: a copy of the binary beside its settings.
        const QString quelle = QStringLiteral(KORVAT_BINARY_DIR "/program/korvatspiel");
        const QString programm = ordner.filePath(QStringLiteral("korvatspiel"));
        if (!QFileInfo::exists(quelle)) {
            qWarning("the korvatspiel program is not built");
            return false;
        }
        if (!QFile::copy(quelle, programm))
            return false;
        Installation inst = testsupport::TestServer::instance().installation(ordner.path(), t.connection());
        // Offline: no name of the connectivity check resolves, so the download dialog opens at once.
        inst.connectivityHost1 = QStringLiteral("keiner.invalid");
        inst.connectivityHost2 = QStringLiteral("keiner.invalid");
        inst.save();

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KORVATSPIEL_MELDUNGEN"), QStringLiteral("stdout"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
        for (auto it = extra.cbegin(); it != extra.cend(); ++it)
            env.insert(it.key(), it.value());
        p.setProcessEnvironment(env);
        p.start(programm, {});
        if (!p.waitForStarted())
            return false;
        const qint64 pid = p.processId();
        if (!QTest::qWaitFor([&] { return anmeldungen(t.db(), pid) > 0 || p.state() != QProcess::Running; }, 30000) ||
            p.state() != QProcess::Running) {
            qWarning("%s", p.readAllStandardError().constData());
            return false;
        }
        return true;
    }

    // Sends the signal and waits for the end: normal exit with code 0.
    bool beende(int signal)
    {
        if (::kill(pid_t(p.processId()), signal) != 0 || !p.waitForFinished(20000))
            return false;
        return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    // The boxes are written to standard output only at the end of an orderly run.
    QString meldungen() { return QString::fromUtf8(p.readAllStandardOutput()).trimmed(); }
};

}

class TestBeendenSignal : public QObject {
    Q_OBJECT

private slots:
    void signalEndsTheProgram_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<bool>("wettbewerb");   // stored: the game list; none: the download dialog stays open
        QTest::addColumn<QString>("meldungen"); // the boxes it wrote at its end
        QTest::newRow("SIGTERM on the main window") << int(SIGTERM) << true << "frage|Live-Upload |Wollen Sie den Live-Upload starten?";
        QTest::newRow("SIGTERM with the download dialog open") << int(SIGTERM) << false << "";
        QTest::newRow("SIGINT on the main window") << int(SIGINT) << true << "frage|Live-Upload |Wollen Sie den Live-Upload starten?";
    }
    void signalEndsTheProgram()
    {
        QFETCH(int, signal);
        QFETCH(bool, wettbewerb);
        testsupport::TestDatabase t;
        if (wettbewerb)
            testsupport::CompetitionBuilder(t.db()).tournament();

        Programm k;
        QVERIFY(k.starte(t));
        QTest::qWait(500);
        QVERIFY(k.p.state() == QProcess::Running);

        QVERIFY2(k.beende(signal), "the program went on after the signal, or did not end normally");
        QTEST(k.meldungen(), "meldungen");
    }

    void signalWithAGameOpen_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<QString>("vorher");      // tore1, tore2, gespielt, spielende of the game before; empty: as built
        QTest::addColumn<QString>("blitz");       // optionen.blitztabelle: goals written into the game row at once
        QTest::addColumn<QString>("tore");        // goal keys pressed in the match window
        // Team 1's standings (goals for, against, games): they count the running game while its
        // row holds both scores.
        QTest::addColumn<QString>("imSpiel");
        QTest::addColumn<QString>("nachher");     // the game row after the end
        QTest::addColumn<QString>("tabelle");     // team 1's standings after the end

        const QString neu = QString();
        const QString gespielt = QStringLiteral("3|1|J|10:15:00");
        QTest::newRow("new game, goals in the window only")
            << int(SIGTERM) << neu << "0" << "LRL" << "0|0|0" << "2|1|N|<null>" << "0|0|0";
        QTest::newRow("new game, goals written at once") << int(SIGTERM) << neu << "1" << "LLRL" << "3|1|1" << "3|1|N|<null>"
                                                        << "0|0|0";
        QTest::newRow("new game, no goal") << int(SIGTERM) << neu << "1" << "" << "0|0|0" << "||N|<null>" << "0|0|0";
        QTest::newRow("game played before, one goal more") << int(SIGTERM) << gespielt << "1" << "L" << "4|1|1" << gespielt
                                                          << "3|1|1";
        QTest::newRow("game played before, Ctrl+C") << int(SIGINT) << gespielt << "0" << "RL" << "3|1|1" << gespielt
                                                   << "3|1|1";
    }
    // A signal with a game open: the program ends normally, the court's display row is gone and
    // the game-end signal posted (the scoreboard shows no running game, the standings do not
    // count it as running); a game played before keeps its stored result, a new one keeps the
    // goals counted, not played, so that opened again it starts from them.
    void signalWithAGameOpen()
    {
        QFETCH(int, signal);
        QFETCH(QString, vorher);
        QFETCH(QString, blitz);
        QFETCH(QString, tore);
        testsupport::TestDatabase t;
        const testsupport::Competition c = testsupport::CompetitionBuilder(t.db()).tournament();
        const QString spiel = QString::number(c.games[0].id);
        const QString team1 = QString::number(c.games[0].team1);
        auto sql = [&t](const QString& s) {
            db::Query q(t.db(), s);
            q.exec();
        };
        sql("update optionen set blitztabelle = '" + blitz + "'");
        if (!vorher.isEmpty()) {
            const QStringList v = vorher.split('|');
            sql(QStringLiteral("update spiele set tore1 = '%1', tore2 = '%2', gespielt = '%3', spielende = '%4' "
                               "where spiel_id = %5")
                    .arg(v[0], v[1], v[2], v[3], spiel));
        }
        const QString zeile = "select tore1, tore2, gespielt, spielende from spiele where spiel_id = " + spiel;
        const QString tabelle = "select tore1, tore2, anzspiele from tabellenanzeige where flaeche = '0' and mannschaften_id = " + team1;
        const QString anzeige = QStringLiteral("select torelinks || ':' || torerechts, spiel_id from anzeigetore where flaeche = '0'");

        // The scoreboard's part: the game-end event on a connection of its own.
        db::Database tafel;
        t.connect(tafel);
        db::Events ereignisse(tafel);
        int spielende = 0;
        connect(&ereignisse, &db::Events::eventAlert, this, [&](const QString& name, int n) {
            if (name == QLatin1String("Spielende1"))
                spielende += n;
        });
        ereignisse.setEvents({QStringLiteral("Spielende1")});
        ereignisse.registerEvents();

        Programm k;
        QVERIFY(k.starte(t, {{QStringLiteral("KORVATSPIEL_TESTSPIEL"), spiel + ':' + tore}}));
        // The game is open and its goals are counted: the display row shows them.
        const int links = int(tore.count('L')), rechts = int(tore.count('R'));
        const int alt1 = vorher.isEmpty() ? 0 : vorher.section('|', 0, 0).toInt();
        const int alt2 = vorher.isEmpty() ? 0 : vorher.section('|', 1, 1).toInt();
        const QString gezeigt = QStringLiteral("%1:%2|%3").arg(alt1 + links).arg(alt2 + rechts).arg(spiel);
        QTRY_COMPARE_WITH_TIMEOUT(testsupport::zeile(t.db(), anzeige), gezeigt, 30000);
        QTEST(testsupport::zeile(t.db(), tabelle), "imSpiel");
        QTest::qWait(300);
        QCOMPARE(spielende, 0);

        QVERIFY2(k.beende(signal), "the program went on after the signal, or did not end normally");
        QCOMPARE(k.meldungen(), QStringLiteral("frage|Live-Upload |Wollen Sie den Live-Upload starten?"));
        QCOMPARE(testsupport::zeile(t.db(), anzeige), QStringLiteral("<keine Zeile>"));
        QTRY_COMPARE_WITH_TIMEOUT(spielende, 1, 5000);
        QTEST(testsupport::zeile(t.db(), zeile), "nachher");
        QTEST(testsupport::zeile(t.db(), tabelle), "tabelle");
    }

    void signalWhileTheServerHangs_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
    }
    // A signal while the server is stopped (it keeps its socket open and answers nothing), a game
    // open: the program ends with code 0 within 3 s all the same. What it could not write stays as
    // after an outage: the court's display row, until the next game is opened.
    void signalWhileTheServerHangs()
    {
        QFETCH(int, signal);
        testsupport::TestDatabase t;
        const testsupport::Competition c = testsupport::CompetitionBuilder(t.db()).tournament();
        const QString spiel = QString::number(c.games[0].id);
        const QString anzeige = QStringLiteral("select torelinks || ':' || torerechts, spiel_id from anzeigetore where flaeche = '0'");

        Programm k;
        QVERIFY(k.starte(t, {{QStringLiteral("KORVATSPIEL_TESTSPIEL"), spiel + QStringLiteral(":LR")}}));
        QTRY_COMPARE_WITH_TIMEOUT(testsupport::zeile(t.db(), anzeige), "1:1|" + spiel, 30000);
        QTest::qWait(300);
        {
            testsupport::AngehaltenerServer halt(20000);
            QVERIFY(halt.angehalten() > 0);
            QElapsedTimer seit;
            seit.start();
            QCOMPARE(::kill(pid_t(k.p.processId()), signal), 0);
            QVERIFY2(k.p.waitForFinished(3000), "the program went on after the signal while the server hangs");
            QVERIFY2(seit.elapsed() < 3000, qPrintable(QString::number(seit.elapsed())));
            QCOMPARE(k.p.exitStatus(), QProcess::NormalExit);
            QCOMPARE(k.p.exitCode(), 0);
            QVERIFY(!halt.vomWaechter());
        }
        QCOMPARE(testsupport::zeile(t.db(), anzeige), "1:1|" + spiel);
    }
};

QTEST_GUILESS_MAIN(TestBeendenSignal)
#include "test_beenden_signal.moc"
