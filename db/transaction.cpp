/*
 * Runs Firebird transactions on a Database, one at a time per object. Each object enters itself in
 * the database's set and leaves it on destruction. start creates the handle, commit or rollback
 * ends it, and the object can then start another.
 */
#include "db/transaction.h"
#include "db/database.h"
#include "db/error.h"
#include "db/fb.h"
#include <ibase.h>

using namespace Firebird;

namespace db {

Transaction::Transaction(Database& db) : m_db(&db) { db.m_transactions.insert(this); }

Transaction::~Transaction()
{
    try { rollback(); } catch (const Error&) {}
    if (m_db)
        m_db->m_transactions.erase(this);
}

Database& Transaction::database() const
{
    if (!m_db)
        throw Error(QStringLiteral("Die Datenbankverbindung besteht nicht mehr"));
    return *m_db;
}

void Transaction::start()
{
    if (m_tra)
        return;
    IAttachment* att = database().attachment();
    static const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed,
                                        isc_tpb_rec_version, isc_tpb_wait, isc_tpb_lock_timeout, 1, 10};
    database().guard([&] { fb::call([&](ThrowStatusWrapper& st) { m_tra = att->startTransaction(&st, sizeof tpb, tpb); }); });
}

ITransaction* Transaction::handle()
{
    start();
    return m_tra;
}

void Transaction::commit()
{
    if (!m_tra)
        return;
    database().guard([&] { fb::call([&](ThrowStatusWrapper& st) { m_tra->commit(&st); }); });
    // Not reached when the commit throws, so a handle still set then is left for a later rollback,
    // at the latest the destructor's.
    m_tra = nullptr;
}

void Transaction::rollback()
{
    if (!m_tra)
        return;
    ITransaction* t = m_tra;
    // Cleared before the call, so the object is inactive even if the rollback fails, and a
    // repeated rollback or abandon returns at once.
    m_tra = nullptr;
    try {
        fb::call([&](ThrowStatusWrapper& st) { t->rollback(&st); });
    } catch (const Error& e) {
        // Firebird frees the interface itself only when the rollback succeeds; after a failure it
        // must be released here.
        fb::call([&](ThrowStatusWrapper&) { t->release(); });
        if (e.connectionLost() && m_db)
            m_db->drop(e);
        throw;
    }
}

void Transaction::abandon()
{
    if (!m_tra)
        return;
    ITransaction* t = m_tra;
    m_tra = nullptr;
    try {
        fb::call([&](ThrowStatusWrapper& st) { t->rollback(&st); });
    } catch (const Error&) {
        fb::call([&](ThrowStatusWrapper&) { t->release(); });
    }
}

}
