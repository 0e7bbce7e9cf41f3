#pragma once
#include "common/installation.h"
#include "db/database.h"
#include <QString>
#include <QStringList>
#include <memory>

namespace testsupport {

// One private Firebird server per test executable on a free loopback port with a generated
// password, started at first use and stopped when the executable ends. Every database is a
// fresh copy of the local schema (built once per run from the build's schema script).
class TestServer {
public:
    static TestServer& instance();
    ~TestServer();

    int port() const { return m_port; }
    QString password() const { return m_password; }
    QString dir() const;          // scratch folder of this run, with trailing '/'
    QString root() const;         // the server root (firebird.conf, security database)

    QString freshDatabase(const QString& name = {});   // connection string of a new copy
    QString createDatabase(const QString& name, const QStringList& scripts);   // from isql scripts
    void configure(db::Database& d, const QString& connection) const;

    // Settings for code under test that reads the installation (a folder with its ini file).
    Installation installation(const QString& programFolder, const QString& localConnection) const;
    // Makes the installation's firebird/ this server's root, so the code under test can start a
    // killed server as its own (it stays a child of the test and dies with it).
    void adoptServer(const Installation& installation) const;

    // The match day's bad moment: the server dies (SIGKILL, no shutdown) and is started again.
    // A server started meanwhile by the code under test (the programs start it before they
    // connect) is killed just the same.
    void killServer();
    void startServer();
    // Sends a signal to the servers killServer would kill (SIGSTOP: a server that keeps its socket
    // open and answers nothing; SIGCONT ends that). Returns how many got it.
    int signalServer(int signal);

    // Makes a server root of its own (configuration for the port, security database whose SYSDBA
    // has the password), as the setup makes the program folder's.
    void makeServerRoot(const QString& root, int port, const QString& password) const;

    // Runs isql against a database, for tests that play another program's part.
    QString isql(const QString& connection, const QString& sql) const;

private:
    TestServer();
    struct Impl;
    std::unique_ptr<Impl> d;
    int m_port = 0;
    QString m_password;
};

// A fresh local database with its own open connection.
class TestDatabase {
public:
    TestDatabase();
    db::Database& db() { return m_db; }
    QString connection() const { return m_connection; }
    void connect(db::Database& other) const { TestServer::instance().configure(other, m_connection); }
    QString path() const { return m_connection.section(':', 1); }

private:
    QString m_connection;
    db::Database m_db;
};

// The first row of a select as "a|b|c" (NULL as "<null>"), "<keine Zeile>" without a row, and
// "<Fehler …>" when the select fails (during an outage), so it serves inside a wait for a value.
QString zeile(db::Database& d, const QString& select);

}
