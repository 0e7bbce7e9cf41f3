#include "common/installation.h"
#include "common/anmeldeprobe.h"
#include "platform/dbserver.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QFileInfo>
#include <stdexcept>
#include <string>
#include <QSettings>
#include <QThread>
#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>

namespace {
bool g_detached = true;
// No new start for so long after a failed one. A start no longer holds the windows, so the pause
// only keeps a program that cannot start from being started at every retry; it stays short, so a
// server that can run again (its configuration put back) is up within a few retries.
constexpr qint64 kStartPauseMs = 5000;
constexpr int kStartBoundMs = 10000;      // how long a started server may take to answer
// How long one look may wait: a real server answers within milliseconds and one that cannot
// start ends as fast, so a connect learns either at once; a slower one is left starting.
constexpr int kLookMs = 250;
// How long the login that tells our server from another program may take: ours answers in
// milliseconds, and one that says nothing is no reason to hold anybody (start-up waits for it no
// longer than a window waits for the database). It runs on a thread of its own; a look waits for
// it at most as long as the look may take.
constexpr int kLoginWaitMs = 1000;
// How old a refusal may be when it is judged: the server still holds the security database it
// asked then.
constexpr qint64 kFreshAnswerMs = 10000;

std::optional<Installation>& currentSlot()
{
    static std::optional<Installation> slot;
    return slot;
}
}

Installation Installation::load(const QString& folder)
{
    Installation i;
    i.programFolder = QDir(folder).absolutePath() + '/';
    QSettings s(i.programFolder + fileName(), QSettings::IniFormat);
    i.localPassword = s.value("local/password").toString();
    i.port = s.value("local/port", 0).toInt();
    i.serverBinary = s.value("local/server_binary", i.serverBinary).toString();
    i.localDatabase = s.value("local/database", i.programFolder + "korvatspiel.gdb").toString();
    i.federationServer = s.value("federation/server").toString();
    i.federationDatabase = s.value("federation/database", QStringLiteral("c:\\pedalis\\korvat\\KORVAT.GDB")).toString();
    i.federationPassword = s.value("federation/password").toString();
    i.liveApiKey = s.value("live/api_key").toString();
    i.schemaBaseUrl = s.value("schema/base_url").toString();
    i.caBundle = s.value("schema/ca_bundle").toString();
    i.connectivityHost1 = s.value("connectivity/host1").toString();
    i.connectivityHost2 = s.value("connectivity/host2").toString();
    return i;
}

void Installation::save() const
{
    const QString path = programFolder + fileName();
    {
        // Create it private before any secret is written into it.
        QFile f(path);
        if (!f.exists() && f.open(QIODevice::WriteOnly))
            f.close();
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    }
    {
        QSettings s(path, QSettings::IniFormat);
        s.setValue("local/password", localPassword);
        s.setValue("local/port", port);
        s.setValue("local/server_binary", serverBinary);
        s.setValue("local/database", localDatabase);
        s.setValue("federation/server", federationServer);
        s.setValue("federation/database", federationDatabase);
        s.setValue("federation/password", federationPassword);
        s.setValue("live/api_key", liveApiKey);
        s.setValue("schema/base_url", schemaBaseUrl);
        s.setValue("schema/ca_bundle", caBundle);
        s.setValue("connectivity/host1", connectivityHost1);
        s.setValue("connectivity/host2", connectivityHost2);
    }
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

QString Installation::localConnectionString() const
{
    return QStringLiteral("localhost/%1:%2").arg(port).arg(localDatabase);
}

QString Installation::federationConnectionString() const
{
    return federationServer + ':' + federationDatabase;
}

const Installation& Installation::current()
{
    auto& slot = currentSlot();
    if (!slot)
        slot = load(QCoreApplication::applicationDirPath());
    return *slot;
}

void Installation::setCurrent(const Installation& installation) { currentSlot() = installation; }

namespace {

// A start or a login check still under way: the connect fails, the start is not a failure.
struct StillStarting : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// Our server runs and does not take the password of the settings: the connect says so, the
// server is left as it is (another program may work on it with the right one).
struct WrongPassword : std::runtime_error {
    using std::runtime_error::runtime_error;
};

const char* const kStarting = "Der Datenbankserver wird gestartet und antwortet noch nicht.";
const char* const kChecking = "Der Datenbankserver wird noch geprüft.";

// The login the verdict is about: the listener on our port (a new server is a new listener) and
// our connection and password.
struct LoginKey {
    QByteArray listener;
    QString connection;
    QString password;
    bool operator==(const LoginKey&) const = default;
};

// The server start this process follows and the last start that failed. The windows retry every
// few seconds; a start that failed is not tried again for a few seconds, and until then a
// connect fails at once with the same text (a server that answers again is used at once).
struct ServerStarts {
    // The connect handlers may run on other threads than start-up; one that must not wait does
    // not wait for another's look either.
    std::mutex mutex;
    std::unique_ptr<platform::ServerStart> start;
    QElapsedTimer lastFailure;
    std::string lastText;
    int lastPort = 0;
    // What the login told (ours, or our password refused), kept for that listener and password,
    // and the login under way for another one.
    LoginKey judged;
    Anmeldung verdict = Anmeldung::Still;
    LoginKey probing;
    std::unique_ptr<Anmeldeprobe> probe;
    QElapsedTimer lockedSince;  // since when the root's lock is held by a server that does not answer
    QElapsedTimer lockedSeen;   // when that was last seen
};

ServerStarts& serverStarts()
{
    static ServerStarts s;
    return s;
}

// Stops a server of our root for good; one this process started is reaped with it.
void stopServer(ServerStarts& s, pid_t pid)
{
    if (s.start && s.start->pid() == pid)
        s.start.reset();   // handed on, so the stop reaps it
    platform::stopServer(pid, kLookMs);
}

QString wrongPasswordText(const Installation& inst)
{
    return QStringLiteral("Das Passwort in %1 passt nicht zum Datenbankserver dieses Programmordners (Port %2). "
                          "Das Passwort dort berichtigen; der Datenbankserver läuft weiter.")
        .arg(inst.programFolder + Installation::fileName())
        .arg(inst.port);
}

// Something answers on our port. True: it is our server, or one of its kind that the connect is
// to try (silent, or a login that broke off). False: it was a server of our root working with
// another security database, and it has been stopped, or it has gone: a fresh one is to be
// started. Throws StillStarting while the login has not answered, WrongPassword when our server
// does not take our password, and the text for the user when another program holds the port.
bool letsUsIn(ServerStarts& s, const Installation& inst, const platform::ServerConfig& config, int waitMs)
{
    const LoginKey key{platform::listenerOf(config.port), inst.localConnectionString(), inst.localPassword};
    if (!key.listener.isEmpty() && key == s.judged) {
        if (s.verdict == Anmeldung::Abgewiesen)
            throw WrongPassword(wrongPasswordText(inst).toStdString());
        return true;
    }
    // The login runs on a thread of its own and is waited for only as long as the look may take;
    // the next look takes its answer. A refusal is judged while the server still holds the
    // security database it asked (it keeps it open for a minute), else it is asked again.
    if (!s.probe || !(key == s.probing) || s.probe->antwortSeitMs() > kFreshAnswerMs) {
        s.probe = std::make_unique<Anmeldeprobe>(key.connection, key.password);
        s.probing = key;
    }
    const Anmeldung login = s.probe->antwort(int(std::clamp<qint64>(kLoginWaitMs - s.probe->seitMs(), 0, waitMs)));
    if (login == Anmeldung::Still && s.probe->seitMs() < kLoginWaitMs)
        throw StillStarting(kChecking);
    if (login != Anmeldung::Still)
        s.probe.reset();
    const auto judge = [&] {
        s.judged = key;
        s.verdict = login;
    };
    const pid_t holder = login == Anmeldung::Angenommen || login == Anmeldung::Anders ? 0 : platform::portHolder(config.port);
    const bool ourServer = holder && platform::isServerOf(holder, config.root, config.binary);
    switch (login) {
    case Anmeldung::Angenommen:
    case Anmeldung::Anders:
        judge();
        return true;
    case Anmeldung::Abgewiesen:
        if (!ourServer)
            break;   // a database server of another root (the system's, say) on our port
        if (platform::hasOtherSecurityDatabase(holder, config.root)) {
            // Started before its root's security database changed: only a fresh start serves.
            stopServer(s, holder);
            return false;
        }
        judge();
        throw WrongPassword(wrongPasswordText(inst).toStdString());
    case Anmeldung::Netzfehler:
        // Our server shutting down or overloaded: the connect meets what the login met.
        if (ourServer)
            return true;
        break;
    case Anmeldung::Still:
        // A database server that says nothing is hung or busy: the connect itself finds out,
        // without us holding it longer. Another program that says nothing is still another program.
        if (!holder || platform::runsProgram(holder, config.binary))
            return true;
        break;
    }
    if (!holder && !platform::serverAnswers(config.port))
        return false;   // it has gone meanwhile
    throw std::runtime_error(platform::portTakenText(config.port).toStdString());
}

// One look at the program folder's server, waiting at most waitMs: starts it when nothing
// answers and no start is under way or paused. One that may not wait (mayWait false) does not
// wait for another thread's look either.
pid_t lookAtServer(const Installation& inst, int waitMs, bool mayWait)
{
    ServerStarts& s = serverStarts();
    std::unique_lock lock(s.mutex, std::defer_lock);
    if (mayWait)
        lock.lock();
    else if (!lock.try_lock())
        throw StillStarting(kChecking);
    platform::reapServers();   // ours that someone else stopped leave no zombie
    // The resolved root: the server keeps its lock folder by this path for as long as it runs.
    const QString resolved = QFileInfo(inst.firebirdRoot()).canonicalFilePath();
    const platform::ServerConfig config{resolved.isEmpty() ? inst.firebirdRoot() : resolved, inst.port, inst.serverBinary};
    // A failed start holds off the next one, and its text is what a connect says meanwhile.
    const auto failed = [&](const std::string& text) {
        s.lastText = text;
        s.lastPort = config.port;
        s.lastFailure.start();
        return std::runtime_error(text);
    };
    // A start for another folder is not followed on; one that served and has ended since is
    // simply started again.
    if (s.start && (s.start->port() != config.port || s.start->root() != config.root ||
                    (s.start->answered() && s.start->ended())))
        s.start.reset();
    if (!s.start || s.start->answered()) {
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            if (platform::serverAnswers(config.port)) {
                s.lockedSince.invalidate();
                bool ours = false;
                try {
                    ours = letsUsIn(s, inst, config, waitMs);
                } catch (const StillStarting&) {
                    throw;
                } catch (const WrongPassword&) {
                    s.lastFailure.invalidate();   // the server runs: no start failed
                    throw;
                } catch (const std::runtime_error& e) {
                    throw failed(e.what());
                }
                if (ours) {
                    s.lastFailure.invalidate();   // whoever started it: the next failure is news again
                    return 0;
                }
                s.lastFailure.invalidate();       // a fresh start is due at once
            }
            if (s.lastFailure.isValid() && s.lastPort == config.port && s.lastFailure.elapsed() < kStartPauseMs)
                throw std::runtime_error(s.lastText);
            try {
                s.start = std::make_unique<platform::ServerStart>(config, g_detached, kStartBoundMs);
                s.lockedSince.invalidate();
                break;
            } catch (const platform::StartUnderWay&) {
                // Another program's start, or a server of this root that does not answer (yet).
                // Counted while it is seen again and again, not from a look long ago.
                if (!s.lockedSince.isValid() || !s.lockedSeen.isValid() || s.lockedSeen.elapsed() > kStartPauseMs)
                    s.lockedSince.start();
                s.lockedSeen.start();
                if (s.lockedSince.elapsed() >= kStartBoundMs) {
                    // It had all the time a start is given: what holds the lock serves nobody.
                    for (const pid_t stuck : platform::serversOf(config.root, config.binary))
                        stopServer(s, stuck);
                    s.lockedSince.invalidate();
                } else if (clock.elapsed() >= waitMs) {
                    throw StillStarting(kStarting);
                } else {
                    QThread::msleep(20);
                }
            } catch (const platform::PortTaken& e) {
                throw failed(e.what());
            } catch (const std::runtime_error&) {
                // Nothing was started (not set up, not installed): looking again costs nothing,
                // so a configuration put back is used at the next call, without a pause.
                throw;
            }
        }
    }
    switch (s.start->wait(waitMs)) {
    case platform::ServerStart::State::Answers:
        s.lastFailure.invalidate();
        return s.start->pid();
    case platform::ServerStart::State::Starting:
        throw StillStarting(kStarting);
    case platform::ServerStart::State::Failed:
        break;
    }
    const std::string reason = s.start->reason().toStdString();
    s.start.reset();
    throw failed(reason);
}

}

pid_t Installation::ensureServer() const
{
    // Looks again and again, for as long as a start or the login check is under way; its bound
    // ends it, and one of another program is given as long. A server that does not take our
    // password runs: the connect says so.
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        try {
            return lookAtServer(*this, kLookMs, true);
        } catch (const WrongPassword&) {
            return 0;
        } catch (const StillStarting&) {
            if (clock.elapsed() > kStartBoundMs + kLookMs)
                throw std::runtime_error(QStringLiteral("Der Datenbankserver antwortet nicht auf Port %1 (nach %2 Sekunden).")
                                             .arg(port)
                                             .arg(kStartBoundMs / 1000)
                                             .toStdString());
        }
    }
}

pid_t Installation::ensureServerNoWait() const { return lookAtServer(*this, kLookMs, false); }

void Installation::setServersDetached(bool detached) { g_detached = detached; }
