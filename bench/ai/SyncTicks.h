#pragma once

namespace quorvi::bench {

// Registers BM_SyncTick3x600k (SyncTicks.cpp): a tick of the background sync in the shown main
// window over three Chrome profiles of 600,000 visits with the 100,000-record store loaded;
// then BM_CoverageCheck3x600k: Settings' "Test Ollama" in the same window over the same
// profiles and store, until its coverage check has set its figures.
void registerSyncTickBenchmarks();

} // namespace quorvi::bench
