#include "ui/chat/SimpleChatSuggestion.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include "ui/components/SymbolLabel.h"
#include "ui/components/Theme.h"

namespace quorvi::ui {

namespace {
QColor blue(qreal opacity)
{
    QColor c = Theme::systemBlue();
    c.setAlphaF(float(opacity));
    return c;
}
} // namespace

SimpleChatSuggestion::SimpleChatSuggestion(const QString& text, bool enabled, std::function<void()> action,
                                           QWidget* parent)
    : QWidget(parent)
    , m_enabled(enabled)
    , m_action(std::move(action))
{
    setEnabled(enabled);
    setFocusPolicy(enabled ? Qt::StrongFocus : Qt::NoFocus);
    if (enabled)
        setCursor(Qt::PointingHandCursor);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    m_text = makeLabel(text, 14, QFont::Medium, enabled ? Theme::black() : Theme::gray(), this);
    m_text->setWordWrap(true);
    layout->addWidget(m_text, 1);
    if (enabled) {
        m_arrow = new SymbolLabel(QStringLiteral("arrow.right.circle"), 12, blue(0.6), this);
        layout->addWidget(m_arrow, 0, Qt::AlignVCenter);
    }
}

QString SimpleChatSuggestion::text() const
{
    return m_text->text();
}

bool SimpleChatSuggestion::hasArrow() const
{
    return m_arrow != nullptr;
}

void SimpleChatSuggestion::click()
{
    // Tested here as well as by the disabled state, so no activation reaches a disabled row.
    if (m_enabled && m_action)
        m_action();
}

void SimpleChatSuggestion::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(m_enabled ? blue(0.04) : Theme::gray(0.02));
    p.setPen(QPen(m_enabled ? blue(0.1) : Theme::gray(0.1), 1));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

void SimpleChatSuggestion::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        click();
    QWidget::mouseReleaseEvent(event);
}

void SimpleChatSuggestion::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace quorvi::ui
