// Publishes the demo competition in the demo federation database: builds the demo tournament in
// a scratch local database, exports it as competition file, and stores it in the federation under
// the access code DEMO (valid from today on) together with the softwareversion row of this build.
//
//   korvat-demo PROGRAM_FOLDER SCRATCH_CONNECTION FEDERATION_CONNECTION
//
// Connections are "localhost/<port>:<path>" on the program folder's server; the SYSDBA password
// comes from the environment (ISC_PASSWORD), never from the command line.
#include "common/installation.h"
#include "db/database.h"
#include "db/error.h"
#include "db/query.h"
#include "exchange/kowettbewerbimport.h"
#include "matchday/dmkospiel.h"
#include "tests/support/builder.h"
#include <QApplication>
#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <stdexcept>

namespace {

// Serves the scratch and the federation database alike, so the one SYSDBA password has to fit
// both.
void connect(db::Database& d, const QString& connection, const QString& password)
{
    d.setDatabaseName(connection);
    d.setUser(QStringLiteral("SYSDBA"));
    d.setPassword(password);
}

// Returns the exported file as bytes rather than a path, because the temporary folder holding it
// is gone once this function ends. The name is set only after the file could be opened, and the
// pointer must not be null.
QByteArray demoDatei(const QString& programFolder, const QString& scratch, const QString& password, QString* name)
{
    db::Database local;
    connect(local, scratch, password);
    testsupport::CompetitionBuilder builder(local);
    const testsupport::Competition c = builder.tournament();
    // The demo takes place today.
    db::Query heute(local, "update wettbewerb set datum = :Datum, token = 'DEMO'");
    // Both updates run without a where clause and therefore change every row of wettbewerb and
    // spieltage; the scratch database must hold nothing worth keeping. The date goes in as ISO
    // text, for example "2031-03-09".
    heute.setParam("Datum", QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    heute.exec();
    db::Query tag(local, "update spieltage set datum = :Datum, token = 'DEMO'");
    tag.setParam("Datum", QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    tag.exec();
    local.close();

    // Only this copy of the settings is pointed at the scratch database. It has to be current
    // before the data module below is constructed, since that receives no connection data here.
    Installation inst = Installation::load(programFolder);
    // Takes everything after the first colon, so a drive letter survives:
    // "localhost/3050:C:\demo\s.fdb" gives "C:\demo\s.fdb". A connection without a colon gives an
    // empty path.
    inst.localDatabase = scratch.section(QLatin1Char(':'), 1);
    inst.localPassword = password;
    Installation::setCurrent(inst);
    TDMKorvatSpiel dm;
    // Declared before the holder and the file, so that it is destroyed after them: the file is
    // closed before the folder is deleted.
    QTemporaryDir tmp;
    if (!tmp.isValid())
        throw std::runtime_error("no temporary folder");
    const QString file = tmp.filePath(QStringLiteral("demo.xml"));
    TFormWettbewerbImport holder(nullptr, &dm);
    holder.Wettbewerb = QString::number(c.id);
    // False means that no competition has this id; database and file errors arrive as exceptions
    // and pass through to main.
    if (!holder.WettbewerbExport(file, false))
        throw std::runtime_error("the demo competition could not be exported");
    dm.IBDBKorvat.close();
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("the exported demo file cannot be read");
    *name = c.name;
    return f.readAll();
}

// Writes the version row and the competition row in one transaction, so a failure before the
// commit makes neither of them permanent.
void veroeffentliche(const QString& federation, const QString& password, const QByteArray& xml, const QString& name)
{
    db::Database fed;
    connect(fed, federation, password);
    db::Transaction tr(fed);
    // Matching on application keeps a repeated run from adding a second row: the existing
    // korvatspiel row gets the new version values.
    db::Query version(tr, "update or insert into softwareversion (application, version, datenbank) "
                          "values ('korvatspiel', :Version, :Datenbank) matching (application)");
    version.setParam("Version", QStringLiteral(KORVAT_VERSION));
    version.setParam("Datenbank", QStringLiteral(KORVAT_VERSION_SHORT));
    version.exec();

    // A demo row already published keeps its dates and any uploaded results.
    db::Query vorhanden(tr, "select wettbewerbextern_id from wettbewerbextern where token = 'DEMO' and art = 'Spieltag'");
    vorhanden.open();
    if (vorhanden.isEmpty()) {
        db::Query neu(tr, "insert into wettbewerbextern (token, art, gueltigvon, tokenabgelaufen, xmldatei, wettbewerbsname, apilink) "
                          "values ('DEMO', 'Spieltag', current_date, '0', :XMLDatei, :Name, '')");
        neu.setParamBlob("XMLDatei", xml);
        neu.setParam("Name", name);
        neu.exec();
    } else {
        // The start date can only move back: with today 10 March, a stored 1 March stays, while 1
        // April becomes 10 March. The coalesce is needed because minvalue yields null as soon as
        // one argument is null.
        db::Query neu(tr, "update wettbewerbextern set xmldatei = :XMLDatei, wettbewerbsname = :Name, "
                          "gueltigvon = minvalue(coalesce(gueltigvon, current_date), current_date) "
                          "where token = 'DEMO' and art = 'Spieltag'");
        neu.setParamBlob("XMLDatei", xml);
        neu.setParam("Name", name);
        neu.exec();
    }
    tr.commit();
}

}

// Exit code 2 means wrong arguments or a missing password, 1 a failed build, export or
// publication, 0 success.
int main(int argc, char** argv)
{
    // The export holder is a widget and needs a QApplication even though nothing is shown. The
    // platform must be chosen before that object is constructed; a value already set in the
    // environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Checked after the QApplication is constructed, which removes the options Qt itself
    // understands from argc and argv.
    if (argc != 4) {
        std::fprintf(stderr, "usage: korvat-demo PROGRAM_FOLDER SCRATCH_CONNECTION FEDERATION_CONNECTION\n");
        return 2;
    }
    const QString password = qEnvironmentVariable("ISC_PASSWORD");
    if (password.isEmpty()) {
        std::fprintf(stderr, "ISC_PASSWORD must hold the SYSDBA password\n");
        return 2;
    }
    try {
        QString name;
        const QByteArray xml = demoDatei(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]), password, &name);
        veroeffentliche(QString::fromLocal8Bit(argv[3]), password, xml, name);
        std::printf("Demo-Wettbewerb \"%s\" unter dem Code DEMO veröffentlicht (%lld Bytes).\n", qPrintable(name),
                    static_cast<long long>(xml.size()));
    } catch (const db::Error& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
