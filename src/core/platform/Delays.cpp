#include "core/platform/Delays.h"

namespace quorvi::platform {

namespace {
Delays g_delays;
} // namespace

const Delays& Delays::current()
{
    return g_delays;
}

void Delays::set(const Delays& delays)
{
    g_delays = delays;
}

Delays Delays::uniform(int milliseconds)
{
    const int ms = milliseconds;
    return Delays{ms, ms, ms, ms, ms, ms, ms, ms, ms, ms, ms, ms, ms};
}

} // namespace quorvi::platform
