#pragma once
#include <QString>
#include <sys/types.h>

// The settings of one installation, kept outside the database in the program folder's
// korvatspiel.ini (mode 0600, written by the setup): secrets and addresses of the peers.
struct Installation {
    QString programFolder;        // with trailing '/'
    // local database
    QString localPassword;
    int port = 0;
    QString serverBinary = QStringLiteral("/usr/sbin/firebird");
    QString localDatabase;        // absolute path of korvatspiel.gdb
    // federation database
    QString federationServer;     // "localhost/30500" or a host name
    QString federationDatabase;   // path on that server
    QString federationPassword;
    // live result service, schema files, connectivity check
    QString liveApiKey;
    QString schemaBaseUrl;        // e.g. "https://schema.example/xsd/"
    QString caBundle;             // trusted certificate authorities; empty: the system's
    QString connectivityHost1;
    QString connectivityHost2;

    static QString fileName() { return QStringLiteral("korvatspiel.ini"); }

    // Reads <folder>/korvatspiel.ini; missing keys keep their defaults.
    static Installation load(const QString& programFolder);
    void save() const;            // writes the file with mode 0600

    QString firebirdRoot() const { return programFolder + QStringLiteral("firebird"); }

    // The program folder's private server, started when nothing answers on its port. Returns
    // the pid of a server this process started, 0 when one was running; throws
    // std::runtime_error with a text for the user. A start that failed (the server program ended
    // or never answered, or another program holds the port) is not tried again for five seconds:
    // until then both fail at once with the same text. One that could not begin (not set up, not
    // installed) is looked at again at every call.
    // What answers on the port is ours when it takes our login (checked once per server and
    // password, on a thread of its own). A server of our root that does not take it is left
    // running, for another program may work on it with the right password: the connect says the
    // password does not fit. Only one that works with another security database than its root
    // names now is replaced by a fresh one.
    // ensureServer: start-up's bounded wait (about ten seconds) until the server accepts
    // connections and the login check has answered; a server that ends meanwhile ends the wait
    // at once. A server that does not take our password is no failure here.
    pid_t ensureServer() const;
    // ensureServerNoWait: for the connect handlers, so a server that died comes back at the next
    // statement. Waits only a moment (a fast server is used at once, one that ends at once says
    // why); a server still starting or a login check still under way fails the connect at once
    // and is followed on by the next call, which finds it answering, ended or past the bound,
    // without starting another. Nor does it wait for another thread's look.
    pid_t ensureServerNoWait() const;
    // Test seam: servers started from then on stay children of this process (and die with it).
    static void setServersDetached(bool detached);
    QString localConnectionString() const;        // "localhost/<port>:<path>"
    QString federationConnectionString() const;   // server, colon, database path

    // The settings the programs use; loaded from the executable's folder on first use.
    static const Installation& current();
    static void setCurrent(const Installation& installation);
};
