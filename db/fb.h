#pragma once
// Internal helpers around libfbclient's object API; not for use outside db/.
#include <firebird/Interface.h>
#include <QString>
#include <functional>

namespace db::fb {

Firebird::IMaster* master();
Firebird::IUtil* util();
Firebird::IProvider* provider();

// Runs f with a throwing status wrapper and turns every Firebird error into db::Error.
void call(const std::function<void(Firebird::ThrowStatusWrapper&)>& f);

QString formatStatus(const Firebird::IStatus* status);

}
