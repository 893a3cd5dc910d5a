#include "core/platform/Clock.h"

#include <QDateTime>
#include <atomic>
#include <chrono>

namespace quorvi::platform {

namespace {
const Clock g_systemClock;
std::atomic<const Clock*> g_clock{nullptr};
} // namespace

Timestamp Clock::now() const
{
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    return Timestamp::fromUnixMicros(std::chrono::duration_cast<std::chrono::microseconds>(since).count());
}

const Clock& Clock::instance()
{
    const Clock* c = g_clock.load();
    return c ? *c : g_systemClock;
}

void Clock::setInstance(const Clock* clock)
{
    g_clock.store(clock);
}

} // namespace quorvi::platform
