#include "ui/components/FilledButton.h"

#include <QBoxLayout>
#include <QChildEvent>
#include <QEnterEvent>
#include <QFontMetrics>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include "ui/components/Labels.h"
#include "ui/components/SymbolIcons.h"
#include "ui/components/SymbolLabel.h"
#include "ui/components/Theme.h"

namespace quorvi::ui {

FilledButton::FilledButton(const QString& text, const Look& look, QWidget* parent)
    : QPushButton(text, parent)
{
    setLook(look);
}

FilledButton::FilledButton(const QList<Part>& parts, const Look& look, QWidget* parent)
    : QPushButton(parent)
{
    setLook(look);
    QBoxLayout* row = setContentLayout(Qt::Horizontal);
    for (const Part& part : parts) {
        if (!part.symbol.isEmpty()) {
            row->addWidget(new SymbolLabel(part.symbol, qRound(part.pixelSize), look.text, this));
        } else {
            row->addWidget(makeLabel(part.text, part.pixelSize, part.weight, look.text, this));
            m_partTexts << part.text;
        }
    }
    setFixedSize(row->sizeHint());
}

void FilledButton::setLook(const Look& look)
{
    m_look = look;
    m_font = Theme::uiFont(look.pixelSize, look.weight);
    setCursor(look.cursor);
    setFocusPolicy(look.focus);
    if (look.fitFontHeight)
        setMinimumHeight(QFontMetrics(m_font).height() + look.padding.top() + look.padding.bottom() + 2);
    if (layout()) {
        layout()->setContentsMargins(look.padding);
        layout()->setSpacing(look.spacing);
    }
    if (look.shadow.alpha() > 0) {
        auto* effect = qobject_cast<QGraphicsDropShadowEffect*>(graphicsEffect());
        if (!effect) {
            effect = new QGraphicsDropShadowEffect(this);
            effect->setBlurRadius(16);
            effect->setOffset(0, 4);
            setGraphicsEffect(effect);
        }
        effect->setColor(look.shadow);
    } else if (qobject_cast<QGraphicsDropShadowEffect*>(graphicsEffect())) {
        setGraphicsEffect(nullptr);
    }
    updateGeometry();
    update();
}

QBoxLayout* FilledButton::setContentLayout(Qt::Orientation orientation)
{
    auto* content
        = new QBoxLayout(orientation == Qt::Horizontal ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom, this);
    content->setContentsMargins(m_look.padding);
    content->setSpacing(m_look.spacing);
    m_hasContentLayout = true;
    return content;
}

QColor FilledButton::background() const
{
    const QColor& face = m_look.face;
    if (!isEnabled())
        return m_look.disabledOpacity ? Theme::withAlpha(face, *m_look.disabledOpacity) : face;
    QColor shown = face;
    if (m_hovered) {
        if (m_look.hoverFace)
            shown = *m_look.hoverFace;
        else if (m_look.hoverDarkness > 0)
            shown = face.darker(m_look.hoverDarkness);
    }
    if (isDown() && m_look.pressedOpacity)
        shown = Theme::withAlpha(face, qMin(1.0, face.alphaF() * *m_look.pressedOpacity));
    return shown;
}

QColor FilledButton::foreground() const
{
    if (!isEnabled())
        return m_look.disabledTextOpacity ? Theme::withAlpha(m_look.text, *m_look.disabledTextOpacity) : m_look.text;
    return m_hovered && m_look.hoverText ? *m_look.hoverText : m_look.text;
}

QString FilledButton::contentText() const
{
    return m_partTexts.isEmpty() ? text() : m_partTexts.join(QLatin1Char(' '));
}

int FilledButton::symbolSide() const
{
    if (m_look.symbol.isEmpty())
        return 0;
    return m_look.symbolFrame > 0 ? m_look.symbolFrame : qCeil(m_look.symbolSize);
}

QSize FilledButton::sizeHint() const
{
    if (m_hasContentLayout)
        return QWidget::sizeHint();
    const QFontMetrics fm(m_font);
    int width = 0;
    int height = 0;
    if (!text().isEmpty()) {
        width = fm.horizontalAdvance(text());
        height = fm.height();
    }
    if (const int side = symbolSide(); side > 0) {
        width += side + (text().isEmpty() ? 0 : m_look.spacing);
        height = qMax(height, side);
    }
    const QMargins& pad = m_look.padding;
    return {width + pad.left() + pad.right(), height + pad.top() + pad.bottom()};
}

QSize FilledButton::minimumSizeHint() const
{
    if (m_hasContentLayout || m_look.elide)
        return QWidget::minimumSizeHint();
    return sizeHint();
}

void FilledButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (const QColor face = background(); face.alpha() > 0) {
        const QRectF bounds(rect());
        const qreal radius = qMin<qreal>(m_look.radius, qMin(bounds.width(), bounds.height()) / 2);
        QPainterPath shape;
        shape.addRoundedRect(bounds, radius, radius);
        painter.fillPath(shape, face);
    }
    if (m_hasContentLayout)
        return;

    // The label. A text alone is centred exactly; with a symbol the two sit together on
    // whole pixels, so that the symbol stays sharp.
    const QMargins& pad = m_look.padding;
    const int side = symbolSide();
    const int gap = side > 0 && !text().isEmpty() ? m_look.spacing : 0;
    const QFontMetrics fm(m_font);
    QString label = text();
    if (m_look.elide)
        label = fm.elidedText(label, Qt::ElideRight, qMax(0, width() - pad.left() - pad.right() - side - gap));
    const int textWidth = label.isEmpty() ? 0 : fm.horizontalAdvance(label);
    const QColor color = foreground();
    painter.setFont(m_font);
    painter.setPen(color);
    if (side == 0) {
        const qreal x = m_look.leading ? pad.left() : (width() - textWidth) / 2.0;
        painter.drawText(QRectF(x, 0, textWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, label);
        return;
    }
    int x = m_look.leading ? pad.left() : (width() - side - gap - textWidth) / 2;
    auto drawSymbolAt = [&](int left) {
        drawSymbol(&painter, QRect(left, (height() - side) / 2, side, side), m_look.symbol, m_look.symbolSize,
                   m_look.symbolColor.value_or(color));
    };
    if (!m_look.symbolAfterText) {
        drawSymbolAt(x);
        x += side + gap;
    }
    if (!label.isEmpty())
        painter.drawText(QRect(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, label);
    if (m_look.symbolAfterText)
        drawSymbolAt(x + textWidth + gap);
}

void FilledButton::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    QPushButton::enterEvent(event);
}

void FilledButton::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QPushButton::leaveEvent(event);
}

void FilledButton::childEvent(QChildEvent* event)
{
    QPushButton::childEvent(event);
    if (event->added() && event->child()->isWidgetType())
        static_cast<QWidget*>(event->child())->setAttribute(Qt::WA_TransparentForMouseEvents);
}

} // namespace quorvi::ui
