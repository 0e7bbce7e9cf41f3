// KorvatSpiel's start-up: the single instance and the version mismatch with the built program as
// a separate process; the activation steps (version checks, reset of unfinished games, download
// while no competition is stored, audio) with the main window in this process.
#include "exchange/kodownload.h"
#include "matchday/kospiel.h"
#include "platform/audio.h"
#include "platform/singleinstance.h"
#include "tests/matchday/test_main_fixture.h"
#include "tests/support/builder.h"
#include "matchday/miscrolldbgrid2.h"
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QStandardItemModel>

using namespace hauptfenstertest;
using platform::SingleInstanceLock;

namespace {

// A program folder for the built program: its own copy of the binary (the program folder is the
// binary's folder), the settings file, and the test server's database.
class Programmordner {
public:
    // Copies the built binary into the temporary folder and writes the settings beside it. A
    // missing binary or a failed copy leaves m_ok false while the settings are still written, so
    // callers check ok() before they start anything.
    explicit Programmordner(const QString& verbindung)
    {
        const QString quelle = QStringLiteral(KORVAT_BINARY_DIR "/program/korvatspiel");
        m_ok = QFileInfo::exists(quelle) && QFile::copy(quelle, programm());
        Installation inst = testsupport::TestServer::instance().installation(m_dir.path(), verbindung);
        inst.connectivityHost1 = QStringLiteral("127.0.0.1");
        inst.connectivityHost2 = QStringLiteral("127.0.0.1");
        inst.save();
    }
    bool ok() const { return m_ok; }
    QString pfad() const { return m_dir.path(); }
    QString programm() const { return m_dir.filePath(QStringLiteral("korvatspiel")); }

    // Starts the program; its boxes are written to its standard output instead of being shown.
    void starte(QProcess& p) const
    {
        // The child inherits the whole environment, then three entries are overridden: boxes go to
        // standard output, Qt needs no display and SDL needs no sound device.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KORVATSPIEL_MELDUNGEN"), QStringLiteral("stdout"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
        p.setProcessEnvironment(env);
        // The tests compare standard output as a whole, so error output must not be mixed into it.
        p.setProcessChannelMode(QProcess::SeparateChannels);
        p.start(programm(), {});
    }

    // Whether some process holds the folder's single-instance lock now.
    bool gesperrt() const
    {
        // The lock's name is derived from the folder by InstanzName. If the lock is free, the
        // probe itself holds it until this function returns, and the answer is false.
        SingleInstanceLock probe(TFormKorvatSpiel::InstanzName(pfad()));
        return probe.state() == SingleInstanceLock::State::HeldElsewhere;
    }

private:
    // QTemporaryDir deletes the folder on destruction. The tests declare the Programmordner before
    // their QProcess objects, so the processes are ended first and the folder goes after them.
    QTemporaryDir m_dir{QDir::tempPath() + "/korvat-programm-XXXXXX"};
    bool m_ok = false;
};

// Writes the flag of one game directly. A null QString becomes SQL NULL, while an empty but
// non-null string would be stored as text, hence isNull() and not isEmpty().
void setzeGespielt(db::Database& d, int spiel, const QString& wert)
{
    db::Query q(d, "update spiele set gespielt = :G where spiel_id = :S");
    if (wert.isNull())
        q.setParamNull("G");
    else
        q.setParam("G", wert);
    q.setParam("S", QString::number(spiel));
    q.exec();
}

// Showing the window sets off the activation, and QTRY_VERIFY keeps the event loop turning for up
// to 30 seconds until it has run. On a timeout the macro fails the test but returns from this
// helper only, so the caller runs on.
void aktiviere(TFormKorvatSpiel& w)
{
    w.show();
    QTRY_VERIFY_WITH_TIMEOUT(w.AktivierungGelaufen(), 30000);
}

}

// Each test function and each data row gets a newly built Umgebung. The window tests prepare the
// database first and create the window afterwards, because the activation works on what is stored
// then.
class TestStartup : public QObject {
    Q_OBJECT

    std::unique_ptr<Umgebung> u;

private slots:
    void init() { u = std::make_unique<Umgebung>(); }
    void cleanup()
    {
        // cleanup() also runs after a failed check, so the online switch is taken back here and
        // not in the tests that set it.
        setzeOnline(false);
        u.reset();
    }

    // ---- the built program as a process ---------------------------------------------------

    void zweiteInstanzWirdAbgewiesen()
    {
        testsupport::CompetitionBuilder(u->db()).tournament();
        Programmordner ordner(u->local.connection());
        QVERIFY2(ordner.ok(), "the korvatspiel program is not built");

        QProcess erste;
        ordner.starte(erste);
        QVERIFY(erste.waitForStarted());
        // The wait ends on the lock or on an early exit. A program that dies at start is then
        // reported by the next check with its error output, not by a timeout after 30 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(ordner.gesperrt() || erste.state() == QProcess::NotRunning, 30000);
        QVERIFY2(erste.state() == QProcess::Running, erste.readAllStandardError().constData());

        // The same folder gives the same lock name. The second process must end by itself with
        // code 0 after exactly one message.
        QProcess zweite;
        ordner.starte(zweite);
        QVERIFY(zweite.waitForFinished(60000));
        QCOMPARE(zweite.exitStatus(), QProcess::NormalExit);
        QCOMPARE(zweite.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(zweite.readAllStandardOutput()).trimmed(),
                 QStringLiteral("meldung|KorvatSpiel   ---   Meldung|KorvatSpiel ist bereits gestartet!!!"));
        QCOMPARE(erste.state(), QProcess::Running);

        // A crash of the first leaves no lock behind.
        erste.kill();
        // kill() does not wait. Until the process has really ended its lock is still held, and the
        // probe below would find it.
        QVERIFY(erste.waitForFinished(30000));
        QVERIFY(!ordner.gesperrt());
    }

    void versionsabweichungBeendetProgramm()
    {
        testsupport::CompetitionBuilder b(u->db());
        const testsupport::Competition c = b.tournament();
        // "1" is one of the values the activation resets to "N", so a "1" read back at the end
        // shows that the reset was not reached.
        setzeGespielt(u->db(), c.games[0].id, QStringLiteral("1"));
        ausfuehren(u->db(), "update softwareversion set datenbank = '2.1' where application = 'korvatspiel'");
        Programmordner ordner(u->local.connection());
        QVERIFY2(ordner.ok(), "the korvatspiel program is not built");

        QProcess p;
        ordner.starte(p);
        // The box goes to standard output and waits for nobody, so the process can reach its end
        // unattended.
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()).trimmed(),
                 QStringLiteral("meldung|Matchpult   ---   Meldung|Bitte downloaden und installieren Sie den Matchpult neu!"));
        // Ended before anything was changed: the running game keeps its flag.
        QCOMPARE(wert(u->db(), QStringLiteral("select gespielt from spiele where spiel_id = %1").arg(c.games[0].id)), "1");
        QCOMPARE(wert(u->db(), "select liveupload from korvatspiel"), "<keine Zeile>");
    }

    // ---- the activation steps ---------------------------------------------------------------

    void lokaleVersionExaktVerglichen_data()
    {
        QTest::addColumn<QString>("datenbank");   // null: no row
        QTest::addColumn<bool>("endet");
        QTest::newRow("gleich") << QStringLiteral(KORVAT_VERSION_SHORT) << false;
        // The trailing blank catches a comparison that trims its operands.
        QTest::newRow("mit Leerzeichen") << QStringLiteral(KORVAT_VERSION_SHORT " ") << true;
        // section('.', 0, 1) keeps the first two parts: "7.8.9" would become "7.8", a prefix that
        // a looser comparison might accept.
        QTest::newRow("zwei Teile") << QStringLiteral(KORVAT_VERSION_SHORT).section('.', 0, 1) << true;
        QTest::newRow("vier Teile") << QStringLiteral(KORVAT_VERSION) << true;
        QTest::newRow("keine Zeile") << QString() << true;
    }
    // Each row stores one version text, marks a game as unfinished and runs the activation. With
    // the equal text the games are reset and listed; in the other rows the window ends before
    // either happens.
    void lokaleVersionExaktVerglichen()
    {
        QFETCH(QString, datenbank);
        QFETCH(bool, endet);
        const testsupport::Competition c = testsupport::CompetitionBuilder(u->db()).tournament();
        setzeGespielt(u->db(), c.games[0].id, QStringLiteral("2"));
        if (datenbank.isNull()) {
            ausfuehren(u->db(), "delete from softwareversion");
        } else {
            db::Query q(u->db(), "update softwareversion set datenbank = :D where application = 'korvatspiel'");
            q.setParam("D", datenbank);
            q.exec();
        }
        // Answers the live-upload question with no for the row that gets that far; the other rows
        // end before it is asked.
        dialogseam::queueAnswer(false);

        TFormKorvatSpiel w;
        aktiviere(w);
        QCOMPARE(w.Beendet(), endet);
        const QString gespielt = wert(u->db(), QStringLiteral("select gespielt from spiele where spiel_id = %1").arg(c.games[0].id));
        if (endet) {
            QCOMPARE(meldungen(), QStringList{"meldung|Matchpult   ---   Meldung|Bitte downloaden und installieren Sie den Matchpult neu!"});
            QCOMPARE(gespielt, "2");
            QCOMPARE(w.SpieleModell->rowCount(), 0);
        } else {
            QCOMPARE(meldungen(), QStringList{"frage|Live-Upload |Wollen Sie den Live-Upload starten?"});
            QCOMPARE(gespielt, "N");
            QCOMPARE(w.SpieleModell->rowCount(), 30);
        }
    }

    // Gives seven games one value each and compares them after the activation. "j", "J" and NULL
    // must stay as they are, "N" remains "N", and "1", "2" and "x" turn into "N".
    void unfertigeSpieleZurueckgesetzt()
    {
        const testsupport::Competition c = testsupport::CompetitionBuilder(u->db()).tournament();
        const QStringList vorher{"j", "J", QString(), "N", "1", "2", "x"};
        for (int i = 0; i < vorher.size(); ++i)
            setzeGespielt(u->db(), c.games[i].id, vorher[i]);

        TFormKorvatSpiel w;
        aktiviere(w);
        QStringList nachher;
        for (int i = 0; i < vorher.size(); ++i)
            nachher << wert(u->db(), QStringLiteral("select gespielt from spiele where spiel_id = %1").arg(c.games[i].id));
        QCOMPARE(nachher, (QStringList{"j", "J", "<null>", "N", "N", "N", "N"}));
    }

    // A stored competition is listed at once: no connectivity check, no federation, no download,
    // although a federation is reachable that would end an old program.
    void gespeicherterWettbewerbSofortGelistet()
    {
        const testsupport::Competition c = testsupport::CompetitionBuilder(u->db()).tournament();
        u->einstellungen(QStringLiteral("1"));
        u->verband(QStringLiteral("99.0.0.0"));
        setzeOnline(true);
        bool download = false;
        // Cancels a download dialog that opens against expectation and sets the flag, so the test
        // fails at its check instead of hanging in the dialog.
        beimDialog<TFormDownload>([](TFormDownload* d) { d->BitBtnAbbrechen->click(); }, &download);

        TFormKorvatSpiel w;
        aktiviere(w);
        QVERIFY(!w.Beendet());
        QVERIFY(!download);
        QCOMPARE(w.SpieleModell->rowCount(), 30);
        QCOMPARE(w.KommissaereModell->rowCount(), 3);
        QCOMPARE(w.STWettbewerb->text(), c.name);
        QCOMPARE(meldungen(), QStringList{"frage|Live-Upload |Wollen Sie den Live-Upload starten?"});
        QVERIFY(w.isMaximized());
        QCOMPARE(QApplication::focusWidget(), w.DBGridSpiele);
        QVERIFY(w.BitBtnSpielen->isEnabled());
    }

    // No competition: the download dialog opens whether the federation answers or not, and a
    // federation that fails is reported without stopping the start.
    void ohneWettbewerbDownloadDialog_data()
    {
        QTest::addColumn<bool>("online");
        QTest::addColumn<QString>("version");      // the federation's Version; null: no federation
        QTest::addColumn<QString>("meldung");      // start of the box shown before the dialog, if any
        QTest::newRow("offline") << false << QString() << QString();
        QTest::newRow("gleiche Version") << true << QStringLiteral(KORVAT_VERSION) << QString();
        QTest::newRow("ältere Verbandsversion") << true << QStringLiteral("1.0.0.0") << QString();
        QTest::newRow("keine Versionszeile") << true << QStringLiteral("<keine>") << QString();
        // A version that cannot be evaluated counts as a failed check, not as proof of an old
        // program: one box, then the dialog.
        QTest::newRow("ungültige Version") << true << QStringLiteral("2.1")
                                           << QStringLiteral("meldung|KorvatSpiel   ---   Meldung|Fehler bei der Versionsprüfung");
        QTest::newRow("Verband antwortet nicht") << true << QString()
                                                 << QStringLiteral("meldung|KorvatSpiel   ---   Meldung|Fehler bei der Versionsprüfung");
    }
    void ohneWettbewerbDownloadDialog()
    {
        QFETCH(bool, online);
        QFETCH(QString, version);
        QFETCH(QString, meldung);
        // The marker means a federation without a version row, which verband() is told by a null
        // string. A null version in the data means no federation at all, so the two need separate
        // branches; the offline row takes none of them.
        if (version == QLatin1String("<keine>"))
            u->verband(QString());
        else if (!version.isNull())
            u->verband(version);
        else if (online) {
            // A federation address on which no database server listens.
            Installation inst = Installation::current();
            inst.federationServer = QStringLiteral("localhost/%1").arg(testsupport::HttpServer::unusedPort());
            inst.federationDatabase = QStringLiteral("/nirgends/verband.gdb");
            Installation::setCurrent(inst);
        }
        setzeOnline(online);
        bool download = false;
        beimDialog<TFormDownload>([](TFormDownload* d) { d->BitBtnAbbrechen->click(); }, &download);

        TFormKorvatSpiel w;
        aktiviere(w);
        QVERIFY(download);
        QVERIFY(!w.Beendet());
        // meldungen() hands over the boxes collected so far and empties the list, so the result is
        // kept for the checks below.
        const QStringList boxen = meldungen();
        if (meldung.isEmpty()) {
            QCOMPARE(boxen, QStringList());
        } else {
            QCOMPARE(boxen.size(), 1);
            // Only the beginning is compared, because the details of the failure follow it.
            QVERIFY2(boxen.first().startsWith(meldung), qPrintable(boxen.first()));
        }
        // Cancelled: an empty list, no heading, no live-upload question, nothing to play.
        QCOMPARE(w.SpieleModell->rowCount(), 0);
        QCOMPARE(w.KommissaereModell->rowCount(), 0);
        QCOMPARE(w.STWettbewerb->text(), QString());
        QCOMPARE(w.StDatum->text(), QString());
        QCOMPARE(w.StOrt->text(), QString());
        QVERIFY(!w.BitBtnSpielen->isEnabled());
    }

    void aelteresProgrammEndetOhneDownload()
    {
        u->verband(QStringLiteral("%1.0.0.0").arg(QStringLiteral(KORVAT_VERSION).section('.', 0, 0).toInt() + 1));
        setzeOnline(true);
        bool download = false;
        beimDialog<TFormDownload>([](TFormDownload* d) { d->BitBtnAbbrechen->click(); }, &download);

        TFormKorvatSpiel w;
        aktiviere(w);
        QVERIFY(w.Beendet());
        QCOMPARE(meldungen(), QStringList{"meldung|KorvatSpiel   ---   Meldung|Der Korvat Matchepult muss erst neu "
                                          "heruntergeladen und das Setup ausgeführt werden !|OK"});
        // A dialog opened through the event loop would appear late; these 100 ms give it the
        // chance before the flag is checked.
        QTest::qWait(100);
        QVERIFY(!download);
        QVERIFY(!u->dm->IBDBKorvat.connected());
        QVERIFY(!u->dm->IBDBExtern.connected());
    }

    void audioFehlerWirdGemeldet()
    {
        // Audio may be running already. Shutting it down makes the window's constructor initialise
        // it again, now under a driver name SDL does not know.
        platform::audio::shutdown();
        const QByteArray vorher = qgetenv("SDL_AUDIODRIVER");
        qputenv("SDL_AUDIODRIVER", "korvat-gibt-es-nicht");
        {
            // The constructor itself reports the failure, so the window is not shown. The block
            // destroys it before the second window is built.
            TFormKorvatSpiel w;
            QVERIFY(!SoundVorhanden);
            QCOMPARE(meldungen(), QStringList{"meldung|Korvat   ---   Meldung|Fehler beim Initialisieren des Audiosystems!"});
            QCOMPARE(Spielflaeche, QStringLiteral("0"));
        }
        // Put back before the second window is built, which must then find sound: one failed
        // attempt does not rule out a later one.
        qputenv("SDL_AUDIODRIVER", vorher);
        TFormKorvatSpiel w;
        QVERIFY(SoundVorhanden);
        QCOMPARE(meldungen(), QStringList());
    }

    // No database server and none can be started: said at creation; the failing connection then
    // reaches the default handler and the window stays open without games.
    void ohneDatenbankserver()
    {
        // The changed settings become current before the window exists, since the first box
        // already comes from its constructor.
        Installation inst = Installation::current();
        inst.port = testsupport::HttpServer::unusedPort();
        Installation::setCurrent(inst);
        TFormKorvatSpiel w;
        // Taking the boxes here separates the one from the creation from the one the activation
        // adds.
        const QStringList erstellt = meldungen();
        QCOMPARE(erstellt.size(), 1);
        QVERIFY2(erstellt.first().startsWith("fehler|KorvatSpiel|Der Datenbankserver ist nicht eingerichtet"), qPrintable(erstellt.first()));
        aktiviere(w);
        const QStringList aktiviert = meldungen();
        QCOMPARE(aktiviert.size(), 1);
        QVERIFY2(aktiviert.first().startsWith("fehler|KorvatSpiel|"), qPrintable(aktiviert.first()));
        // A failed connection is not handled like a version mismatch: the program does not count
        // as ended.
        QVERIFY(!w.Beendet());
        QVERIFY(w.isVisible());
        QCOMPARE(w.SpieleModell->rowCount(), 0);
    }

    // The lock of a folder is held while its holder lives and free again after it.
    void sperreEinesOrdners()
    {
        const QString name = TFormKorvatSpiel::InstanzName(u->ordner());
        {
            SingleInstanceLock erste(name);
            QVERIFY(erste.acquired());
            // The second object is refused even within the same process, so the lock belongs to
            // the object that holds it and not to the process.
            SingleInstanceLock zweite(name);
            QCOMPARE(zweite.state(), SingleInstanceLock::State::HeldElsewhere);
            SingleInstanceLock andererOrdner(name + QStringLiteral("/anders"));
            QVERIFY(andererOrdner.acquired());
        }
        SingleInstanceLock danach(name);
        QVERIFY(danach.acquired());
        // A name far longer than a socket address still gets its own lock.
        SingleInstanceLock lang(name + QString(500, QLatin1Char('x')));
        // The object danach still holds the short name, so the long one must not end up at the
        // same lock.
        QVERIFY(lang.acquired());
    }
};

// The macro supplies main(). The moc include after it is needed because the Q_OBJECT class is
// defined in a source file.
KORVAT_HAUPTFENSTER_TEST_MAIN(TestStartup)
#include "test_startup.moc"
