#include "ui/chat/SimpleChatSuggestion.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>

#include "ui/components/SymbolLabel.h"
#include "ui/components/Theme.h"

namespace quorvi::ui {

namespace {
QColor blue(qreal opacity)
{
    return Theme::withAlpha(Theme::systemBlue(), opacity);
}
} // namespace

SimpleChatSuggestion::SimpleChatSuggestion(const QString& text, bool enabled, std::function<void()> action,
                                           QWidget* parent)
    : QAbstractButton(parent)
    , m_enabled(enabled)
    , m_action(std::move(action))
{
    // A plain widget's sizing and roles, not a push button's: the row takes the width and
    // height its column gives it.
    setSizePolicy(QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred));
    setForegroundRole(QPalette::WindowText);
    setBackgroundRole(QPalette::Window);
    setText(text);
    setEnabled(enabled);
    connect(this, &QAbstractButton::clicked, this, &SimpleChatSuggestion::runAction);
    setFocusPolicy(enabled ? Qt::StrongFocus : Qt::NoFocus);
    if (enabled)
        setCursor(Qt::PointingHandCursor);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(Theme::Metrics::rowPadding);
    QLabel* label = makeLabel(text, 14, QFont::Medium, enabled ? Theme::black() : Theme::gray(), this);
    label->setWordWrap(true);
    layout->addWidget(label, 1);
    if (enabled) {
        m_arrow = new SymbolLabel(QStringLiteral("arrow.right.circle"), 12, blue(0.6), this);
        layout->addWidget(m_arrow, 0, Qt::AlignVCenter);
    }
}

bool SimpleChatSuggestion::hasArrow() const
{
    return m_arrow != nullptr;
}

void SimpleChatSuggestion::runAction()
{
    // Tested here as well as by the disabled state, so no activation reaches a disabled row.
    if (m_enabled && m_action)
        m_action();
}

void SimpleChatSuggestion::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(m_enabled ? blue(0.04) : Theme::gray(Theme::Opacity::subtleFill));
    p.setPen(QPen(m_enabled ? blue(0.1) : Theme::gray(Theme::Opacity::hairline), 1));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

void SimpleChatSuggestion::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

} // namespace quorvi::ui
