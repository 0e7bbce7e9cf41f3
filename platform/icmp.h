#pragma once
#include <QList>
#include <QString>
#include <QtGlobal>
#include <cstddef>

// ICMP echo over IPv4 and a bounded host lookup.
//
// The echo goes through an unprivileged ICMP socket where the system grants one (the user's group
// lies in net.ipv4.ping_group_range), else through a raw ICMP socket where the process may open
// one. Where neither is allowed, a TCP connection to the host stands in (ports 443 and 80 tried
// side by side, same time-out): only an accepted connection counts as an answer, so that a user
// without ping rights is not always offline.
namespace platform::icmp {

enum class Method {
    Automatic,   // datagram, else raw, else TCP
    Datagram,    // unprivileged ICMP socket only
    Raw,         // raw ICMP socket only
    Tcp          // TCP connection only
};

struct Options {
    Method method = Method::Automatic;
    QList<quint16> tcpPorts{443, 80};
};

// The options an echo without explicit options uses (process-wide, for the UI thread and tests).
Options defaultOptions();
void setDefaultOptions(const Options& options);

// Whether this process may open a socket of that method now (Tcp and Automatic: always).
bool methodAvailable(Method method);

enum class Outcome {
    Reply,          // an echo reply (or an accepted connection) came back
    Unreachable,    // an ICMP error came back (or every connection was refused)
    TimedOut,       // nothing came back in time
    Failed          // the request could not be sent: no socket, no route, bad address
};

struct EchoResult {
    Outcome outcome = Outcome::Failed;
    int roundTripMs = -1;    // with Reply: whole milliseconds, 0 for under one
    Method used = Method::Automatic;
};

// One echo request to an IPv4 address in host byte order; waits at most timeoutMs for the answer.
EchoResult echo(quint32 address, int timeoutMs, const Options& options);
EchoResult echo(quint32 address, int timeoutMs);

enum class LookupStatus {
    Found,
    NotFound,     // the name does not exist
    TryAgain,     // temporary failure, or no answer within the time-out
    Failed        // any other failure
};

struct LookupResult {
    LookupStatus status = LookupStatus::Failed;
    quint32 address = 0xFFFFFFFFu;   // first IPv4 address, host byte order; 0xFFFFFFFF when none
};

// The Internet checksum (RFC 1071) of an ICMP message.
quint16 checksum(const unsigned char* data, size_t size);

// Looks an IPv4 address up for name (an empty name means this computer), waiting at most
// timeoutMs; a lookup still running then is left to finish on its own.
LookupResult lookup(const QString& name, int timeoutMs);

}
