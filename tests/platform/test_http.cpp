/*
 * Checks the calls get, getToFile, post and head of platform::http against HttpServer objects from
 * two sides: the result the client returns and the requests the server recorded. initTestCase
 * builds the certificate sets and the two shared servers once, and init empties their routes and
 * request logs before a test function or data row runs, so a test sets its own routes, makes its
 * call and then asserts. Options start from httpsOptions, or from anyScheme where plain http has
 * to be allowed. Where a download must leave the target alone, the target first holds "old copy",
 * so an unwanted replacement shows as changed content.
 */
#include "platform/http.h"
#include "tests/support/httpserver.h"
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <thread>

using platform::http::Options;
using testsupport::HttpServer;
using testsupport::PeakMemory;
using testsupport::TestCertificates;

namespace {

// A file that cannot be opened reads as "<missing>", which keeps it apart from an empty file: the
// 204 row expects an empty target, and a deleted one must not pass for it.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// QVERIFY returns from the function it stands in, so this helper must return void, and a failed
// open marks the test as failed while the caller still runs on. The QFile destructor flushes and
// closes, so the bytes are in the file when the helper returns.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// More than six times the 32 MiB of memory growth the tests allow, so a client that buffered the
// whole answer would be noticed.
constexpr qint64 kHuge = 200LL * 1024 * 1024;   // what a hostile or broken server may send
// 4194304 bytes. The error text of a refused download must contain this number in digits.
constexpr qint64 kBound = 4LL * 1024 * 1024;

}

// Members are destroyed in reverse order, so the servers go before the certificate sets they were
// built from and before m_dir removes its folder. Tests that store files in m_dir share it for the
// whole run and therefore use file names of their own.
class TestHttp : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    TestCertificates m_trusted;     // the authority the client trusts
    TestCertificates m_stranger;    // another authority, unknown to the client
    TestCertificates m_otherName;   // certificate for another host name
    // Built with m_trusted, so a client using httpsOptions accepts it; m_http is built without
    // certificates and speaks plain http.
    std::unique_ptr<HttpServer> m_https;
    std::unique_ptr<HttpServer> m_http;

    // Leaves the protocols at their default, which is what httpsOnlyRefusesPlainHttp depends on.
    // Setting them here would change the meaning of that test.
    Options httpsOptions() const
    {
        Options o;
        o.caBundle = m_trusted.caFile;
        o.connectTimeoutMs = 2000;
        o.responseTimeoutMs = 5000;
        return o;
    }
    // Names http and https and nothing else: the ftp row of the transport failures needs its
    // scheme to stay outside this list.
    Options anyScheme() const
    {
        Options o = httpsOptions();
        o.protocols = {QStringLiteral("http"), QStringLiteral("https")};
        return o;
    }

private slots:
    // The order matters: the folder must exist before certificates are written into it, and
    // m_trusted must be filled before m_https is built from it. When a check fails here, Qt Test
    // skips the test functions.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_trusted = TestCertificates::make(m_dir.filePath("trusted"));
        m_stranger = TestCertificates::make(m_dir.filePath("stranger"));
        // Its authority is trusted where it is used, so only the name is wrong there.
        m_otherName = TestCertificates::make(m_dir.filePath("othername"), {QStringLiteral("DNS:elsewhere.invalid")});
        m_https = std::make_unique<HttpServer>(m_trusted);
        m_http = std::make_unique<HttpServer>();
    }

    // The servers outlive a single test, so without this a check such as "exactly one request"
    // would also count the requests of earlier rows.
    void init()
    {
        m_https->clearRoutes();
        m_https->clearRequests();
        m_http->clearRoutes();
        m_http->clearRequests();
    }

    // The 4xx and 5xx rows are completed exchanges, not transport errors: the call reports no
    // error text and yet must leave the target alone.
    void getToFileReplacesOnlyAfterSuccess_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("200") << 200 << true;
        QTest::newRow("204 counts as success") << 204 << true;
        QTest::newRow("404") << 404 << false;
        QTest::newRow("500") << 500 << false;
    }
    void getToFileReplacesOnlyAfterSuccess()
    {
        QFETCH(int, status);
        QFETCH(bool, replaced);
        const QString target = m_dir.filePath("fetched.xsd");
        writeAll(target, "old copy");
        // A 204 answer carries no body, so the route for it gets an empty one.
        m_https->setRoute("/xsd/a.xsd", {status, status == 204 ? QByteArray() : QByteArray("new copy")});

        const auto r = platform::http::getToFile(m_https->url("/xsd/a.xsd"), target, httpsOptions());

        QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
        QCOMPARE(r.status, status);
        // For 204 the old text has to give way to an empty file: the expected content is "",
        // neither "old copy" nor "<missing>".
        QCOMPARE(readAll(target), replaced ? QByteArray(status == 204 ? "" : "new copy") : QByteArray("old copy"));
        QCOMPARE(m_https->requests().size(), 1);
        QCOMPARE(m_https->requests().first().method, QByteArray("GET"));
    }

    void getToFileCreatesMissingTarget()
    {
        const QString target = m_dir.filePath("created.xsd");
        // The shared folder may already hold the file, and the test is about a target that does
        // not exist when the call begins.
        QFile::remove(target);
        m_https->setRoute("/c.xsd", {200, "<schema/>"});
        QVERIFY(platform::http::getToFile(m_https->url("/c.xsd"), target, httpsOptions()).success());
        QCOMPARE(readAll(target), QByteArray("<schema/>"));
    }

    // A peer whose certificate does not verify is no peer: nothing is received, nothing replaced.
    void certificateIsVerified_data()
    {
        QTest::addColumn<QString>("which");
        QTest::newRow("unknown authority") << "stranger";
        QTest::newRow("name does not match") << "othername";
        QTest::newRow("no bundle: system authorities only") << "system";
    }
    // Uses a server of its own because the certificate differs by row, while m_https is tied to
    // m_trusted. The three rows differ in one point each: the authority, the name or the bundle.
    void certificateIsVerified()
    {
        QFETCH(QString, which);
        // The "system" row falls through to m_trusted: its certificate is the one other tests
        // accept, so the refusal can come only from the cleared bundle below.
        const TestCertificates& certs = which == "stranger" ? m_stranger : which == "othername" ? m_otherName : m_trusted;
        HttpServer server(certs);
        server.setRoute("/a.xsd", {200, "from an unverified peer"});
        Options o = httpsOptions();
        if (which == "othername") {
            const QString bundle = m_dir.filePath("bundle.pem");
            // PEM files may simply be joined. With both authorities in the bundle the chain
            // verifies, which leaves the host name as the sole reason for the refusal.
            writeAll(bundle, readAll(m_trusted.caFile) + readAll(m_otherName.caFile));
            o.caBundle = bundle;
        } else if (which == "system") {
            o.caBundle.clear();
        }
        const QString target = m_dir.filePath("verified.xsd");
        writeAll(target, "old copy");

        const auto r = platform::http::getToFile(server.url("/a.xsd"), target, o);

        QVERIFY(!r.error.isEmpty());
        // Status 0 stands for "no HTTP answer", as opposed to an answer with an error status.
        QCOMPARE(r.status, 0);
        QVERIFY(!r.success());
        QCOMPARE(readAll(target), QByteArray("old copy"));
        // The connection has to fail during the handshake, before a request line is sent.
        QVERIFY(server.requests().isEmpty());
    }

    // The counterpart to the refusals. The other tests reach m_https through the default host of
    // url(), this one through "localhost", so the certificate has to cover both.
    void trustedCertificateWithHostName()
    {
        m_https->setRoute("/a", {200, "by name"});
        const auto r = platform::http::get(m_https->url("/a", "localhost"), httpsOptions());
        QVERIFY2(r.success(), qPrintable(r.error));
        QCOMPARE(r.body, QByteArray("by name"));
    }

    void httpsOnlyRefusesPlainHttp()
    {
        m_http->setRoute("/a.xsd", {200, "plain"});
        const auto r = platform::http::get(m_http->url("/a.xsd"), httpsOptions());
        QVERIFY(!r.error.isEmpty());
        // An empty log shows that the refusal comes before sending; a check of the answer's scheme
        // afterwards would already have delivered the request.
        QVERIFY(m_http->requests().isEmpty());
    }

    void redirects_data()
    {
        QTest::addColumn<bool>("follow");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("followed to https") << true << 200 << QByteArray("moved here");
        QTest::newRow("not followed") << false << 302 << QByteArray();
    }
    void redirects()
    {
        QFETCH(bool, follow);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        // The last member of the route holds additional header lines. Location is an absolute
        // address, so the client needs no base to resolve it against.
        m_https->setRoute("/old", {302, {}, {}, {}, {{"Location", m_https->url("/new").toLatin1()}}});
        m_https->setRoute("/new", {200, "moved here"});
        Options o = httpsOptions();
        o.followRedirects = follow;

        const auto r = platform::http::get(m_https->url("/old"), o);

        QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
        QCOMPARE(r.status, status);
        // The body is compared for the final answer alone; for the 302 the status and the number
        // of requests decide.
        if (status == 200)
            QCOMPARE(r.body, body);
        // Two requests when followed, /old and then /new, and one when the 302 itself is the
        // result.
        QCOMPARE(m_https->requests().size(), follow ? 2 : 1);
    }

    // The first hop is permitted, so this shows that the protocol limit also holds for the address
    // a redirect leads to. The plain server would answer 200, and its empty log proves that it was
    // not contacted.
    void redirectToPlainHttpIsRefused()
    {
        m_http->setRoute("/new", {200, "plain"});
        m_https->setRoute("/old", {302, {}, {}, {}, {{"Location", m_http->url("/new").toLatin1()}}});
        Options o = httpsOptions();
        o.followRedirects = true;
        const QString target = m_dir.filePath("redirected.xsd");
        writeAll(target, "old copy");

        const auto r = platform::http::getToFile(m_https->url("/old"), target, o);

        QVERIFY(!r.success());
        QVERIFY(m_http->requests().isEmpty());
        QCOMPARE(readAll(target), QByteArray("old copy"));
    }

    void postSendsBodyAndHeaders()
    {
        m_http->setRoute("/api/live", {201, "created"});
        // \xc3\xa4 are the two UTF-8 bytes of one letter, which must arrive unconverted. The 5000
        // additional bytes make the body large enough for HTTP clients that announce bigger posts
        // with an Expect header, which is ruled out below.
        const QByteArray body = "<?xml version=\"1.0\"?>\n<a>\xc3\xa4 &amp; b</a>\n" + QByteArray(5000, 'x');

        const auto r = platform::http::post(m_http->url("/api/live"), body,
                                            {{"Content-Type", "application/xml"}, {"X-API-Key", "k%C3%A4y"}},
                                            anyScheme());

        QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
        QCOMPARE(r.status, 201);
        QCOMPARE(r.body, QByteArray("created"));
        const auto reqs = m_http->requests();
        QCOMPARE(reqs.size(), 1);
        QCOMPARE(reqs[0].method, QByteArray("POST"));
        QCOMPARE(reqs[0].path, QByteArray("/api/live"));
        // Sent as "Content-Type" and looked up in lower case, since header names are
        // case-insensitive in HTTP.
        QCOMPARE(reqs[0].header("content-type"), QByteArray("application/xml"));
        // The percent signs must pass through as they are; decoding or encoding them again would
        // change the key.
        QCOMPARE(reqs[0].header("x-api-key"), QByteArray("k%C3%A4y"));
        QVERIFY(!reqs[0].hasHeader("Expect"));
        QCOMPARE(reqs[0].body, body);
    }

    void postRefusesHeaderWithLineBreak()
    {
        m_http->setRoute("/api", {200});
        // Sent as it stands, the line break would end the header and turn "X-Other: b" into a
        // second one. The whole call has to fail, with nothing sent.
        const auto r = platform::http::post(m_http->url("/api"), "x", {{"X-API-Key", "a\r\nX-Other: b"}}, anyScheme());
        QVERIFY(!r.error.isEmpty());
        QVERIFY(m_http->requests().isEmpty());
    }

    void headGivesStatusAndText_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reason");
        QTest::addColumn<QString>("expected");
        QTest::newRow("200") << 200 << QByteArray() << "OK";
        QTest::newRow("404") << 404 << QByteArray() << "Not Found";
        // The client must take the text from the status line: a built-in table of standard phrases
        // could satisfy the first two rows but not this one.
        QTest::newRow("own text") << 418 << QByteArray("Kaffee alle") << "Kaffee alle";
    }
    void headGivesStatusAndText()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, reason);
        QFETCH(QString, expected);
        // The route has a body although an answer to HEAD carries none, so the empty r.body
        // checked below is a real result and not just an empty route.
        HttpServer::Route route{status, "ignored body"};
        route.reason = reason;
        m_http->setRoute("/test", route);

        const auto r = platform::http::head(m_http->url("/test"), anyScheme());

        QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
        QCOMPARE(r.status, status);
        QCOMPARE(r.reason, expected);
        QVERIFY(r.body.isEmpty());
        QCOMPARE(m_http->requests().size(), 1);
        QCOMPARE(m_http->requests().first().method, QByteArray("HEAD"));
    }

    void transportFailuresGiveErrorText_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("empty address") << QString();
        QTest::newRow("not an address") << QStringLiteral("kein link");
        // The port is picked while the rows are built, and nothing may be listening on it when the
        // row runs.
        QTest::newRow("refused") << QStringLiteral("http://127.0.0.1:%1/").arg(HttpServer::unusedPort());
        QTest::newRow("other scheme") << QStringLiteral("ftp://127.0.0.1/");
    }
    // Malformed addresses, a refused connection and a forbidden scheme must look alike to the
    // caller: an error text, status 0 and answered() false.
    void transportFailuresGiveErrorText()
    {
        QFETCH(QString, url);
        const auto r = platform::http::head(url, anyScheme());
        QVERIFY(!r.error.isEmpty());
        QCOMPARE(r.status, 0);
        QVERIFY(!r.answered());
    }

    // A body beyond the bound is not read further: the status counts, memory stays small.
    void postTakesInAtMostTheBound_data()
    {
        QTest::addColumn<bool>("announced");   // Content-Length sent
        QTest::newRow("with length") << true;
        QTest::newRow("ends with the connection") << false;
    }
    void postTakesInAtMostTheBound()
    {
        QFETCH(bool, announced);
        HttpServer::Route huge{200};
        huge.fillerBytes = kHuge;
        // Without a length the end of the answer is the closing of the connection, so the client
        // cannot know the size beforehand and has to count what it receives.
        huge.noLength = !announced;
        m_http->setRoute("/api/live", huge);
        Options o = anyScheme();
        o.maxBodyBytes = 64 * 1024;
        // Created before the request, so that its growth covers the transfer.
        const PeakMemory memory;

        const auto r = platform::http::post(m_http->url("/api/live"), "<KorvatSpiel/>", {}, o);

        QVERIFY2(r.answered(), qPrintable(r.error));
        QCOMPARE(r.status, 200);
        QVERIFY(r.truncated);
        QCOMPARE(r.body.size(), 64 * 1024);
        // The filler consists of 'x' bytes. Comparing the content as well as the size shows that
        // the first 65536 bytes were kept whole.
        QCOMPARE(r.body, QByteArray(64 * 1024, 'x'));
        // 32 MiB lies far above the 64 KiB that may be kept and far below the 200 MiB offered,
        // which leaves room for unrelated allocations.
        QVERIFY2(memory.growthBytes() < 32 * 1024 * 1024, qPrintable(QString::number(memory.growthBytes())));
    }

    void bodyWithinTheBoundIsWhole()
    {
        m_http->setRoute("/api/live", {404, "klein"});
        Options o = anyScheme();
        // Exactly the length of "klein": a body that fills the bound is whole, and truncated is
        // set only when more would follow. The 404 also shows that an error status counts as
        // answered.
        o.maxBodyBytes = 5;
        const auto r = platform::http::post(m_http->url("/api/live"), "x", {}, o);
        QVERIFY2(r.answered(), qPrintable(r.error));
        QCOMPARE(r.status, 404);
        QCOMPARE(r.body, QByteArray("klein"));
        QVERIFY(!r.truncated);
    }

    // Into a file, an answer beyond the bound fails and leaves neither a new target nor a
    // temporary file behind.
    void getToFileRefusesTooLargeAnswer_data()
    {
        QTest::addColumn<bool>("announced");
        QTest::addColumn<qint64>("size");
        QTest::newRow("announced length") << true << kHuge;
        QTest::newRow("ends with the connection") << false << kHuge;
        // 4194305 bytes and no announced length: the excess shows only with the last byte, when
        // the whole permitted amount has already been taken in.
        QTest::newRow("one byte too many") << false << kBound + 1;
    }
    void getToFileRefusesTooLargeAnswer()
    {
        QFETCH(bool, announced);
        QFETCH(qint64, size);
        // A folder of its own, so that the listing at the end shows what this call left behind and
        // nothing from other tests.
        QTemporaryDir folder;
        const QString target = folder.filePath("big.xsd");
        writeAll(target, "old copy");
        HttpServer::Route huge{200};
        huge.fillerBytes = size;
        huge.noLength = !announced;
        m_https->setRoute("/big.xsd", huge);
        Options o = httpsOptions();
        o.maxBodyBytes = kBound;
        const PeakMemory memory;

        const auto r = platform::http::getToFile(m_https->url("/big.xsd"), target, o);

        QVERIFY(!r.success());
        // The message must name the bound, here "4194304", and not merely report a broken
        // transfer.
        QVERIFY(r.error.contains(QString::number(kBound)));
        QCOMPARE(readAll(target), QByteArray("old copy"));
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{"big.xsd"});
        QVERIFY2(memory.growthBytes() < 32 * 1024 * 1024, qPrintable(QString::number(memory.growthBytes())));
    }

    // Together with the "one byte too many" row this pins the bound as inclusive: 4194304 bytes
    // pass and 4194305 fail.
    void getToFileTakesAnswerOfExactlyTheBound()
    {
        QTemporaryDir folder;
        const QString target = folder.filePath("exact.xsd");
        HttpServer::Route exact{200};
        exact.fillerBytes = kBound;
        exact.noLength = true;
        m_https->setRoute("/exact.xsd", exact);
        Options o = httpsOptions();
        o.maxBodyBytes = kBound;
        QVERIFY(platform::http::getToFile(m_https->url("/exact.xsd"), target, o).success());
        QCOMPARE(QFileInfo(target).size(), kBound);
    }

    // The check sees the whole received file; what it refuses never replaces the target.
    void getToFileCheckDecides_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("accepted") << true;
        QTest::newRow("refused") << false;
    }
    void getToFileCheckDecides()
    {
        QFETCH(bool, accept);
        QTemporaryDir folder;
        const QString target = folder.filePath("checked.xsd");
        writeAll(target, "old copy");
        // Permissions are set explicitly, so a replacement that brought along the defaults of a
        // newly created file would be noticed.
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
        m_https->setRoute("/checked.xsd", {200, "<html>Wartung</html>"});
        QByteArray seen;
        const auto r = platform::http::getToFile(m_https->url("/checked.xsd"), target, httpsOptions(),
                                                 [&](const QString& received) {
                                                     // Read inside the callback, because the received
                                                     // file need not exist under this path once the call
                                                     // has returned.
                                                     seen = readAll(received);
                                                     // An empty string accepts the file; other text
                                                     // refuses it and becomes r.error word for word.
                                                     return accept ? QString() : QStringLiteral("no schema");
                                                 });
        QCOMPARE(seen, QByteArray("<html>Wartung</html>"));
        QCOMPARE(r.success(), accept);
        QCOMPARE(r.error, accept ? QString() : QStringLiteral("no schema"));
        QCOMPARE(readAll(target), accept ? QByteArray("<html>Wartung</html>") : QByteArray("old copy"));
        // The existing file's permissions stay (the "user" flags only mirror the owner's here).
        QCOMPARE(QFile::permissions(target) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{"checked.xsd"});
    }

    // Another thread ends a request long before its limits.
    void cancelEndsTheRequest()
    {
        HttpServer::Route silent;
        silent.never = true;
        m_http->setRoute("/silent", silent);
        // Written by the second thread while the request reads it through o.cancel, so it has to
        // be atomic and must outlive both.
        std::atomic<bool> cancel{false};
        Options o = anyScheme();
        o.connectTimeoutMs = 3000;
        o.responseTimeoutMs = 60000;
        o.cancel = &cancel;
        std::thread canceller([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            cancel = true;
        });
        QElapsedTimer timer;
        timer.start();

        const auto r = platform::http::post(m_http->url("/silent"), "body", {}, o);

        // Joined before the first check: a failing QVERIFY returns at once, and destroying a
        // std::thread that is still joinable ends the program.
        canceller.join();
        QVERIFY(!r.error.isEmpty());
        QCOMPARE(r.status, 0);
        QVERIFY2(timer.elapsed() < 20000, qPrintable(QString::number(timer.elapsed())));   // the limit is 63 s
    }

    // A server that accepts and never answers, or sends its answer one byte a second, is
    // bounded by the whole request's limit.
    void hangingServerIsBoundedByTheTotalLimit_data()
    {
        QTest::addColumn<bool>("trickle");
        QTest::newRow("never answers") << false;
        QTest::newRow("trickles one byte a second") << true;
    }
    void hangingServerIsBoundedByTheTotalLimit()
    {
        QFETCH(bool, trickle);
        HttpServer::Route slow{200, "langsam"};
        slow.never = !trickle;
        // The seven bytes of "langsam" at one a second need longer than the 500 + 1500 ms allowed.
        // Since data keeps arriving within each 1500 ms, a limit on silence alone would not end
        // this request; the total must.
        slow.trickleMs = trickle ? 1000 : 0;
        m_http->setRoute("/slow", slow);
        Options o = anyScheme();
        o.connectTimeoutMs = 500;
        o.responseTimeoutMs = trickle ? 1500 : 500;

        const auto r = platform::http::post(m_http->url("/slow"), "body", {}, o);

        QVERIFY(!r.error.isEmpty());
        // An answer cut off by the limit counts as none, even when part of it has arrived.
        QCOMPARE(r.status, 0);
        QCOMPARE(m_http->requests().size(), 1);   // the request did arrive
    }
};

QTEST_GUILESS_MAIN(TestHttp)
#include "test_http.moc"
