#pragma once

namespace quorvi {

// The fixed pauses of the first-run onboarding, in milliseconds. The program always runs
// with the standard values; tests and benchmarks install shorter ones (0 runs each step as
// soon as the event loop comes back).
struct OnboardingDelays {
    int pageChange = 500;          // cross-fade between two pages
    int loadStart = 500;           // load page shown -> first step and the read
    int loadStepFive = 800;        // sort done (step 4) -> step 5
    int loadStepSix = 800;         // step 5 -> step 6
    int loadCompletionMark = 500;  // step 6 -> completion mark
    int loadHandOver = 2000;       // completion mark -> result handed to the flow
    int embeddingAutoStart = 1000; // embedding page shown -> run starts
    int embeddingBatchPause = 100; // after every batch of requests
    int embeddingHandOver = 1000;  // "Chat Ready!" shown -> success handed to the flow

    // The values new onboardings start with.
    static const OnboardingDelays& current();
    // Installs other values (tests); standard() puts the program's own back.
    static void set(const OnboardingDelays& delays);
    static OnboardingDelays standard() { return {}; }
    // Every pause at the given length.
    static OnboardingDelays uniform(int milliseconds);
};

} // namespace quorvi
