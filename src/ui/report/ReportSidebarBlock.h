#pragma once

#include <QWidget>

class QAbstractButton;

namespace quorvi {
class MainWindowModel;
}

namespace quorvi::ui::report {

class QuickStatCard;

// The Report section's sidebar block: three quick actions that generate the report, the
// four quick statistics of the loaded history, and the export and share actions.
class ReportSidebarBlock : public QWidget {
    Q_OBJECT
public:
    explicit ReportSidebarBlock(MainWindowModel& model, QWidget* parent = nullptr);

    QList<QAbstractButton*> quickActions() const { return m_actions; }
    QList<QuickStatCard*> statCards() const { return m_stats; }
    QAbstractButton* exportPdfButton() const { return m_exportPdf; }
    QAbstractButton* shareButton() const { return m_share; }

    // Copies the stored report's text to the clipboard; nothing without a report.
    void shareReport();

private:
    void refreshStats();

    MainWindowModel& m_model;
    QList<QAbstractButton*> m_actions;
    QList<QuickStatCard*> m_stats;
    QAbstractButton* m_exportPdf = nullptr;
    QAbstractButton* m_share = nullptr;
};

// The block as the sidebar shows it: its quick actions and statistics scroll without a
// frame in a short window, the export and share actions stay below them on screen.
QWidget* makeReportSidebarContent(MainWindowModel& model, QWidget* parent = nullptr);

} // namespace quorvi::ui::report
