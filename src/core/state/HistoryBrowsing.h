#pragma once

namespace quorvi {

class MainWindowModel;

// The History section's filters, categories and paging.
class HistoryBrowsing {
public:
    explicit HistoryBrowsing(MainWindowModel& model);
    ~HistoryBrowsing();

    // Rebuilds the category list from the loaded entries.
    void updateCategoriesFromRealData();

private:
    MainWindowModel& m_model;
};

} // namespace quorvi
