#include "platform/tickcounter.h"
#include <atomic>
#include <ctime>

namespace platform {

namespace {
std::atomic<bool> g_fake{false};
std::atomic<quint32> g_fakeValue{0};
}

quint32 GetTickCount()
{
    if (g_fake.load(std::memory_order_acquire))
        return g_fakeValue.load(std::memory_order_relaxed);
    // The monotonic clock: a change of the wall clock (daylight saving, time sync) must not jump
    // a running game clock.
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    const quint64 ms = quint64(ts.tv_sec) * 1000u + quint64(ts.tv_nsec) / 1000000u;
    return quint32(ms);   // the low 32 bits, as the counter wraps
}

void setFakeTickCount(std::optional<quint32> ms)
{
    if (ms) {
        g_fakeValue.store(*ms, std::memory_order_relaxed);
        g_fake.store(true, std::memory_order_release);
    } else {
        g_fake.store(false, std::memory_order_release);
    }
}

}
