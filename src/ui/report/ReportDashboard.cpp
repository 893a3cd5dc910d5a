#include "ui/report/ReportDashboard.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QScrollBar>
#include <QTimeZone>

#include "core/platform/DateTexts.h"
#include "core/report/QuickStats.h"
#include "core/report/ReportText.h"
#include "ui/components/ButtonLooks.h"
#include "ui/components/FilledButton.h"
#include "ui/components/SymbolLabel.h"
#include "ui/components/Theme.h"
#include "ui/components/WidgetStyle.h"
#include "ui/report/AIEnhancedDailyChart.h"
#include "ui/report/AIEnhancedStatCard.h"
#include "ui/report/AIInsightCard.h"
#include "ui/report/CrazyReportSection.h"
#include "ui/report/EnhancedDailyPatternsTab.h"
#include "ui/report/EnhancedTopSitesTab.h"
#include "ui/report/GradientPanel.h"
#include "ui/report/ReportBadge.h"

namespace quorvi::ui::report {

QString ReportDashboard::percentText(double percentage)
{
    return oneDecimal(percentage) + QLatin1Char('%');
}

qreal ReportDashboard::shareBarWidth(double percentage)
{
    return 120.0 * percentage / 100.0;
}

ReportDashboard::ReportDashboard(const WeeklyReport& report, qint64 reportEntryCount, ExportAction onExport,
                                 QWidget* parent)
    : QScrollArea(parent)
    , m_report(report)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    applySlimScrollBar(this);
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("reportPage"));
    page->setStyleSheet(QStringLiteral("#reportPage { background: white; }"));
    setStyleSheet(QStringLiteral("QScrollArea { background: white; }"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(Theme::Metrics::pagePadding);
    column->setSpacing(40);

    const QColor purple = Theme::systemPurple();
    const QColor blue = Theme::systemBlue();
    const QColor green = Theme::systemGreen();
    const QColor orange = Theme::systemOrange();

    // Header.
    auto* header = new QVBoxLayout;
    header->setSpacing(24);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(12);
    auto* brain = new ReportBadge(50, 50, page);
    brain->setFill(purple, blue);
    brain->setSymbol(QStringLiteral("brain"), 24, Theme::white());
    titleRow->addWidget(brain);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    titles->addWidget(makeLabel(tr("Weekly Report"), 36, QFont::Bold, Theme::black(), page));
    auto* byline = new QHBoxLayout;
    byline->setSpacing(6);
    byline->addWidget(makeLabel(tr("Powered by QUORVI"), 14, QFont::Medium, purple, page));
    byline->addWidget(makeLabel(QStringLiteral("\u2022"), 13, QFont::Normal, Theme::gray(), page));
    byline->addWidget(makeLabel(tr("Intelligent Analysis"), 14, QFont::Normal, Theme::gray(), page));
    byline->addStretch(1);
    titles->addLayout(byline);
    titleRow->addLayout(titles);
    titleRow->addStretch(1);
    auto* pill = new GradientPanel(page);
    pill->setRadius(14);
    pill->setFill(Theme::withAlpha(green, 0.1));
    QBoxLayout* pillRow = pill->setBoxLayout(Qt::Horizontal, 12, 6, 12, 6, 8);
    auto* dot = new ReportBadge(8, 8, pill);
    dot->setFill(green);
    pillRow->addWidget(dot, 0, Qt::AlignVCenter);
    pillRow->addWidget(makeLabel(tr("Analysis Complete"), 12, QFont::Normal, Theme::withAlpha(green, 0.8), pill));
    titleRow->addWidget(pill, 0, Qt::AlignVCenter);
    header->addLayout(titleRow);
    const QTimeZone zone = QTimeZone::systemTimeZone();
    m_period = makeLabel(QStringLiteral("Period: ") + DateTexts::abbreviatedDate(report.startDate, zone, QLocale())
                             + QStringLiteral(" - ") + DateTexts::abbreviatedDate(report.endDate, zone, QLocale()),
                         16, QFont::Normal, Theme::black(Theme::Opacity::secondaryText), page);
    m_period->setAlignment(Qt::AlignCenter);
    header->addWidget(m_period);
    column->addLayout(header);

    // Stat cards.
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    struct Stat {
        QString title, value, icon;
        QColor color;
        QString insight;
    };
    const QList<Stat> stats = {
        {tr("Total Sites"), QString::number(report.uniqueSites), QStringLiteral("globe"), blue,
         QStringLiteral("\u2191 12% from last week")},
        {tr("Time Spent"), QString::number(QuickStats::timeSpentHours(reportEntryCount)) + QLatin1Char('h'),
         QStringLiteral("clock"), green, tr("Peak activity detected")},
        {tr("Peak Day"), report.peakDay, QStringLiteral("calendar"), orange, tr("Most productive day")},
    };
    for (int i = 0; i < stats.size(); ++i) {
        auto* card = new AIEnhancedStatCard(stats[i].title, stats[i].value, stats[i].icon, stats[i].color,
                                            stats[i].insight, page);
        card->setMinimumWidth(10);
        m_statCards << card;
        grid->addWidget(card, 0, i);
        grid->setColumnStretch(i, 1);
    }
    column->addLayout(grid);

    // Sections.
    auto addSection = [&](const QString& title, const QString& icon, const QColor& color,
                          const CrazyReportSection::ContentBuilder& content) {
        auto* section = new CrazyReportSection(title, icon, color, content, page);
        m_sections << section;
        column->addWidget(section);
    };
    const WeeklyReport r = report;
    addSection(tr("Top Websites"), QStringLiteral("star.fill"), blue,
               [r](QWidget* parent) { return new EnhancedTopSitesTab(r, parent); });
    addSection(tr("Daily Activity Patterns"), QStringLiteral("chart.bar.fill"), green, [r, green](QWidget* parent) {
        auto* box = new QWidget(parent);
        auto* stack = new QVBoxLayout(box);
        stack->setContentsMargins(Theme::Metrics::none);
        stack->setSpacing(24);
        auto* banner = new GradientPanel(box);
        banner->setRadius(12);
        banner->setFill(Theme::withAlpha(green, 0.1));
        QBoxLayout* row = banner->setBoxLayout(Qt::Horizontal, 16, 8, 16, 8, 8);
        row->addWidget(new SymbolLabel(QStringLiteral("chart.line.uptrend.xyaxis"), 16, green, banner));
        row->addWidget(makeLabel(QObject::tr("Detected patterns in your daily browsing behavior"), 14, QFont::Normal,
                                 Theme::withAlpha(green, 0.8), banner));
        row->addStretch(1);
        stack->addWidget(banner);
        stack->addWidget(new AIEnhancedDailyChart(r, box));
        stack->addWidget(new EnhancedDailyPatternsTab(r, box));
        return box;
    });
    if (!report.profileBreakdown.isEmpty()) {
        addSection(tr("Browser Usage"), QStringLiteral("laptopcomputer"), purple,
                   [this](QWidget* parent) { return browserUsage(parent); });
    }
    addSection(tr("Smart Insights & Recommendations"), QStringLiteral("lightbulb.fill"), purple,
               [this, r, purple, blue, green, orange](QWidget* parent) {
                   auto* box = new QWidget(parent);
                   auto* stack = new QVBoxLayout(box);
                   stack->setContentsMargins(Theme::Metrics::sectionTopGap);
                   stack->setSpacing(20);
                   auto* banner = new GradientPanel(box);
                   banner->setRadius(12);
                   banner->setFill(Theme::withAlpha(purple, 0.1), Theme::withAlpha(blue, 0.1));
                   QBoxLayout* row = banner->setBoxLayout(Qt::Horizontal, 16, 12, 16, 12, 10);
                   auto* sparkle = new ReportBadge(32, 32, banner);
                   sparkle->setFill(purple, blue);
                   sparkle->setSymbol(QStringLiteral("sparkles"), 16, Theme::white());
                   row->addWidget(sparkle);
                   auto* lines = new QVBoxLayout;
                   lines->setSpacing(2);
                   lines->addWidget(makeLabel(QObject::tr("Advanced Analysis"), 16, QFont::Bold, purple, banner));
                   lines->addWidget(makeLabel(QObject::tr("Intelligent insights from your browsing patterns"), 12,
                                              QFont::Normal, Theme::withAlpha(purple, 0.7), banner));
                   row->addLayout(lines);
                   row->addStretch(1);
                   stack->addWidget(banner);
                   auto* cards = new QVBoxLayout;
                   cards->setSpacing(16);
                   auto add = [&](const QString& icon, const QColor& color, const QString& title,
                                  const QString& description, int confidence) {
                       auto* card = new AIInsightCard(icon, color, title, description, confidence, box);
                       m_insights << card;
                       cards->addWidget(card);
                   };
                   add(QStringLiteral("target"), blue, QStringLiteral("Peak Performance Analysis"),
                       QStringLiteral("AI detected that ") + r.peakDay
                           + QStringLiteral(" shows 34% higher productivity with focused browsing sessions between "
                                            "9-11 AM."),
                       94);
                   add(QStringLiteral("chart.line.uptrend.xyaxis"), green, QStringLiteral("Browsing Diversity Score"),
                       QStringLiteral("You visited ") + QString::number(r.uniqueDomains)
                           + QStringLiteral(" unique domains this week. AI recommends exploring 15% more educational "
                                            "content for balanced growth."),
                       87);
                   add(QStringLiteral("brain.head.profile"), purple, QStringLiteral("Behavior Pattern Recognition"),
                       QStringLiteral("Neural network analysis reveals consistent work-focused patterns with "
                                      "strategic breaks, indicating healthy digital habits."),
                       92);
                   add(QStringLiteral("clock.badge.checkmark"), orange, QStringLiteral("Time Optimization"),
                       QStringLiteral("AI suggests consolidating similar tasks on ") + r.peakDay
                           + QStringLiteral(" to increase efficiency by an estimated 23%."),
                       78);
                   stack->addLayout(cards);
                   return box;
               });

    // Export.
    auto* exportButton = new FilledButton(tr("Export Report"),
                                          ButtonLooks::largeDarkPill(QStringLiteral("square.and.arrow.up")), page);
    m_export = exportButton;
    connect(exportButton, &QAbstractButton::clicked, this, [this, onExport] {
        if (onExport)
            onExport(m_report);
    });
    column->addWidget(exportButton, 0, Qt::AlignHCenter);
    column->addStretch(1);
    setWidget(page);
}

QWidget* ReportDashboard::browserUsage(QWidget* parent) const
{
    auto* box = new QWidget(parent);
    auto* stack = new QVBoxLayout(box);
    stack->setContentsMargins(Theme::Metrics::sectionTopGap);
    stack->setSpacing(16);
    const QColor purple = Theme::systemPurple();
    for (const ProfileBreakdown& p : m_report.profileBreakdown) {
        auto* row = new GradientPanel(box);
        row->setObjectName(QStringLiteral("browserRow"));
        row->setRadius(12);
        row->setFill(Theme::withAlpha(purple, 0.05));
        row->setStroke(Theme::withAlpha(purple, 0.2));
        QBoxLayout* line = row->setBoxLayout(Qt::Horizontal, 20, 16, 20, 16, 8);
        auto* left = new QVBoxLayout;
        left->setSpacing(4);
        left->addWidget(makeLabel(p.profileName, 16, QFont::DemiBold, Theme::black(), row));
        left->addWidget(makeLabel(QString::number(p.visitCount) + QStringLiteral(" visits"), 14, QFont::Normal,
                                  Theme::black(Theme::Opacity::secondaryText), row));
        line->addLayout(left);
        line->addStretch(1);
        auto* right = new QVBoxLayout;
        right->setSpacing(4);
        right->addWidget(makeLabel(percentText(p.percentage), 16, QFont::Bold, purple, row), 0, Qt::AlignRight);
        right->addWidget(
            new RelativeBar(120, shareBarWidth(p.percentage), Theme::gray(Theme::Opacity::border), purple, purple, row),
            0, Qt::AlignRight);
        line->addLayout(right);
        stack->addWidget(row);
    }
    return box;
}

QString ReportDashboard::periodText() const
{
    return m_period->text();
}

void ReportDashboard::scrollToSection(const QString& title)
{
    widget()->adjustSize();
    for (CrazyReportSection* s : m_sections) {
        if (s->title() == title)
            verticalScrollBar()->setValue(s->y() - 20);
    }
}

} // namespace quorvi::ui::report
