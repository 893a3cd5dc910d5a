#include "ui/components/QuickActionButton.h"

#include "ui/components/ButtonLooks.h"

namespace quorvi::ui {

QuickActionButton::QuickActionButton(const QString& icon, const QString& text, std::function<void()> action,
                                     QWidget* parent)
    : FilledButton(text, ButtonLooks::quickAction(icon), parent)
    , m_action(std::move(action))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_action)
            m_action();
    });
}

} // namespace quorvi::ui
