#pragma once

namespace quorvi::platform {

// The fixed pauses that pace the splash screen, the loads and the first-run onboarding, in
// milliseconds. The program always runs with the standard values; tests and benchmarks
// install shorter ones (0 runs each step as soon as the event loop comes back).
struct Delays {
    int splashBeforeDetection = 1500; // splash shown -> browser detection starts
    int splashAfterDetection = 1000;  // detection finished -> result handed over
    int historyLoad = 1000;           // full history load asked for -> counting starts
    int reportGeneration = 1000;      // report asked for -> report built

    // The onboarding's, read once by each onboarding when it is made.
    int pageChange = 500;          // cross-fade between two pages
    int loadStart = 500;           // load page shown -> first step and the read
    int loadStepFive = 800;        // sort done (step 4) -> step 5
    int loadStepSix = 800;         // step 5 -> step 6
    int loadCompletionMark = 500;  // step 6 -> completion mark
    int loadHandOver = 2000;       // completion mark -> result handed to the flow
    int embeddingAutoStart = 1000; // embedding page shown -> run starts
    int embeddingBatchPause = 100; // after every batch of requests
    int embeddingHandOver = 1000;  // "Chat Ready!" shown -> success handed to the flow

    // The values in force.
    static const Delays& current();
    // Installs other values (tests); standard() puts the program's own back.
    static void set(const Delays& delays);
    static Delays standard() { return {}; }
    // Every pause at the given length (tests that only care about order).
    static Delays uniform(int milliseconds);
};

} // namespace quorvi::platform
