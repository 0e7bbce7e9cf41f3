#pragma once
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace testsupport {

// A certificate authority and a server certificate signed by it, made with the openssl command
// at test time. The client trusts `caFile`; the server presents `serverCert` with `serverKey`.
struct TestCertificates {
    QString caFile;
    QString serverCert;
    QString serverKey;

    // Makes both in `folder`; `altNames` are the server certificate's subjectAltName entries.
    // Throws std::runtime_error when openssl fails.
    static TestCertificates make(const QString& folder,
                                 const QStringList& altNames = {QStringLiteral("DNS:localhost"), QStringLiteral("IP:127.0.0.1")});
};

// An HTTP or HTTPS peer on 127.0.0.1 at a free port (a python3 stdlib server run as a child
// process). It answers by configured routes, 404 for any other path, and records every request.
// The growth of this process's peak resident memory since construction (Linux: the peak is
// reset through /proc/self/clear_refs), to show that a large answer is not held in memory.
class PeakMemory {
public:
    PeakMemory();
    qint64 growthBytes() const;

private:
    static qint64 peakBytes();
    qint64 m_start = 0;
};

class HttpServer {
public:
    using Header = QPair<QByteArray, QByteArray>;

    struct Request {
        QByteArray method;
        QByteArray path;
        QList<Header> headers;   // as sent, in order
        QByteArray body;
        QByteArray header(const QByteArray& name) const;   // first of that name, case-insensitive
        bool hasHeader(const QByteArray& name) const;
    };

    struct Route {
        int status = 200;
        QByteArray body;
        QString file;             // served instead of body when set
        QByteArray reason;        // status text; empty: the standard one
        QList<Header> headers;    // extra answer headers (e.g. Location)
        bool never = false;       // read the request and never answer
        int delayMs = 0;          // wait this long before answering
        int trickleMs = 0;        // send the answer, status line on, one byte every trickleMs
        qint64 fillerBytes = 0;   // instead of body: this many bytes, made while they are sent
        bool noLength = false;    // no Content-Length: the body ends when the connection closes
    };

    HttpServer();                                        // plain HTTP
    explicit HttpServer(const TestCertificates& tls);    // HTTPS with that certificate
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    int port() const { return m_port; }
    qint64 pid() const { return m_process ? m_process->processId() : 0; }
    QString scheme() const { return m_https ? QStringLiteral("https") : QStringLiteral("http"); }
    // scheme://<host>:<port><path>; host 127.0.0.1 unless another name of this machine is given.
    QString url(const QString& path = QStringLiteral("/"), const QString& host = QStringLiteral("127.0.0.1")) const;

    void setRoute(const QString& path, const Route& route);
    void clearRoutes();

    QList<Request> requests() const;
    void clearRequests();

    // A loopback port on which nothing listens (a connection to it is refused), held until the
    // test ends so that nothing else can take it.
    static int unusedPort();

private:
    void start(const QStringList& extraArgs);
    void writeRoutes();

    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_process;
    QList<QPair<QString, Route>> m_routes;
    int m_port = 0;
    bool m_https = false;
};

}
