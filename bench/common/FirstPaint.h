#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <utility>

namespace quorvi::bench {

// Calls `painted` once, the first time from now on that the widget or any widget inside it
// paints itself: what it shows is on screen. (A widget that its children cover whole gets no
// paint of its own.)
class FirstPaint : public QObject {
public:
    FirstPaint(QWidget* widget, std::function<void()> painted)
        : QObject(widget)
        , m_widget(widget)
        , m_painted(std::move(painted))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint || !m_painted || !m_widget)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && (widget == m_widget || m_widget->isAncestorOf(widget))) {
            QCoreApplication::instance()->removeEventFilter(this);
            std::exchange(m_painted, {})();
        }
        return false;
    }

private:
    QPointer<QWidget> m_widget;
    std::function<void()> m_painted;
};

} // namespace quorvi::bench
