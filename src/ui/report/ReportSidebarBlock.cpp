#include "ui/report/ReportSidebarBlock.h"

#include <QBoxLayout>
#include <QLabel>
#include <QScrollArea>

#include "core/report/ReportGenerator.h"
#include "core/state/FrameState.h"
#include "core/state/HistoryBrowsing.h"
#include "core/state/HistoryState.h"
#include "core/state/ReportService.h"
#include "core/state/ReportState.h"
#include "ui/components/ButtonLooks.h"
#include "ui/components/DesktopActions.h"
#include "ui/components/FilledButton.h"
#include "ui/components/SymbolLabel.h"
#include "ui/components/Theme.h"
#include "ui/components/WidgetStyle.h"
#include "ui/report/QuickStatCard.h"
#include "ui/report/ReportExportAction.h"

namespace quorvi::ui::report {

namespace {
QVBoxLayout* block(QVBoxLayout* outer, const QString& heading, QWidget* parent)
{
    auto* box = new QVBoxLayout;
    box->setSpacing(12);
    auto* title = makeLabel(heading, 14, QFont::DemiBold, Theme::black(Theme::Opacity::primaryText), parent);
    title->setContentsMargins(Theme::Metrics::rowInset);
    box->addWidget(title);
    auto* rows = new QVBoxLayout;
    rows->setContentsMargins(Theme::Metrics::rowInset);
    rows->setSpacing(8);
    box->addLayout(rows);
    outer->addLayout(box);
    return rows;
}
} // namespace

ReportSidebarBlock::ReportSidebarBlock(const ReportState& state, ReportService& reports, const HistoryState& history,
                                       const HistoryBrowsing& browsing, FrameState& frame, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_reports(reports)
    , m_history(history)
    , m_browsing(browsing)
    , m_frame(frame)
{
    // The whole block scrolls as one when the window is too short for it.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Theme::Metrics::none);
    column->setSpacing(0);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("reportSidebarScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    applySlimScrollBar(scroll);
    auto* scrolled = new QWidget;
    auto* outer = new QVBoxLayout(scrolled);
    outer->setContentsMargins(0, 16, 0, 16);
    outer->setSpacing(20);
    scroll->setWidget(scrolled);
    column->addWidget(scroll, 1);

    QVBoxLayout* actions = block(outer, tr("Quick Actions"), this);
    struct Action {
        QString title, subtitle, icon;
        QColor color;
        bool selectsReport;
    };
    const QList<Action> table = {
        {tr("Generate Report"), tr("Weekly insights"), QStringLiteral("chart.bar.fill"), Theme::systemBlue(), false},
        {tr("Time Analysis"), tr("Usage patterns"), QStringLiteral("clock.fill"), Theme::systemGreen(), true},
        {tr("Category Breakdown"), tr("Content analysis"), QStringLiteral("chart.pie.fill"), Theme::systemOrange(),
         true},
    };
    for (const Action& a : table) {
        auto* button = new FilledButton(a.title, ButtonLooks::tintedPanel(a.color), this);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        QBoxLayout* row = button->setContentLayout(Qt::Horizontal);
        row->addWidget(new SymbolLabel(a.icon, 14, a.color, button));
        auto* lines = new QVBoxLayout;
        lines->setSpacing(2);
        lines->addWidget(makeLabel(a.title, 12, QFont::Medium, Theme::black(), button));
        lines->addWidget(makeLabel(a.subtitle, 10, QFont::Normal, Theme::black(Theme::Opacity::secondaryText), button));
        row->addLayout(lines);
        row->addStretch(1);
        const bool selects = a.selectsReport;
        connect(button, &QAbstractButton::clicked, this, [this, selects] {
            if (selects)
                m_frame.setSelectedSection(AppSection::report);
            m_reports.generateWeeklyReport();
        });
        m_actions << button;
        actions->addWidget(button);
    }

    QVBoxLayout* stats = block(outer, tr("Quick Stats"), this);
    m_stats << new QuickStatCard(tr("Today's Visits"), {}, QStringLiteral("calendar.day.timeline.trailing"),
                                 Theme::systemBlue(), this);
    m_stats << new QuickStatCard(tr("Active Hours"), {}, QStringLiteral("timer"), Theme::systemGreen(), this);
    m_stats << new QuickStatCard(tr("Top Category"), {}, QStringLiteral("star.fill"), Theme::systemOrange(), this);
    m_stats << new QuickStatCard(tr("Focus Score"), {}, QStringLiteral("target"), Theme::systemPurple(), this);
    for (QuickStatCard* card : m_stats)
        stats->addWidget(card);
    refreshStats();

    QVBoxLayout* exports = block(outer, tr("Export & Share"), this);
    auto exportRow = [this](const QString& title, const QString& icon) {
        auto* button = new FilledButton(title, ButtonLooks::panelRow(), this);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        QBoxLayout* row = button->setContentLayout(Qt::Horizontal);
        row->addWidget(new SymbolLabel(icon, 14, Theme::gray(Theme::Opacity::primaryText), button));
        row->addWidget(makeLabel(title, 12, QFont::Medium, Theme::black(), button));
        row->addStretch(1);
        return button;
    };
    m_exportPdf = exportRow(tr("Export as PDF"), QStringLiteral("doc.text"));
    connect(m_exportPdf, &QAbstractButton::clicked, this, [this] {
        m_browsing.exportUniversalHistory();
        // With a report on screen the button saves it as a PDF document.
        if (const auto& report = m_state.report())
            exportReportPdf(*report, this);
    });
    exports->addWidget(m_exportPdf);
    m_share = exportRow(tr("Share Report"), QStringLiteral("square.and.arrow.up"));
    connect(m_share, &QAbstractButton::clicked, this, &ReportSidebarBlock::shareReport);
    exports->addWidget(m_share);
    outer->addStretch(1);

    // The figures follow the loaded history.
    connect(&m_history, &HistoryState::changed, this, [this](HistoryState::Field f) {
        if (f == HistoryState::Field::historyEntries)
            refreshStats();
    });
}

QWidget* makeReportSidebarContent(const ReportState& state, ReportService& reports, const HistoryState& history,
                                  const HistoryBrowsing& browsing, FrameState& frame, QWidget* parent)
{
    return new ReportSidebarBlock(state, reports, history, browsing, frame, parent);
}

void ReportSidebarBlock::refreshStats()
{
    const ReportService& reports = m_reports;
    m_stats[0]->setValue(QString::number(reports.getTodayVisitCount()));
    m_stats[1]->setValue(QString::number(reports.getActiveHoursToday()) + QLatin1Char('h'));
    m_stats[2]->setValue(reports.getTopCategory());
    m_stats[3]->setValue(QString::number(reports.getFocusScore()) + QLatin1Char('%'));
}

void ReportSidebarBlock::shareReport()
{
    const auto& report = m_state.report();
    if (!report)
        return;
    DesktopActions::instance().copyText(ReportGenerator().formatReport(*report));
}

} // namespace quorvi::ui::report
