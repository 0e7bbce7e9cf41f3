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
    Database& d = database();
    IAttachment* att = d.attachment();
    // Held from the start: a start that does not answer is rolled back with the attachment.
    auto neu = std::make_shared<Griff<ITransaction>>();
    m_tra = neu;
    try {
        d.guard([&] {
            d.rufe([att, neu] {
                static const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed,
                                                    isc_tpb_rec_version, isc_tpb_wait, isc_tpb_lock_timeout, 1, 10};
                fb::call([&](ThrowStatusWrapper& st) { neu->p = att->startTransaction(&st, sizeof tpb, tpb); });
            });
        });
    } catch (...) {
        if (m_tra == neu)
            m_tra.reset();   // nothing was started
        throw;
    }
}

ITransaction* Transaction::handle()
{
    start();
    return m_tra->p;
}

void Transaction::commit() { beende(true); }

void Transaction::rollback() { beende(false); }

void Transaction::beende(bool festschreiben)
{
    if (!m_tra)
        return;
    const auto griff = m_tra;
    if (!griff->p) {
        m_tra.reset();
        return;
    }
    Database& d = database();
    try {
        d.rufe([griff, festschreiben] {
            fb::call([&](ThrowStatusWrapper& st) {
                if (festschreiben)
                    griff->p->commit(&st);
                else
                    griff->p->rollback(&st);
            });
            griff->p = nullptr;   // ended: the client library has released it
        });
    } catch (const Error& e) {
        if (m_tra != griff)
            throw;   // let go of with the connection (it did not answer)
        if (e.connectionLost()) {
            d.drop(e);   // rolls it back and frees it, away from this thread
            throw;
        }
        if (!festschreiben) {
            // A rollback that fails leaves nothing to end: freed where the connection's calls run.
            m_tra.reset();
            d.imHintergrund([griff] {
                if (ITransaction* t = std::exchange(griff->p, nullptr))
                    t->release();
            });
        }
        throw;   // a commit refused keeps the transaction active, to be rolled back
    }
    if (m_tra == griff)
        m_tra.reset();
}

}
