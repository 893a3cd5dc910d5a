#pragma once

namespace quorvi {

class MainWindowModel;

// The local AI engine's operations on the main window.
class EmbeddingEngine {
public:
    explicit EmbeddingEngine(MainWindowModel& model);
    ~EmbeddingEngine();

private:
    MainWindowModel& m_model;
};

} // namespace quorvi
