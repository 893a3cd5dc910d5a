#pragma once

#include <QString>

namespace quorvi {

class FrameState;
class HistoryState;
class ReportState;

// The weekly report's operations on the main window: they read the loaded history and
// write the report and the loading flag (and, for a report made for the profile, select
// the Report section). The counting itself is ReportGenerator's and
// QuickStats' (core/report).
class ReportService {
public:
    ReportService(FrameState& frame, const HistoryState& history, ReportState& state);
    ~ReportService();

    // Starts a generation when there is something to build it from; returns at once. The
    // report arrives after the generation delay, counted over the history loaded then.
    void generateWeeklyReport();
    // Starts a generation only when no report exists yet and history entries are loaded.
    void generateWhenMissing();

    // The sidebar's quick statistics over the loaded history, now, in the user's time zone.
    qint64 getTodayVisitCount() const;
    int getActiveHoursToday() const;
    QString getTopCategory() const;
    int getFocusScore() const;

private:
    void finishGeneration(bool showReportSection);

    FrameState& m_frame;
    const HistoryState& m_history;
    ReportState& m_state;
};

} // namespace quorvi
