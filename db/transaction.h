#pragma once
#include "db/database.h"
#include <memory>

namespace Firebird { class ITransaction; }

namespace db {

// One Firebird transaction on a database (read committed, waiting at most ten seconds for a lock).
// A transaction still active when it is destroyed is rolled back, so a scope that throws
// before its commit leaves nothing behind.
class Transaction {
public:
    explicit Transaction(Database& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void start();          // no-op while active
    void commit();         // no-op while inactive
    void rollback();       // no-op while inactive
    bool active() const { return m_tra != nullptr; }

    Database& database() const;
    Firebird::ITransaction* handle();   // starts the transaction when inactive

private:
    friend class Database;
    // Commits or rolls back in a call of the connection; the handle is the connection's to let go
    // of while the call is under way.
    void beende(bool festschreiben);
    Database* m_db;
    std::shared_ptr<Griff<Firebird::ITransaction>> m_tra;   // null while inactive
};

}
