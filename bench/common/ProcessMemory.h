#pragma once

namespace quorvi::bench {

// The memory this process holds, from /proc/self, in megabytes.
class ProcessMemory {
public:
    // What the process holds now (resident pages), as it has left it.
    static double residentMegabytes();
    // The most the process has held since it began or since the last resetPeak().
    static double peakMegabytes();
    // The peak starts again from what is resident now.
    static void resetPeak();
    // Gives the memory freed so far back to the system, as a fresh process would not hold
    // it: for a benchmark that measures after others in the same process, never in a
    // measured span (the program does not do it itself).
    static void releaseFreed();
};

} // namespace quorvi::bench
