#pragma once
#include "db/transaction.h"
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

namespace db {

class Database;

// One SQL statement with named parameters (":Name"), all set as text.
//
// With its own transaction (the usual case): a write (exec) prepares, executes and commits;
// a read (open) commits what is still active, prepares, opens and fetches every row.
// Given a shared transaction, neither commits: the owner of the transaction does.
class Query {
public:
    explicit Query(Database& db, const QString& sql = {});
    Query(Transaction& shared, const QString& sql = {});
    ~Query();
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    void setSql(const QString& sql);
    QString sql() const { return m_sql; }

    // Text for a column that is not of a text type: empty text arrives as NULL and other text is
    // converted by the server (a malformed number is an error). For a blob: the text's UTF-8 bytes.
    void setParam(const QString& name, const QString& value);
    void setParamBlob(const QString& name, const QByteArray& bytes);
    void setParamNull(const QString& name);
    void clearParams();

    void exec();   // write; an INSERT … RETURNING leaves its one row readable
    // Rows the last exec inserted, changed or deleted (0 for an UPDATE whose row is gone).
    int rowsAffected() const { return m_affected; }
    void open();   // read; all rows fetched, positioned on the first; one that fails keeps the rows before

    Transaction& transaction() { return *m_tra; }

    // Rows and the current row.
    int recordCount() const { return static_cast<int>(m_rows.size()); }
    bool eof() const { return m_pos >= m_rows.size(); }
    bool isEmpty() const { return m_rows.empty(); }
    void first() { m_pos = 0; }
    void next() { if (m_pos < m_rows.size()) ++m_pos; }
    void seek(int row) { m_pos = static_cast<size_t>(row); }
    QStringList fieldNames() const { return m_fieldNames; }
    bool hasField(const QString& name) const;

    // Fields of the current row by case-insensitive name.
    QString text(const QString& field) const;       // NULL gives ""
    int integer(const QString& field) const;        // NULL gives 0; text that is no number is an error
    bool isNull(const QString& field) const;
    QByteArray blob(const QString& field) const;    // raw bytes of any column

private:
    struct Param {
        std::optional<QByteArray> value;   // nullopt: NULL
        bool isBlob = false;
    };
    using Row = std::vector<std::optional<QByteArray>>;
    struct Lauf;   // one run, with copies of what it needs and what it read
    void run(bool read);
    const std::optional<QByteArray>& cell(const QString& field) const;

    Database& m_db;
    std::unique_ptr<Transaction> m_own;
    Transaction* m_tra;
    QString m_sql;
    QString m_positionalSql;
    QStringList m_paramOrder;   // names as they stand in the text, upper-cased, one per '?'
    QHash<QString, Param> m_params;
    QStringList m_fieldNames;
    QHash<QString, int> m_fieldIndex;
    std::vector<Row> m_rows;
    size_t m_pos = 0;
    int m_affected = 0;
};

// "execute procedure NAME" in a transaction of its own, committed at once.
class StoredProc {
public:
    StoredProc(Database& db, const QString& name) : m_query(db, QStringLiteral("execute procedure ") + name) {}
    void execProc() { m_query.exec(); }
    Transaction& transaction() { return m_query.transaction(); }
private:
    Query m_query;
};

// Replaces ":Name" outside literals, quoted names and comments by '?'; exposed for the tests.
QString toPositional(const QString& sql, QStringList* names);

}
