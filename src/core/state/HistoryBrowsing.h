#pragma once

namespace quorvi {

class MainWindowModel;

// The History section's filters, categories and paging.
class HistoryBrowsing {
public:
    explicit HistoryBrowsing(MainWindowModel& model);
    ~HistoryBrowsing();

private:
    MainWindowModel& m_model;
};

} // namespace quorvi
