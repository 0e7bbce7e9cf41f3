#include "platform/http.h"
#include <QSaveFile>
#include <curl/curl.h>
#include <functional>
#include <mutex>

namespace platform::http {

namespace {

void globalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Easy {
    CURL* handle = curl_easy_init();
    curl_slist* headers = nullptr;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    ~Easy()
    {
        curl_slist_free_all(headers);
        if (handle)
            curl_easy_cleanup(handle);
    }
};

// Where the body goes: memory, or the temporary file that replaces the target on success.
struct Sink {
    QByteArray* memory = nullptr;
    QSaveFile* file = nullptr;
    bool writeFailed = false;
};

size_t writeBody(char* data, size_t size, size_t count, void* user)
{
    auto* sink = static_cast<Sink*>(user);
    const size_t n = size * count;
    if (sink->memory)
        sink->memory->append(data, static_cast<qsizetype>(n));
    else if (sink->file && sink->file->write(data, static_cast<qint64>(n)) != static_cast<qint64>(n)) {
        sink->writeFailed = true;
        return 0;   // makes libcurl stop with a write error
    }
    return n;
}

// Keeps the text of the last status line ("HTTP/1.1 404 Not Found" gives "Not Found"); a
// redirect or an interim answer is followed by another status line, which replaces it.
size_t readHeader(char* data, size_t size, size_t count, void* user)
{
    auto* reason = static_cast<QString*>(user);
    const size_t n = size * count;
    const QByteArray line = QByteArray(data, static_cast<qsizetype>(n)).trimmed();
    if (line.startsWith("HTTP/")) {
        const QList<QByteArray> parts = line.split(' ');
        *reason = parts.size() > 2 ? QString::fromLatin1(parts.mid(2).join(' ')) : QString();
    }
    return n;
}

void setCommon(Easy& e, const QString& url, const Options& o, Response& r)
{
    CURL* h = e.handle;
    const QByteArray u = url.toUtf8();
    curl_easy_setopt(h, CURLOPT_URL, u.constData());   // libcurl copies option strings
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, e.errorBuffer);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 1L);
    const QByteArray protocols = o.protocols.join(',').toLatin1();
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, protocols.constData());
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, o.followRedirects ? 1L : 0L);
    if (o.followRedirects) {
        curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, protocols.constData());
        curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
    }
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(h, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    if (!o.caBundle.isEmpty()) {
        const QByteArray ca = o.caBundle.toLocal8Bit();
        curl_easy_setopt(h, CURLOPT_CAINFO, ca.constData());
    }
    // The status text is part of the answer (the API test shows it); HTTP/2 has none.
    curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(o.connectTimeoutMs));
    // The whole request is bounded by both waits together.
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(o.connectTimeoutMs) + o.responseTimeoutMs);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, readHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &r.reason);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, writeBody);
}

void perform(Easy& e, Sink& sink, Response& r)
{
    curl_easy_setopt(e.handle, CURLOPT_WRITEDATA, &sink);
    const CURLcode rc = curl_easy_perform(e.handle);
    long status = 0;
    curl_easy_getinfo(e.handle, CURLINFO_RESPONSE_CODE, &status);
    if (rc != CURLE_OK) {
        r.status = 0;
        r.reason.clear();
        r.error = e.errorBuffer[0] ? QString::fromUtf8(e.errorBuffer) : QString::fromUtf8(curl_easy_strerror(rc));
        return;
    }
    r.status = static_cast<int>(status);
}

// With no file given, the body is kept in the response.
Response run(const QString& url, const Options& o, QSaveFile* file,
             const std::function<void(Easy&)>& configure = {})
{
    globalInit();
    Response r;
    Sink sink{file ? nullptr : &r.body, file};
    Easy e;
    if (!e.handle) {
        r.error = QStringLiteral("HTTP client could not be created");
        return r;
    }
    setCommon(e, url, o, r);
    if (configure)
        configure(e);
    perform(e, sink, r);
    if (sink.writeFailed) {
        r.status = 0;
        r.error = QStringLiteral("%1: %2").arg(file->fileName(), file->errorString());
    }
    return r;
}

}

Response get(const QString& url, const Options& options) { return run(url, options, nullptr); }

Response getToFile(const QString& url, const QString& targetFile, const Options& options)
{
    QSaveFile file(targetFile);
    if (!file.open(QIODevice::WriteOnly)) {
        Response r;
        r.error = QStringLiteral("%1: %2").arg(targetFile, file.errorString());
        return r;
    }
    Response r = run(url, options, &file);
    if (!r.success()) {
        file.cancelWriting();   // the old file stays
        return r;
    }
    if (!file.commit()) {
        r.error = QStringLiteral("%1: %2").arg(targetFile, file.errorString());
        r.status = 0;
    }
    return r;
}

Response post(const QString& url, const QByteArray& body, const QList<Header>& headers, const Options& options)
{
    for (const Header& h : headers) {
        if (h.first.contains('\r') || h.first.contains('\n') || h.second.contains('\r') || h.second.contains('\n')) {
            Response refused;
            refused.error = QStringLiteral("header %1 contains a line break").arg(QString::fromLatin1(h.first));
            return refused;
        }
    }
    return run(url, options, nullptr, [&](Easy& e) {
        curl_easy_setopt(e.handle, CURLOPT_POST, 1L);
        curl_easy_setopt(e.handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        curl_easy_setopt(e.handle, CURLOPT_POSTFIELDS, body.constData());
        for (const Header& h : headers)
            e.headers = curl_slist_append(e.headers, (h.first + ": " + h.second).constData());
        // Send the body at once instead of waiting for the server's consent.
        e.headers = curl_slist_append(e.headers, "Expect:");
        curl_easy_setopt(e.handle, CURLOPT_HTTPHEADER, e.headers);
    });
}

Response head(const QString& url, const Options& options)
{
    return run(url, options, nullptr, [](Easy& e) { curl_easy_setopt(e.handle, CURLOPT_NOBODY, 1L); });
}

}
