#pragma once
#include <QtGlobal>
#include <optional>

// The millisecond tick counter the clocks measure against: milliseconds since an arbitrary start,
// 32 bits wide, so it wraps around after about 49.7 days. A clock takes differences modulo 2^32
// and is therefore not disturbed by the wrap.
namespace platform {

quint32 GetTickCount();

// Test seam: while a value is set, GetTickCount answers exactly that value; nullopt returns to
// the real counter. Safe to call from any thread.
void setFakeTickCount(std::optional<quint32> ms);

}
