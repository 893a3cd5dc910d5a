#pragma once

namespace quorvi::bench {

// Registers the main window's starts on the 100,000-record store (WindowStarts.cpp), to run
// after the store's own benchmarks.
void registerWindowStartBenchmarks();

} // namespace quorvi::bench
