#include "platform/http.h"
#include <QFileInfo>
#include <QTemporaryFile>
#include <curl/curl.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <unistd.h>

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

// Where the body goes: memory, or the temporary file that replaces the target on success;
// and how much of it is taken in.
struct Sink {
    QByteArray* memory = nullptr;
    QFile* file = nullptr;
    qint64 limit = 0;        // 0: no bound
    qint64 received = 0;
    bool writeFailed = false;
    bool overLimit = false;
};

size_t writeBody(char* data, size_t size, size_t count, void* user)
{
    auto* sink = static_cast<Sink*>(user);
    const size_t n = size * count;
    qint64 take = static_cast<qint64>(n);
    if (sink->limit > 0 && sink->received + take > sink->limit) {
        take = sink->limit - sink->received;
        sink->overLimit = true;
    }
    if (sink->memory)
        sink->memory->append(data, static_cast<qsizetype>(take));
    else if (sink->file && !sink->overLimit && sink->file->write(data, take) != take) {
        sink->writeFailed = true;
        return 0;   // makes libcurl stop with a write error
    }
    sink->received += take;
    return sink->overLimit ? 0 : n;   // beyond the bound libcurl stops reading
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

int checkCancel(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<const std::atomic<bool>*>(user)->load() ? 1 : 0;   // nonzero ends the transfer
}

void setCommon(Easy& e, const QString& url, const Options& o, Response& r)
{
    CURL* h = e.handle;
    const QByteArray u = url.toUtf8();
    curl_easy_setopt(h, CURLOPT_URL, u.constData());   // libcurl copies option strings
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, e.errorBuffer);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    if (o.cancel) {
        curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, checkCancel);
        curl_easy_setopt(h, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(o.cancel));
        curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    } else {
        curl_easy_setopt(h, CURLOPT_NOPROGRESS, 1L);
    }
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
    // The whole request, a server that trickles its answer included, is bounded by both waits together.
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
    if (rc == CURLE_WRITE_ERROR && sink.overLimit && sink.memory) {
        // Stopped on purpose: the status and the first bytes are the answer.
        r.status = static_cast<int>(status);
        r.truncated = true;
        return;
    }
    if (rc != CURLE_OK) {
        r.status = 0;
        r.reason.clear();
        if (sink.overLimit || rc == CURLE_FILESIZE_EXCEEDED)
            r.error = QStringLiteral("answer larger than %1 bytes").arg(sink.limit);
        else
            r.error = e.errorBuffer[0] ? QString::fromUtf8(e.errorBuffer) : QString::fromUtf8(curl_easy_strerror(rc));
        return;
    }
    r.status = static_cast<int>(status);
}

// With no file given, the body is kept in the response.
Response run(const QString& url, const Options& o, QFile* file, const std::function<void(Easy&)>& configure = {})
{
    globalInit();
    Response r;
    Sink sink{file ? nullptr : &r.body, file, o.maxBodyBytes > 0 ? o.maxBodyBytes : 0};
    Easy e;
    if (!e.handle) {
        r.error = QStringLiteral("HTTP client could not be created");
        return r;
    }
    setCommon(e, url, o, r);
    if (file && sink.limit > 0)   // refused at once when the announced length is too big
        curl_easy_setopt(e.handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(sink.limit));
    if (configure)
        configure(e);
    perform(e, sink, r);
    if (sink.writeFailed) {
        r.status = 0;
        r.error = QStringLiteral("%1: %2").arg(file->fileName(), file->errorString());
    }
    return r;
}

Response fileFailure(const QString& file, const QString& reason)
{
    Response r;
    r.error = QStringLiteral("%1: %2").arg(file, reason);
    return r;
}

}

Response get(const QString& url, const Options& options) { return run(url, options, nullptr); }

Response getToFile(const QString& url, const QString& targetFile, const Options& options, const FileCheck& check)
{
    // Beside the target, so that the rename stays on one file system and is atomic.
    QTemporaryFile file(targetFile + QStringLiteral(".XXXXXX"));
    if (!file.open())
        return fileFailure(targetFile, file.errorString());
    Response r = run(url, options, &file);
    if (!r.success())
        return r;   // the temporary file goes, the old target stays
    if (!file.flush() || ::fsync(file.handle()) != 0)
        return fileFailure(file.fileName(), file.errorString());
    file.close();
    if (check) {
        const QString refused = check(file.fileName());
        if (!refused.isEmpty()) {
            r.status = 0;
            r.error = refused;
            return r;
        }
    }
    // Readable as a file written anew would be; an existing target keeps its permissions.
    const QFileInfo target(targetFile);
    file.setPermissions(target.exists() ? target.permissions()
                                        : QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    if (std::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(targetFile).constData()) != 0)
        return fileFailure(targetFile, QString::fromLocal8Bit(std::strerror(errno)));
    file.setAutoRemove(false);   // it is the target now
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
