#pragma once
// Shared by the main window's tests: a program folder with a fresh local database and the data
// module on it, the boxes recorded by the seam, the connectivity check switched on and off
// through loopback ports, a federation database as the program's own user, modal dialogs driven
// while they are open, and a test main on the application class of the program.
#include "common/defaulthandler.h"
#include "common/dialogseam.h"
#include "common/installation.h"
#include "common/mifehler.h"
#include "db/query.h"
#include "matchday/amethyst.h"
#include "matchday/dmkospiel.h"
#include "matchday/miscrolldbgrid2.h"
#include "platform/icmp.h"
#include "tests/support/httpserver.h"
#include "tests/support/testdb.h"
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

namespace hauptfenstertest {

// "kind|caption|text" of every box shown since the last call ("|OK" for an OK button).
inline QStringList meldungen()
{
    QStringList out;
    for (const auto& s : dialogseam::takeShown())
        out << s.kind + '|' + s.caption + '|' + s.text + (s.okButton ? QStringLiteral("|OK") : QString());
    return out;
}

// The first column of the first row, "<keine Zeile>" without a row, "<null>" for NULL.
inline QString wert(db::Database& d, const QString& sql)
{
    db::Query q(d, sql);
    q.open();
    if (q.isEmpty())
        return QStringLiteral("<keine Zeile>");
    const QString f = q.fieldNames().first();
    return q.isNull(f) ? QStringLiteral("<null>") : q.text(f);
}

// Every row of a query, columns joined by "|", rows in the query's order.
inline QStringList zeilen(db::Database& d, const QString& sql)
{
    db::Query q(d, sql);
    q.open();
    QStringList out;
    for (q.first(); !q.eof(); q.next()) {
        QStringList r;
        for (const QString& f : q.fieldNames())
            r << (q.isNull(f) ? QStringLiteral("<null>") : q.text(f));
        out << r.join('|');
    }
    return out;
}

inline void ausfuehren(db::Database& d, const QString& sql)
{
    db::Query q(d, sql);
    q.exec();
}

// The connectivity check through TCP on loopback: online when a port that accepts is asked
// (the database server's), offline when nobody listens on it.
inline void setzeOnline(bool online)
{
    platform::icmp::setDefaultOptions(
        {platform::icmp::Method::Tcp,
         {quint16(online ? testsupport::TestServer::instance().port() : testsupport::HttpServer::unusedPort())}});
}

// Parent of the watchers below; a test's watchers that never saw their dialog end with its fixture.
inline QObject& dialogWaechter()
{
    static QObject waechter;
    return waechter;
}

// Ends the watchers that are still waiting (for a dialog that was not to open).
inline void vergissDialoge() { qDeleteAll(dialogWaechter().children()); }

// A program folder with its settings and a fresh local database, the data module on it; the
// message and yes/no boxes go to the seam; offline unless told otherwise.
class Umgebung {
public:
    Umgebung()
    {
        if (!m_dir.isValid())
            qFatal("no temporary folder");
        dialogseam::enable();
        dialogseam::clear();
        setzeOnline(false);
        Installation inst = testsupport::TestServer::instance().installation(m_dir.path(), local.connection());
        inst.connectivityHost1 = QStringLiteral("127.0.0.1");
        inst.connectivityHost2 = QStringLiteral("127.0.0.1");
        Installation::setCurrent(inst);
        dm = std::make_unique<TDMKorvatSpiel>();
        DMKorvatSpiel = dm.get();
    }
    ~Umgebung()
    {
        vergissDialoge();
        DMKorvatSpiel = nullptr;
        dm.reset();
        dialogseam::clear();
    }

    db::Database& db() { return local.db(); }
    QString ordner() const { return Installation::current().programFolder; }

    // Points the installation at a federation database on the test server, reached as
    // USER_UPDOWN, whose softwareversion row names `version` (no row for a null text).
    void verband(const QString& version)
    {
        testsupport::TestServer& s = testsupport::TestServer::instance();
        static int nummer = 0;
        const QString verbindung = s.createDatabase(QStringLiteral("verband%1").arg(++nummer),
                                                    {QStringLiteral(KORVAT_BINARY_DIR "/schema/federation.sql")});
        QString passwort;
        for (int i = 0; i < 16; ++i)
            passwort += QChar('a' + QRandomGenerator::global()->bounded(26));
        QString sql = QStringLiteral("create or alter user USER_UPDOWN password '%1' using plugin Srp;\n").arg(passwort);
        if (!version.isNull())
            sql += QStringLiteral("insert into softwareversion (application, version, datenbank) values ('korvatspiel', '%1', '%2');\n")
                       .arg(version, QStringLiteral(KORVAT_VERSION_SHORT));
        s.isql(verbindung, sql + QStringLiteral("commit;\n"));
        Installation inst = Installation::current();
        inst.federationServer = QStringLiteral("localhost/%1").arg(s.port());
        inst.federationDatabase = verbindung.section(':', 1);
        inst.federationPassword = passwort;
        Installation::setCurrent(inst);
    }

    // The settings row as a download leaves it.
    void einstellungen(const QString& liveUpload, const QString& apiLink = {})
    {
        db::Query q(db(), "insert into korvatspiel (token, apilink, liveupload) values ('CODE', :Api, :Live)");
        q.setParam("Api", apiLink);
        q.setParam("Live", liveUpload);
        q.exec();
    }

    testsupport::TestDatabase local;
    std::unique_ptr<TDMKorvatSpiel> dm;

private:
    QTemporaryDir m_dir{QDir::tempPath() + "/korvat-haupt-XXXXXX"};
};

// Runs `aktion` on the next modal dialog of class T once it is open (the handler under test
// is then blocked in its exec()); the dialog must be closed by `aktion`.
template <class T>
void beimDialog(std::function<void(T*)> aktion, bool* gesehen = nullptr)
{
    auto* timer = new QTimer(&dialogWaechter());
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, aktion, gesehen] {
        auto* d = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!d || !d->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        if (gesehen)
            *gesehen = true;
        QPointer<T> offen(d);
        aktion(d);
        // A failed check returns from the action before it closes the dialog; close it, so the
        // test reports the failure instead of waiting on the modal window until it is killed.
        if (QTest::currentTestFailed() && offen && offen->isVisible())
            offen->reject();
    });
    timer->start();
}

// A screen of the given size for the offscreen platform, set before the application exists.
inline void bildschirm(int breite, int hoehe)
{
    static QTemporaryDir dir;
    const QString datei = dir.filePath(QStringLiteral("bildschirm.json"));
    QFile f(datei);
    if (f.open(QIODevice::WriteOnly))
        f.write(QStringLiteral("{\"screens\":[{\"name\":\"Halle\",\"x\":0,\"y\":0,\"width\":%1,\"height\":%2,\"logicalDpi\":96}]}")
                    .arg(breite)
                    .arg(hoehe)
                    .toUtf8());
    f.close();
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + datei).toUtf8());
}

}

// The program's application class, so that exceptions escaping a handler reach the default
// handler (recorded by the seam) as in the program; a 1920 x 1080 screen; the program's look.
#define KORVAT_HAUPTFENSTER_TEST_MAIN(Klasse)                    \
    int main(int argc, char** argv)                              \
    {                                                            \
        hauptfenstertest::bildschirm(1920, 1080);                \
        KorvatApplication app(argc, argv);                       \
        app.setApplicationName(QStringLiteral("KorvatSpiel"));   \
        SetzeStilAmethystKamri();                                \
        Klasse test;                                             \
        QTEST_SET_MAIN_SOURCE_PATH                               \
        return QTest::qExec(&test, argc, argv);                  \
    }
