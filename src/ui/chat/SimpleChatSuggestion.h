#pragma once

#include <QWidget>
#include <functional>

class QLabel;

namespace quorvi::ui {

class SymbolLabel;

// One ready-made question: a full-width row that runs its action when clicked, only while
// enabled. Disabled rows are gray and have no arrow.
class SimpleChatSuggestion : public QWidget {
    Q_OBJECT
public:
    SimpleChatSuggestion(const QString& text, bool enabled, std::function<void()> action, QWidget* parent = nullptr);

    QString text() const;
    bool hasArrow() const;
    // A click: runs the action once when the row is enabled.
    void click();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool m_enabled;
    std::function<void()> m_action;
    QLabel* m_text = nullptr;
    SymbolLabel* m_arrow = nullptr;
};

} // namespace quorvi::ui
