#pragma once
#include "db/error.h"
#include <QString>
#include <QElapsedTimer>
#include <atomic>
#include <functional>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace Firebird { class IAttachment; class ITransaction; }

namespace db {

class Transaction;

// A handle of the client library that a connection and the calls it has handed to its background
// thread share: a call that is still under way there when the connection lets go of it (it did
// not answer) fills or ends it later, and the release that follows on the same thread sees what
// is left. p is touched by one thread at a time: the caller while it waits for its call, the
// background thread otherwise.
template <typename T>
struct Griff {
    T* p = nullptr;
};

// A connection to one database on a Firebird server. It opens itself at the first statement
// after it was closed; beforeConnect runs before every connect so the owner can set the path.
//
// Every call to the server goes through rufe. Without a bound it runs on the calling thread; with
// one (setAntwortFrist) it runs on the connection's background thread and the caller waits no
// longer than the bound: a server that has stopped answering (it keeps its socket open and says
// nothing) holds no caller longer. Such a call counts as the database out of reach (an Error with
// noAnswer()): the attachment is let go as a lost one is, and until the call has come back every
// statement that would connect again fails at once, without waiting again.
//
// Letting go of an attachment (a lost connection, one that does not answer, a close) never waits
// on its socket: its transactions are rolled back and it is detached on the background thread it
// was used on, after whatever still runs there; a close on purpose waits for that a moment only.
class Database {
public:
    // How long a close on purpose waits for the detach; what is not done by then is done in the
    // background.
    static constexpr int kLoslassenMs = 1000;
    // The bound the windows of both programs give their connection: a server that has not
    // answered a statement within about a second counts as the database out of reach.
    static constexpr int kFensterFristMs = 1000;

    Database();
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    void setDatabaseName(const QString& name) { m_name = name; }   // "localhost/<port>:<absolute path>"
    QString databaseName() const { return m_name; }
    void setUser(const QString& user) { m_user = user; }
    void setPassword(const QString& password) { m_password = password; }
    std::function<void(Database&)> beforeConnect;

    // The longest a call to the server may hold the calling thread, in ms; 0 (the default): as
    // long as the server takes.
    void setAntwortFrist(int ms) { m_fristMs = ms; }
    int antwortFrist() const { return m_fristMs; }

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
    // turns in the client library. f must not throw; it may use the attachment of the moment it
    // was queued, which is released only after it, on the same thread.
    void imHintergrund(std::function<void()> f);
    // Whether what is queued there has run, waiting at most waitMs: false while a call still waits
    // on a server that has stopped answering (it keeps its socket open and says nothing).
    bool hintergrundFrei(int waitMs);

    // Runs aufruf, a call to the server on this connection, after what is queued on the
    // background thread; with a bound there, waiting for it no longer than the bound. aufruf
    // holds everything it uses (it may outlive the wait) and reports through what it holds; what
    // it throws reaches the caller. A call not back in time drops the attachment and throws.
    void rufe(std::function<void()> aufruf);

    // Opens the connection when it is closed and returns the attachment.
    Firebird::IAttachment* attachment();

    // Database information.
    int sqlDialect();
    int pageSize();
    long long currentMemory();
    QString odsVersion();      // "12.0"
    QString engineVersion();   // "3.0.11"

    // Waits at most waitMs until every background thread of every connection has ended (their
    // releases done): a call left to one of them still uses the client library. Runs by itself as
    // the process exits normally.
    static bool hintergrundBeendet(int waitMs);

private:
    friend class Transaction;
    struct Strang;
    QByteArray info(unsigned char item);
    void loslassen(const Error* lostBy, bool warten);
    void attach();
    Strang& strang();
    QString m_name, m_user, m_password;
    int m_fristMs = 0;
    std::shared_ptr<Griff<Firebird::IAttachment>> m_attachment;
    std::set<Transaction*> m_transactions;
    std::vector<std::pair<const void*, CloseListener>> m_closeListeners;
    std::shared_ptr<Strang> m_strang;   // the background thread of the attachment of the moment
    // A call that did not answer, while it has not come back: connecting again would wait on the
    // same server. Looked at again after a while, should that call never come back.
    std::shared_ptr<std::atomic<bool>> m_stumm;
    QElapsedTimer m_stummSeit;
};

}
