#include "ui/report/ReportPane.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QLabel>

#include "core/state/ReportService.h"
#include "core/state/ReportState.h"
#include "ui/components/ButtonLooks.h"
#include "ui/components/FilledButton.h"
#include "ui/components/Spinner.h"
#include "ui/components/SymbolLabel.h"
#include "ui/components/Theme.h"
#include "ui/components/WidgetStyle.h"
#include "ui/report/ReportDashboard.h"
#include "ui/report/ReportExportAction.h"

namespace quorvi::ui::report {

QWidget* makeReportLoadingView(QWidget* parent)
{
    auto* view = new QWidget(parent);
    view->setObjectName(QStringLiteral("reportLoading"));
    fillBackground(view, Theme::white());
    auto* column = new QVBoxLayout(view);
    column->addStretch(1);
    column->addWidget(new Spinner(Spinner::Style::Spokes, 48, Theme::black(), view), 0, Qt::AlignHCenter);
    column->addSpacing(20);
    auto* title = makeLabel(QObject::tr("Generating Report..."), 18, QFont::Medium, Theme::black(), view);
    column->addWidget(title, 0, Qt::AlignHCenter);
    column->addSpacing(8);
    column->addWidget(makeLabel(QObject::tr("Analyzing your browsing data"), 14, QFont::Normal,
                                Theme::black(Theme::Opacity::secondaryText), view),
                      0, Qt::AlignHCenter);
    column->addStretch(1);
    return view;
}

QWidget* makeReportWelcomeView(const std::function<void()>& generate, QWidget* parent)
{
    auto* view = new QWidget(parent);
    view->setObjectName(QStringLiteral("reportWelcome"));
    fillBackground(view, Theme::white());
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(Theme::Metrics::pagePadding);
    column->addStretch(1);
    column->addWidget(makeLabel(QObject::tr("Generate Weekly Report"), 32, QFont::Bold, Theme::black(), view), 0,
                      Qt::AlignHCenter);
    column->addSpacing(24);
    auto* line = makeLabel(QObject::tr("Get insights into your browsing habits across all browsers"), 18, QFont::Normal,
                           Theme::black(Theme::Opacity::secondaryText), view);
    line->setAlignment(Qt::AlignCenter);
    line->setWordWrap(true);
    column->addWidget(line);
    column->addSpacing(40);
    auto* button = new FilledButton(QObject::tr("Generate Report"), ButtonLooks::largePill(), view);
    button->setObjectName(QStringLiteral("generateReport"));
    QObject::connect(button, &QAbstractButton::clicked, view, [generate] { generate(); });
    column->addWidget(button, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return view;
}

ReportPane::ReportPane(const ReportState& state, ReportService& reports, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_reports(reports)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(Theme::Metrics::none);
    showScreen();
    connect(&m_state, &ReportState::changed, this, &ReportPane::onStateChanged);
}

void ReportPane::onStateChanged(ReportState::Field field)
{
    if (field == ReportState::Field::isLoading || field == ReportState::Field::report)
        showScreen();
}

void ReportPane::showScreen()
{
    const ReportState& state = m_state;
    const Screen next = state.isLoading() ? Screen::loading : state.report() ? Screen::dashboard : Screen::welcome;
    // A new report always gets a fresh page; the other screens stay as they are.
    if (m_current && next == m_screen && next != Screen::dashboard)
        return;
    if (m_current) {
        m_layout->removeWidget(m_current);
        m_current->hide();
        m_current->deleteLater();
    }
    m_screen = next;
    switch (next) {
    case Screen::loading: m_current = makeReportLoadingView(this); break;
    case Screen::dashboard:
        m_current = new ReportDashboard(
            *state.report(), m_reports.reportEntries().size(), [this](const WeeklyReport& r) { exportReport(r, this); },
            this);
        break;
    case Screen::welcome: m_current = makeReportWelcomeView([this] { m_reports.generateWeeklyReport(); }, this); break;
    }
    m_layout->addWidget(m_current);
    if (isVisible())
        m_current->show();
}

ReportDashboard* ReportPane::dashboard() const
{
    return qobject_cast<ReportDashboard*>(m_current);
}

QAbstractButton* ReportPane::generateButton() const
{
    return m_current ? m_current->findChild<QAbstractButton*>(QStringLiteral("generateReport")) : nullptr;
}

} // namespace quorvi::ui::report
