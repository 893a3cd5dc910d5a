#include "ui/report/QuickStatCard.h"

#include <QBoxLayout>
#include <QLabel>

#include "ui/components/SymbolLabel.h"
#include "ui/components/Theme.h"

namespace quorvi::ui::report {

QuickStatCard::QuickStatCard(const QString& title, const QString& value, const QString& icon, const QColor& color,
                             QWidget* parent)
    : GradientPanel(parent)
    , m_color(color)
{
    setRadius(8);
    setFill(Theme::withAlpha(color, 0.05));
    setStroke(Theme::withAlpha(color, 0.2));
    QBoxLayout* row = setBoxLayout(Qt::Horizontal, 12, 10, 12, 10, 12);
    auto* symbol = new SymbolLabel(icon, 16, color, this);
    auto* frame = new QWidget(this);
    frame->setFixedSize(24, 24);
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(Theme::Metrics::none);
    frameLayout->addWidget(symbol, 0, Qt::AlignCenter);
    symbol->setParent(frame);
    row->addWidget(frame);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    m_value = makeLabel(value, 16, QFont::Bold, Theme::black(), this);
    m_title = makeLabel(title, 11, QFont::Normal, Theme::black(Theme::Opacity::secondaryText), this);
    lines->addWidget(m_value);
    lines->addWidget(m_title);
    row->addLayout(lines);
    row->addStretch(1);

    m_hover.setDuration(200);
    m_hover.setEasingCurve(QEasingCurve::InOutQuad);
    connect(&m_hover, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        const qreal t = v.toReal();
        setFill(Theme::withAlpha(m_color, 0.05 + 0.03 * t));
        setScale(1.0 + 0.02 * t);
    });
}

QString QuickStatCard::title() const
{
    return m_title->text();
}

QString QuickStatCard::value() const
{
    return m_value->text();
}

void QuickStatCard::setValue(const QString& value)
{
    m_value->setText(value);
}

void QuickStatCard::enterEvent(QEnterEvent* event)
{
    GradientPanel::enterEvent(event);
    setHovered(true);
}

void QuickStatCard::leaveEvent(QEvent* event)
{
    GradientPanel::leaveEvent(event);
    setHovered(false);
}

void QuickStatCard::setHovered(bool hovered)
{
    if (m_hovered == hovered)
        return;
    m_hovered = hovered;
    const qreal from
        = m_hover.state() == QAbstractAnimation::Running ? m_hover.currentValue().toReal() : (hovered ? 0.0 : 1.0);
    m_hover.stop();
    m_hover.setStartValue(from);
    m_hover.setEndValue(hovered ? 1.0 : 0.0);
    m_hover.start();
}

} // namespace quorvi::ui::report
