/*
 * Runs a python3 child as an HTTP or HTTPS server and talks to it through two files in a temporary
 * folder: routes.json, rewritten whole at each route change, and requests.log, from which recorded
 * requests are parsed back. The child prints its port on standard output, and the constructor
 * waits for that line, so port() and url() can be used as soon as it returns. Certificates for
 * HTTPS come from openssl runs and have to exist before the server is constructed. A failed setup
 * step ends in std::runtime_error. The peak memory measure is separate and reads this process's
 * own figures from /proc.
 */
#include "tests/support/httpserver.h"
#include "tests/support/ports.h"
#include "tests/support/tied.h"
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>
#include <stdexcept>

namespace testsupport {

namespace {

// Plain file names in args resolve against folder, which is the working directory. The channels
// are merged so that the exception carries what openssl printed on standard error too.
void runOpenssl(const QString& folder, const QStringList& args)
{
    QProcess p;
    p.setWorkingDirectory(folder);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("openssl"), args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw std::runtime_error(QStringLiteral("openssl %1 failed: %2")
                                     .arg(args.join(' '), QString::fromLocal8Bit(p.readAll()))
                                     .toStdString());
}

// QSaveFile writes a temporary file and renames it on commit, so another process that opens the
// path finds the old content or the new one, never half of it.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw std::runtime_error(QStringLiteral("cannot write %1").arg(path).toStdString());
}

// The key options shared by both requests below. Without -nodes openssl would ask for a passphrase
// to encrypt the key, and nobody is there to type it.
const QStringList kEcKey{QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                         QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};

}

TestCertificates TestCertificates::make(const QString& folder, const QStringList& altNames)
{
    QDir().mkpath(folder);
    // Absolute, so that the returned paths still hold for a process with another working
    // directory.
    const QString dir = QDir(folder).absolutePath() + '/';
    TestCertificates c{dir + "ca.pem", dir + "server.pem", dir + "server.key"};
    // With -x509 the request is signed by its own key and becomes the authority's certificate.
    // ca.key stays in the folder because the last step signs with it.
    runOpenssl(dir, QStringList{"req", "-x509"} + kEcKey +
                        QStringList{"-keyout", "ca.key", "-out", "ca.pem", "-days", "2", "-subj", "/CN=Korvat Test CA",
                                    "-addext", "basicConstraints=critical,CA:TRUE",
                                    "-addext", "keyUsage=critical,keyCertSign,cRLSign"});
    runOpenssl(dir, QStringList{"req", "-new"} + kEcKey +
                        QStringList{"-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=korvat test server"});
    writeFile(dir + "server.ext", ("subjectAltName=" + altNames.join(',') +
                                   "\nbasicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\n"
                                   "extendedKeyUsage=serverAuth\nsubjectKeyIdentifier=hash\n"
                                   "authorityKeyIdentifier=keyid,issuer\n").toUtf8());
    runOpenssl(dir, {"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
                     "-out", "server.pem", "-days", "2", "-extfile", "server.ext"});
    return c;
}

QByteArray HttpServer::Request::header(const QByteArray& name) const
{
    for (const Header& h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return {};
}

// Tells a header sent with an empty value from one not sent at all; header() returns an empty
// array for both.
bool HttpServer::Request::hasHeader(const QByteArray& name) const
{
    for (const Header& h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

PeakMemory::PeakMemory()
{
    // Writing 5 sets the kernel's peak mark back to the current resident size. The mark belongs to
    // the whole process, so constructing a second object while a first is measuring also resets
    // what the first one reads.
    QFile reset(QStringLiteral("/proc/self/clear_refs"));
    if (!reset.open(QIODevice::WriteOnly) || reset.write("5") != 1)
        throw std::runtime_error("the peak memory of this process cannot be reset");
    reset.close();
    m_start = peakBytes();
}

qint64 PeakMemory::growthBytes() const { return peakBytes() - m_start; }

qint64 PeakMemory::peakBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        throw std::runtime_error("no /proc/self/status");
    // The kernel gives the value in kB: "VmHWM:   20480 kB" loses its six-character label, is
    // trimmed and split, and 20480 * 1024 gives 20971520 bytes.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    throw std::runtime_error("no VmHWM in /proc/self/status");
}

HttpServer::HttpServer() { start({}); }

HttpServer::HttpServer(const TestCertificates& tls) : m_https(true)
{
    start({QStringLiteral("--cert"), tls.serverCert, QStringLiteral("--key"), tls.serverKey});
}

// The child is waited for here, before the members go and m_dir removes the folder with its files.
// When start() throws, this destructor does not run, and QProcess's own destructor ends the child.
HttpServer::~HttpServer()
{
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(5000);
    }
}

void HttpServer::start(const QStringList& extraArgs)
{
    if (!m_dir.isValid())
        throw std::runtime_error("no temporary folder for the HTTP server");
    // Both files are written before the child starts, so it finds them however early it reads
    // them.
    writeRoutes();
    writeFile(m_dir.filePath("requests.log"), {});
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        throw std::runtime_error("python3 not found");
    m_process = std::make_unique<QProcess>();
    tieToTest(*m_process);
    // Standard output stays readable here for the port line, while the child's error messages go
    // straight to the test's own standard error.
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process->start(python, QStringList{QStringLiteral(KORVAT_SOURCE_DIR "/tests/support/httpserver.py"),
                                         m_dir.filePath("routes.json"), m_dir.filePath("requests.log")} +
                                 extraArgs);
    QByteArray line;
    // The line may arrive in pieces, so they are collected up to the line break. The 15 seconds
    // apply to each wait for more output, and the wait also fails when the child ends early.
    while (!line.contains('\n')) {
        if (!m_process->waitForReadyRead(15000))
            throw std::runtime_error("the test HTTP server did not start");
        line += m_process->readAllStandardOutput();
    }
    // "PORT 40123" gives 40123; anything else in front is reported as the reason for the failure.
    if (!line.startsWith("PORT "))
        throw std::runtime_error(("the test HTTP server said: " + line).toStdString());
    m_port = line.mid(5).trimmed().toInt();
}

QString HttpServer::url(const QString& path, const QString& host) const
{
    // The path goes in last, so an escape such as %20 in it is not taken for a placeholder by a
    // later arg().
    return QStringLiteral("%1://%2:%3%4").arg(scheme(), host).arg(m_port).arg(path);
}

void HttpServer::setRoute(const QString& path, const Route& route)
{
    // A path has one entry at a time: setting it again replaces the whole route, with no option
    // carried over from the former one.
    for (auto& r : m_routes) {
        if (r.first == path) {
            r.second = route;
            writeRoutes();
            return;
        }
    }
    m_routes.append({path, route});
    writeRoutes();
}

void HttpServer::clearRoutes()
{
    m_routes.clear();
    writeRoutes();
}

void HttpServer::writeRoutes()
{
    QJsonObject all;
    for (const auto& [path, r] : m_routes) {
        QJsonObject o;
        o["status"] = r.status;
        // Base64, because a JSON string cannot hold arbitrary bytes.
        o["body"] = QString::fromLatin1(r.body.toBase64());
        if (!r.file.isEmpty())
            o["file"] = r.file;
        if (!r.reason.isEmpty())
            o["reason"] = QString::fromUtf8(r.reason);
        // An object keyed by name: a header listed twice in a route is written once, with its last
        // value.
        QJsonObject headers;
        for (const Header& h : r.headers)
            headers[QString::fromLatin1(h.first)] = QString::fromLatin1(h.second);
        o["headers"] = headers;
        o["never"] = r.never;
        o["delayMs"] = r.delayMs;
        o["trickleMs"] = r.trickleMs;
        o["fillerBytes"] = double(r.fillerBytes);
        o["noLength"] = r.noLength;
        all[path] = o;
    }
    writeFile(m_dir.filePath("routes.json"), QJsonDocument(all).toJson());
}

QList<HttpServer::Request> HttpServer::requests() const
{
    QList<Request> out;
    QFile f(m_dir.filePath("requests.log"));
    if (!f.open(QIODevice::ReadOnly))
        return out;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        Request r;
        r.method = o["method"].toString().toLatin1();
        r.path = o["path"].toString().toLatin1();
        // Here the headers are an array of name and value pairs, which keeps their order and
        // repeated names.
        for (const QJsonValue& h : o["headers"].toArray())
            r.headers.append({h[0].toString().toLatin1(), h[1].toString().toLatin1()});
        r.body = QByteArray::fromBase64(o["body"].toString().toLatin1());
        out.append(r);
    }
    return out;
}

void HttpServer::clearRequests() { writeFile(m_dir.filePath("requests.log"), {}); }

// The qualified name matters: unqualified, the call would find this member itself and recurse
// without end.
int HttpServer::unusedPort() { return testsupport::unusedPort(); }

}
