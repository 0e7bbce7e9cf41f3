#pragma once
#include <QString>
#include <chrono>
#include <future>

// One login at the local database with the programs' own credentials, detached at once: what
// answers on the server's port is only our server when it lets us in.
enum class Anmeldung {
    Angenommen,   // logged in
    Abgewiesen,   // a Firebird server that does not let us in (user or password unknown to its
                  // security database, or no security context for the database): which of its
                  // security databases it asked, the server's open files tell
    Netzfehler,   // the connection was refused or broke off during the login: a server shutting
                  // down or overloaded, or another program that does not speak to us as ours does
    Anders,       // the login was taken, something else failed (the file, for instance): the connect says what
    Still,        // no answer (yet): hung or busy, nothing can be told
};

// The login on a thread of its own, followed without holding the caller: a peer that takes the
// connection and says nothing holds only that thread. One login runs at a time; a probe asked
// while another's login has not ended begins its own once that one has.
class Anmeldeprobe {
public:
    Anmeldeprobe(const QString& connection, const QString& password);

    // The answer, waiting at most waitMs for it (beginning the login when it has not begun);
    // Still while none has come.
    Anmeldung antwort(int waitMs);
    // How long ago it was asked for first, and how long ago its answer came (-1: none yet).
    qint64 seitMs() const;
    qint64 antwortSeitMs() const;

private:
    using Uhr = std::chrono::steady_clock;
    struct Ergebnis {
        Anmeldung anmeldung;
        Uhr::time_point wann;
    };
    QByteArray m_connection;
    QByteArray m_password;
    Uhr::time_point m_seit;
    std::shared_future<Ergebnis> m_ergebnis;   // invalid until the login has begun
};

// One login, waited for at most waitMs.
Anmeldung anmelden(const QString& connection, const QString& password, int waitMs);
