/*
 * Gives a test one object that owns a throwaway database and a data module, publishes matching
 * installation settings and runs imports and exports against them. Free helpers beside it read
 * back boxes, row counts and single values, and a generator builds league files of a chosen size.
 * The settings are published before the data module is created, and DMKorvatSpiel points at that
 * module until the destructor runs. That pointer, the current installation and the box seam are
 * shared by the whole process, so two Umgebung objects alive at once would overwrite each other's
 * state.
 */
#pragma once
// Shared by the exchange tests: a local database with the data module on it, the messages shown,
// the row counts of every table, and the import and export through the holder.
#include "common/dialogseam.h"
#include "common/installation.h"
#include "db/query.h"
#include "exchange/kowettbewerbimport.h"
#include "platform/xml.h"
#include "matchday/dmkospiel.h"
#include "tests/support/testdb.h"
#include <QDir>
#include <QFile>
#include <QMap>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace austauschtest {

// KORVAT_SOURCE_DIR has to be a string literal macro, since it is joined to the path at compile
// time.
inline QString schemaDatei() { return QStringLiteral(KORVAT_SOURCE_DIR "/schema/korvatwettbewerb.xsd"); }
inline QString korpus(const QString& name) { return QStringLiteral(KORVAT_SOURCE_DIR "/tests/exchange/data/") + name; }

// "caption|text" of every box shown since the last call; red boxes end in "|rot", OK boxes in "|OK".
inline QStringList meldungen()
{
    QStringList out;
    // A box with both properties ends in "|OK|rot", in that order; expected texts in the tests
    // depend on it.
    for (const auto& s : dialogseam::takeShown())
        out << s.caption + '|' + s.text + (s.okButton ? QStringLiteral("|OK") : QString()) + (s.red ? QStringLiteral("|rot") : QString());
    return out;
}

// Rows of every table of the database, by table name.
inline QMap<QString, int> zeilen(db::Database& d)
{
    // The names are blank-padded CHAR columns, so trim keeps the map keys bare. Views are left out
    // because their counts would only repeat rows of the tables.
    db::Query t(d, "select trim(rdb$relation_name) as name from rdb$relations "
                   "where coalesce(rdb$system_flag, 0) = 0 and rdb$view_blr is null order by 1");
    t.open();
    QMap<QString, int> out;
    for (; !t.eof(); t.next()) {
        // Quoted, so that a table name in mixed case or equal to a keyword still works.
        db::Query n(d, QStringLiteral("select count(*) as n from \"%1\"").arg(t.text("name")));
        n.open();
        // An empty table gets an entry with 0, so two of these maps can be compared as a whole and
        // a table that was emptied or added shows up.
        out.insert(t.text("name"), n.integer("n"));
    }
    return out;
}

// First column of the first row as text; further rows and columns are ignored. The marker tells a
// result without rows from an empty value.
inline QString wert(db::Database& d, const QString& sql)
{
    db::Query q(d, sql);
    q.open();
    return q.isEmpty() ? QStringLiteral("<keine Zeile>") : q.text(q.fieldNames().first());
}

// A file that cannot be opened gives the same empty array as an empty file.
inline QByteArray lies(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces existing content. A failure ends the whole test process, so no test runs on with a
// missing or partial input file.
inline void schreibe(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// A large competition file ----------------------------------------------------------------

using platform::xml::addElement;

inline void ort(xmlNodePtr parent, const QString& halle)
{
    xmlNodePtr o = addElement(parent, "Austragungsort");
    addElement(o, "Hallenname", halle);
    addElement(o, "Strasse", "Am Sportpark 1");
    addElement(o, "PLZ", "09111");
    addElement(o, "Ort", "Chemnitz");
    addElement(o, "TelNr", "");
    addElement(o, "Verein", "RSV Chemnitz");
}

inline void kommissaer(xmlNodePtr parent, const QString& nach, const QString& vor, const QString& rolle)
{
    xmlNodePtr k = addElement(parent, "Kommissaer");
    addElement(k, "Nachname", nach);
    addElement(k, "Vorname", vor);
    addElement(k, "Eingesetzt", rolle);
}

// A league file of its own making: every team meets every other once on one matchday
// (teams * (teams - 1) / 2 games), each team with its players.
inline QByteArray grosseLiga(int teams, int spieler)
{
    platform::xml::Document doc;
    xmlNodePtr root = doc.setRoot("KorvatWettbewerb");
    addElement(root, "Hauptversion", "1");
    addElement(root, "Nebenversion", "2");
    addElement(root, "DatumZeit", "2025-03-01T12:00:00.000Z");
    xmlNodePtr daten = addElement(root, "Wettbewerbsdaten");
    // The first entry alone names std::pair: the list's element type is deduced from it, and the
    // bare braces after it convert to that type.
    for (auto [e, v] : {std::pair{"Wettbewerbsname", "Bundesliga"}, {"DateinameLive", ""}, {"Code", "BL"}, {"Datum", "2025-03-08"},
                        {"Beginn", "09:00"}, {"Veranstalter", "Bund"}, {"Ausrichter", "RSV Chemnitz"}, {"Spielklasse", "Elite Männer"},
                        {"Art", "Liga"}, {"Bemerkungen", ""}, {"Verantwortlicher", ""}})
        addElement(daten, e, QString::fromUtf8(v));
    ort(daten, "Sportpark Chemnitz");
    xmlNodePtr ms = addElement(root, "Mannschaften");
    for (int t = 1; t <= teams; ++t) {
        xmlNodePtr m = addElement(ms, "Mannschaft");
        addElement(m, "Mannschaftsname", QStringLiteral("Mannschaft %1").arg(t));
        addElement(m, "Verein", QStringLiteral("RV Verein %1").arg(t));
        addElement(m, "LV", "");
        addElement(m, "Gesetzt", QString::number(t));
        addElement(m, "Ausserkonkurrenz", "0");
        addElement(m, "Spielt", "0");
        for (int p = 1; p <= spieler; ++p) {
            xmlNodePtr s = addElement(m, "Sportler");
            // Surnames repeat from team to team; the first name carries the team number, which
            // keeps the full names distinct.
            addElement(s, "Nachname", QStringLiteral("Spieler%1").arg(p));
            addElement(s, "Vorname", QStringLiteral("Mannschaft%1").arg(t));
            for (const char* e : {"Gebdat", "Strasse", "PLZ", "LKZ", "Ort", "Telefon", "Fax", "Mobil", "EMail", "KRLizenz"})
                addElement(s, e, "");
            // Team 347, player 1 gets 10034701. The numbers stay unique up to 100 players a team;
            // player 101 of team 1 would get 10000201, the number of player 1 of team 2.
            addElement(s, "UCI-Id", QString::number(10000000 + t * 100 + p));
            for (auto [e, v] : {std::pair{"IstKampfrichter", "0"}, {"IstSportler", "1"}, {"Art", ""}, {"IstVereinsAdresse", "0"},
                                {"IstStaffelleiter", "0"}, {"WQVLizenz", ""}})
                addElement(s, e, v);
        }
    }
    xmlNodePtr sp = addElement(root, "Spiele");
    int nr = 0;
    for (int a = 1; a <= teams; ++a)
        for (int b = a + 1; b <= teams; ++b) {
            xmlNodePtr s = addElement(sp, "Spiel");
            addElement(s, "Spielname", "");
            addElement(s, "Reihenfolge", QString::number(++nr));
            // Games refer to teams by name, so this text must stay the same as the Mannschaftsname
            // written above.
            addElement(s, "Mannschaft1", QStringLiteral("Mannschaft %1").arg(a));
            addElement(s, "Mannschaft2", QStringLiteral("Mannschaft %1").arg(b));
            // Not yet played: no scores and Gespielt "N". Spieltag "1" is the Tag of the single
            // matchday written below.
            for (auto [e, v] : {std::pair{"Tore1", ""}, {"Tore2", ""}, {"Gespielt", "N"}, {"Art", ""}, {"Spieltag", "1"},
                                {"Spielort", "1"}, {"Nichtanwesend1", "0"}, {"Nichtanwesend2", "0"}})
                addElement(s, e, v);
        }
    xmlNodePtr ks = addElement(root, "Kommissaere");
    kommissaer(ks, "Hartmann", "Gerd", "Hauptschiedsrichter");
    kommissaer(ks, "Nötzold", "Klaus", "Schiedsrichter");
    xmlNodePtr tage = addElement(root, "Spieltage");
    xmlNodePtr t = addElement(tage, "Spieltag");
    addElement(t, "Tag", "1");
    addElement(t, "Ort", "1");
    addElement(t, "Datum", "2025-03-08");
    ort(t, "Sportpark Chemnitz");
    for (const char* e : {"Beginn", "Gruppe1", "Gruppe2", "Token", "Verantwortlich", "Bemerkungen"})
        addElement(t, e, "");
    kommissaer(t, "Scheibner", "Ines", "Hauptschiedsrichter");
    kommissaer(t, "Roßberg", "Dieter", "Schiedsrichter");
    return doc.toUtf8();
}

// A program folder, a local database and the data module on both; the boxes go to the seam.
class Umgebung {
public:
    explicit Umgebung(const QString& folder) : m_folder(QDir(folder).absolutePath() + '/')
    {
        QDir().mkpath(m_folder);
        dialogseam::enable();
        dialogseam::clear();
        // dm is still null here, so this creates the database and publishes the settings without
        // closing any connection.
        neueDatenbank();
        dm = std::make_unique<TDMKorvatSpiel>();
        // A plain pointer without ownership; dm keeps the module alive.
        DMKorvatSpiel = dm.get();
    }
    ~Umgebung()
    {
        // Cleared first, so that nothing reaches the module through the global while it is being
        // destroyed. Boxes nobody fetched are dropped below and cannot turn up in the next test.
        DMKorvatSpiel = nullptr;
        dm.reset();
        dialogseam::clear();
    }

    // A fresh local database becomes the installation's; the data module connects to it next.
    void neueDatenbank()
    {
        // The old database object is destroyed by this assignment, so a reference taken from db()
        // earlier must not be used afterwards.
        local = std::make_unique<testsupport::TestDatabase>();
        einstellen();
        if (dm)
            dm->IBDBKorvat.close();
    }
    // Connectivity check answered by 127.0.0.1, or by a name that does not exist.
    void setOnline(bool online)
    {
        m_online = online;
        einstellen();
    }
    // The federation fields below take effect; the next federation statement connects anew.
    void uebernehmeVerband()
    {
        // Setting the fields alone changes nothing; they count once copied into the current
        // installation. Closing the connection afterwards keeps the next statement from running on
        // one opened with the old values.
        einstellen();
        dm->IBDBExtern.close();
    }

    QString folder() const { return m_folder; }
    db::Database& db() { return local->db(); }

    bool importiere(const QString& file, const QString& name)
    {
        // A new holder for each call, so no field set for one import or export carries over to the
        // next.
        TFormWettbewerbImport holder(nullptr, dm.get());
        return holder.WettbewerbImport(file, name);
    }
    // wettbewerb is the competition's id as text, as wettbewerbId() returns it. The holder takes
    // it through its fields, which must be set before the export call.
    bool exportiere(const QString& file, const QString& wettbewerb, const QString& verantwortlich = {}, bool meldung = false)
    {
        TFormWettbewerbImport holder(nullptr, dm.get());
        holder.Wettbewerb = wettbewerb;
        holder.Verantwortlich = verantwortlich;
        return holder.WettbewerbExport(file, meldung);
    }
    // The lowest id; without a competition the result is the "<keine Zeile>" marker, not an empty
    // string.
    QString wettbewerbId() { return wert(db(), QStringLiteral("select first 1 id from wettbewerb order by id")); }

    // Declared before dm, so that even by default destruction order the module would go before the
    // database it is connected to.
    std::unique_ptr<testsupport::TestDatabase> local;
    std::unique_ptr<TDMKorvatSpiel> dm;
    QString federationServer, federationDatabase, federationPassword, schemaBaseUrl, caBundle;

private:
    void einstellen()
    {
        // Built anew from the test server's settings each time, not amended: a change made
        // directly to the current installation is lost at the next call, so a lasting setting
        // needs a member copied here. local must already exist.
        Installation inst = testsupport::TestServer::instance().installation(m_folder, local->connection());
        inst.connectivityHost1 = QStringLiteral("verbandstest");
        // Names under .invalid are reserved never to resolve, so the offline case does not depend
        // on the network of the machine running the test.
        inst.connectivityHost2 = m_online ? QStringLiteral("127.0.0.1") : QStringLiteral("korvat-unbekannt.invalid");
        inst.federationServer = federationServer;
        inst.federationDatabase = federationDatabase;
        inst.federationPassword = federationPassword;
        inst.schemaBaseUrl = schemaBaseUrl;
        inst.caBundle = caBundle;
        Installation::setCurrent(inst);
    }

    QString m_folder;
    bool m_online = true;
};

}
