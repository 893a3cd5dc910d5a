#include "ui/report/AIEnhancedStatCard.h"

#include <QBoxLayout>
#include <QLabel>
#include <QRandomGenerator>

#include "ui/components/SymbolLabel.h"
#include "ui/components/Theme.h"
#include "ui/report/ReportBadge.h"
#include "ui/report/ScaledText.h"

namespace quorvi::ui::report {

namespace {
QFont roundedFont(qreal pixelSize, QFont::Weight weight)
{
    QFont f = Theme::uiFont(pixelSize, weight);
    f.setFamilies({QStringLiteral("SF Pro Rounded"), QStringLiteral("Nunito"), f.family()});
    return f;
}
} // namespace

AIEnhancedStatCard::AIEnhancedStatCard(const QString& title, const QString& value, const QString& icon,
                                       const QColor& color, const QString& insight, QWidget* parent)
    : GradientPanel(parent)
{
    setRadius(20);
    setFill(Theme::white());
    setStroke(Theme::withAlpha(color, 0.4), Theme::withAlpha(color, 0.1), Direction::diagonal);
    setShadow(Theme::withAlpha(color, 0.15), 15, 8);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    QBoxLayout* column = setBoxLayout(Qt::Vertical, 0, 30, 0, 30, 20);

    m_badge = new ReportBadge(60, 74, this);
    m_badge->setFill(Theme::withAlpha(color, 0.1));
    m_badge->setRing(Theme::withAlpha(color, 0.3), 2);
    m_badge->setSymbol(icon, 24, color);
    column->addWidget(m_badge, 0, Qt::AlignHCenter);

    auto* lines = new QVBoxLayout;
    lines->setSpacing(12);
    m_value = new ScaledText(value, roundedFont(32, QFont::Bold), Theme::black(), 1.05, this);
    lines->addWidget(m_value, 0, Qt::AlignHCenter);
    m_title = makeLabel(title, 14, QFont::Medium, Theme::black(Theme::Opacity::bodyText), this);
    m_title->setAlignment(Qt::AlignCenter);
    lines->addWidget(m_title, 0, Qt::AlignHCenter);
    auto* tag = new GradientPanel(this);
    tag->setRadius(12);
    tag->setFill(Theme::withAlpha(Theme::systemPurple(), 0.1));
    QBoxLayout* tagRow = tag->setBoxLayout(Qt::Horizontal, 12, 6, 12, 6, 6);
    tagRow->addWidget(new SymbolLabel(QStringLiteral("brain"), 10, Theme::systemPurple(), tag), 0, Qt::AlignVCenter);
    m_insight = makeLabel(insight, 12, QFont::Normal, Theme::withAlpha(Theme::systemPurple(), 0.8), tag);
    tagRow->addWidget(m_insight);
    lines->addWidget(tag, 0, Qt::AlignHCenter);
    column->addLayout(lines);

    // Greeting: once, after a random delay of 0 to 0.5 s, with a springy curve.
    m_greetDelay.setSingleShot(true);
    connect(&m_greetDelay, &QTimer::timeout, this, [this] {
        m_animateValue = true;
        m_greet.start();
    });
    m_greet.setStartValue(0.0);
    m_greet.setEndValue(1.0);
    m_greet.setDuration(800);
    m_greet.setEasingCurve(QEasingCurve(QEasingCurve::OutBack));
    connect(&m_greet, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        const qreal t = v.toReal();
        m_badge->setRingState(1.0 + 0.2 * t, qBound(0.0, 1.0 - t, 1.0));
        m_value->setScale(1.0 + 0.05 * t);
    });

    // The pulse flips the hover state every 3 s while the card is shown.
    m_pulse.setInterval(kPulseMs);
    connect(&m_pulse, &QTimer::timeout, this, [this] { setHovered(!m_hovered, 1000); });
    m_circle.setEasingCurve(QEasingCurve::InOutQuad);
    connect(&m_circle, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { m_badge->setCircleScale(v.toReal()); });
}

QString AIEnhancedStatCard::title() const
{
    return m_title->text();
}

QString AIEnhancedStatCard::value() const
{
    return m_value->text();
}

QString AIEnhancedStatCard::insight() const
{
    return m_insight->text();
}

qreal AIEnhancedStatCard::circleScale() const
{
    return m_badge->circleScale();
}

qreal AIEnhancedStatCard::ringScale() const
{
    return m_badge->ringScale();
}

qreal AIEnhancedStatCard::ringOpacity() const
{
    return m_badge->ringOpacity();
}

qreal AIEnhancedStatCard::valueScale() const
{
    return m_value->scale();
}

void AIEnhancedStatCard::showEvent(QShowEvent* event)
{
    GradientPanel::showEvent(event);
    if (!m_animateValue && !m_greetDelay.isActive())
        m_greetDelay.start(int(QRandomGenerator::global()->bounded(501)));
    if (!m_pulse.isActive())
        m_pulse.start();
}

void AIEnhancedStatCard::hideEvent(QHideEvent* event)
{
    GradientPanel::hideEvent(event);
    m_pulse.stop();
}

void AIEnhancedStatCard::enterEvent(QEnterEvent* event)
{
    GradientPanel::enterEvent(event);
    setHovered(true, 300);
}

void AIEnhancedStatCard::leaveEvent(QEvent* event)
{
    GradientPanel::leaveEvent(event);
    setHovered(false, 300);
}

void AIEnhancedStatCard::setHovered(bool hovered, int durationMs)
{
    m_hovered = hovered;
    m_circle.stop();
    m_circle.setStartValue(m_badge->circleScale());
    m_circle.setEndValue(hovered ? 1.1 : 1.0);
    m_circle.setDuration(durationMs);
    m_circle.start();
}

} // namespace quorvi::ui::report
