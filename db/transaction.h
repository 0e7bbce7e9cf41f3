#pragma once

namespace Firebird { class ITransaction; }

namespace db {

class Database;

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
    void abandon();   // the connection is closing
    Database* m_db;
    Firebird::ITransaction* m_tra = nullptr;
};

}
