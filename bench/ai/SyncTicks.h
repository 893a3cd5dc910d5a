#pragma once

namespace quorvi::bench {

// Registers BM_SyncTick3x600k (SyncTicks.cpp): a tick of the background sync in the shown main
// window over three Chrome profiles of 600,000 visits with the 100,000-record store loaded.
void registerSyncTickBenchmarks();

} // namespace quorvi::bench
