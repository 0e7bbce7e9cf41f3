/*
 * Resolves a host name, sends one echo and folds both outcomes into a single int whose sign tells
 * success. The host overloads look the name up first and return a code without any echo when that
 * yields no address. InternetOK sits on top and takes every result from 0 up as connected.
 */
#include "matchday/ping.h"

namespace Ping {

namespace {
int toCode(const platform::icmp::EchoResult& r)
{
    using platform::icmp::Outcome;
    switch (r.outcome) {
    case Outcome::Reply:
        // Clamped so that a reply cannot be mistaken for one of the negative codes.
        return qMax(0, r.roundTripMs);
    case Outcome::Unreachable:
    case Outcome::TimedOut:
        return NoAnswer;
    case Outcome::Failed:
        break;
    }
    return Failure;
}
}

bool GetIPByName(const QString& name, quint32& address, int timeoutMs)
{
    const platform::icmp::LookupResult r = platform::icmp::lookup(name, timeoutMs);
    address = r.status == platform::icmp::LookupStatus::Found ? r.address : 0xFFFFFFFFu;
    return r.status == platform::icmp::LookupStatus::Found;
}

int Execute(quint32 address, quint16 timeoutMs)
{
    return toCode(platform::icmp::echo(address, timeoutMs));
}

int Execute(const QString& host, quint16 timeoutMs, const platform::icmp::Options& options)
{
    using platform::icmp::LookupStatus;
    // Lookup and echo each get the full time-out, so a call with 1000 can take about 2000 ms.
    const platform::icmp::LookupResult found = platform::icmp::lookup(host, timeoutMs);
    switch (found.status) {
    case LookupStatus::Found:
        return toCode(platform::icmp::echo(found.address, timeoutMs, options));
    case LookupStatus::NotFound:
    case LookupStatus::TryAgain:
        return NoAnswer;
    case LookupStatus::Failed:
        break;
    }
    return Failure;
}

int Execute(const QString& host, quint16 timeoutMs)
{
    return Execute(host, timeoutMs, platform::icmp::defaultOptions());
}

}

bool InternetOK(const QString& ziel, const QString& publicTestHost, const QString& connectivityHost, int timeoutMs)
{
    const QString host = ziel == publicTestHost ? connectivityHost : ziel;
    // Bounded before the narrowing cast: 70000 becomes 65535 instead of wrapping to 4464.
    return Ping::Execute(host, quint16(qBound(0, timeoutMs, 65535))) >= 0;
}

bool InternetOK(const QString& host1, const QString& host2, int timeoutMs)
{
    return InternetOK(host1, host1, host2, timeoutMs);
}
