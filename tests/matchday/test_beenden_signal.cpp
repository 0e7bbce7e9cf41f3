// KorvatSpiel and SIGTERM, the signal of a system shutdown (and SIGINT, Ctrl+C): the built program as a process of its
// own ends as "Beenden" ends it (normal exit, code 0, its end-of-run steps done), on its main
// window and with a modal dialog open over it, although its audio library catches the signal.
#include "db/query.h"
#include "tests/support/builder.h"
#include "tests/support/testdb.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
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
        QFETCH(QString, meldungen);
        testsupport::TestDatabase t;
        if (wettbewerb)
            testsupport::CompetitionBuilder(t.db()).tournament();

        // The program folder is the binary's folder: a copy of the binary beside its settings.
        QTemporaryDir ordner(QDir::tempPath() + QStringLiteral("/korvat-signal-XXXXXX"));
        const QString quelle = QStringLiteral(KORVAT_BINARY_DIR "/program/korvatspiel");
        const QString programm = ordner.filePath(QStringLiteral("korvatspiel"));
        QVERIFY2(QFileInfo::exists(quelle), "the korvatspiel program is not built");
        QVERIFY(QFile::copy(quelle, programm));
        Installation inst = testsupport::TestServer::instance().installation(ordner.path(), t.connection());
        // Offline: no name of the connectivity check resolves, so the download dialog opens at once.
        inst.connectivityHost1 = QStringLiteral("keiner.invalid");
        inst.connectivityHost2 = QStringLiteral("keiner.invalid");
        inst.save();

        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KORVATSPIEL_MELDUNGEN"), QStringLiteral("stdout"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
        p.setProcessEnvironment(env);
        p.start(programm, {});
        QVERIFY(p.waitForStarted());
        // Its activation has opened the database; what follows runs in an event loop (the main
        // window's, or the download dialog's while that is open).
        const qint64 pid = p.processId();
        QTRY_VERIFY_WITH_TIMEOUT(anmeldungen(t.db(), pid) > 0 || p.state() != QProcess::Running, 30000);
        QVERIFY2(p.state() == QProcess::Running, p.readAllStandardError().constData());
        QTest::qWait(500);
        QVERIFY(p.state() == QProcess::Running);

        QCOMPARE(::kill(pid_t(pid), signal), 0);
        QVERIFY2(p.waitForFinished(20000), "the program went on after the signal");
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        // The boxes are written to standard output only at the end of an orderly run.
        QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()).trimmed(), meldungen);
    }
};

QTEST_GUILESS_MAIN(TestBeendenSignal)
#include "test_beenden_signal.moc"
