#pragma once

namespace quorvi {

class FrameState;
class HistoryState;
class ReportState;

// The weekly report's operations on the main window.
//
// The report generator is not part of this version: a generation runs its course
// (isLoading on, the generation delay, isLoading off) but stores no report, so the
// Report section keeps saying that the report is not available yet.
class ReportService {
public:
    ReportService(const FrameState& frame, const HistoryState& history, ReportState& state);
    ~ReportService();

    // Starts a generation when there is something to build it from; returns at once.
    void generateWeeklyReport();
    // Starts a generation only when no report exists yet and history entries are loaded.
    void generateWhenMissing();

private:
    const FrameState& m_frame;
    const HistoryState& m_history;
    ReportState& m_state;
};

} // namespace quorvi
