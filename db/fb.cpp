#include "db/fb.h"
#include "db/error.h"
#include <ibase.h>
#include <algorithm>
#include <iterator>

using namespace Firebird;

namespace db::fb {

IMaster* master() { static IMaster* m = fb_get_master_interface(); return m; }
IUtil* util() { return master()->getUtilInterface(); }
IProvider* provider() { static IProvider* p = master()->getDispatcher(); return p; }

QString formatStatus(const IStatus* status)
{
    char buf[2048];
    util()->formatStatus(buf, sizeof buf, const_cast<IStatus*>(status));
    return QString::fromUtf8(buf).trimmed();
}

namespace {

// The error codes that mean the attachment can no longer be used, whatever the statement was.
bool meansConnectionLost(const IStatus* status)
{
    static const ISC_STATUS kLost[] = {isc_net_read_err, isc_net_write_err, isc_network_error, isc_lost_db_connection,
                                       isc_conn_lost,    isc_att_shutdown,  isc_shutdown,      isc_bad_db_handle,
                                       isc_connect_reject};
    const ISC_STATUS* v = const_cast<IStatus*>(status)->getErrors();
    // The vector: pairs of argument kind and value, ended by isc_arg_end; strings and numbers
    // are arguments of the codes before them.
    for (int i = 0; v && v[i] != isc_arg_end; i += 2) {
        if (v[i] == isc_arg_gds && std::find(std::begin(kLost), std::end(kLost), v[i + 1]) != std::end(kLost))
            return true;
        if (v[i] == isc_arg_cstring)
            ++i;   // length, then pointer: one slot more
    }
    return false;
}

}

void call(const std::function<void(ThrowStatusWrapper&)>& f)
{
    ThrowStatusWrapper st(master()->getStatus());
    QString message;
    bool lost = false;
    try {
        f(st);
    } catch (const FbException& e) {
        message = formatStatus(e.getStatus());
        lost = meansConnectionLost(e.getStatus());
        if (message.isEmpty())
            message = QStringLiteral("Unbekannter Datenbankfehler");
    } catch (...) {
        st.dispose();
        throw;
    }
    st.dispose();
    if (!message.isNull())
        throw Error(message, lost);
}

}
