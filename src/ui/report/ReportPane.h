#pragma once

#include <QWidget>
#include <functional>

#include "core/models/AppEnums.h"
#include "core/state/ReportState.h"

class QAbstractButton;
class QVBoxLayout;

namespace quorvi {
class ReportService;
class ReportState;
} // namespace quorvi

namespace quorvi::ui::report {

class ReportDashboard;

// The Report section's main area: the loading view while a report is generated, the
// dashboard of the stored report, or the welcome view with its Generate Report button.
class ReportPane : public QWidget {
    Q_OBJECT
public:
    enum class Screen {
        loading,
        dashboard,
        welcome
    };

    ReportPane(const ReportState& state, ReportService& reports, QWidget* parent = nullptr);

    Screen screen() const { return m_screen; }
    ReportDashboard* dashboard() const;
    QAbstractButton* generateButton() const;

private:
    void onStateChanged(ReportState::Field field);
    void showScreen();

    const ReportState& m_state;
    ReportService& m_reports;
    QVBoxLayout* m_layout = nullptr;
    QWidget* m_current = nullptr;
    Screen m_screen = Screen::welcome;
};

// The loading view and the welcome view of the pane.
QWidget* makeReportLoadingView(QWidget* parent);
QWidget* makeReportWelcomeView(const std::function<void()>& generate, QWidget* parent);

} // namespace quorvi::ui::report
