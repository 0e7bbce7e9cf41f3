#pragma once
#include <QString>

// One login at the local database with the programs' own credentials, detached at once: what
// answers on the server's port is only our server when it lets us in.
enum class Anmeldung {
    Angenommen,   // logged in
    Abgewiesen,   // a Firebird server that refuses our login (unknown user, missing security context)
    Fremd,        // something that does not speak to us as our server does (another program)
    Anders,       // the login was taken, something else failed (the file, for instance): the connect says what
    Still,        // no answer within the wait: hung or busy, nothing can be told
};

Anmeldung anmelden(const QString& connection, const QString& password, int waitMs);
