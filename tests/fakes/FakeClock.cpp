/*
 * Makes a settable time the process clock from construction until destruction.
 */
#include "fakes/FakeClock.h"

namespace quorvi::testing {

FakeClock::FakeClock(Timestamp now)
    : m_now(now)
{
    platform::Clock::setInstance(this);
}

FakeClock::~FakeClock()
{
    platform::Clock::setInstance(nullptr);
}

} // namespace quorvi::testing
