#pragma once

#include <QEvent>
#include <QObject>
#include <QWidget>
#include <functional>
#include <utility>

namespace quorvi::bench {

// Calls `painted` once, the first time the widget paints itself from now on: what it shows
// is on screen.
class FirstPaint : public QObject {
public:
    FirstPaint(QWidget* widget, std::function<void()> painted)
        : QObject(widget)
        , m_painted(std::move(painted))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && m_painted)
            std::exchange(m_painted, {})();
        return false;
    }

private:
    std::function<void()> m_painted;
};

} // namespace quorvi::bench
