#include "ui/report/AIInsightCard.h"

#include <QBoxLayout>
#include <QLabel>

#include "ui/components/SymbolLabel.h"
#include "ui/components/Theme.h"
#include "ui/report/ConfidenceBar.h"
#include "ui/report/ReportBadge.h"

namespace quorvi::ui::report {

AIInsightCard::AIInsightCard(const QString& icon, const QColor& color, const QString& title, const QString& description,
                             int confidence, QWidget* parent)
    : GradientPanel(parent)
    , m_confidence(confidence)
{
    setRadius(16);
    setFill(Theme::withAlpha(color, 0.05), Theme::withAlpha(color, 0.02), Direction::diagonal);
    setStroke(Theme::withAlpha(color, 0.3));
    QBoxLayout* row = setBoxLayout(Qt::Horizontal, 20, 16, 20, 16, 16);

    auto* circle = new ReportBadge(50, 50, this);
    circle->setFill(Theme::withAlpha(color, 0.1));
    circle->setStroke(Theme::withAlpha(color, 0.3), 2);
    circle->setSymbol(icon, 20, color);
    row->addWidget(circle, 0, Qt::AlignVCenter);

    auto* column = new QVBoxLayout;
    column->setSpacing(8);
    auto* titleRow = new QHBoxLayout;
    m_title = makeLabel(title, 16, QFont::DemiBold, Theme::black(), this);
    titleRow->addWidget(m_title);
    titleRow->addStretch(1);
    auto* badge = new GradientPanel(this);
    badge->setRadius(8);
    badge->setFill(Theme::withAlpha(Theme::systemPurple(), 0.1));
    QBoxLayout* badgeRow = badge->setBoxLayout(Qt::Horizontal, 8, 4, 8, 4, 4);
    badgeRow->addWidget(new SymbolLabel(QStringLiteral("brain"), 12, Theme::systemPurple(), badge));
    m_badge = makeLabel(QString::number(confidence) + QLatin1Char('%'), 12, QFont::Bold, Theme::systemPurple(), badge);
    badgeRow->addWidget(m_badge);
    titleRow->addWidget(badge);
    column->addLayout(titleRow);

    m_description = makeLabel(description, 14, QFont::Normal, Theme::black(Theme::Opacity::primaryText), this);
    m_description->setWordWrap(true);
    column->addWidget(m_description);

    auto* confidenceLines = new QVBoxLayout;
    confidenceLines->setSpacing(4);
    confidenceLines->addWidget(
        makeLabel(tr("AI Confidence"), 10, QFont::Normal, Theme::black(Theme::Opacity::tertiaryText), this));
    m_bar = new ConfidenceBar(color, this);
    confidenceLines->addWidget(m_bar);
    column->addLayout(confidenceLines);
    row->addLayout(column, 1);

    // The bar grows once, 0.3 s after the card is first shown.
    m_delay.setSingleShot(true);
    m_delay.setInterval(300);
    connect(&m_delay, &QTimer::timeout, this, [this] {
        m_showConfidence = true;
        m_grow.start();
    });
    m_grow.setStartValue(0.0);
    m_grow.setEndValue(1.0);
    m_grow.setDuration(1000);
    m_grow.setEasingCurve(QEasingCurve::InOutQuad);
    connect(&m_grow, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { m_bar->setShare(v.toReal() * m_confidence / 100.0); });

    m_hover.setDuration(200);
    m_hover.setEasingCurve(QEasingCurve::InOutQuad);
    connect(&m_hover, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setScale(v.toReal()); });
}

QString AIInsightCard::title() const
{
    return m_title->text();
}

QString AIInsightCard::description() const
{
    return m_description->text();
}

QString AIInsightCard::badgeText() const
{
    return m_badge->text();
}

qreal AIInsightCard::fillShare() const
{
    return m_bar->share();
}

void AIInsightCard::showEvent(QShowEvent* event)
{
    GradientPanel::showEvent(event);
    if (!m_showConfidence && !m_delay.isActive())
        m_delay.start();
}

void AIInsightCard::enterEvent(QEnterEvent* event)
{
    GradientPanel::enterEvent(event);
    setHovered(true);
}

void AIInsightCard::leaveEvent(QEvent* event)
{
    GradientPanel::leaveEvent(event);
    setHovered(false);
}

void AIInsightCard::setHovered(bool hovered)
{
    if (m_hovered == hovered)
        return;
    m_hovered = hovered;
    m_hover.stop();
    m_hover.setStartValue(scale());
    m_hover.setEndValue(hovered ? 1.02 : 1.0);
    m_hover.start();
}

} // namespace quorvi::ui::report
