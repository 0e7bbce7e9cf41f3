// ICMP echo, the host lookup and the connectivity check, all on this machine: loopback peers on
// the host, and for what loopback can not show (an unanswered echo, an ICMP error, an unknown
// name, a resolver that never answers) a private user and network namespace of a child process
// with only its own loopback, own host table and own resolver settings.
#include "matchday/ping.h"
#include "platform/icmp.h"
#include "tests/support/ports.h"
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <netinet/ip_icmp.h>
#include <sched.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using platform::icmp::Method;
using platform::icmp::Options;
using platform::icmp::Outcome;

namespace {

// Runs as two programs in one: started plainly it is a Qt test, started with childFlag it is a
// child that builds its own namespaces, plays one scenario and prints key=value lines.
// inOwnNetwork starts the same executable as that child and parses its output, and the
// inOwnNetwork cases compare the values, so the keys printed and the keys read must stay in step.
// The other cases run on the host against Listener ports. Default echo options are shared by the
// whole process, which is why cleanup resets them after each case.
constexpr quint32 loopback(int last) { return 0x7F000000u | quint32(last); }
constexpr const char* childFlag = "--im-eigenen-netz";
// Kept apart from 0, which means the scenario ran. The parent turns this code into the key
// "unsupported", and the cases then skip instead of failing.
constexpr int childUnsupported = 77;

// ---- the child in its own namespaces -------------------------------------------------------

bool writeFile(const std::string& path, const std::string& text)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    // The text has to go out in one write, because the kernel accepts only a single write to
    // uid_map and gid_map. A short write counts as failure.
    const bool ok = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
    ::close(fd);
    return ok;
}

// Lays a file of the test's own over a system file. It works only after enterNamespaces, which
// gives the right to mount and keeps the mount out of the host's view. The target must already
// exist, since a bind mount covers a file and does not create one.
bool bindFile(const std::string& scratch, const std::string& name, const std::string& text, const char* target)
{
    const std::string file = scratch + "/" + name;
    return writeFile(file, text) && ::mount(file.c_str(), target, nullptr, MS_BIND, nullptr) == 0;
}

// A new network namespace starts with its loopback interface down, and until it is up nothing in
// the child can reach 127.0.0.1.
bool loopbackUp()
{
    // No traffic goes over this socket, it is only the handle that the interface ioctls need.
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    ifreq ifr{};
    std::strncpy(ifr.ifr_name, "lo", IFNAMSIZ - 1);
    // The present flags are read first so that IFF_UP is added to them instead of replacing them.
    bool ok = ::ioctl(fd, SIOCGIFFLAGS, &ifr) == 0;
    ifr.ifr_flags |= IFF_UP;
    ok = ok && ::ioctl(fd, SIOCSIFFLAGS, &ifr) == 0;
    ::close(fd);
    return ok;
}

bool enterNamespaces()
{
    // Both ids are read before unshare: afterwards they are unmapped, and the calls would return
    // the overflow id instead of the real one.
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    // The kernel refuses a new user namespace to a process with several threads, so this has to
    // run before anything starts one.
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNET | CLONE_NEWNS | CLONE_NEWUTS) != 0)
        return false;
    // An unprivileged process may write gid_map only after setgroups has been denied, so this line
    // must stay ahead of the mapping.
    writeFile("/proc/self/setgroups", "deny");
    // Maps one id: with uid 1000 the text is "0 1000 1", so user 1000 outside is root inside. That
    // root may mount, open raw sockets, set the host name and bind port 53, all within the child's
    // namespaces.
    if (!writeFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1")
        || !writeFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
        return false;
    // Cuts mount propagation for the whole tree, so the later bind mounts over /etc stay within
    // this child.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return false;
    return loopbackUp();
}

// The settings used here belong to the network namespace, so the host keeps its own values. They
// last until the child ends, which makes the order of steps in a scenario matter.
void sysctl(const char* name, const char* value)
{
    writeFile(std::string("/proc/sys/net/ipv4/") + name, value);
}

const char* outcomeName(Outcome o)
{
    // The parent compares these names as text. Leaving out a default lets the compiler warn when
    // an enumerator has no case.
    switch (o) {
    case Outcome::Reply: return "reply";
    case Outcome::Unreachable: return "unreachable";
    case Outcome::TimedOut: return "timedout";
    case Outcome::Failed: return "failed";
    }
    return "?";
}

// The parent splits each line at its first '=', so a key must not contain one. Truth values take
// this overload and arrive as 1 or 0.
void put(const char* key, long value) { std::printf("%s=%ld\n", key, value); }
void put(const char* key, const char* value) { std::printf("%s=%s\n", key, value); }

// A peer that answers every echo request with "host unreachable", quoting the request.
class UnreachablePeer {
public:
    UnreachablePeer()
    {
        // Raw sockets need a privilege the child has as root of its namespace. If this fails no
        // thread starts, ok() is false and the parent sees peer=0.
        m_fd = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
        if (m_fd >= 0)
            m_thread = std::thread([this] { run(); });
    }
    ~UnreachablePeer()
    {
        // The order matters: the flag ends the loop, join waits for it, and only then may the
        // descriptor be closed, because the thread uses it until it returns.
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool ok() const { return m_fd >= 0; }

private:
    void run()
    {
        // Waits at most 50 ms for a packet, so the loop looks at m_stop again even when nothing
        // arrives. Without this the destructor could wait in join for ever.
        timeval tv{0, 50000};
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        while (!m_stop) {
            unsigned char in[1500];
            sockaddr_in from{};
            socklen_t len = sizeof from;
            const ssize_t got = ::recvfrom(m_fd, in, sizeof in, 0, reinterpret_cast<sockaddr*>(&from), &len);
            // 28 is the shortest IP header (20) plus the ICMP header (8). The test also catches
            // the -1 of a receive that timed out.
            if (got < 28)
                continue;
            // The low four bits of the first byte give the header length in 32-bit words: 0x45
            // gives 5 * 4 = 20 bytes.
            const size_t ihl = size_t(in[0] & 0x0F) * 4;
            // The length is checked again because IP options can make the header longer than 20.
            // The type check also passes over the peer's own errors, which come back to it on the
            // loopback.
            if (size_t(got) < ihl + 8 || in[ihl] != ICMP_ECHO)
                continue;
            // Room for the ICMP header, the longest IP header (15 * 4 = 60) and the first 8 bytes
            // of the request. Zeroing leaves the checksum field at 0, as the calculation needs.
            unsigned char out[8 + 60 + 8] = {};
            out[0] = ICMP_DEST_UNREACH;
            out[1] = ICMP_HOST_UNREACH;
            // The quoted headers are what lets the receiving side match the error to the echo
            // request that caused it.
            std::memcpy(out + 8, in, ihl + 8);
            // With a plain 20-byte IP header this is 8 + 20 + 8 = 36 bytes. Only these are summed
            // and sent, not the whole buffer.
            const size_t size = 8 + ihl + 8;
            const quint16 s = platform::icmp::checksum(out, size);
            out[2] = s >> 8;
            out[3] = s & 0xFF;
            ::sendto(m_fd, out, size, 0, reinterpret_cast<sockaddr*>(&from), sizeof from);
        }
    }
    int m_fd = -1;
    // Atomic because the destructor sets it while the thread reads it.
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

void icmpScenario()
{
    // A new network starts with no group allowed ICMP sockets: the datagram method alone fails.
    put("dgram_forbidden", Ping::Execute(QStringLiteral("127.0.0.1"), 300, {Method::Datagram, {}}));
    // Allows exactly group 0, the one the child's own group was mapped to.
    sysctl("ping_group_range", "0 0");
    put("dgram_available", platform::icmp::methodAvailable(Method::Datagram));
    put("raw_available", platform::icmp::methodAvailable(Method::Raw));
    put("dgram", Ping::Execute(QStringLiteral("127.0.0.1"), 2000, {Method::Datagram, {}}));
    put("raw", Ping::Execute(QStringLiteral("127.0.0.1"), 2000, {Method::Raw, {}}));
    put("auto_internet", InternetOK(QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.1"), 2000));

    // A host that never answers an echo.
    sysctl("icmp_echo_ignore_all", "1");
    put("dgram_silent", Ping::Execute(QStringLiteral("127.0.0.1"), 300, {Method::Datagram, {}}));
    put("raw_silent", Ping::Execute(QStringLiteral("127.0.0.1"), 300, {Method::Raw, {}}));
    // Execute gives -1 both for silence and for an ICMP error, so the outcome is asked for as well
    // to tell them apart.
    put("dgram_silent_outcome", outcomeName(platform::icmp::echo(loopback(1), 300, {Method::Datagram, {}}).outcome));
    put("auto_silent_internet", InternetOK(QStringLiteral("ziel"), QStringLiteral("ziel"), QStringLiteral("127.0.0.1"), 300));

    // A host whose answer is an ICMP error.
    {
        // Echoes are still ignored by the kernel from the step before, so the peer's error is the
        // only answer a request can get.
        UnreachablePeer peer;
        put("peer", peer.ok());
        put("dgram_error_outcome", outcomeName(platform::icmp::echo(loopback(1), 5000, {Method::Datagram, {}}).outcome));
        put("raw_error_outcome", outcomeName(platform::icmp::echo(loopback(1), 5000, {Method::Raw, {}}).outcome));
        put("dgram_error", Ping::Execute(QStringLiteral("127.0.0.1"), 5000, {Method::Datagram, {}}));
    }

}

void namesScenario(const std::string& scratch)
{
    sysctl("ping_group_range", "0 0");
    const bool ok = ::sethostname("korvat-pc", 9) == 0
        && bindFile(scratch, "hosts", "127.0.0.1 localhost\n127.0.0.5 korvat-pc\n", "/etc/hosts")
        && bindFile(scratch, "nsswitch.conf", "hosts: files\n", "/etc/nsswitch.conf");
    put("setup", ok);
    if (!ok)
        return;
    put("unknown", Ping::Execute(QStringLiteral("korvat-unbekannt.invalid"), 1000));
    put("unknown_internet", InternetOK(QStringLiteral("korvat-test"), QStringLiteral("korvat-test"),
                                       QStringLiteral("korvat-unbekannt.invalid"), 1000));
    // Starts at 0 so that the 0xFFFFFFFF the parent expects must have been written by the failed
    // lookup.
    quint32 address = 0;
    put("unknown_lookup", Ping::GetIPByName(QStringLiteral("korvat-unbekannt.invalid"), address));
    put("unknown_address", long(address));
    // An empty name stands for this machine and is expected to give the address of korvat-pc.
    put("local_lookup", Ping::GetIPByName(QString(), address));
    put("local_address", long(address));
    put("local", Ping::Execute(QString(), 1000));
    put("named", Ping::Execute(QStringLiteral("korvat-pc"), 1000));
    put("named_internet", InternetOK(QStringLiteral("öffentlich"), QStringLiteral("öffentlich"),
                                     QStringLiteral("korvat-pc"), 1000));
}

void slowResolverScenario(const std::string& scratch)
{
    // Names go to the name server alone, with one attempt of 30 seconds, a hundred times the 300
    // ms the echo is given below.
    const bool ok = bindFile(scratch, "nsswitch.conf", "hosts: dns\n", "/etc/nsswitch.conf")
        && bindFile(scratch, "resolv.conf", "nameserver 127.0.0.1\noptions timeout:30 attempts:1\n", "/etc/resolv.conf");
    // The resolver's server takes the queries and never answers them.
    const int dns = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(53);
    sa.sin_addr.s_addr = htonl(loopback(1));
    // Holding the port matters: with nobody bound to it the kernel would refuse the query, and the
    // lookup could fail early instead of hanging.
    const bool bound = dns >= 0 && ::bind(dns, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
    put("setup", ok && bound);
    if (!ok || !bound)
        return;
    put("slow", Ping::Execute(QStringLiteral("langsam.korvat"), 300));
    unsigned char query[512];
    // Takes only what is already queued. A received query proves that the lookup reached the
    // server, so the failed echo did not come from some earlier error.
    put("asked", ::recv(dns, query, sizeof query, MSG_DONTWAIT) > 0);
}

int childMain(int argc, char** argv)
{
    // Needs the program name, the flag, the scenario and the scratch folder. The namespaces come
    // first because each scenario changes settings that must not touch the host.
    if (argc < 4 || !enterNamespaces())
        return childUnsupported;
    const std::string scenario = argv[2];
    const std::string scratch = argv[3];
    if (scenario == "icmp")
        icmpScenario();
    else if (scenario == "names")
        namesScenario(scratch);
    else if (scenario == "slowdns")
        slowResolverScenario(scratch);
    std::fflush(stdout);
    // Says only that the child got to its end. Whether the values are right is judged by the
    // parent.
    return 0;
}

// ---- loopback peers of the host ------------------------------------------------------------

// A TCP listener on 127.0.0.1 that never accepts. With full, its queue holds one connection and
// is filled at once, so that it silently drops further connection attempts: a host that never
// answers. Otherwise its queue takes every connection attempt of a test.
class Listener {
public:
    explicit Listener(bool full = false)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(loopback(1));
        socklen_t len = sizeof sa;
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(m_fd, full ? 0 : 64) != 0
            || ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0)
            return;
        m_port = ntohs(sa.sin_port);
        if (full) {
            m_filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            // The kernel completes this connection without an accept, so it takes the single place
            // that a backlog of 0 leaves. If it fails the queue is not full and the port is
            // withdrawn.
            if (::connect(m_filler, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0)
                m_port = 0;
        }
    }
    ~Listener()
    {
        if (m_filler >= 0)
            ::close(m_filler);
        if (m_fd >= 0)
            ::close(m_fd);
    }
    quint16 port() const { return m_port; }

private:
    int m_fd = -1;
    int m_filler = -1;
    quint16 m_port = 0;
};

// A loopback port nobody listens on, held so that nothing else takes it meanwhile.
quint16 unusedPort() { return quint16(testsupport::unusedPort()); }

}

class TestPing : public QObject {
    Q_OBJECT
    QTemporaryDir scratch;

    // Returns the child's values by key. Two keys come from here and not from the child: "hung"
    // when it did not end in time, with its output dropped, and "unsupported" when it could not
    // set up its namespaces.
    QHash<QString, QString> inOwnNetwork(const QString& scenario)
    {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(childFlag), scenario, scratch.path()});
        // The limit lies well above the resolver's 30 seconds, so a child held by that wait can
        // still end by itself.
        if (!child.waitForFinished(60000)) {
            child.kill();
            child.waitForFinished();
            qWarning("the child of scenario %s did not end", qPrintable(scenario));
            return {{QStringLiteral("hung"), QStringLiteral("1")}};
        }
        QHash<QString, QString> out;
        if (child.exitCode() == childUnsupported)
            out.insert(QStringLiteral("unsupported"), QStringLiteral("1"));
        for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
            const int eq = line.indexOf('=');
            // Skips the empty piece after the last line break and any line without a key. Only the
            // first '=' splits, so a value may contain more.
            if (eq > 0)
                out.insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)));
        }
        return out;
    }

private slots:
    void initTestCase() { QVERIFY(scratch.isValid()); }
    void cleanup() { platform::icmp::setDefaultOptions({}); }

    void lookupOfLiteralsAndLocalhost()
    {
        quint32 address = 0;
        QVERIFY(Ping::GetIPByName(QStringLiteral("127.0.0.1"), address));
        QCOMPARE(address, loopback(1));
        QVERIFY(Ping::GetIPByName(QStringLiteral("localhost"), address));
        QCOMPARE(address >> 24, 127u);
    }

    // The TCP stand-in: the first accepted connection answers; refusals and silence do not.
    void tcpStandIn()
    {
        Listener answering;
        Listener silent(true);
        const quint16 closed = unusedPort();
        QVERIFY(answering.port() && silent.port() && closed);

        // The refusing port comes first, so a reply shows that a refusal does not end the attempt
        // while another port is left.
        const int rtt = Ping::Execute(QStringLiteral("127.0.0.1"), 1000, {Method::Tcp, {closed, answering.port()}});
        QVERIFY2(rtt >= 0, qPrintable(QString::number(rtt)));
        QCOMPARE(Ping::Execute(QStringLiteral("127.0.0.1"), 1000, {Method::Tcp, {closed}}), Ping::NoAnswer);
        // Asks echo directly, because Execute gives NoAnswer for a refusal and for silence alike.
        const auto never = platform::icmp::echo(loopback(1), 300, {Method::Tcp, {silent.port()}});
        QCOMPARE(never.outcome, Outcome::TimedOut);
        QCOMPARE(Ping::Execute(QStringLiteral("127.0.0.1"), 300, {Method::Tcp, {silent.port()}}), Ping::NoAnswer);
        // With no port to try, the result is Failure and not NoAnswer.
        QCOMPARE(Ping::Execute(QStringLiteral("127.0.0.1"), 300, {Method::Tcp, {}}), Ping::Failure);
    }

    // Whatever this process may open (ICMP socket, raw socket or only TCP), the loopback answers,
    // and an answer in under a millisecond counts as a connection.
    void automaticEchoToLoopback()
    {
        Listener answering;
        // The port is there for a process that may open neither kind of ICMP socket and is left
        // with TCP.
        platform::icmp::setDefaultOptions({Method::Automatic, {answering.port()}});
        const auto r = platform::icmp::echo(loopback(1), 1000);
        QCOMPARE(r.outcome, Outcome::Reply);
        QVERIFY(r.roundTripMs >= 0);
        QVERIFY(Ping::Execute(loopback(1), 1000) >= 0);
        QVERIFY(InternetOK(QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.1"), 1000));
        if (platform::icmp::methodAvailable(Method::Raw))
            QVERIFY(Ping::Execute(QStringLiteral("127.0.0.1"), 1000, {Method::Raw, {}}) >= 0);
        if (platform::icmp::methodAvailable(Method::Datagram))
            QVERIFY(Ping::Execute(QStringLiteral("127.0.0.1"), 1000, {Method::Datagram, {}}) >= 0);
    }

    void badAddressFails()
    {
        QCOMPARE(Ping::Execute(0xFFFFFFFFu, 300), Ping::Failure);
        QCOMPARE(Ping::Execute(0u, 300), Ping::Failure);
    }

    // Only the public test host name is replaced by the connectivity host. Over TCP, 127.0.0.1
    // answers and 127.0.0.2 refuses (the listener is bound to 127.0.0.1 alone).
    void internetOkSubstitution_data()
    {
        QTest::addColumn<QString>("ziel");
        QTest::addColumn<QString>("publicHost");
        QTest::addColumn<QString>("connectivityHost");
        QTest::addColumn<bool>("online");
        QTest::newRow("public name replaced by an answering host") << "127.0.0.2" << "127.0.0.2" << "127.0.0.1" << true;
        QTest::newRow("public name replaced by a silent host") << "127.0.0.1" << "127.0.0.1" << "127.0.0.2" << false;
        // The connectivity host would refuse here, so only pinging the given name itself can give
        // true.
        QTest::newRow("other name pinged unchanged, answers") << "127.0.0.1" << "127.0.0.3" << "127.0.0.2" << true;
        QTest::newRow("other name pinged unchanged, silent") << "127.0.0.2" << "127.0.0.3" << "127.0.0.1" << false;
        QTest::newRow("comparison is exact") << "LOCALHOST" << "localhost" << "127.0.0.2" << true;
    }
    void internetOkSubstitution()
    {
        QFETCH(QString, ziel);
        QFETCH(QString, publicHost);
        QFETCH(QString, connectivityHost);
        QFETCH(bool, online);
        Listener answering;
        // TCP is forced because an ICMP echo would be answered by every 127.x address, and the
        // rows could not tell one host from another.
        platform::icmp::setDefaultOptions({Method::Tcp, {answering.port()}});
        QCOMPARE(InternetOK(ziel, publicHost, connectivityHost, 1000), online);
        // The short form takes no name of its own and pings the connectivity host, so it matches
        // only the rows where the replacement happens.
        if (ziel == publicHost)
            QCOMPARE(InternetOK(publicHost, connectivityHost, 1000), online);
    }

    void inOwnNetworkIcmp()
    {
        const auto r = inOwnNetwork(QStringLiteral("icmp"));
        if (r.contains("unsupported"))
            QSKIP("no user and network namespaces here");
        QVERIFY(!r.contains("hung"));
        QCOMPARE(r.value("dgram_available"), QStringLiteral("1"));
        QCOMPARE(r.value("raw_available"), QStringLiteral("1"));
        QVERIFY(r.value("dgram").toInt() >= 0);
        QVERIFY(r.value("raw").toInt() >= 0);
        QCOMPARE(r.value("auto_internet"), QStringLiteral("1"));

        QCOMPARE(r.value("dgram_silent"), QStringLiteral("-1"));
        QCOMPARE(r.value("raw_silent"), QStringLiteral("-1"));
        QCOMPARE(r.value("dgram_silent_outcome"), QStringLiteral("timedout"));
        QCOMPARE(r.value("auto_silent_internet"), QStringLiteral("0"));

        // Without a working peer the two error outcomes below would be time-outs, so this is
        // checked first.
        QCOMPARE(r.value("peer"), QStringLiteral("1"));
        QCOMPARE(r.value("dgram_error_outcome"), QStringLiteral("unreachable"));
        QCOMPARE(r.value("raw_error_outcome"), QStringLiteral("unreachable"));
        QCOMPARE(r.value("dgram_error"), QStringLiteral("-1"));

        // -2 marks a method that could not be used at all, as against -1 for a host that gave no
        // reply.
        QCOMPARE(r.value("dgram_forbidden"), QStringLiteral("-2"));
    }

    void inOwnNetworkNames()
    {
        const auto r = inOwnNetwork(QStringLiteral("names"));
        if (r.contains("unsupported"))
            QSKIP("no user and network namespaces here");
        QCOMPARE(r.value("setup"), QStringLiteral("1"));
        QCOMPARE(r.value("unknown"), QStringLiteral("-1"));
        QCOMPARE(r.value("unknown_internet"), QStringLiteral("0"));
        QCOMPARE(r.value("unknown_lookup"), QStringLiteral("0"));
        // 4294967295 does not fit an int, hence the wider conversion.
        QCOMPARE(r.value("unknown_address").toLongLong(), 0xFFFFFFFFLL);
        QCOMPARE(r.value("local_lookup"), QStringLiteral("1"));
        QCOMPARE(r.value("local_address").toLongLong(), qint64(loopback(5)));
        QVERIFY(r.value("local").toInt() >= 0);
        QVERIFY(r.value("named").toInt() >= 0);
        QCOMPARE(r.value("named_internet"), QStringLiteral("1"));
    }

    // The lookup is bounded by the time-out: the resolver still waits for its server (30 s) when
    // the echo has long given up.
    void inOwnNetworkSlowResolver()
    {
        const auto r = inOwnNetwork(QStringLiteral("slowdns"));
        if (r.contains("unsupported"))
            QSKIP("no user and network namespaces here");
        QVERIFY(!r.contains("hung"));
        QCOMPARE(r.value("setup"), QStringLiteral("1"));
        QCOMPARE(r.value("slow"), QStringLiteral("-1"));
        QCOMPARE(r.value("asked"), QStringLiteral("1"));
    }
};

int main(int argc, char** argv)
{
    // Decided before QCoreApplication exists, so the child is still single-threaded for unshare
    // and Qt Test never sees an option it does not know.
    if (argc > 1 && std::strcmp(argv[1], childFlag) == 0)
        return childMain(argc, argv);
    QCoreApplication app(argc, argv);
    TestPing t;
    return QTest::qExec(&t, argc, argv);
}
#include "test_ping.moc"
