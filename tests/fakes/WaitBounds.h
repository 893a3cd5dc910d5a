#pragma once

namespace quorvi::testing {

// How long a test waits for work that must end: a scan, load or decode, a file written on a
// pool, a stand-in server's exchange, an onboarding stage. Such work grows with its data and
// runs many times slower in the sanitized Debug build on two busy cores; this bound is reached
// only by work that never ends. Waits for what must not happen stay short.
inline constexpr int kWorkTimeoutMs = 30000;

} // namespace quorvi::testing
