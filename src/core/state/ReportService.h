#pragma once

#include <QList>
#include <QString>

#include "core/models/HistoryEntry.h"

namespace quorvi {

class FrameState;
class HistoryState;
class ReportState;

// The weekly report's operations on the main window: they read the history the report
// counts and write the report and the loading flag (and, for a report made for the
// profile, select the Report section). The counting itself is ReportGenerator's and
// QuickStats' (core/report).
class ReportService {
public:
    ReportService(FrameState& frame, const HistoryState& history, ReportState& state);
    ~ReportService();

    // Starts a generation when there is something to build it from; returns at once. The
    // report arrives after the generation delay, counted over reportEntries() as they are then.
    void generateWeeklyReport();
    // Starts a generation only when no report exists yet and reportEntries() holds entries.
    void generateWhenMissing();

    // What the report, the quick statistics and the "Time Spent" figure count: every entry
    // the onboarding prepared while the window pages through them (the loaded history then
    // holds only the page shown), otherwise the loaded history.
    const QList<AdvancedBrowsingEntry>& reportEntries() const;

    // The sidebar's quick statistics over reportEntries(), now, in the user's time zone.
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
