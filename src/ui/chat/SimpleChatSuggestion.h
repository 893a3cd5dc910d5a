#pragma once

#include <QAbstractButton>
#include <functional>

namespace quorvi::ui {

class SymbolLabel;

// One ready-made question: a full-width row that runs its action when clicked (by the mouse,
// or by Space or Return while focused), only while enabled. Disabled rows are gray and have
// no arrow. The text is the button's text.
class SimpleChatSuggestion : public QAbstractButton {
    Q_OBJECT
public:
    SimpleChatSuggestion(const QString& text, bool enabled, std::function<void()> action, QWidget* parent = nullptr);

    bool hasArrow() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void runAction();

    bool m_enabled;
    std::function<void()> m_action;
    SymbolLabel* m_arrow = nullptr;
};

} // namespace quorvi::ui
