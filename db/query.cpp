/*
 * Runs one SQL statement and keeps its result as text and bytes. Setting the statement turns named
 * parameters into question marks and remembers their order; a run then copies the statement,
 * parameters and handles into a state of its own and hands that to the connection to execute. That
 * state prepares the statement, describes input and output as text or blobs, executes and collects
 * the rows. Only a run that succeeded moves its rows into the query, where the accessors read them
 * by field name. A failed run drops the connection or rolls back, depending on the error.
 */
#include "db/query.h"
#include "db/database.h"
#include "db/error.h"
#include "db/fb.h"
#include <ibase.h>
#include <cstring>

using namespace Firebird;

namespace db {

namespace {

constexpr unsigned kUtf8 = 4;
// The longest VARCHAR in bytes; it also keeps a value's length within the two-byte prefix it
// travels with.
constexpr unsigned kMaxVarchar = 32765;
constexpr unsigned kNumberAsText = 128;

// Releases an interface of the object API when the scope ends, also on an exception.
template <typename T>
struct Held {
    // Set to null by hand after a successful close, which has already released the interface; if
    // close throws, p is still set and the destructor releases it.
    T* p = nullptr;
    Held() = default;
    explicit Held(T* x) : p(x) {}
    ~Held() { if (p) p->release(); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    T* operator->() const { return p; }
    operator T*() const { return p; }
};

bool isTextType(unsigned type) { return type == SQL_TEXT || type == SQL_VARYING; }

// Cuts the bytes into segments of at most 32768: 70000 bytes go out as 32768, 32768 and 4464.
// Empty input writes no segment and yields an empty blob, not NULL.
void writeBlob(ThrowStatusWrapper& st, IAttachment* att, ITransaction* tra, const QByteArray& bytes, ISC_QUAD* id)
{
    Held<IBlob> blob(att->createBlob(&st, tra, id, 0, nullptr));
    constexpr int kSegment = 32768;
    for (int pos = 0; pos < bytes.size(); pos += kSegment) {
        int n = std::min(kSegment, static_cast<int>(bytes.size()) - pos);
        blob->putSegment(&st, static_cast<unsigned>(n), bytes.constData() + pos);
    }
    blob->close(&st);
    blob.p = nullptr;   // close released it
}

QByteArray readBlob(ThrowStatusWrapper& st, IAttachment* att, ITransaction* tra, ISC_QUAD id)
{
    Held<IBlob> blob(att->openBlob(&st, tra, &id, 0, nullptr));
    QByteArray out;
    char buf[32768];
    for (;;) {
        unsigned got = 0;
        int rc = blob->getSegment(&st, sizeof buf, buf, &got);
        // RESULT_SEGMENT means the buffer was too small for the segment; the next call brings the
        // rest, so both results carry data to append.
        if (rc == IStatus::RESULT_OK || rc == IStatus::RESULT_SEGMENT)
            out.append(buf, static_cast<int>(got));
        else
            break;
    }
    blob->close(&st);
    blob.p = nullptr;
    return out;
}

}

// Copies the text from left to right, passing literals, quoted names and comments through whole.
// "a = :Id or b = ':x' or c = :id" becomes "a = ? or b = ':x' or c = ?" with the names ID, ID: a
// repeated name is listed once per question mark, because the server counts positions.
QString toPositional(const QString& sql, QStringList* names)
{
    QString out;
    out.reserve(sql.size());
    const int n = sql.size();
    for (int i = 0; i < n; ++i) {
        QChar c = sql[i];
        if (c == '\'' || c == '"') {
            int j = i + 1;
            for (; j < n; ++j) {
                if (sql[j] == c) {
                    if (j + 1 < n && sql[j + 1] == c) { ++j; continue; }   // doubled quote
                    break;
                }
            }
            out += sql.mid(i, j - i + 1);
            i = j;
        } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            int j = sql.indexOf('\n', i);
            if (j < 0) j = n - 1;
            out += sql.mid(i, j - i + 1);
            i = j;
        } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            // The search starts behind the opening mark so that its star cannot also serve as the
            // closing one. A comment without an end takes the rest of the text.
            int j = sql.indexOf(QStringLiteral("*/"), i + 2);
            j = j < 0 ? n - 1 : j + 1;
            out += sql.mid(i, j - i + 1);
            // A colon counts only when a letter or underscore follows; any other colon is copied
            // as it is.
            i = j;
        } else if (c == ':' && i + 1 < n && (sql[i + 1].isLetter() || sql[i + 1] == '_')) {
            int j = i + 1;
            while (j < n && (sql[j].isLetterOrNumber() || sql[j] == '_' || sql[j] == '$'))
                ++j;
            if (names)
                names->append(sql.mid(i + 1, j - i - 1).toUpper());
            out += '?';
            // The loop's own increment then lands on the first character after the name.
            i = j - 1;
        } else {
            out += c;
        }
    }
    return out;
}

Query::Query(Database& db, const QString& sql)
    : m_db(db), m_own(std::make_unique<Transaction>(db)), m_tra(m_own.get())
{
    setSql(sql);
}

// m_own stays empty here, and the runs test exactly that before they commit or roll back.
Query::Query(Transaction& shared, const QString& sql) : m_db(shared.database()), m_tra(&shared)
{
    setSql(sql);
}

Query::~Query() = default;

void Query::setSql(const QString& sql)
{
    m_sql = sql;
    // toPositional only appends, so names of the previous statement must go first. Parameter
    // values stay set across a change of statement.
    m_paramOrder.clear();
    m_positionalSql = toPositional(sql, &m_paramOrder);
}

void Query::setParam(const QString& name, const QString& value)
{
    m_params[name.toUpper()] = Param{value.toUtf8(), false};
}

void Query::setParamBlob(const QString& name, const QByteArray& bytes)
{
    m_params[name.toUpper()] = Param{bytes, true};
}

void Query::setParamNull(const QString& name) { m_params[name.toUpper()] = Param{std::nullopt, false}; }

void Query::clearParams() { m_params.clear(); }

void Query::exec() { run(false); }

void Query::open() { run(true); }

// A run holds copies of everything it uses: when the server does not answer in time the run
// goes on without its query (which may be gone by then), and what it reads is dropped.
struct Query::Lauf {
    QByteArray sql;
    QStringList paramOrder;
    QHash<QString, Param> params;
    IAttachment* att = nullptr;
    ITransaction* tra = nullptr;
    QStringList fieldNames;
    QHash<QString, int> fieldIndex;
    std::vector<Row> rows;
    int affected = 0;

    void ausfuehren(ThrowStatusWrapper& st);
};

void Query::run(bool read)
{
    if (m_own && read)
        m_own->commit();
    // What was read before stays until the run has succeeded: a window whose list could not be
    // read again (the database out of reach) still shows, and works on, the rows it has.
    auto lauf = std::make_shared<Lauf>();
    lauf->sql = m_positionalSql.toUtf8();
    lauf->paramOrder = m_paramOrder;
    lauf->params = m_params;
    lauf->att = m_db.attachment();
    // Fetched after the commit above, so that the run does not work with the handle of a
    // transaction that has just ended.
    lauf->tra = m_tra->handle();
    try {
        m_db.rufe([lauf] { fb::call([&](ThrowStatusWrapper& st) { lauf->ausfuehren(st); }); });
    } catch (const Error& e) {
        if (e.connectionLost())
            m_db.drop(e);   // abandons the transaction too
        else if (m_own) {
            // A failing rollback is swallowed so that the caller gets the error that caused it.
            // With a shared transaction nothing is rolled back here; that is left to its owner.
            try { m_own->rollback(); } catch (const Error&) {}
        }
        throw;
    }
    m_fieldNames = std::move(lauf->fieldNames);
    m_fieldIndex = std::move(lauf->fieldIndex);
    m_rows = std::move(lauf->rows);
    m_pos = 0;
    m_affected = lauf->affected;
    // Reads commit too: rows and blob contents are already copied, so nothing needs the
    // transaction any longer.
    if (m_own)
        m_own->commit();
}

void Query::Lauf::ausfuehren(ThrowStatusWrapper& st)
{
    Held<IStatement> stmt(att->prepare(&st, tra, 0, sql.constData(), 3, IStatement::PREPARE_PREFETCH_METADATA));

    // Input: every parameter travels as UTF-8 text, blobs as blobs.
    Held<IMessageMetadata> inDesc(stmt->getInputMetadata(&st));
    const unsigned nIn = inDesc->getCount(&st);
    // The loops below index paramOrder by the server's count, so both must agree. A bare question
    // mark in the caller's text, as in "a = ? and b = :x", makes the server expect 2 while only 1
    // name was found.
    if (nIn != static_cast<unsigned>(paramOrder.size()))
        throw Error(QStringLiteral("Die Anweisung erwartet %1 Parameter, gefunden %2").arg(nIn).arg(paramOrder.size()));
    Held<IMessageMetadata> inMeta;
    std::vector<unsigned char> inBuf;
    if (nIn > 0) {
        Held<IMetadataBuilder> b(inDesc->getBuilder(&st));
        std::vector<const Param*> ps(nIn, nullptr);
        std::vector<bool> nulls(nIn, false);
        static const Param kNull;
        for (unsigned i = 0; i < nIn; ++i) {
            auto it = params.constFind(paramOrder[int(i)]);
            // A parameter that was never set is sent as NULL and is not an error.
            const Param* p = it == params.constEnd() ? &kNull : &*it;
            ps[i] = p;
            // The lowest bit of a type code only says that the column may be NULL; it is masked
            // off before comparing.
            const unsigned type = inDesc->getType(&st, i) & ~1u;
            if (type == SQL_BLOB) {
                nulls[i] = !p->value;
            } else {
                if (p->value && p->value->size() > static_cast<int>(kMaxVarchar))
                    throw Error(QStringLiteral("Der Wert des Parameters %1 ist zu lang").arg(paramOrder[int(i)]));
                // Empty text cannot be converted to a number or date, so it becomes NULL there; a
                // text column receives it as an empty string.
                nulls[i] = !p->value || (p->value->isEmpty() && !isTextType(type));
                b->setType(&st, i, SQL_VARYING + 1);
                // The length counts UTF-8 bytes, not characters, and is never zero, even for an
                // empty or NULL value.
                b->setLength(&st, i, std::max<unsigned>(1, p->value ? unsigned(p->value->size()) : 1));
                b->setCharSet(&st, i, kUtf8);
                b->setScale(&st, i, 0);
            }
        }
        inMeta.p = b->getMetadata(&st);
        // Offsets and message length are valid only for the metadata just built, since the types
        // and lengths set above determine the layout.
        inBuf.assign(inMeta->getMessageLength(&st), 0);
        for (unsigned i = 0; i < nIn; ++i) {
            unsigned char* data = inBuf.data() + inMeta->getOffset(&st, i);
            short ind = nulls[i] ? -1 : 0;
            std::memcpy(inBuf.data() + inMeta->getNullOffset(&st, i), &ind, sizeof ind);
            if (nulls[i])
                continue;
            const QByteArray& v = *ps[i]->value;
            if ((inMeta->getType(&st, i) & ~1u) == SQL_BLOB) {
                ISC_QUAD id;
                // The content is written first, in the same transaction; the message itself
                // carries only the blob's id.
                writeBlob(st, att, tra, v, &id);
                std::memcpy(data, &id, sizeof id);
            } else {
                // A VARYING field is a two-byte length followed by the bytes. The size check above
                // keeps the cast from cutting anything off.
                unsigned short len = static_cast<unsigned short>(v.size());
                std::memcpy(data, &len, sizeof len);
                std::memcpy(data + 2, v.constData(), len);
            }
        }
    }

    // Output: every column as text but blobs, which stay blobs.
    Held<IMessageMetadata> outDesc(stmt->getOutputMetadata(&st));
    const unsigned nOut = outDesc->getCount(&st);
    Held<IMessageMetadata> outMeta;
    std::vector<unsigned char> outBuf;
    std::vector<bool> blobCol(nOut, false);
    if (nOut > 0) {
        Held<IMetadataBuilder> b(outDesc->getBuilder(&st));
        for (unsigned i = 0; i < nOut; ++i) {
            const unsigned type = outDesc->getType(&st, i) & ~1u;
            QString alias = QString::fromUtf8(outDesc->getAlias(&st, i));
            fieldNames << alias;
            // With duplicate aliases the first column wins: for two columns named ID, fieldNames
            // lists both, but a lookup finds only the first.
            if (!fieldIndex.contains(alias.toUpper()))
                fieldIndex.insert(alias.toUpper(), int(i));
            if (type == SQL_BLOB) {
                blobCol[i] = true;
                continue;
            }
            b->setType(&st, i, SQL_VARYING + 1);
            // Text columns keep their described length; other types have the server convert them
            // to text of at most kNumberAsText bytes.
            if (!isTextType(type)) {
                b->setLength(&st, i, kNumberAsText);
                b->setCharSet(&st, i, kUtf8);
                b->setScale(&st, i, 0);
            }
        }
        outMeta.p = b->getMetadata(&st);
        outBuf.assign(outMeta->getMessageLength(&st), 0);
    }

    auto takeRow = [&]() {
        Row row(nOut);
        for (unsigned i = 0; i < nOut; ++i) {
            short ind;
            std::memcpy(&ind, outBuf.data() + outMeta->getNullOffset(&st, i), sizeof ind);
            // The cell stays nullopt, which is how NULL is told apart from an empty value.
            if (ind)
                continue;
            const unsigned char* data = outBuf.data() + outMeta->getOffset(&st, i);
            if (blobCol[i]) {
                ISC_QUAD id;
                std::memcpy(&id, data, sizeof id);
                // Read at once, while the transaction is open; the id alone would be of no use to
                // rows that outlive it.
                row[i] = readBlob(st, att, tra, id);
            } else {
                unsigned short len;
                std::memcpy(&len, data, sizeof len);
                row[i] = QByteArray(reinterpret_cast<const char*>(data + 2), len);
            }
        }
        rows.push_back(std::move(row));
    };

    const unsigned kind = stmt->getType(&st);
    if (kind == isc_info_sql_stmt_select || kind == isc_info_sql_stmt_select_for_upd) {
        Held<IResultSet> rs(stmt->openCursor(&st, tra, inMeta, nIn ? inBuf.data() : nullptr, outMeta, 0));
        // Every fetch overwrites the same buffer, so a row must be copied out before the next one.
        while (rs->fetchNext(&st, outBuf.data()) == IStatus::RESULT_OK)
            takeRow();
        rs->close(&st);
        rs.p = nullptr;
    } else if (nOut > 0) {
        // A statement that returns values without a cursor, such as INSERT … RETURNING, delivers
        // its single row directly into the output buffer.
        stmt->execute(&st, tra, inMeta, nIn ? inBuf.data() : nullptr, outMeta, outBuf.data());
        takeRow();
    } else {
        stmt->execute(&st, tra, inMeta, nIn ? inBuf.data() : nullptr, nullptr, nullptr);
    }
    if (kind != isc_info_sql_stmt_select && kind != isc_info_sql_stmt_select_for_upd)
        affected = static_cast<int>(stmt->getAffectedRecords(&st));
}

bool Query::hasField(const QString& name) const { return m_fieldIndex.contains(name.toUpper()); }

// Returns a reference into m_rows, which holds only until the next successful run replaces them.
// An unknown field is reported before a missing row.
const std::optional<QByteArray>& Query::cell(const QString& field) const
{
    auto it = m_fieldIndex.constFind(field.toUpper());
    if (it == m_fieldIndex.constEnd())
        throw Error(QStringLiteral("Feld '%1' nicht gefunden").arg(field));
    if (eof())
        throw Error(QStringLiteral("Keine Zeile für Feld '%1'").arg(field));
    return m_rows[m_pos][size_t(*it)];
}

QString Query::text(const QString& field) const
{
    const auto& c = cell(field);
    return c ? QString::fromUtf8(*c) : QString(QLatin1String(""));
}

int Query::integer(const QString& field) const
{
    const auto& c = cell(field);
    if (!c)
        return 0;
    QString t = QString::fromUtf8(*c).trimmed();
    bool ok = false;
    // Fails for empty text, for decimals such as "3.50" and for numbers outside the range of int;
    // surrounding blanks were trimmed before.
    int v = t.toInt(&ok);
    if (!ok)
        throw Error(QStringLiteral("'%1' ist kein gültiger Integerwert").arg(t));
    return v;
}

bool Query::isNull(const QString& field) const { return !cell(field).has_value(); }

QByteArray Query::blob(const QString& field) const
{
    const auto& c = cell(field);
    // NULL and an empty value both come back without bytes; isNull tells them apart.
    return c ? *c : QByteArray();
}

}
