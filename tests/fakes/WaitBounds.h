#pragma once

namespace quorvi::testing {

// How long a test waits for work that must end: a scan, load or decode, a file written on a
// pool, a stand-in server's exchange, an onboarding stage, a started program. Such work grows
// with its data and, in the sanitized Debug build on busy cores, runs tens of times slower
// than on a quiet machine (the store's threads yield to every other program there); this
// bound is reached only by work that never ends. Waits for what must not happen stay short.
inline constexpr int kWorkTimeoutMs = 120000;

} // namespace quorvi::testing
