#pragma once
#include "db/error.h"
#include <QString>
#include <functional>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace Firebird { class IAttachment; }

namespace db {

class Transaction;

// A connection to one database on a Firebird server. It opens itself at the first statement
// after it was closed; beforeConnect runs before every connect so the owner can set the path.
class Database {
public:
    Database();
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    void setDatabaseName(const QString& name) { m_name = name; }   // "localhost/<port>:<absolute path>"
    QString databaseName() const { return m_name; }
    void setUser(const QString& user) { m_user = user; }
    void setPassword(const QString& password) { m_password = password; }
    std::function<void(Database&)> beforeConnect;

    void open();
    void close();   // rolls back what is still active and detaches
    // Forgets an attachment whose connection is gone, without reporting anything: the close
    // listeners run, transactions are abandoned, and the next statement connects anew (through
    // beforeConnect). The layer calls it for every error that means a lost connection.
    void drop(const Error& reason);
    // Runs f; when it throws an Error that means a lost connection, drops the attachment first.
    template <typename F>
    decltype(auto) guard(F&& f)
    {
        try {
            return f();
        } catch (const Error& e) {
            if (e.connectionLost())
                drop(e);
            throw;
        }
    }
    bool connected() const { return m_attachment != nullptr; }

    // Called before the connection closes (event listeners unregister there); lostBy is the error
    // that showed the connection gone, nullptr for a close on purpose.
    using CloseListener = std::function<void(const Error* lostBy)>;
    void addCloseListener(const void* key, CloseListener f) { m_closeListeners.emplace_back(key, std::move(f)); }
    void removeCloseListener(const void* key) { std::erase_if(m_closeListeners, [key](const auto& l) { return l.first == key; }); }

    // Runs f on the connection's own background thread, after what is queued there already, so a
    // call that may wait on the server (a liveness check, the cancel of an event request) never
    // holds the thread that owns the connection; calls on one attachment from two threads take
    // turns in the client library. f must not throw. Closing the connection first waits until
    // everything queued has run, so f may use the attachment of the moment it was queued; that
    // wait is never longer than the detach after it would wait on the server itself.
    void imHintergrund(std::function<void()> f);
    // Waits until what is queued there has run: a call that must come after it (an event request
    // after the cancel of the one before) and will wait on the server anyway.
    void hintergrundAbwarten();
    // Whether what is queued there has run, waiting at most waitMs: false while a call still waits
    // on a server that has stopped answering (it keeps its socket open and says nothing).
    bool hintergrundFrei(int waitMs);

    // Opens the connection when it is closed and returns the attachment.
    Firebird::IAttachment* attachment();

    // Database information.
    int sqlDialect();
    int pageSize();
    long long currentMemory();
    QString odsVersion();      // "12.0"
    QString engineVersion();   // "3.0.11"

private:
    friend class Transaction;
    QByteArray info(unsigned char item);
    void close(const Error* lostBy);
    void attach();
    QString m_name, m_user, m_password;
    Firebird::IAttachment* m_attachment = nullptr;
    std::set<Transaction*> m_transactions;
    std::vector<std::pair<const void*, CloseListener>> m_closeListeners;
    struct Hintergrund;
    std::unique_ptr<Hintergrund> m_hintergrund;   // started at the first use
};

}
