#pragma once
// Shared by the exchange tests: a local database with the data module on it, the messages shown,
// the row counts of every table, and the import and export through the holder.
#include "common/dialogseam.h"
#include "common/installation.h"
#include "db/query.h"
#include "exchange/kowettbewerbimport.h"
#include "matchday/dmkospiel.h"
#include "tests/support/testdb.h"
#include <QDir>
#include <QFile>
#include <QMap>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace austauschtest {

inline QString schemaDatei() { return QStringLiteral(KORVAT_SOURCE_DIR "/schema/korvatwettbewerb.xsd"); }
inline QString korpus(const QString& name) { return QStringLiteral(KORVAT_SOURCE_DIR "/tests/exchange/data/") + name; }

// "caption|text" of every box shown since the last call; red boxes end in "|rot", OK boxes in "|OK".
inline QStringList meldungen()
{
    QStringList out;
    for (const auto& s : dialogseam::takeShown())
        out << s.caption + '|' + s.text + (s.okButton ? QStringLiteral("|OK") : QString()) + (s.red ? QStringLiteral("|rot") : QString());
    return out;
}

// Rows of every table of the database, by table name.
inline QMap<QString, int> zeilen(db::Database& d)
{
    db::Query t(d, "select trim(rdb$relation_name) as name from rdb$relations "
                   "where coalesce(rdb$system_flag, 0) = 0 and rdb$view_blr is null order by 1");
    t.open();
    QMap<QString, int> out;
    for (; !t.eof(); t.next()) {
        db::Query n(d, QStringLiteral("select count(*) as n from \"%1\"").arg(t.text("name")));
        n.open();
        out.insert(t.text("name"), n.integer("n"));
    }
    return out;
}

inline QString wert(db::Database& d, const QString& sql)
{
    db::Query q(d, sql);
    q.open();
    return q.isEmpty() ? QStringLiteral("<keine Zeile>") : q.text(q.fieldNames().first());
}

inline QByteArray lies(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void schreibe(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// A program folder, a local database and the data module on both; the boxes go to the seam.
class Umgebung {
public:
    explicit Umgebung(const QString& folder) : m_folder(QDir(folder).absolutePath() + '/')
    {
        QDir().mkpath(m_folder);
        dialogseam::enable();
        dialogseam::clear();
        neueDatenbank();
        dm = std::make_unique<TDMKorvatSpiel>();
        DMKorvatSpiel = dm.get();
    }
    ~Umgebung()
    {
        DMKorvatSpiel = nullptr;
        dm.reset();
        dialogseam::clear();
    }

    // A fresh local database becomes the installation's; the data module connects to it next.
    void neueDatenbank()
    {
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
        einstellen();
        dm->IBDBExtern.close();
    }

    QString folder() const { return m_folder; }
    db::Database& db() { return local->db(); }

    bool importiere(const QString& file, const QString& name)
    {
        TFormWettbewerbImport holder(nullptr, dm.get());
        return holder.WettbewerbImport(file, name);
    }
    bool exportiere(const QString& file, const QString& wettbewerb, const QString& verantwortlich = {}, bool meldung = false)
    {
        TFormWettbewerbImport holder(nullptr, dm.get());
        holder.Wettbewerb = wettbewerb;
        holder.Verantwortlich = verantwortlich;
        return holder.WettbewerbExport(file, meldung);
    }
    QString wettbewerbId() { return wert(db(), QStringLiteral("select first 1 id from wettbewerb order by id")); }

    std::unique_ptr<testsupport::TestDatabase> local;
    std::unique_ptr<TDMKorvatSpiel> dm;
    QString federationServer, federationDatabase, federationPassword, schemaBaseUrl, caBundle;

private:
    void einstellen()
    {
        Installation inst = testsupport::TestServer::instance().installation(m_folder, local->connection());
        inst.connectivityHost1 = QStringLiteral("verbandstest");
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
