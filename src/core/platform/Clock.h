#pragma once

#include "core/models/Timestamp.h"

namespace quorvi::platform {

// The current time. Tests install a settable clock.
class Clock {
public:
    virtual ~Clock() = default;
    virtual Timestamp now() const;

    static const Clock& instance();
    // Installs a clock (not owned); nullptr restores the system clock.
    static void setInstance(const Clock* clock);
    // Shorthand for instance().now().
    static Timestamp current() { return instance().now(); }
};

} // namespace quorvi::platform
