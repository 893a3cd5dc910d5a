#pragma once

namespace quorvi {

class MainWindowModel;

// The local AI engine's operations on the main window.
class EmbeddingEngine {
public:
    explicit EmbeddingEngine(MainWindowModel& model);
    ~EmbeddingEngine();

    // Restores the embedding state from the user defaults.
    void checkForOnboardingEmbeddings();
    void startBackgroundSync();
    void stopBackgroundSync();
    void toggleBackgroundSync();
    void setBackgroundSyncInterval(double seconds);
    // The Settings test of the model server: availability, models, coverage.
    void checkOllamaAvailability();
    // The start-up availability probe: sets only ollamaAvailable.
    void probeOllamaAvailability();

private:
    MainWindowModel& m_model;
};

} // namespace quorvi
