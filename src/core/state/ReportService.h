#pragma once

#include <QString>

namespace quorvi {

class MainWindowModel;

// The weekly report's operations on the main window: they read the loaded history and
// write the report and the loading flag. The counting itself is ReportGenerator's and
// QuickStats' (core/report).
class ReportService {
public:
    explicit ReportService(MainWindowModel& model);
    ~ReportService();

    // Starts a generation when there is something to build it from; returns at once. The
    // report arrives after the generation delay, counted over the history loaded then.
    void generateWeeklyReport();

    // The sidebar's quick statistics over the loaded history, now, in the user's time zone.
    qint64 getTodayVisitCount() const;
    int getActiveHoursToday() const;
    QString getTopCategory() const;
    int getFocusScore() const;

private:
    void finishGeneration(bool showReportSection);

    MainWindowModel& m_model;
};

} // namespace quorvi
