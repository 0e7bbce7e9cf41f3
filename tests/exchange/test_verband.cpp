// Download and upload against a federation database on the test server, reached as the
// program's own user USER_UPDOWN, with the schema fetched from a local HTTPS server.
#include "common/versionen.h"
#include "db/error.h"
#include "exchange/austausch.h"
#include "exchange/kodownload.h"
#include "exchange/koupload.h"
#include "tests/exchange/austausch_fixture.h"
#include "tests/support/builder.h"
#include "tests/support/httpserver.h"
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTimer>
#include <QtTest>
#include <atomic>
#include <thread>

using namespace austauschtest;
using testsupport::HttpServer;
using testsupport::TestCertificates;
using testsupport::TestServer;

namespace {

// Publishes rows in a federation database as its administrator, works the download and upload
// dialogs against them as USER_UPDOWN, and compares the boxes shown, the dialog's result and the
// contents of both databases. initTestCase() builds what lasts for the whole run: the federation,
// the published competition and the schema server. init() and cleanup() give each test and data
// row a new local database and data module. meldungen() empties the list of boxes, so it is called
// once per group of clicks, and the answer to the upload's question has to be queued before the
// click that asks it.
const QString kMeldung = QStringLiteral("KorvatSpiel   ---   Meldung");
// One text for several refusals of the look-up: no row with this code, a row marked as expired,
// today outside its dates, or more than one row that fits.
const QString kNichtEindeutig = QStringLiteral(
    "Download   ---   Meldung|Der eingegebene Code ist NICHT eindeutig oder Gültigkeit ist abgelaufen, kein Download möglich!");
// Ends with the bar between caption and text, so the text follows directly. kMeldung is the bare
// caption, and its users add the bar themselves.
const QString kUpload = QStringLiteral("KorvatSpielErgebnisse Upload   ---   Meldung|");
const QString kFrage = QStringLiteral("KorvatSpiel-Meldung|Wollen Sie die Ergebnisse von \"Sachsenpokal Elite Männer 2025\" wirklich hochladen?");

// A new password for each run. The alphabet has no quote or backslash, so the result can be put
// between quotes in an SQL statement as it is.
QString passwort()
{
    QString p;
    // 54 is the length of the alphabet, giving indexes 0 to 53. The two have to be changed
    // together, or the index runs past the text or leaves out its end.
    for (int i = 0; i < 20; ++i)
        p += QChar("abcdefghkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789"[QRandomGenerator::global()->bounded(54)]);
    return p;
}

// A published row of wettbewerbextern; dates as day offsets from today, "" for null.
struct Zeile {
    QString token = QStringLiteral("DEMO");
    // The download counts only rows of this kind: a second row with the same code and the kind
    // "Liga" does not make the code ambiguous.
    QString art = QStringLiteral("Spieltag");
    QString von, bis;                       // e.g. "0", "-1", "1"
    // "1" blocks both download and upload; "0" and null let them through.
    QString abgelaufen;                     // null when empty
    QString xml = QStringLiteral("demo");   // "demo": the demo file; "leer": empty blob; else the file's text
};

// "-1" gives yesterday and "1" tomorrow. Text that is not a number counts as 0 and so gives today,
// which is why the caller sorts out the empty offset first.
QString tag(const QString& offset) { return QDate::currentDate().addDays(offset.toInt()).toString("yyyy-MM-dd"); }

}
// Lets the data tables carry a list of rows in one column. It stands outside the unnamed namespace
// because the macro specialises a Qt template, and after Zeile because it needs the complete type.
Q_DECLARE_METATYPE(QList<Zeile>)

class TestVerband : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_verband;           // connection string of the federation database
    QString m_passwort;          // of USER_UPDOWN
    // The exact bytes of the export. The downloaded file is compared with them, so a change of
    // encoding or line ends on the way would show.
    QByteArray m_demo;           // the competition published under DEMO
    TestCertificates m_certs;
    std::unique_ptr<HttpServer> m_schemaServer;
    std::unique_ptr<Umgebung> u;
    // Kept open across the tests. After the server was killed or when a fresh view is needed, a
    // test closes it and the next statement connects anew.
    db::Database m_sysdba;       // the federation's own administration

    // Replaces whatever an earlier test or data row published; an empty list leaves the table
    // empty. Two equal rows are allowed and make the ambiguous code.
    void veroeffentliche(const QList<Zeile>& zeilen)
    {
        db::Query(m_sysdba, "delete from wettbewerbextern").exec();
        for (const Zeile& z : zeilen) {
            db::Query q(m_sysdba, "insert into wettbewerbextern (token, art, gueltigvon, gueltigbis, tokenabgelaufen, xmldatei, "
                                  "wettbewerbsname, apilink) values (:token, :art, :von, :bis, :abgelaufen, :xml, :name, :api)");
            q.setParam("token", z.token);
            q.setParam("art", z.art);
            q.setParam("von", z.von.isEmpty() ? QString() : tag(z.von));
            q.setParam("bis", z.bis.isEmpty() ? QString() : tag(z.bis));
            if (z.abgelaufen.isEmpty())
                q.setParamNull("abgelaufen");
            else
                q.setParam("abgelaufen", z.abgelaufen);
            // The empty blob is a row that is found but has nothing to import, which the download
            // reports differently from a code it cannot find.
            q.setParamBlob("xml", z.xml == "demo" ? m_demo : z.xml == "leer" ? QByteArray() : z.xml.toUtf8());
            q.setParam("name", QStringLiteral("Sachsenpokal Elite Männer 2025"));
            // The link gets the code without its outer blanks while the token column keeps them: "
            // K 7 " is stored as it is and its link ends in "K 7".
            q.setParam("api", QStringLiteral("https://live.example/api/") + z.token.trimmed());
            q.exec();
        }
    }
    // The two columns serve two checks: the version is compared before a download is offered, and
    // datenbank decides in the download itself whether the program fits. Without a row both find
    // an empty table.
    void version(const QString& version, const QString& datenbank, bool zeile = true)
    {
        db::Query(m_sysdba, "delete from softwareversion").exec();
        if (!zeile)
            return;
        db::Query q(m_sysdba, "insert into softwareversion (application, version, datenbank) values ('korvatspiel', :v, :d)");
        q.setParam("v", version);
        q.setParam("d", datenbank);
        q.exec();
    }
    // Tells a missing row, a null and a stored text apart, so a result that was never uploaded
    // cannot be taken for an empty one. With several rows for the code the one with the lowest id
    // is read.
    QString ergebnis(const QString& token, const QString& spalte)
    {
        db::Query q(m_sysdba, "select * from wettbewerbextern where token = :t order by wettbewerbextern_id");
        q.setParam("t", token);
        q.open();
        return q.isEmpty() ? QStringLiteral("<keine Zeile>") : q.isNull(spalte) ? QStringLiteral("<null>") : q.text(spalte);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        TestServer& s = TestServer::instance();
        m_verband = s.createDatabase("verband", {QStringLiteral(KORVAT_BINARY_DIR "/schema/federation.sql")});
        m_passwort = passwort();
        // "create or alter" also works when the user exists already, and gives it this run's
        // password.
        s.isql(m_verband, QStringLiteral("create or alter user USER_UPDOWN password '%1' using plugin Srp;\ncommit;\n").arg(m_passwort));
        s.configure(m_sysdba, m_verband);

        // The competition the federation publishes: the builder's tournament as exported.
        {
            // The block ends this environment before init() makes the next one. Its destructor
            // sets the global DMKorvatSpiel to null, which would hit the data module of a later
            // environment if this one outlived its creation.
            Umgebung quelle(m_dir.filePath("quelle"));
            testsupport::CompetitionBuilder b(quelle.db());
            const testsupport::Competition c = b.tournament();
            QVERIFY(quelle.exportiere(m_dir.filePath("demo.xml"), QString::number(c.id)));
            m_demo = lies(m_dir.filePath("demo.xml"));
        }
        m_certs = TestCertificates::make(m_dir.filePath("ca"));
        m_schemaServer = std::make_unique<HttpServer>(m_certs);
    }

    // Runs before each test function and each of its data rows. It leaves a federation that can be
    // reached, a valid schema and a matching program version, so a test changes just the part it
    // is about.
    void init()
    {
        u = std::make_unique<Umgebung>(m_dir.filePath("programm"));
        u->federationServer = QStringLiteral("localhost/%1").arg(TestServer::instance().port());
        // Everything after the first colon: of "host/port:/folder/verband" it keeps
        // "/folder/verband". The server was set separately in the line before.
        u->federationDatabase = m_verband.section(':', 1);
        u->federationPassword = m_passwort;
        u->schemaBaseUrl = m_schemaServer->url("/xsd/");
        u->caBundle = m_certs.caFile;
        // The fields above are plain values until this call writes them into the current
        // installation. It also closes the federation connection, so the next statement uses them.
        u->uebernehmeVerband();
        // Removes the stricter schema that uploadRefusals() puts on the same path.
        m_schemaServer->clearRoutes();
        HttpServer::Route r;
        r.body = lies(schemaDatei());
        m_schemaServer->setRoute("/xsd/korvatwettbewerb.xsd", r);
        version(QStringLiteral(KORVAT_VERSION), QStringLiteral(KORVAT_VERSION_SHORT));
        // The program folder is the same for all tests. Files left over from an earlier one would
        // satisfy or break the checks for whether a file was written.
        QFile::remove(u->folder() + "download.xml");
        QFile::remove(u->folder() + "exportspielergebnisse.xml");
        QFile::remove(u->folder() + "korvatwettbewerb.xsd");
    }
    void cleanup()
    {
        TestServer::instance().startServer();   // a test may have left it dead
        // Has to happen here and not through the assignment in init(): that would create the new
        // environment first and then destroy the old one, whose destructor sets DMKorvatSpiel to
        // null.
        u.reset();
    }

    void userRights()
    {
        // USER_UPDOWN reads both tables and writes only the two result columns.
        veroeffentliche({Zeile{}});
        db::Database d;
        d.setDatabaseName(Installation::current().federationConnectionString());
        d.setUser("USER_UPDOWN");
        d.setPassword(m_passwort);
        // One version row from init() and one published row make 2. Both tables are in one
        // statement, so a missing right on either of them makes it fail.
        db::Query lesen(d, "select (select count(*) from softwareversion) + (select count(*) from wettbewerbextern) as n from rdb$database");
        lesen.open();
        QCOMPARE(lesen.integer("n"), 2);
        db::Query(d, "update wettbewerbextern set xmldateiergebnis = 'x', uploadzeitpunkt = current_timestamp where token = 'DEMO'").exec();
        // Covers the other columns of the published row, adding and deleting rows, and the version
        // table.
        for (const char* sql : {"update wettbewerbextern set token = 'X'", "update wettbewerbextern set tokenabgelaufen = '0'",
                                "insert into wettbewerbextern (token) values ('NEU')", "delete from wettbewerbextern",
                                "update softwareversion set datenbank = '9.9.9'"}) {
            bool refused = false;
            try {
                db::Query(d, sql).exec();
            } catch (const db::Error& e) {
                // Only a refusal for lack of rights counts. Another error, such as a misspelled
                // column, leaves the flag false and fails the test.
                refused = e.message().contains("no permission", Qt::CaseInsensitive);
            }
            QVERIFY2(refused, sql);
        }
        // The password matters when connecting, so the open connection is closed before the wrong
        // one is tried.
        d.setPassword("falsch");
        d.close();
        QVERIFY_THROWS_EXCEPTION(db::Error, d.open());
    }

    void download_data()
    {
        QTest::addColumn<QList<Zeile>>("rows");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("settings");   // token|apilink of the settings rows, ';'-joined

        const QString ok = QStringLiteral("Wettbewerb Importieren - Meldung|Turnier wurde erfolgreich importiert !|OK");
        const QString api = QStringLiteral("https://live.example/api/");
        QTest::newRow("valid code") << QList<Zeile>{Zeile{}} << "DEMO" << QStringList{ok} << true << "DEMO|" + api + "DEMO";
        Zeile blanks;
        // Blanks at both ends and inside: the download looks the code up as typed. The next case
        // shows the reverse, " DEMO" does not find "DEMO".
        blanks.token = QStringLiteral(" K 7 ");
        QTest::newRow("code with blanks: looked up and stored with them")
            << QList<Zeile>{blanks} << " K 7 " << QStringList{ok} << true << " K 7 |" + api + "K 7";
        QTest::newRow("leading blank does not match") << QList<Zeile>{Zeile{}} << " DEMO" << QStringList{kNichtEindeutig} << false << "";
        QTest::newRow("only blanks") << QList<Zeile>{Zeile{}} << "   "
                                     << QStringList{kMeldung + "|Code darf NICHT leer sein!!!"} << false << "";
        Zeile z;
        z.abgelaufen = "1";
        QTest::newRow("expired") << QList<Zeile>{z} << "DEMO" << QStringList{kNichtEindeutig} << false << "";
        z.abgelaufen = "0";
        QTest::newRow("not expired: 0") << QList<Zeile>{z} << "DEMO" << QStringList{ok} << true << "DEMO|" + api + "DEMO";
        // The row is reused from case to case, so the mark is set back to null before the dates
        // are tried; further down the end date is cleared before the start date. Otherwise a
        // refusal could come from the earlier condition. Both dates include their own day.
        z.abgelaufen = QString();
        z.bis = "-1";
        QTest::newRow("gueltigbis yesterday") << QList<Zeile>{z} << "DEMO" << QStringList{kNichtEindeutig} << false << "";
        z.bis = "0";
        QTest::newRow("gueltigbis today") << QList<Zeile>{z} << "DEMO" << QStringList{ok} << true << "DEMO|" + api + "DEMO";
        z.bis = QString();
        z.von = "1";
        QTest::newRow("gueltigvon tomorrow") << QList<Zeile>{z} << "DEMO" << QStringList{kNichtEindeutig} << false << "";
        z.von = "0";
        QTest::newRow("gueltigvon today") << QList<Zeile>{z} << "DEMO" << QStringList{ok} << true << "DEMO|" + api + "DEMO";
        Zeile liga;
        liga.art = QStringLiteral("Liga");
        QTest::newRow("two rows") << QList<Zeile>{Zeile{}, Zeile{}} << "DEMO" << QStringList{kNichtEindeutig} << false << "";
        QTest::newRow("two rows, one of another kind") << QList<Zeile>{Zeile{}, liga} << "DEMO" << QStringList{ok} << true
                                                       << "DEMO|" + api + "DEMO";
        Zeile leer;
        leer.xml = QStringLiteral("leer");
        QTest::newRow("empty blob") << QList<Zeile>{leer} << "DEMO"
                                    << QStringList{kMeldung + "|Download konnte NICHT durchgeführt werden!!!"} << false << "";
        Zeile fremd;
        // Well-formed XML with another root element. It passes the look-up and the download and is
        // refused by the import, so no settings row may be left.
        fremd.xml = QStringLiteral("<?xml version=\"1.0\"?><Spielplan/>");
        QTest::newRow("import refused: no settings row")
            << QList<Zeile>{fremd} << "DEMO" << QStringList{"Wettbewerb Importieren - Meldung|Keine Wettbewerbsdatei"} << false << "";
    }
    void download()
    {
        QFETCH(QList<Zeile>, rows);
        QFETCH(QString, code);
        QFETCH(QStringList, shown);
        QFETCH(bool, accepted);
        QFETCH(QString, settings);
        veroeffentliche(rows);

        TFormDownload dlg;
        QCOMPARE(dlg.EToken->text(), QString());
        dlg.EToken->setText(code);
        dlg.BitBtnDownLoad->click();
        QCOMPARE(meldungen(), shown);
        QCOMPARE(dlg.result() == QDialog::Accepted, accepted);
        QVERIFY(!dlg.ProgrammBeenden);
        // list() over no rows gives null, which coalesce turns into the empty text expected for a
        // refused download.
        QCOMPARE(wert(u->db(), "select coalesce(list(token || '|' || apilink, ';'), '') from korvatspiel"), settings);
        QCOMPARE(wert(u->db(), "select count(*) from wettbewerb"), QString(accepted ? "1" : "0"));
        if (accepted) {
            QCOMPARE(lies(u->folder() + "download.xml"), m_demo);
            QCOMPARE(wert(u->db(), "select wettbewerbsname || ' ' || (select count(*) from spiele) from wettbewerb"),
                     QString("Sachsenpokal Elite Männer 2025 30"));
        }
        // Lets events queued by the click run before the connection is looked at. After a success
        // it must be closed; after a refusal it may still be open, as the dialog can be used
        // again.
        QApplication::processEvents();
        QVERIFY(!DMKorvatSpiel->IBDBExtern.connected() || !accepted);
    }

    // The competition and its settings row are stored together: a refusal of either leaves the
    // database as it was, and the next click imports the one competition with its one row.
    void downloadAllOrNothing_data()
    {
        QTest::addColumn<QString>("tabelle");   // the table whose inserts the database refuses
        QTest::addColumn<QString>("schritt");   // where the import reports it stopped
        QTest::newRow("settings row refused") << "korvatspiel" << "Einstellungen";
        QTest::newRow("a game refused") << "spiele" << "Spiel 1";
    }
    void downloadAllOrNothing()
    {
        QFETCH(QString, tabelle);
        QFETCH(QString, schritt);
        veroeffentliche({Zeile{}});
        db::Query(u->db(), "create exception abgewiesen 'Zeile abgewiesen'").exec();
        // The trigger refuses rows of one table and leaves the others writable. With "spiele" the
        // competition itself has been accepted by the time the import fails, so the test sees
        // whether that part is taken back.
        db::Query(u->db(), QStringLiteral("create trigger abweisen for %1 before insert as begin exception abgewiesen; end").arg(tabelle))
            .exec();
        // Taken after the exception and the trigger were created. It holds the row count of each
        // table, so a row left anywhere would show and not just one in the two tables named here.
        const QMap<QString, int> vorher = zeilen(u->db());

        TFormDownload dlg;
        dlg.EToken->setText("DEMO");
        dlg.BitBtnDownLoad->click();
        const QStringList shown = meldungen();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown[0].startsWith("Wettbewerb Importieren - Meldung|Import bei " + schritt), qPrintable(shown[0]));
        QVERIFY2(shown[0].contains("es wurde nichts importiert!") && shown[0].contains("Zeile abgewiesen"), qPrintable(shown[0]));
        QVERIFY(dlg.result() != QDialog::Accepted);
        QCOMPARE(zeilen(u->db()), vorher);

        // The database takes the rows again: the retry starts from the empty database.
        db::Query(u->db(), "drop trigger abweisen").exec();
        // The same dialog with the same code, without typing it again. One competition, one
        // settings row and 30 games prove that the failed attempt left nothing that would now be
        // doubled.
        dlg.BitBtnDownLoad->click();
        QCOMPARE(meldungen(), QStringList{"Wettbewerb Importieren - Meldung|Turnier wurde erfolgreich importiert !|OK"});
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(wert(u->db(), "select (select count(*) from wettbewerb) || '|' || (select count(*) from korvatspiel) || '|' || "
                               "(select count(*) from spiele) from rdb$database"),
                 QString("1|1|30"));
        QCOMPARE(wert(u->db(), "select token || '|' || apilink from korvatspiel"), QString("DEMO|https://live.example/api/DEMO"));
    }

    // The server dies while the import is writing (held inside its competition insert until the
    // test kills it): nothing of the download stays, the dialog stays usable, and the next click
    // after the server is back imports the one competition with its one settings row.
    void downloadImportDuringOutage()
    {
        veroeffentliche({Zeile{}});
        // A table with one row serves as a lock. The trigger on wettbewerb updates that row, so an
        // insert there has to wait while another transaction holds a change to it that is not
        // committed.
        db::Query(u->db(), "create table sperre (id integer)").exec();
        db::Query(u->db(), "insert into sperre (id) values (1)").exec();
        db::Query(u->db(), "create trigger warten for wettbewerb before insert as begin update sperre set id = id; end").exec();
        // Counts the lock table and its row too, so that table stays in place until the comparison
        // after the restart.
        const QMap<QString, int> vorher = zeilen(u->db());
        db::Database halter;
        u->local->connect(halter);
        db::Transaction sperre(halter);
        db::Query(sperre, "update sperre set id = id").exec();   // not committed: the import waits on it

        std::atomic<bool> getoetet{false};
        // Runs beside the click, which blocks this thread while the import waits for the lock. It
        // has a connection of its own to watch with.
        std::thread killer([&] {
            db::Database beobachter;
            u->local->connect(beobachter);
            for (int i = 0; i < 300; ++i) {
                // Looks for a running insert of another connection. The text searched for is put
                // together from two parts, so the query's own wording does not contain it. After
                // 300 rounds of 30 ms, about 9 seconds plus the queries, the server is killed in
                // any case.
                db::Query q(beobachter, "select count(*) as n from mon$statements where mon$state = 1 "
                                        "and mon$attachment_id <> current_connection "
                                        "and mon$sql_text containing ('insert into ' || 'wettbewerb')");
                q.open();
                if (q.integer("n") > 0)
                    break;
                QThread::msleep(30);
            }
            TestServer::instance().killServer();
            getoetet = true;
        });
        TFormDownload dlg;
        dlg.EToken->setText("DEMO");
        dlg.BitBtnDownLoad->click();
        // Joined before the checks, since a check that fails leaves the function at once and a
        // thread that was not joined would end the program.
        killer.join();
        QVERIFY(getoetet);
        const QStringList shown = meldungen();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown[0].startsWith("Wettbewerb Importieren - Meldung|Import bei Wettbewerb \"Sachsenpokal Elite Männer 2025\" "
                                     "abgebrochen, es wurde nichts importiert!\n"),
                 qPrintable(shown[0]));
        QVERIFY(dlg.result() != QDialog::Accepted);

        TestServer::instance().startServer();
        m_sysdba.close();   // the federation's administration lost its connection with the server
        // A new connection for the checks, because those made before the kill have lost their
        // server.
        db::Database neu;
        u->local->connect(neu);
        db::Query(neu, "drop trigger warten").exec();
        QCOMPARE(zeilen(neu), vorher);
        dlg.BitBtnDownLoad->click();
        QCOMPARE(meldungen(), QStringList{"Wettbewerb Importieren - Meldung|Turnier wurde erfolgreich importiert !|OK"});
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(wert(neu, "select (select count(*) from wettbewerb) || '|' || (select count(*) from korvatspiel) || '|' || "
                           "(select count(*) from spiele) from rdb$database"),
                 QString("1|1|30"));
    }

    // The download wants the three-part version in datenbank. The full four-part one is refused as
    // well, and so is a missing row, although versionCheck() lets a missing row pass.
    void downloadGate_data()
    {
        QTest::addColumn<bool>("zeile");
        QTest::addColumn<QString>("datenbank");
        QTest::newRow("another three-part version") << true << "0.9.9";
        QTest::newRow("the four-part version") << true << KORVAT_VERSION;
        QTest::newRow("no softwareversion row") << false << "";
    }
    void downloadGate()
    {
        QFETCH(bool, zeile);
        QFETCH(QString, datenbank);
        version(QStringLiteral(KORVAT_VERSION), datenbank, zeile);
        veroeffentliche({Zeile{}});
        int beendet = 0;
        // Takes the place of ending the program, so the test can count the request and go on.
        austausch::setzeProgrammEnde([&] { ++beendet; });
        TFormDownload dlg;
        dlg.EToken->setText("DEMO");
        dlg.BitBtnDownLoad->click();
        QCOMPARE(meldungen(), QStringList{"Korvatspiel   ---   Meldung|Die Version des Programms passt NICHT, bitte downloaden Sie "
                                          "zuerst Korvat-Spiel neu!"});
        // The function set above refers to the local counter, so it is taken out before that goes
        // away.
        austausch::setzeProgrammEnde({});
        QVERIFY(dlg.ProgrammBeenden);
        QCOMPARE(beendet, 1);
        QVERIFY(dlg.result() != QDialog::Accepted);
        QVERIFY(!DMKorvatSpiel->IBDBExtern.connected());
        QVERIFY(!DMKorvatSpiel->IBDBKorvat.connected());
        // Read through the test's own connection; the data module's connection was closed by the
        // refusal.
        QCOMPARE(wert(u->db(), "select count(*) from wettbewerb"), QString("0"));
    }

    // One dialog goes through two failures and then a success, with the code typed once. A failure
    // that accepted, closed or blocked the dialog would break the last step.
    void downloadFailuresKeepTheDialogUsable()
    {
        veroeffentliche({Zeile{}});
        TFormDownload dlg;
        dlg.EToken->setText("DEMO");

        u->setOnline(false);
        dlg.BitBtnDownLoad->click();
        QCOMPARE(meldungen(), QStringList{kMeldung + "|Keine Internetverbindung vorhanden!!!"});

        u->setOnline(true);
        u->federationPassword = QStringLiteral("falsch");
        // A changed password alone has no effect: the call passes it to the installation and
        // closes the old connection, which would otherwise still be used.
        u->uebernehmeVerband();
        dlg.BitBtnDownLoad->click();
        QStringList shown = meldungen();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown[0].startsWith(kMeldung + "|Fehler bei der Verbindung zur Verbandsdatenbank:\n"), qPrintable(shown[0]));
        // The box shows the database's message. Neither the right password nor the wrong one that
        // was tried may appear in it.
        QVERIFY(!shown[0].contains(m_passwort) && !shown[0].contains("falsch"));

        u->federationPassword = m_passwort;
        u->uebernehmeVerband();
        dlg.BitBtnDownLoad->click();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(meldungen().size(), 1);
    }

    void downloadTypedInTheShownDialog()
    {
        veroeffentliche({Zeile{}});
        TFormDownload dlg;
        QCOMPARE(dlg.windowTitle(), QString("Download Daten"));
        QCOMPARE(dlg.findChild<QLabel*>("LToken")->text(), QString("Code:"));
        QCOMPARE(dlg.findChild<QPushButton*>("BitBtnDownLoad")->text(), QString("&Download"));
        QCOMPARE(dlg.findChild<QPushButton*>("BitBtnAbbrechen")->text(), QString("&Abbrechen"));
        QCOMPARE(dlg.EToken->maxLength(), 40);
        int result = -1;
        QWidget* fokus = nullptr;
        // exec() does not return until the dialog ends, so the typing is queued beforehand and
        // runs in the dialog's own event loop. Return is what ends it; without that the test would
        // hang in exec().
        QTimer::singleShot(0, &dlg, [&] {
            // Noted before the first key, so it is the field that has the focus when the dialog
            // opens. It is compared after exec(), outside the callback.
            fokus = dlg.focusWidget();
            QTest::keyClicks(dlg.EToken, "DEMO");
            dlg.grab().save(QStringLiteral(KORVAT_BINARY_DIR "/screenshots/download.png"));
            QTest::keyClick(dlg.EToken, Qt::Key_Return);
        });
        QDir().mkpath(QStringLiteral(KORVAT_BINARY_DIR "/screenshots"));
        result = dlg.exec();
        QCOMPARE(fokus, static_cast<QWidget*>(dlg.EToken));
        QCOMPARE(result, int(QDialog::Accepted));
        QCOMPARE(wert(u->db(), "select token from korvatspiel"), QString("DEMO"));
        QVERIFY(!DMKorvatSpiel->IBDBExtern.connected());
    }

    // The names speak of the program and the values are the federation's: "older program" is a
    // federation that asks for 99.0.0.0. Only that case holds the user back.
    void versionCheck_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("zeile");
        QTest::addColumn<bool>("online");
        QTest::addColumn<bool>("goesOn");
        QTest::addColumn<QString>("shown");   // start of the one message, "" for none
        QTest::newRow("same version") << KORVAT_VERSION << true << true << true << "";
        QTest::newRow("older program") << "99.0.0.0" << true << true << false
                                       << kMeldung + "|Der Korvat Matchepult muss erst neu heruntergeladen und das Setup ausgeführt werden !|OK";
        QTest::newRow("newer program") << "0.0.0.1" << true << true << true << "";
        QTest::newRow("no row: counts as 1.0.0.0") << "" << false << true << true << "";
        // A version that cannot be read is reported, yet the user may go on.
        QTest::newRow("malformed version") << "1.0" << true << true << true
                                           << kMeldung + "|Fehler bei der Versionsprüfung mit der Verbandsdatenbank:\nUngültige Versionsnummer: 1.0";
        // The same version that stops an older program when online, so going on without a box
        // proves that nothing was compared.
        QTest::newRow("offline: not checked") << "99.0.0.0" << true << false << true << "";
    }
    void versionCheck()
    {
        QFETCH(QString, version);
        QFETCH(bool, zeile);
        QFETCH(bool, online);
        QFETCH(bool, goesOn);
        QFETCH(QString, shown);
        // The fetched column is a local variable of the same name and hides the method, hence
        // this->.
        this->version(version, QStringLiteral(KORVAT_VERSION_SHORT), zeile);
        u->setOnline(online);
        QCOMPARE(VersionFuerDownloadAktuell(nullptr), goesOn);
        // Joined into one text: no box gives "", and a second box would add a line and fail the
        // comparison.
        QCOMPARE(meldungen().join('\n'), shown);
        QVERIFY(!DMKorvatSpiel->IBDBExtern.connected());
    }

    void upload_data()
    {
        QTest::addColumn<QList<Zeile>>("rows");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("stored");

        QTest::newRow("no row") << QList<Zeile>{} << "DEMO"
                                << kUpload + "Kein Wettbewerb zum Hochladen der Ergebnisse/Protokolle gefunden!|OK" << false;
        Zeile z;
        z.abgelaufen = "1";
        QTest::newRow("expired row") << QList<Zeile>{z} << "DEMO"
                                     << kUpload + "Zeit zum Senden an Staffelleiter ist abgelaufen, Hochladen der "
                                                  "Ergebnisse/Protokolle nicht mehr möglich!|OK"
                                     << false;
        const QString ok = kUpload + "Ergebnisse/Protokolle zu Sachsenpokal Elite Männer 2025 erfolgreich hochgeladen!|OK";
        QTest::newRow("one row") << QList<Zeile>{Zeile{}} << "DEMO" << ok << true;
        // Unlike the download, the upload removes outer blanks before it looks the code up.
        QTest::newRow("code with blanks is trimmed") << QList<Zeile>{Zeile{}} << "  DEMO " << ok << true;
        // The mark is set to "0" and the end date lies three days back. The upload asks only for
        // the mark, so results can be sent in after the matchday.
        z.abgelaufen = "0";
        z.bis = "-3";
        QTest::newRow("dates do not matter") << QList<Zeile>{z} << "DEMO" << ok << true;
        QTest::newRow("two rows") << QList<Zeile>{Zeile{}, Zeile{}} << "DEMO"
                                  << kUpload + "Daten konnten NICHT hochgeladen werden: Code mehrmals vorhanden!|OK|rot" << false;
    }
    void upload()
    {
        QFETCH(QList<Zeile>, rows);
        QFETCH(QString, code);
        QFETCH(QString, shown);
        QFETCH(bool, stored);
        veroeffentliche(rows);
        testsupport::CompetitionBuilder b(u->db());
        const testsupport::Competition c = b.tournament();
        // Gives three games a result of 4:2, so the export has results to carry and its text can
        // be checked for them.
        db::Query(u->db(), "update spiele set tore1 = '4', tore2 = '2', gespielt = 'J' where reihenfolge <= 3").exec();

        TFormUpload dlg;
        dlg.EToken->setText(code);
        dlg.Wettbewerbsname = c.name;
        dlg.Wettbewerb = QString::number(c.id);
        // Set before show(), which uses the matchday to fill in the responsible person's name.
        dlg.Spieltag = QString::number(c.matchdayId);
        dlg.show();
        QCOMPARE(dlg.EVerantwortlich->text(), QString("Gerd Hartmann"));
        dlg.EVerantwortlich->setText(QStringLiteral("  Gerd Hartmann, Kampfgericht "));
        const QMap<QString, int> vorher = zeilen(u->db());
        // The question is asked inside the click, so its answer has to be waiting already.
        dialogseam::queueAnswer(true);
        dlg.BitBtnUploadClick();
        QCOMPARE(meldungen(), (QStringList{kFrage, shown}));
        QVERIFY(dlg.isVisible());   // the dialog stays open for another upload

        // The export file is written in the refused cases too, as these checks run for every data
        // row. The blanks around the responsible person's name are kept in it.
        const QString file = u->folder() + "exportspielergebnisse.xml";
        const QByteArray exported = lies(file);
        QVERIFY(exported.contains("<Verantwortlicher>  Gerd Hartmann, Kampfgericht </Verantwortlicher>"));
        QVERIFY(exported.contains("<Tore1>4</Tore1>"));
        QCOMPARE(QFile::exists(u->folder() + "korvatwettbewerb.xsd"), true);   // fetched for the check
        if (stored) {
            db::Query q(m_sysdba, "select * from wettbewerbextern");
            q.open();
            QCOMPARE(q.blob("xmldateiergebnis"), exported);
            // A time within the last minute: the upload has to set it itself, and it must not lie
            // in the future.
            QCOMPARE(wert(m_sysdba, "select count(*) from wettbewerbextern "
                                    "where datediff(millisecond from uploadzeitpunkt to localtimestamp) between 0 and 60000"),
                     QString("1"));
        } else {
            QCOMPARE(wert(m_sysdba, "select count(*) from wettbewerbextern where xmldateiergebnis is not null "
                                    "or uploadzeitpunkt is not null"), QString("0"));
        }
        QCOMPARE(zeilen(u->db()), vorher);   // the local database is not changed
        QVERIFY(!DMKorvatSpiel->IBDBExtern.connected());
    }

    // The federation removes the code's row after the look-up and before the upload writes it
    // (here: as the upload's write starts the connection's second transaction, the look-up's being
    // the first): nothing arrives, and the dialog says so instead of "erfolgreich".
    void uploadToARowGoneAfterTheLookUp()
    {
        veroeffentliche({Zeile{}});
        testsupport::CompetitionBuilder b(u->db());
        const testsupport::Competition c = b.tournament();
        TestServer& s = TestServer::instance();
        // Counts the transactions of the connection in a session variable: the look-up makes it 1,
        // the write makes it 2 and the row is deleted just before it. Other users do not count, so
        // the administrator's statements leave the row alone. The delete right goes to the trigger
        // because USER_UPDOWN has none.
        s.isql(m_verband, "set term ^ ;\n"
                          "create trigger upload_verschwindet on transaction start as declare n integer; begin "
                          "if (current_user = 'USER_UPDOWN') then begin "
                          "n = coalesce(cast(rdb$get_context('USER_SESSION', 'transaktionen') as integer), 0) + 1; "
                          "rdb$set_context('USER_SESSION', 'transaktionen', n); "
                          "if (n = 2) then delete from wettbewerbextern where token = 'DEMO'; end end^\n"
                          "set term ; ^\n"
                          "grant delete on wettbewerbextern to trigger upload_verschwindet;\ncommit;\n");
        // Drops the trigger on leaving the function, also when a check fails and returns early.
        // Left in place it would delete the row in later tests.
        struct Weg {
            QString verband;
            ~Weg() { TestServer::instance().isql(verband, "drop trigger upload_verschwindet;\ncommit;\n"); }
        } weg{m_verband};

        TFormUpload dlg;
        dlg.EToken->setText("DEMO");
        dlg.Wettbewerbsname = c.name;
        dlg.Wettbewerb = QString::number(c.id);
        dlg.Spieltag = QString::number(c.matchdayId);
        dlg.show();
        // The row is there right before the click, so its absence afterwards comes from the
        // upload's second transaction.
        QCOMPARE(wert(m_sysdba, "select count(*) from wettbewerbextern where token = 'DEMO'"), QString("1"));
        dialogseam::queueAnswer(true);
        dlg.BitBtnUploadClick();
        QCOMPARE(meldungen(),
                 (QStringList{kFrage, kUpload + "Daten konnten NICHT hochgeladen werden: Code nicht mehr vorhanden!|OK|rot"}));
        QVERIFY(dlg.isVisible());
        m_sysdba.close();   // a fresh look at what the federation holds now
        QCOMPARE(wert(m_sysdba, "select count(*) from wettbewerbextern"), QString("0"));
        QVERIFY(!DMKorvatSpiel->IBDBExtern.connected());
    }

    void uploadRefusals()
    {
        veroeffentliche({Zeile{}});
        testsupport::CompetitionBuilder b(u->db());
        const testsupport::Competition c = b.tournament();
        {
            db::Database d;
            d.setDatabaseName(Installation::current().federationConnectionString());
            d.setUser("USER_UPDOWN");
            d.setPassword(m_passwort);
            db::Query l(d, "select count(*) as n, current_user as u, (select count(*) from mon$transactions where mon$attachment_id = current_connection) as t from wettbewerbextern");
            l.open();
            qDebug() << "DBG" << l.text("n") << l.text("u") << l.text("t");
            db::Query l2(d, "select count(*) as n, (select count(*) from mon$transactions where mon$attachment_id = current_connection) as t from wettbewerbextern");
            l2.open();
            qDebug() << "DBG2" << l2.text("n") << l2.text("t");
        }
        TFormUpload dlg;
        dlg.EToken->setText("DEMO");
        dlg.Wettbewerbsname = c.name;
        dlg.Wettbewerb = QString::number(c.id);
        dlg.Spieltag = QString::number(c.matchdayId + 99);   // no such matchday: nobody responsible
        dlg.show();
        QCOMPARE(dlg.EVerantwortlich->text(), QString());
        const QString file = u->folder() + "exportspielergebnisse.xml";

        // Offline: no question, no export.
        u->setOnline(false);
        // No answer is queued here, because the check of the connection comes before the question.
        dlg.BitBtnUploadClick();
        QCOMPARE(meldungen(), QStringList{kMeldung + "|Keine Internetverbindung vorhanden!!!"});
        QVERIFY(!QFile::exists(file));

        // No: nothing written.
        u->setOnline(true);
        dialogseam::queueAnswer(false);
        dlg.BitBtnUploadClick();
        QCOMPARE(meldungen(), QStringList{kFrage});
        QVERIFY(!QFile::exists(file));

        // The federation's schema rejects the file: nothing stored, the file stays.
        QByteArray strict = lies(schemaDatei());
        // Demands the value 3 for an element that was free text, which the exported file does not
        // meet. If the text to replace were not found, the schema would stay as it was and the
        // upload would go through, failing the next check.
        strict.replace("<xs:element name=\"Nebenversion\" type=\"xs:string\"/>",
                       "<xs:element name=\"Nebenversion\" type=\"xs:string\" fixed=\"3\"/>");
        HttpServer::Route r;
        r.body = strict;
        m_schemaServer->setRoute("/xsd/korvatwettbewerb.xsd", r);
        dialogseam::queueAnswer(true);
        dlg.BitBtnUploadClick();
        QCOMPARE(meldungen(), (QStringList{kFrage, "XML Validierung - Meldung|keine Korrekte XML-Datei laut aktueller Definition: "
                                                   "korvatwettbewerb.xsd !!!"}));
        QVERIFY(QFile::exists(file));
        QCOMPARE(ergebnis("DEMO", "xmldateiergebnis"), QString("<null>"));

        // A second upload replaces the first.
        r.body = lies(schemaDatei());
        m_schemaServer->setRoute("/xsd/korvatwettbewerb.xsd", r);
        dialogseam::queueAnswer(true);
        dlg.BitBtnUploadClick();
        // Kept as text and cast back to a timestamp in the later query, so the database itself
        // compares the two times.
        const QString erster = ergebnis("DEMO", "uploadzeitpunkt");
        QVERIFY(erster != "<null>");
        db::Query(u->db(), "update spiele set tore1 = '1', tore2 = '0', gespielt = 'J' where reihenfolge = 1").exec();
        // Puts time between the two uploads, as the check below wants a difference of at least one
        // millisecond.
        QTest::qWait(20);
        dialogseam::queueAnswer(true);
        dlg.BitBtnUploadClick();
        // Two questions and two results, one pair for each of the two uploads since the last call.
        QCOMPARE(meldungen().size(), 4);
        db::Query spaeter(m_sysdba, "select cast(datediff(millisecond from cast(:erster as timestamp) to uploadzeitpunkt) as integer) as d "
                                    "from wettbewerbextern");
        spaeter.setParam("erster", erster);
        spaeter.open();
        QVERIFY(spaeter.integer("d") > 0);
        QCOMPARE(ergebnis("DEMO", "xmldateiergebnis").toUtf8(), lies(file));
        QVERIFY(lies(file).contains("<Tore1>1</Tore1>"));

        // The federation does not let us in: reported, the dialog goes on.
        u->federationPassword = QStringLiteral("falsch");
        u->uebernehmeVerband();
        dialogseam::queueAnswer(true);
        dlg.BitBtnUploadClick();
        const QStringList shown = meldungen();
        QCOMPARE(shown.size(), 2);
        // The first box is the question: the federation is contacted after the user has said yes,
        // so a wrong password shows up only in the second box.
        QVERIFY2(shown[1].startsWith(kMeldung + "|Fehler bei der Verbindung zur Verbandsdatenbank:\n"), qPrintable(shown[1]));
        QVERIFY(dlg.isVisible());
    }

    void uploadMakeUp()
    {
        TFormUpload dlg;
        QCOMPARE(dlg.windowTitle(), QString("Upload Daten"));
        QCOMPARE(dlg.findChild<QLabel*>("LVerantwortlich")->text(), QString("Verantwortllch:"));
        QCOMPARE(dlg.findChild<QPushButton*>("BitBtnUpload")->text(), QString("&Upload"));
        QVERIFY(dlg.findChild<QPushButton*>("BitBtnUpload")->isDefault());
        QCOMPARE(dlg.findChild<QLineEdit*>("EToken")->maxLength(), 50);
        QCOMPARE(dlg.findChild<QLineEdit*>("EVerantwortlich")->maxLength(), 100);
        // The code field takes the focus by a click and is passed over by the Tab key.
        QCOMPARE(dlg.EToken->focusPolicy(), Qt::ClickFocus);
        dlg.Spieltag = QStringLiteral("1");
        dlg.EToken->setText("DEMO");
        dlg.show();
        QDir().mkpath(QStringLiteral(KORVAT_BINARY_DIR "/screenshots"));
        dlg.grab().save(QStringLiteral(KORVAT_BINARY_DIR "/screenshots/upload.png"));
        // Escape closes the dialog as rejected; nothing is uploaded and no question has to be
        // answered.
        QTest::keyClick(&dlg, Qt::Key_Escape);
        QVERIFY(!dlg.isVisible());
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
    }
};

// The dialogs are widgets, so the tests need a full application object and not just the core one.
QTEST_MAIN(TestVerband)
#include "test_verband.moc"
