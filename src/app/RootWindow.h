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
// by 800 below the File menu's bar ("New Window" and "Quit").
class RootWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kMinimumWidth = 1200;
    static constexpr int kMinimumHeight = 800;
    static constexpr QSize kDefaultSize{1280, 860};

    // The size a new window opens at: the default, or on a screen whose available area is
    // smaller, as much of that area as there is; never below the window's minimum.
    static QSize firstSize(const QSize& available, const QSize& minimum);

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

    ui::AppRootView* m_root = nullptr;
    bool m_framed = false;
    QAction* m_newWindow = nullptr;
    QAction* m_quit = nullptr;
};

} // namespace quorvi::app
