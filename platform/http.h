#pragma once
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// A thin, synchronous HTTP client over libcurl for the few requests the programs make
// (schema fetch, live result post, API test). Certificate chain and host name are always
// verified; nothing is logged, so header values such as keys never leave the request.
namespace platform::http {

using Header = QPair<QByteArray, QByteArray>;   // name, value (value sent as given)

struct Options {
    int connectTimeoutMs = 3000;    // TCP and TLS handshake
    int responseTimeoutMs = 30000;  // from the established connection to the end of the answer
    QStringList protocols{QStringLiteral("https")};   // schemes the request may use
    bool followRedirects = false;   // when true, only to a scheme in `protocols`
    QString caBundle;               // PEM file of trusted authorities; empty: the system's
};

struct Response {
    int status = 0;       // HTTP status of the (last) answer; 0 when none arrived
    QString reason;       // the status line's text, e.g. "OK"
    QByteArray body;      // not filled by getToFile
    QString error;        // transport failure (no connection, time-out, TLS, refused scheme)

    bool answered() const { return error.isEmpty() && status > 0; }
    bool success() const { return answered() && status >= 200 && status < 300; }
};

// GET into memory.
Response get(const QString& url, const Options& options);

// GET into `targetFile`: the answer is written to a temporary file beside it, which replaces the
// target only after a complete 2xx answer; on any failure the target stays as it was.
// A failure to write the file is reported in `error`.
Response getToFile(const QString& url, const QString& targetFile, const Options& options);

// POST of `body` with the given extra headers (e.g. Content-Type). No "Expect: 100-continue".
Response post(const QString& url, const QByteArray& body, const QList<Header>& headers, const Options& options);

// HEAD: status and status text only.
Response head(const QString& url, const Options& options);

}
