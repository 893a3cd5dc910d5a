#pragma once

#include <QMainWindow>
#include <QSize>

#include "core/state/MainWindowModel.h"

namespace quorvi {
class SupabaseAuthManager;
}

namespace quorvi::ui {
class AppRootView;
}

namespace quorvi::app {

// One window of the program: its own root view and state, whose content is at least 1200
// by 800 below the File menu's bar ("New Window" and "Quit") wherever the screen holds that.
class RootWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kMinimumWidth = 1200;
    static constexpr int kMinimumHeight = 800;
    static constexpr QSize kDefaultSize{1280, 860};

    // The window's least size and the size it opens at, both without the frame.
    struct Sizes {
        QSize minimum;
        QSize first;
    };

    // The size a new window opens at: the default, or on a screen whose available area is
    // smaller, as much of that area as there is; never below the window's minimum.
    static QSize firstSize(const QSize& available, const QSize& minimum);

    // The sizes on a screen with this available area, for a window system that draws a
    // frame of this size around the window (its left and right edges across, its title bar
    // and lower edge down). The least size is `minimum` (the content's and the menu bar's)
    // where the area less the frame holds it; on a smaller screen it is that room, so the
    // whole window stays on the screen. An area too small to hold even the frame is taken
    // as unknown, and the sizes stay as for a large screen.
    static Sizes fittedSizes(const QSize& available, const QSize& frame, const QSize& minimum);

    RootWindow(SupabaseAuthManager& auth, const MainWindowServices& services, QWidget* parent = nullptr);
    ui::AppRootView* rootView() const { return m_root; }
    QAction* newWindowAction() const { return m_newWindow; }
    QAction* quitAction() const { return m_quit; }

Q_SIGNALS:
    void newWindowRequested();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QSize availableSize() const;
    // Sets the least size for the screen and this frame and answers the first size.
    QSize fitToScreen(const QSize& frame);

    ui::AppRootView* m_root = nullptr;
    bool m_framed = false;
    // The window's least size for the content's own, the menu bar included.
    QSize m_fullMinimum;
    QAction* m_newWindow = nullptr;
    QAction* m_quit = nullptr;
};

} // namespace quorvi::app
