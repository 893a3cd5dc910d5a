#pragma once

#include <functional>

#include "ui/components/FilledButton.h"

namespace quorvi::ui {

// A compact full-width button with a symbol and a short label, always on a faint
// background that deepens while the pointer is over it (ButtonLooks::quickAction).
class QuickActionButton : public FilledButton {
    Q_OBJECT
public:
    QuickActionButton(const QString& icon, const QString& text, std::function<void()> action,
                      QWidget* parent = nullptr);

private:
    std::function<void()> m_action;
};

} // namespace quorvi::ui
