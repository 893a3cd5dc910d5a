#pragma once

#include "core/platform/Clock.h"

namespace quorvi::testing {

// A clock the test sets; installed for its lifetime.
class FakeClock : public platform::Clock {
public:
    explicit FakeClock(Timestamp now);
    ~FakeClock() override;
    Timestamp now() const override { return m_now; }
    void set(Timestamp now) { m_now = now; }
    void advance(double seconds) { m_now = m_now.addSeconds(seconds); }

private:
    Timestamp m_now;
};

} // namespace quorvi::testing
