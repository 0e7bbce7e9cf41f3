/*
 * Tries to log in to a database as sysdba and sorts the outcome into an Anmeldung value. anmelden
 * starts einmal on a detached thread and waits for its result through a promise, at most waitMs.
 * One flag for the whole process admits a single attempt at a time. Still therefore means either
 * no answer in time or an earlier attempt still running, and says nothing about the password.
 */
#include "common/anmeldeprobe.h"
#include <firebird/Interface.h>
#include <ibase.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <iterator>
#include <memory>
#include <thread>

namespace {

using namespace Firebird;

Anmeldung einmal(const QByteArray& connection, const QByteArray& password)
{
    IMaster* master = fb_get_master_interface();
    IStatus* raw = master->getStatus();
    CheckStatusWrapper st(raw);
    IProvider* provider = master->getDispatcher();
    IXpbBuilder* dpb = master->getUtilInterface()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
    Anmeldung result = Anmeldung::Anders;
    if (!(st.getState() & IStatus::STATE_ERRORS)) {
        dpb->insertString(&st, isc_dpb_user_name, "sysdba");
        dpb->insertString(&st, isc_dpb_password, password.constData());
        IAttachment* att = provider->attachDatabase(&st, connection.constData(), dpb->getBufferLength(&st), dpb->getBuffer(&st));
        if (att) {
            result = Anmeldung::Angenommen;
            att->detach(&st);
            // A successful detach already releases the attachment; only after a failed one is it
            // released here.
            if (st.getState() & IStatus::STATE_ERRORS)
                att->release();
        } else {
            static const ISC_STATUS kRefused[] = {isc_login, isc_sec_context};
            static const ISC_STATUS kForeign[] = {isc_connect_reject, isc_net_read_err, isc_net_write_err, isc_network_error,
                                                  isc_net_connect_err, isc_net_connect_listen_err};
            const ISC_STATUS* v = st.getErrors();
            for (int i = 0; v && v[i] != isc_arg_end; i += 2) {
                // A refusal wins wherever it stands in the status vector: isc_network_error
                // followed by isc_login ends as Abgewiesen.
                if (v[i] == isc_arg_gds && std::find(std::begin(kRefused), std::end(kRefused), v[i + 1]) != std::end(kRefused))
                    result = Anmeldung::Abgewiesen;
                else if (v[i] == isc_arg_gds && result == Anmeldung::Anders &&
                         std::find(std::begin(kForeign), std::end(kForeign), v[i + 1]) != std::end(kForeign))
                    result = Anmeldung::Fremd;
                // Entries are pairs, but this kind has three parts; without the extra step the
                // loop would read values as types.
                if (v[i] == isc_arg_cstring)
                    ++i;   // length and text
            }
        }
    }
    if (dpb)
        dpb->dispose();
    provider->release();
    raw->dispose();
    return result;
}

}

Anmeldung anmelden(const QString& connection, const QString& password, int waitMs)
{
    // On a thread of its own: a peer that takes the connection and says nothing would hold the
    // caller as long as it likes. Such a login is left to end by itself, and while it has not,
    // no other is begun.
    static std::atomic<bool> laeuft{false};
    if (laeuft.exchange(true))
        return Anmeldung::Still;
    // Shared with the thread, which may outlive this call after a timeout.
    auto promise = std::make_shared<std::promise<Anmeldung>>();
    std::future<Anmeldung> future = promise->get_future();
    std::thread([promise, c = connection.toUtf8(), p = password.toUtf8()] {
        const Anmeldung a = einmal(c, p);
        // Cleared before the result is handed over, so a caller that has it can try again at once.
        laeuft = false;
        promise->set_value(a);
    }).detach();
    if (future.wait_for(std::chrono::milliseconds(waitMs)) != std::future_status::ready)
        return Anmeldung::Still;
    return future.get();
}
