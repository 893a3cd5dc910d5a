#pragma once

#include <QWidget>

class QAbstractButton;

namespace quorvi {
class FrameState;
class HistoryBrowsing;
class HistoryState;
class ReportService;
class ReportState;
} // namespace quorvi

namespace quorvi::ui::report {

class QuickStatCard;

// The Report section's sidebar block: three quick actions that generate the report, the
// four quick statistics of what the report counts, and the export and share actions.
class ReportSidebarBlock : public QWidget {
    Q_OBJECT
public:
    ReportSidebarBlock(const ReportState& state, ReportService& reports, const HistoryState& history,
                       const HistoryBrowsing& browsing, FrameState& frame, QWidget* parent = nullptr);

    QList<QAbstractButton*> quickActions() const { return m_actions; }
    QList<QuickStatCard*> statCards() const { return m_stats; }
    QAbstractButton* exportPdfButton() const { return m_exportPdf; }
    QAbstractButton* shareButton() const { return m_share; }

    // Copies the stored report's text to the clipboard; nothing without a report.
    void shareReport();

private:
    void refreshStats();

    const ReportState& m_state;
    ReportService& m_reports;
    const HistoryState& m_history;
    const HistoryBrowsing& m_browsing;
    FrameState& m_frame;
    QList<QAbstractButton*> m_actions;
    QList<QuickStatCard*> m_stats;
    QAbstractButton* m_exportPdf = nullptr;
    QAbstractButton* m_share = nullptr;
};

// The block as the sidebar shows it: in a short window it scrolls as one, without a frame.
QWidget* makeReportSidebarContent(const ReportState& state, ReportService& reports, const HistoryState& history,
                                  const HistoryBrowsing& browsing, FrameState& frame, QWidget* parent = nullptr);

} // namespace quorvi::ui::report
