#pragma once
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>

// A thin, synchronous HTTP client over libcurl for the few requests the programs make
// (schema fetch, live result post, API test). Certificate chain and host name are always
// verified; nothing is logged, so header values such as keys never leave the request.
// Every request is bounded in time (connect and response together) and, where asked, in the
// size of the answer it takes in. The calls may be made from any thread.
namespace platform::http {

using Header = QPair<QByteArray, QByteArray>;   // name, value (value sent as given)

struct Options {
    int connectTimeoutMs = 3000;    // TCP and TLS handshake
    int responseTimeoutMs = 30000;  // the whole request takes at most connect + response time-out
    QStringList protocols{QStringLiteral("https")};   // schemes the request may use
    bool followRedirects = false;   // when true, only to a scheme in `protocols`
    QString caBundle;               // PEM file of trusted authorities; empty: the system's
    // Most bytes of answer body taken in; 0: no bound. In memory (get, post) the first ones are
    // kept and the transfer ends there: the answer counts, `truncated` tells. Into a file
    // (getToFile) a larger answer is a failure.
    qint64 maxBodyBytes = 0;
    // When set, another thread ends the request under way by setting it (within about a second).
    const std::atomic<bool>* cancel = nullptr;
};

struct Response {
    int status = 0;       // HTTP status of the (last) answer; 0 when none arrived
    QString reason;       // the status line's text, e.g. "OK"
    QByteArray body;      // not filled by getToFile
    bool truncated = false;   // the body went beyond maxBodyBytes and was not read further
    QString error;        // transport failure (no connection, time-out, TLS, refused scheme)

    bool answered() const { return error.isEmpty() && status > 0; }
    bool success() const { return answered() && status >= 200 && status < 300; }
};

// GET into memory.
Response get(const QString& url, const Options& options);

// Decides on a completely received file before it replaces the target: empty when it may,
// otherwise the reason why not.
using FileCheck = std::function<QString(const QString& receivedFile)>;

// GET into `targetFile`: the answer is written to a temporary file beside it, which replaces the
// target (in one rename) only after a complete 2xx answer within maxBodyBytes that `check`, when
// given, accepts; on any failure the target stays as it was and the temporary file is removed.
// A failure to write the file, or the check's reason, is reported in `error`.
Response getToFile(const QString& url, const QString& targetFile, const Options& options, const FileCheck& check = {});

// POST of `body` with the given extra headers (e.g. Content-Type). No "Expect: 100-continue".
Response post(const QString& url, const QByteArray& body, const QList<Header>& headers, const Options& options);

// HEAD: status and status text only.
Response head(const QString& url, const Options& options);

}
