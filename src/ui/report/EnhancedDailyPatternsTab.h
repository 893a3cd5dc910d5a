#pragma once

#include <QWidget>

#include "core/models/WeeklyReport.h"

namespace quorvi::ui::report {

// The report's weekdays as rows: name and visits, peak hour and five activity dots, one
// lit per ten visits.
class EnhancedDailyPatternsTab : public QWidget {
    Q_OBJECT
public:
    explicit EnhancedDailyPatternsTab(const WeeklyReport& report, QWidget* parent = nullptr);

    // min(5, visitCount / 10).
    static int litDots(qint64 visitCount);

    struct Row {
        QString day;
        QString visits;
        QString peak;
        int lit = 0;
    };
    QList<Row> rows() const { return m_rows; }

private:
    QList<Row> m_rows;
};

} // namespace quorvi::ui::report
