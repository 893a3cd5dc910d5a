#pragma once

namespace quorvi {

class MainWindowModel;

// The merged history loading of the main window.
class HistoryLoading {
public:
    explicit HistoryLoading(MainWindowModel& model);
    ~HistoryLoading();

    // Stand-in declarations until the merged loading lands; the real ones replace them.
    void loadAllBrowserHistory();
    void loadUniversalHistory();
    void manualRefresh();

private:
    MainWindowModel& m_model;
};

} // namespace quorvi
