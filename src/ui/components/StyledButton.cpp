#include "ui/components/StyledButton.h"

#include <QFontMetrics>
#include <QPainter>

#include "ui/components/SymbolIcons.h"
#include "ui/components/Theme.h"

namespace quorvi::ui {

StyledButton::StyledButton(QWidget* parent)
    : QAbstractButton(parent)
    , m_font(Theme::uiFont(14, QFont::Medium))
{
    setCursor(Qt::ArrowCursor);
    setFocusPolicy(Qt::TabFocus);
}

void StyledButton::setLook(const QColor& background, const QColor& foreground)
{
    m_background = background;
    m_foreground = foreground;
    update();
}

void StyledButton::setCornerRadius(qreal radius)
{
    m_radius = radius;
    update();
}

void StyledButton::setPadding(int horizontal, int vertical)
{
    m_padX = horizontal;
    m_padY = vertical;
    updateGeometry();
}

void StyledButton::setLabelFont(const QFont& labelFont)
{
    m_font = labelFont;
    updateGeometry();
}

void StyledButton::setSymbol(const QString& name, qreal size, SymbolPlacement placement)
{
    m_symbol = name;
    m_symbolSize = size;
    m_placement = placement;
    updateGeometry();
    update();
}

void StyledButton::setSymbolFrame(int side)
{
    m_symbolFrame = side;
    updateGeometry();
}

void StyledButton::setSpacing(int spacing)
{
    m_spacing = spacing;
    updateGeometry();
}

void StyledButton::setBorder(const QColor& color)
{
    m_border = color;
    update();
}

QSize StyledButton::sizeHint() const
{
    const QFontMetrics fm(m_font);
    int width = 0;
    int height = 0;
    if (!text().isEmpty()) {
        width = fm.horizontalAdvance(text());
        height = fm.height();
    }
    if (!m_symbol.isEmpty()) {
        const int side = m_symbolFrame > 0 ? m_symbolFrame : qCeil(m_symbolSize);
        width += side + (text().isEmpty() ? 0 : m_spacing);
        height = qMax(height, side);
    }
    return {width + 2 * m_padX, height + 2 * m_padY};
}

void StyledButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (m_background.alpha() > 0 || m_border.alpha() > 0) {
        painter.setPen(m_border.alpha() > 0 ? QPen(m_border, 1) : Qt::NoPen);
        painter.setBrush(m_background);
        const qreal radius = qMin(m_radius, qMin(bounds.width(), bounds.height()) / 2);
        painter.drawRoundedRect(bounds, radius, radius);
    }

    // Centre the symbol and text together.
    const QSize content = sizeHint() - QSize(2 * m_padX, 2 * m_padY);
    qreal x = (width() - content.width()) / 2.0;
    const qreal midY = height() / 2.0;
    const int side = m_symbol.isEmpty() ? 0 : (m_symbolFrame > 0 ? m_symbolFrame : qCeil(m_symbolSize));
    const QFontMetricsF fm(m_font);
    auto drawSymbolAt = [&](qreal left) {
        drawSymbol(&painter, QRectF(left, midY - side / 2.0, side, side), m_symbol, m_symbolSize, m_foreground);
    };
    if (!m_symbol.isEmpty() && m_placement == SymbolPlacement::leading) {
        drawSymbolAt(x);
        x += side + (text().isEmpty() ? 0 : m_spacing);
    }
    if (!text().isEmpty()) {
        const qreal textWidth = fm.horizontalAdvance(text());
        painter.setFont(m_font);
        painter.setPen(m_foreground);
        painter.drawText(QRectF(x, 0, textWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
        x += textWidth + m_spacing;
    }
    if (!m_symbol.isEmpty() && m_placement == SymbolPlacement::trailing)
        drawSymbolAt(x);
}

} // namespace quorvi::ui
