#pragma once

namespace quorvi::platform {

// The fixed pauses that pace the splash screen and the loads, in milliseconds. The
// program always runs with the standard values; tests install shorter ones.
struct Delays {
    int splashBeforeDetection = 1500; // splash shown -> browser detection starts
    int splashAfterDetection = 1000;  // detection finished -> result handed over
    int historyLoad = 1000;           // full history load asked for -> counting starts
    int reportGeneration = 1000;      // report asked for -> report built

    // The values in force.
    static const Delays& current();
    // Installs other values (tests); standard() puts the program's own back.
    static void set(const Delays& delays);
    static Delays standard() { return {}; }
    // Every pause at the given length (tests that only care about order).
    static Delays uniform(int milliseconds);
};

} // namespace quorvi::platform
