/*
 * Tries one Firebird login on a detached thread and lets the caller ask for the outcome with a
 * bounded wait. The first antwort call that finds the process-wide flag free starts the thread and
 * keeps its future; later calls on that probe only wait on the future. The thread clears the flag
 * before it delivers, so once an answer is there this login no longer holds up another probe.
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
            // Only a failed detach leaves the reference for us to release.
            if (st.getState() & IStatus::STATE_ERRORS)
                att->release();
        } else {
            // A refusal says so even when a network code follows it; a network code alone means
            // the connection itself failed.
            static const ISC_STATUS kRefused[] = {isc_login, isc_sec_context};
            static const ISC_STATUS kNetwork[] = {isc_connect_reject, isc_net_read_err, isc_net_write_err, isc_network_error,
                                                  isc_net_connect_err, isc_net_connect_listen_err};
            const ISC_STATUS* v = st.getErrors();
            // A refusal overwrites Netzfehler, while a network code counts only as long as the
            // result is Anders: isc_network_error then isc_login gives Abgewiesen, and so does the
            // reverse order.
            for (int i = 0; v && v[i] != isc_arg_end; i += 2) {
                if (v[i] == isc_arg_gds && std::find(std::begin(kRefused), std::end(kRefused), v[i + 1]) != std::end(kRefused))
                    result = Anmeldung::Abgewiesen;
                else if (v[i] == isc_arg_gds && result == Anmeldung::Anders &&
                         std::find(std::begin(kNetwork), std::end(kNetwork), v[i + 1]) != std::end(kNetwork))
                    result = Anmeldung::Netzfehler;
                // This entry fills three slots: found at 2, the next tag is at 5, not 4.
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

// Set while a login's thread has not ended: a peer that says nothing keeps one thread, never more.
std::atomic<bool> laeuft{false};

}

Anmeldeprobe::Anmeldeprobe(const QString& connection, const QString& password)
    : m_connection(connection.toUtf8()), m_password(password.toUtf8()), m_seit(Uhr::now())
{
}

Anmeldung Anmeldeprobe::antwort(int waitMs)
{
    if (!m_ergebnis.valid()) {
        // exchange hands back the old value, so of several simultaneous callers just one gets
        // through. A caller turned away keeps an invalid future and tries again on its next call.
        if (laeuft.exchange(true))
            return Anmeldung::Still;
        auto promise = std::make_shared<std::promise<Ergebnis>>();
        m_ergebnis = promise->get_future().share();
        // The thread owns copies of the strings and a share of the promise, so the probe may be
        // destroyed while the login hangs.
        std::thread([promise, c = m_connection, p = m_password] {
            const Anmeldung a = einmal(c, p);
            laeuft = false;
            promise->set_value({a, Uhr::now()});
        }).detach();
    }
    if (m_ergebnis.wait_for(std::chrono::milliseconds(std::max(0, waitMs))) != std::future_status::ready)
        return Anmeldung::Still;
    return m_ergebnis.get().anmeldung;
}

qint64 Anmeldeprobe::seitMs() const
{
    // Counted from construction, so time spent waiting for another probe's login is included.
    return std::chrono::duration_cast<std::chrono::milliseconds>(Uhr::now() - m_seit).count();
}

qint64 Anmeldeprobe::antwortSeitMs() const
{
    if (!m_ergebnis.valid() || m_ergebnis.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return -1;
    return std::chrono::duration_cast<std::chrono::milliseconds>(Uhr::now() - m_ergebnis.get().wann).count();
}

Anmeldung anmelden(const QString& connection, const QString& password, int waitMs)
{
    // After a timeout the answer is lost with the temporary probe, and the flag stays set until
    // the login ends: an immediate second call gives Still.
    return Anmeldeprobe(connection, password).antwort(waitMs);
}
