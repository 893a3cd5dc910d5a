#include "ui/report/EnhancedDailyPatternsTab.h"

#include <QBoxLayout>
#include <QLabel>
#include <algorithm>

#include "ui/components/SymbolLabel.h"
#include "ui/components/Theme.h"
#include "ui/report/GradientPanel.h"
#include "ui/report/ReportBadge.h"

namespace quorvi::ui::report {

int EnhancedDailyPatternsTab::litDots(qint64 visitCount)
{
    return int(std::clamp<qint64>(visitCount / 10, 0, 5));
}

EnhancedDailyPatternsTab::EnhancedDailyPatternsTab(const WeeklyReport& report, QWidget* parent)
    : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Theme::Metrics::sectionTopGap);
    column->setSpacing(16);
    const QColor green = Theme::systemGreen();
    for (const DayPattern& d : report.dailyPatterns) {
        if (d.visitCount < 1)
            continue;
        Row info{d.dayOfWeek, QString::number(d.visitCount) + QStringLiteral(" visits"),
                 QStringLiteral("Peak: ") + QString::number(d.peakHour) + QStringLiteral(":00"), litDots(d.visitCount)};
        m_rows << info;

        auto* row = new GradientPanel(this);
        row->setRadius(14);
        row->setFill(Theme::withAlpha(green, 0.05), Theme::withAlpha(green, 0.02),
                     GradientPanel::Direction::horizontal);
        row->setStroke(Theme::withAlpha(green, 0.2));
        QBoxLayout* line = row->setBoxLayout(Qt::Horizontal, 20, 18, 20, 18, 8);
        auto* left = new QVBoxLayout;
        left->setSpacing(6);
        left->addWidget(makeLabel(info.day, 18, QFont::Bold, Theme::black(), row));
        left->addWidget(makeLabel(info.visits, 14, QFont::Normal, Theme::black(Theme::Opacity::bodyText), row));
        line->addLayout(left);
        line->addStretch(1);
        auto* right = new QVBoxLayout;
        right->setSpacing(6);
        auto* peak = new QHBoxLayout;
        peak->setSpacing(6);
        peak->addStretch(1);
        peak->addWidget(new SymbolLabel(QStringLiteral("clock.fill"), 12, green, row));
        peak->addWidget(makeLabel(info.peak, 13, QFont::Medium, Theme::black(Theme::Opacity::primaryText), row));
        right->addLayout(peak);
        auto* dots = new QHBoxLayout;
        dots->setSpacing(4);
        dots->addStretch(1);
        for (int i = 0; i < 5; ++i) {
            auto* dot = new ReportBadge(8, 8, row);
            dot->setFill(i < info.lit ? green : Theme::gray(Theme::Opacity::rule));
            dots->addWidget(dot);
        }
        right->addLayout(dots);
        line->addLayout(right);
        column->addWidget(row);
    }
}

} // namespace quorvi::ui::report
