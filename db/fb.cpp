#include "db/fb.h"
#include "db/error.h"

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

void call(const std::function<void(ThrowStatusWrapper&)>& f)
{
    ThrowStatusWrapper st(master()->getStatus());
    QString message;
    try {
        f(st);
    } catch (const FbException& e) {
        message = formatStatus(e.getStatus());
        if (message.isEmpty())
            message = QStringLiteral("Unbekannter Datenbankfehler");
    } catch (...) {
        st.dispose();
        throw;
    }
    st.dispose();
    if (!message.isNull())
        throw Error(message);
}

}
