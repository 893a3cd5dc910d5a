#pragma once

namespace quorvi {

class MainWindowModel;

// The merged history loading of the main window.
class HistoryLoading {
public:
    explicit HistoryLoading(MainWindowModel& model);
    ~HistoryLoading();

private:
    MainWindowModel& m_model;
};

} // namespace quorvi
