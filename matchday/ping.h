#pragma once
#include "platform/icmp.h"
#include <QString>
#include <QtGlobal>

// One ICMP echo to a host with the result codes the callers test: the round-trip time in
// milliseconds (0 or more), -1 when no answer came in time or the name is not found, -2 for every
// other failure. The echo method (ICMP socket, raw socket, TCP stand-in) is platform::icmp's.
namespace Ping {

constexpr int NoAnswer = -1;
constexpr int Failure = -2;

// Looks name up within timeoutMs; false when not found, address then 0xFFFFFFFF.
bool GetIPByName(const QString& name, quint32& address, int timeoutMs = 1000);

int Execute(quint32 address, quint16 timeoutMs);                 // IPv4 address, host byte order
int Execute(const QString& host, quint16 timeoutMs);              // the lookup is bounded by timeoutMs too
int Execute(const QString& host, quint16 timeoutMs, const platform::icmp::Options& options);

}

// The connectivity check. Every caller passes the public test host name as ziel; that name is
// replaced by the connectivity host, and any other name is pinged unchanged. One echo with the
// time-out; any reply counts as a connection, also one under a millisecond.
bool InternetOK(const QString& ziel, const QString& publicTestHost, const QString& connectivityHost,
                int timeoutMs);
// The same for the usual call: host1 is the public test host name that the callers pass, host2
// the connectivity host pinged in its place (the installation's connectivityHost1 and 2).
bool InternetOK(const QString& host1, const QString& host2, int timeoutMs);
