#include "ui/report/AIEnhancedDailyChart.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>

#include "ui/components/SymbolLabel.h"
#include "ui/components/Theme.h"
#include "ui/report/GradientPanel.h"

namespace quorvi::ui::report {

ChartColumn::ChartColumn(QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(35, int(AIEnhancedDailyChart::kTrackHeight));
}

void ChartColumn::setColumnHeight(qreal height)
{
    m_height = height;
    update();
}

void ChartColumn::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::gray(Theme::Opacity::tintFill));
    p.drawRoundedRect(QRectF(rect()), 6, 6);
    const QRectF column(0, height() - m_height, width(), m_height);
    QLinearGradient g(column.topLeft(), column.bottomLeft());
    g.setColorAt(0, Theme::systemGreen());
    g.setColorAt(1, Theme::withAlpha(Theme::systemGreen(), 0.6));
    p.setBrush(g);
    p.drawRoundedRect(column, 6, 6);
}

qreal AIEnhancedDailyChart::columnHeight(qint64 visitCount, qint64 maxVisitCount, qreal progress)
{
    return qMax(kMinimumHeight, double(visitCount) / double(maxVisitCount) * kTrackHeight * progress);
}

QString AIEnhancedDailyChart::insightText(const QString& peakDay, qint64 peakVisitCount)
{
    return QStringLiteral("Peak browsing occurs on ") + peakDay + QStringLiteral(" with ")
        + QString::number(peakVisitCount) + QStringLiteral(" visits");
}

AIEnhancedDailyChart::AIEnhancedDailyChart(const WeeklyReport& report, QWidget* parent)
    : QWidget(parent)
    , m_report(report)
{
    qint64 peak = 0;
    for (const DayPattern& d : report.dailyPatterns)
        peak = qMax(peak, d.visitCount);
    m_maxVisitCount = report.dailyPatterns.isEmpty() ? 1 : qMax<qint64>(peak, 1);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Theme::Metrics::none);
    column->setSpacing(20);

    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(makeLabel(tr("Weekly Activity Distribution"), 18, QFont::DemiBold, Theme::black(), this));
    titleRow->addStretch(1);
    auto* badge = new GradientPanel(this);
    badge->setRadius(8);
    badge->setFill(Theme::withAlpha(Theme::systemGreen(), 0.1));
    QBoxLayout* badgeRow = badge->setBoxLayout(Qt::Horizontal, 8, 4, 8, 4, 6);
    badgeRow->addWidget(new SymbolLabel(QStringLiteral("chart.bar.fill"), 12, Theme::systemGreen(), badge));
    badgeRow->addWidget(
        makeLabel(tr("AI Generated"), 12, QFont::Normal, Theme::withAlpha(Theme::systemGreen(), 0.8), badge));
    titleRow->addWidget(badge);
    column->addLayout(titleRow);

    auto* bars = new GradientPanel(this);
    bars->setObjectName(QStringLiteral("chartBars"));
    bars->setRadius(16);
    bars->setFill(Theme::white());
    bars->setShadow(Theme::withAlpha(Theme::systemGreen(), 0.1), 10, 4);
    QBoxLayout* barRow = bars->setBoxLayout(Qt::Horizontal, 20, 16, 20, 16, 12);
    barRow->addStretch(1);
    for (const DayPattern& d : report.dailyPatterns) {
        auto* stack = new QVBoxLayout;
        stack->setSpacing(8);
        auto* col = new ChartColumn(bars);
        m_columns << col;
        stack->addWidget(col, 0, Qt::AlignHCenter);
        const QString label = d.dayOfWeek.left(3);
        m_labels << label;
        auto* name = makeLabel(label, 12, QFont::Medium, Theme::black(Theme::Opacity::bodyText), bars);
        name->setAlignment(Qt::AlignCenter);
        stack->addWidget(name, 0, Qt::AlignHCenter);
        auto* count = makeLabel(QString::number(d.visitCount), 10, QFont::Bold, Theme::systemGreen(), bars);
        stack->addWidget(count, 0, Qt::AlignHCenter);
        barRow->addLayout(stack);
        barRow->setAlignment(stack, Qt::AlignBottom);
    }
    barRow->addStretch(1);
    column->addWidget(bars);

    auto* insight = new GradientPanel(this);
    insight->setRadius(12);
    insight->setFill(Theme::withAlpha(Theme::systemOrange(), 0.1));
    QBoxLayout* insightRow = insight->setBoxLayout(Qt::Horizontal, 16, 12, 16, 12, 8);
    insightRow->addWidget(new SymbolLabel(QStringLiteral("lightbulb.fill"), 16, Theme::systemOrange(), insight));
    m_insight = makeLabel(insightText(report.peakDay, peak), 14, QFont::Normal,
                          Theme::black(Theme::Opacity::primaryText), insight);
    insightRow->addWidget(m_insight);
    insightRow->addStretch(1);
    column->addWidget(insight);

    setProgress(0);
    m_delay.setSingleShot(true);
    m_delay.setInterval(500);
    connect(&m_delay, &QTimer::timeout, this, [this] { m_grow.start(); });
    m_grow.setStartValue(0.0);
    m_grow.setEndValue(1.0);
    m_grow.setDuration(1200);
    m_grow.setEasingCurve(QEasingCurve::InOutQuad);
    connect(&m_grow, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setProgress(v.toReal()); });
}

void AIEnhancedDailyChart::setProgress(qreal progress)
{
    m_progress = progress;
    for (qsizetype i = 0; i < m_columns.size(); ++i)
        m_columns[i]->setColumnHeight(columnHeight(m_report.dailyPatterns[i].visitCount, m_maxVisitCount, progress));
}

void AIEnhancedDailyChart::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_started) {
        m_started = true;
        m_delay.start();
    }
}

QList<qreal> AIEnhancedDailyChart::columnHeights() const
{
    QList<qreal> heights;
    for (ChartColumn* c : m_columns)
        heights << c->columnHeight();
    return heights;
}

QStringList AIEnhancedDailyChart::columnLabels() const
{
    return m_labels;
}

QString AIEnhancedDailyChart::insight() const
{
    return m_insight->text();
}

} // namespace quorvi::ui::report
