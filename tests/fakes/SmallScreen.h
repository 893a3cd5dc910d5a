#pragma once

// For view tests only (they link quorvi_ui): the room that a small laptop screen leaves a
// window's content, and whether a control can be reached there.

#include <QApplication>
#include <QScrollArea>
#include <QSize>
#include <QString>
#include <QTest>
#include <QWidget>

namespace quorvi::testing {

// At most what a 1280x720 screen leaves the content: a desktop panel (up to 44), the
// window's title bar (about 30) and the menu bar (about 25) come off its height.
inline constexpr QSize kSmallScreenContent{1280, 620};

// The window's content, on the small screen unless told otherwise: a view held here is
// placed at that size exactly, as the root view places its screens, where a window of its
// own would grow to what the view's layout asks for.
class WindowContent : public QWidget {
public:
    explicit WindowContent(QSize size = kSmallScreenContent) { setFixedSize(size); }
    void hold(QWidget* view)
    {
        view->setParent(this);
        view->setGeometry(rect());
        view->show();
        show();
    }
};

// Why the user cannot reach `control` inside `window` as things stand: the control is
// shown at no less than its least height, and once each scroll area around it has scrolled
// to it (as the user would), every widget up to the window holds the whole of it.
inline QString unreachableNow(QWidget* control, QWidget* window)
{
    if (!control)
        return QStringLiteral("no such control");
    if (!control->isVisibleTo(window))
        return QStringLiteral("hidden");
    // The least height a layout gives the control: its own minimum where it has one.
    const int least
        = qMin(control->minimumHeight() > 0 ? control->minimumHeight() : control->minimumSizeHint().height(),
               control->maximumHeight());
    if (control->height() < least)
        return QStringLiteral("squeezed to %1 of %2 px").arg(control->height()).arg(least);
    for (QWidget* w = control->parentWidget(); w && w != window; w = w->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(w))
            area->ensureWidgetVisible(control, 0, 0);
    QRect r = control->rect();
    for (QWidget* w = control; w != window; w = w->parentWidget()) {
        if (!w->parentWidget())
            return QStringLiteral("not inside the window");
        r.translate(w->pos());
        if (!w->parentWidget()->rect().contains(r))
            return QStringLiteral("cut off by %1 at %2,%3 %4x%5 (holder %6 high)")
                .arg(QString::fromLatin1(w->parentWidget()->metaObject()->className()))
                .arg(r.x())
                .arg(r.y())
                .arg(r.width())
                .arg(r.height())
                .arg(w->parentWidget()->height());
    }
    return {};
}

// Why the user cannot reach `control` inside `window` once the layouts have settled (a
// scroll area sizes its content only after the content's layout has told it its needs),
// or an empty text when they can.
inline QString unreachable(QWidget* control, QWidget* window)
{
    QString why;
    if (QTest::qWaitFor([&] { return (why = unreachableNow(control, window)).isEmpty(); }, 5000))
        return {};
    return why;
}

} // namespace quorvi::testing
