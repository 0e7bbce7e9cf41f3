/*
 * Sends an ICMP echo, or a TCP connect in its place, and resolves host names, each wait held to a
 * deadline. echo() picks the socket kind; the two ICMP variants share sendAndWait(), which sends,
 * polls and asks a variant-specific callback whether a packet is the answer. In automatic mode a
 * socket refused for lack of rights leads to the next kind, while other socket errors end the
 * call. State shared between threads is the default options behind a mutex, an atomic sequence
 * counter and a fixed identifier. lookup() runs the blocking resolver on a detached thread and
 * shares a reference-counted result with it.
 */
#include "platform/icmp.h"
#include <QMutex>
#include <QMutexLocker>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <linux/errqueue.h>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <optional>
#include <poll.h>
#include <random>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace platform::icmp {

namespace {

using Clock = std::chrono::steady_clock;

QMutex& optionsMutex()
{
    static QMutex m;
    return m;
}

// Hands out an unguarded reference, so callers hold optionsMutex() for as long as they use it.
Options& optionsSlot()
{
    static Options o;
    return o;
}

// Closes a descriptor on every path.
struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
    // A copy would close the same descriptor twice, and the second close could hit a number
    // already reused elsewhere.
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
};

// Clamped at 0 because poll() takes a negative time-out as "wait for ever"; 5 ms past the deadline
// gives 0, which makes poll() only look and return.
int remainingMs(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? int(left) : 0;
}

int elapsedMs(Clock::time_point start)
{
    return int(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

}

// Adds the data as big-endian 16-bit words and returns the complement of the folded sum. The echo
// header 08 00 00 00 00 01 00 01 adds up to 0x0802 and gives 0xF7FD.
quint16 checksum(const unsigned char* data, size_t size)
{
    quint32 sum = 0;
    for (size_t i = 0; i + 1 < size; i += 2)
        sum += quint32(data[i] << 8 | data[i + 1]);
    // An odd last byte counts as the high half of a word whose low half is zero.
    if (size & 1)
        sum += quint32(data[size - 1] << 8);
    // Carries are added back in at the low end. One pass may produce a new carry: 0x1FFFF becomes
    // 0x10000, then 0x0001.
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return quint16(~sum);
}

namespace {

// Concurrent echoes each take a different number until the counter wraps from 65535 to 0. The
// random start makes it unlikely that two processes count in step.
quint16 nextSequence()
{
    static std::atomic<quint16> seq{quint16(std::random_device{}())};
    return seq.fetch_add(1);
}

// Chosen once and then kept for the whole process; requests within the process are told apart by
// their sequence number.
quint16 rawIdentifier()
{
    static const quint16 id = quint16(std::random_device{}());
    return id;
}

sockaddr_in socketAddress(quint32 address, quint16 port = 0)
{
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(address);
    sa.sin_port = htons(port);
    return sa;
}

// An echo request without data: header only, as the reply must mirror it.
std::vector<unsigned char> echoRequest(quint16 id, quint16 seq)
{
    std::vector<unsigned char> packet(8, 0);
    packet[0] = ICMP_ECHO;
    packet[1] = 0;
    packet[4] = id >> 8;
    packet[5] = id & 0xFF;
    packet[6] = seq >> 8;
    packet[7] = seq & 0xFF;
    // Computed while bytes 2 and 3 are still zero, as the checksum covers its own field; filling
    // them earlier would give a wrong sum.
    const quint16 sum = checksum(packet.data(), packet.size());
    packet[2] = sum >> 8;
    packet[3] = sum & 0xFF;
    return packet;
}

quint16 be16(const unsigned char* p) { return quint16(p[0] << 8 | p[1]); }

int openSocket(Method method)
{
    if (method == Method::Datagram)
        return ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
    return ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
}

// Errors that mean this kind of socket is not granted or not supported here, so another kind may
// still work. Others, such as running out of descriptors, do not count.
bool refusedForRights(int err)
{
    return err == EACCES || err == EPERM || err == EPROTONOSUPPORT || err == EAFNOSUPPORT
        || err == ESOCKTNOSUPPORT;
}

// Sends one echo request on fd and waits for its answer until the time-out. answer() looks at the
// socket each time it is readable (or has an error queued) and tells whether the answer came.
using AnswerCheck = std::function<std::optional<Outcome>(const pollfd& ready)>;

EchoResult sendAndWait(int fd, Method used, quint32 address, quint16 id, quint16 seq, int timeoutMs,
                       const AnswerCheck& answer)
{
    // The outcome starts as Failed, so a failing sendto() below can return this as it is.
    EchoResult r;
    r.used = used;
    const auto packet = echoRequest(id, seq);
    const sockaddr_in to = socketAddress(address);
    const auto start = Clock::now();
    // Fixed once, before sending: packets that turn out not to be the answer use up the wait
    // instead of restarting it.
    const auto deadline = start + std::chrono::milliseconds(timeoutMs);
    if (::sendto(fd, packet.data(), packet.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) < 0)
        return r;
    for (;;) {
        // Only POLLIN is asked for; poll() reports POLLERR unasked, which is how queued errors
        // wake the loop.
        pollfd p{fd, POLLIN, 0};
        const int n = ::poll(&p, 1, remainingMs(deadline));
        // A signal is not a failure; the next round polls with the time that is left.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            r.outcome = n == 0 ? Outcome::TimedOut : Outcome::Failed;
            return r;
        }
        // An empty result means the packet belonged to something else, so the loop goes on
        // waiting.
        if (const std::optional<Outcome> got = answer(p)) {
            r.outcome = *got;
            if (*got == Outcome::Reply)
                r.roundTripMs = elapsedMs(start);
            return r;
        }
    }
}

// Datagram ICMP socket: the kernel sets the identifier and hands back only replies to this socket;
// ICMP errors about the request arrive on the error queue.
EchoResult echoDatagram(int fd, quint32 address, int timeoutMs)
{
    // Without this option the kernel would not queue ICMP errors with the details that the
    // callback below reads.
    const int on = 1;
    ::setsockopt(fd, IPPROTO_IP, IP_RECVERR, &on, sizeof on);
    const quint16 seq = nextSequence();
    return sendAndWait(fd, Method::Datagram, address, 0, seq, timeoutMs, [fd, seq](const pollfd& p) -> std::optional<Outcome> {
        // The queued error has to be taken off here; left in place, it would make each following
        // poll() return at once.
        if (p.revents & POLLERR) {
            unsigned char quoted[64];
            unsigned char control[512];
            iovec iov{quoted, sizeof quoted};
            msghdr msg{};
            msg.msg_iov = &iov;
            msg.msg_iovlen = 1;
            msg.msg_control = control;
            msg.msg_controllen = sizeof control;
            // The data read from the error queue is the start of the request that failed, here its
            // ICMP header; the reason comes in the control messages.
            const ssize_t quotedLen = ::recvmsg(fd, &msg, MSG_ERRQUEUE | MSG_DONTWAIT);
            if (quotedLen < 8)
                return std::nullopt;
            for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
                if (c->cmsg_level != IPPROTO_IP || c->cmsg_type != IP_RECVERR)
                    continue;
                const auto* ee = reinterpret_cast<const sock_extended_err*>(CMSG_DATA(c));
                // Errors raised by the local system are queued too, so the origin is checked, and
                // the sequence number ties the error to this request.
                if (ee->ee_origin == SO_EE_ORIGIN_ICMP && be16(quoted + 6) == seq)
                    return Outcome::Unreachable;
            }
            return std::nullopt;
        }
        unsigned char reply[1500];
        const ssize_t got = ::recv(fd, reply, sizeof reply, MSG_DONTWAIT);
        // This socket delivers the message without an IP header, so the type is at offset 0 and
        // the sequence at 6. The identifier is not compared, since the kernel replaced the 0 that
        // was sent.
        if (got >= 8 && reply[0] == ICMP_ECHOREPLY && be16(reply + 6) == seq)
            return Outcome::Reply;
        return std::nullopt;
    });
}

// Raw ICMP socket: sees every ICMP packet of the host, so replies are matched by source,
// identifier and sequence, and errors by the request they quote.
EchoResult echoRaw(int fd, quint32 address, int timeoutMs)
{
    const quint16 id = rawIdentifier();
    const quint16 seq = nextSequence();
    return sendAndWait(fd, Method::Raw, address, id, seq, timeoutMs, [=](const pollfd&) -> std::optional<Outcome> {
        unsigned char buf[1500];
        sockaddr_in from{};
        socklen_t fromLen = sizeof from;
        const ssize_t got =
            ::recvfrom(fd, buf, sizeof buf, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &fromLen);
        // Also covers -1, for instance when there is nothing left to read.
        if (got < 20)
            return std::nullopt;
        // A raw socket delivers the IP header as well; its low four bits give the length in 32-bit
        // words, so 0x45 means 5 * 4 = 20 bytes.
        const size_t ihl = size_t(buf[0] & 0x0F) * 4;
        if (ihl < 20 || size_t(got) < ihl + 8)
            return std::nullopt;
        const unsigned char* icmp = buf + ihl;
        const size_t icmpLen = size_t(got) - ihl;
        if (icmp[0] == ICMP_ECHOREPLY) {
            // The source address is checked too, as another host's reply could carry the same two
            // numbers.
            if (ntohl(from.sin_addr.s_addr) == address && be16(icmp + 4) == id && be16(icmp + 6) == seq)
                return Outcome::Reply;
            return std::nullopt;
        }
        if (icmp[0] != ICMP_DEST_UNREACH && icmp[0] != ICMP_TIME_EXCEEDED && icmp[0] != ICMP_PARAMETERPROB)
            return std::nullopt;
        // The error quotes our request: its IP header, then at least 8 bytes of the ICMP header.
        if (icmpLen < 8 + 20)
            return std::nullopt;
        const unsigned char* inner = icmp + 8;
        const size_t innerIhl = size_t(inner[0] & 0x0F) * 4;
        // With a plain 20-byte quoted header at least 8 + 20 + 8 = 36 bytes are needed, which
        // keeps the reads below inside the received data.
        if (innerIhl < 20 || icmpLen < 8 + innerIhl + 8 || inner[9] != IPPROTO_ICMP)
            return std::nullopt;
        quint32 innerDst;
        // Copied bytewise because the quoted header may not be aligned for a 32-bit read; offset
        // 16 holds the destination address.
        std::memcpy(&innerDst, inner + 16, 4);
        const unsigned char* quoted = inner + innerIhl;
        if (ntohl(innerDst) == address && quoted[0] == ICMP_ECHO && be16(quoted + 4) == id && be16(quoted + 6) == seq)
            return Outcome::Unreachable;
        return std::nullopt;
    });
}

// TCP stand-in: connects to every port at once; the first accepted connection is the answer.
EchoResult echoTcp(quint32 address, int timeoutMs, const QList<quint16>& ports)
{
    EchoResult r;
    r.used = Method::Tcp;
    // Owns the descriptors and closes them on each return; the pollfd entries only borrow them.
    std::vector<std::unique_ptr<Fd>> sockets;
    std::vector<pollfd> waiting;
    const auto start = Clock::now();
    const auto deadline = start + std::chrono::milliseconds(timeoutMs);
    bool anyStarted = false;
    for (quint16 port : ports) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0)
            continue;
        sockets.push_back(std::make_unique<Fd>(fd));
        const sockaddr_in to = socketAddress(address, port);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0) {
            r.outcome = Outcome::Reply;
            r.roundTripMs = elapsedMs(start);
            return r;
        }
        if (errno == EINPROGRESS) {
            waiting.push_back({fd, POLLOUT, 0});
            // Tells "the attempt got under way" from "nothing could be tried". An immediate
            // refusal counts as well, so if all ports refuse at once the result is Unreachable,
            // while an empty port list gives Failed.
            anyStarted = true;
        } else if (errno == ECONNREFUSED) {
            anyStarted = true;
        }
    }
    if (!anyStarted) {
        r.outcome = Outcome::Failed;
        return r;
    }
    while (!waiting.empty()) {
        const int n = ::poll(waiting.data(), nfds_t(waiting.size()), remainingMs(deadline));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            r.outcome = Outcome::Failed;
            return r;
        }
        if (n == 0) {
            r.outcome = Outcome::TimedOut;
            return r;
        }
        for (auto it = waiting.begin(); it != waiting.end();) {
            if (!it->revents) {
                ++it;
                continue;
            }
            // Being ready only says that the attempt has ended; SO_ERROR tells how, with 0 for a
            // connection that stands.
            int err = 0;
            socklen_t len = sizeof err;
            ::getsockopt(it->fd, SOL_SOCKET, SO_ERROR, &err, &len);
            if (err == 0) {
                r.outcome = Outcome::Reply;
                r.roundTripMs = elapsedMs(start);
                return r;
            }
            // A failed port drops out and the others keep their chance: with 443 refused, 80 can
            // still answer until the deadline.
            it = waiting.erase(it);
        }
    }
    r.outcome = Outcome::Unreachable;
    return r;
}

}

// Returns a copy made under the lock, so an echo under way is not affected by a later
// setDefaultOptions().
Options defaultOptions()
{
    QMutexLocker lock(&optionsMutex());
    return optionsSlot();
}

void setDefaultOptions(const Options& options)
{
    QMutexLocker lock(&optionsMutex());
    optionsSlot() = options;
}

bool methodAvailable(Method method)
{
    if (method == Method::Automatic || method == Method::Tcp)
        return true;
    // Tries by opening a socket and closing it again on return; nothing is sent.
    Fd fd(openSocket(method));
    return fd.fd >= 0;
}

EchoResult echo(quint32 address, int timeoutMs) { return echo(address, timeoutMs, defaultOptions()); }

EchoResult echo(quint32 address, int timeoutMs, const Options& options)
{
    timeoutMs = qMax(0, timeoutMs);
    // Neither all-ones nor zero names a single host, and all-ones is also what a lookup without a
    // result carries. The outcome stays Failed without opening a socket.
    if (address == 0xFFFFFFFFu || address == 0) {
        EchoResult r;
        r.used = options.method;
        return r;
    }
    if (options.method == Method::Tcp)
        return echoTcp(address, timeoutMs, options.tcpPorts);

    const bool automatic = options.method == Method::Automatic;
    if (automatic || options.method == Method::Datagram) {
        Fd fd(openSocket(Method::Datagram));
        if (fd.fd >= 0)
            return echoDatagram(fd.fd, address, timeoutMs);
        // errno still belongs to the failed socket() call, as wrapping -1 in Fd makes no system
        // call. Keep other calls from coming in between.
        if (!automatic || !refusedForRights(errno)) {
            EchoResult r;
            r.used = Method::Datagram;
            return r;
        }
    }
    // Reached when Raw was asked for, or in automatic mode after the datagram socket was refused.
    Fd fd(openSocket(Method::Raw));
    if (fd.fd >= 0)
        return echoRaw(fd.fd, address, timeoutMs);
    if (!automatic || !refusedForRights(errno)) {
        EchoResult r;
        r.used = Method::Raw;
        return r;
    }
    return echoTcp(address, timeoutMs, options.tcpPorts);
}

namespace {
// Held by both the waiting caller and the resolver thread through a shared_ptr, so whichever ends
// last frees it. The mutex guards finished and result.
struct PendingLookup {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    LookupResult result;
};

LookupResult resolve(const std::string& name)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // Naming one socket type keeps getaddrinfo() from listing the same address once per type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    const int rc = ::getaddrinfo(name.c_str(), nullptr, &hints, &list);
    LookupResult r;
    if (rc == 0) {
        for (addrinfo* a = list; a; a = a->ai_next) {
            if (a->ai_family == AF_INET) {
                r.status = LookupStatus::Found;
                r.address = ntohl(reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr.s_addr);
                break;
            }
        }
        ::freeaddrinfo(list);
        // A list without an IPv4 entry counts as a failure, not as an unknown name.
        if (r.status != LookupStatus::Found)
            r.status = LookupStatus::Failed;
        return r;
    }
    switch (rc) {
    case EAI_NONAME:
        r.status = LookupStatus::NotFound;
        break;
    case EAI_AGAIN:
        r.status = LookupStatus::TryAgain;
        break;
    default:
        r.status = LookupStatus::Failed;
        break;
    }
    return r;
}
}

LookupResult lookup(const QString& name, int timeoutMs)
{
    std::string host = name.toStdString();
    if (host.empty()) {
        // One byte more than gethostname() may fill, so the name stays terminated even when cut
        // short.
        char buf[256] = {};
        if (::gethostname(buf, sizeof buf - 1) != 0)
            return {};
        host = buf;
    }
    // Literal addresses need no resolver.
    in_addr literal{};
    if (::inet_pton(AF_INET, host.c_str(), &literal) == 1)
        return {LookupStatus::Found, ntohl(literal.s_addr)};

    // The resolver has no time-out of its own that we control: it runs on a thread of its own,
    // which finishes by itself when we stop waiting for it.
    auto pending = std::make_shared<PendingLookup>();
    // Captures by value, because the thread may outlive this call and its locals.
    std::thread([pending, host] {
        const LookupResult r = resolve(host);
        std::lock_guard lock(pending->mutex);
        pending->result = r;
        pending->finished = true;
        pending->done.notify_all();
    }).detach();

    std::unique_lock lock(pending->mutex);
    // The predicate covers a lookup that finished before the wait began, as well as spurious
    // wake-ups.
    if (!pending->done.wait_for(lock, std::chrono::milliseconds(qMax(0, timeoutMs)),
                                [&] { return pending->finished; }))
        return {LookupStatus::TryAgain, 0xFFFFFFFFu};
    return pending->result;
}

}
