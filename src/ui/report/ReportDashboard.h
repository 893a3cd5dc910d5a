#pragma once

#include <QScrollArea>
#include <functional>

#include "core/models/WeeklyReport.h"

class QAbstractButton;
class QLabel;

namespace quorvi::ui::report {

class AIEnhancedStatCard;
class AIInsightCard;
class CrazyReportSection;

// The Report section's page for one report: header with the period, three stat cards, the
// collapsible sections (top websites, daily activity, browser usage when there are
// browsers, insights) and the Export Report button, which hands the report on.
class ReportDashboard : public QScrollArea {
    Q_OBJECT
public:
    using ExportAction = std::function<void(const WeeklyReport&)>;

    ReportDashboard(const WeeklyReport& report, qint64 reportEntryCount, ExportAction onExport,
                    QWidget* parent = nullptr);

    // The "Time Spent" hours: entries / 30, at least 1.
    // The browser rows' percent text ("62.5%") and bar width over a 120-point track.
    static QString percentText(double percentage);
    static qreal shareBarWidth(double percentage);

    QString periodText() const;
    QList<AIEnhancedStatCard*> statCards() const { return m_statCards; }
    QList<CrazyReportSection*> sections() const { return m_sections; }
    QList<AIInsightCard*> insightCards() const { return m_insights; }
    QAbstractButton* exportButton() const { return m_export; }
    // Scrolls so that the section with the title is at the top.
    void scrollToSection(const QString& title);

private:
    QWidget* browserUsage(QWidget* parent) const;

    WeeklyReport m_report;
    QLabel* m_period = nullptr;
    QList<AIEnhancedStatCard*> m_statCards;
    QList<CrazyReportSection*> m_sections;
    QList<AIInsightCard*> m_insights;
    QAbstractButton* m_export = nullptr;
};

} // namespace quorvi::ui::report
