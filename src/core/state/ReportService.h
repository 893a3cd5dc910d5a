#pragma once

namespace quorvi {

class MainWindowModel;

// The weekly report's operations on the main window.
//
// The report generator is not part of this version: a generation runs its course
// (isLoading on, the generation delay, isLoading off) but stores no report, so the
// Report section keeps saying that the report is not available yet.
class ReportService {
public:
    explicit ReportService(MainWindowModel& model);
    ~ReportService();

    // Starts a generation when there is something to build it from; returns at once.
    void generateWeeklyReport();

private:
    MainWindowModel& m_model;
};

} // namespace quorvi
