#include "ui/report/CrazyReportSection.h"

#include <QBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "ui/components/SymbolIcons.h"
#include "ui/components/Theme.h"

namespace quorvi::ui::report {

namespace {
constexpr int kHeaderHeight = 80; // 20 + the 40-point circle + 20
} // namespace

SectionHeader::SectionHeader(const QString& title, const QString& icon, const QColor& color, QWidget* parent)
    : QAbstractButton(parent)
    , m_icon(icon)
    , m_color(color)
{
    setText(title);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SectionHeader::setChevronAngle(qreal degrees)
{
    m_angle = degrees;
    update();
}

void SectionHeader::setRoundedBottom(bool rounded)
{
    m_roundedBottom = rounded;
    update();
}

QSize SectionHeader::sizeHint() const
{
    return QSize(24 + 40 + 12 + QFontMetrics(Theme::uiFont(24, QFont::Bold)).horizontalAdvance(text()) + 40 + 24,
                 kHeaderHeight);
}

void SectionHeader::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The card's rounded corners: always at the top, at the bottom too while collapsed.
    QPainterPath shape;
    shape.setFillRule(Qt::WindingFill);
    shape.addRoundedRect(QRectF(rect()), 20, 20);
    if (!m_roundedBottom)
        shape.addRect(QRectF(0, height() / 2.0, width(), height() / 2.0));
    QLinearGradient g(0, 0, width(), 0);
    g.setColorAt(0, Theme::withAlpha(m_color, 0.05));
    g.setColorAt(1, Theme::withAlpha(m_color, 0.02));
    p.fillPath(shape.simplified(), g);

    const QRectF circle(24, (height() - 40) / 2.0, 40, 40);
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::withAlpha(m_color, 0.1));
    p.drawEllipse(circle);
    p.drawPixmap(QPointF(circle.center().x() - 9, circle.center().y() - 9), symbolPixmap(m_icon, 18, m_color, 2.0));

    p.setFont(Theme::uiFont(24, QFont::Bold));
    p.setPen(Theme::black());
    const QRectF titleRect(circle.right() + 12, 0, width() - circle.right() - 12 - 24 - 30, height());
    p.drawText(titleRect, Qt::AlignVCenter | Qt::AlignLeft, text());

    const QPointF chevronCentre(width() - 24 - 7, height() / 2.0);
    p.translate(chevronCentre);
    p.rotate(m_angle);
    p.drawPixmap(QPointF(-7, -7),
                 symbolPixmap(QStringLiteral("chevron.down"), 14, Theme::black(Theme::Opacity::tertiaryText), 2.0));
}

CrazyReportSection::CrazyReportSection(const QString& title, const QString& icon, const QColor& color,
                                       const ContentBuilder& content, QWidget* parent)
    : GradientPanel(parent)
    , m_title(title)
{
    setRadius(20);
    setFill(Theme::white());
    setStroke(Theme::withAlpha(color, 0.3), Theme::withAlpha(color, 0.1), Direction::diagonal);
    setShadow(Theme::withAlpha(color, 0.1), 15, 8);
    QBoxLayout* column = setBoxLayout(Qt::Vertical, 0, 0, 0, 0, 0);

    // The header and content are clipped to the card's rounded corners by a mask.
    m_header = new SectionHeader(title, icon, color, this);
    column->addWidget(m_header);
    m_holder = new QWidget(this);
    auto* holderLayout = new QVBoxLayout(m_holder);
    holderLayout->setContentsMargins(24, 0, 24, 24);
    m_content = content(m_holder);
    holderLayout->addWidget(m_content);
    column->addWidget(m_holder);

    connect(m_header, &QAbstractButton::clicked, this, &CrazyReportSection::toggle);
    m_slide.setDuration(600);
    m_slide.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { applyOpenness(v.toReal()); });
    connect(&m_slide, &QVariantAnimation::finished, this, [this] { applyOpenness(m_expanded ? 1.0 : 0.0); });
}

void CrazyReportSection::toggle()
{
    m_expanded = !m_expanded;
    m_slide.stop();
    m_slide.setStartValue(m_openness);
    m_slide.setEndValue(m_expanded ? 1.0 : 0.0);
    m_slide.start();
}

void CrazyReportSection::applyOpenness(qreal openness)
{
    m_openness = openness;
    m_header->setChevronAngle(-90.0 * (1.0 - openness));
    m_header->setRoundedBottom(openness <= 0.0);
    if (openness >= 1.0) {
        m_holder->setMaximumHeight(QWIDGETSIZE_MAX);
        m_holder->setVisible(true);
    } else if (openness <= 0.0) {
        m_holder->setVisible(false);
    } else {
        m_holder->setVisible(true);
        m_holder->setMaximumHeight(int(m_holder->sizeHint().height() * openness));
    }
}

} // namespace quorvi::ui::report
