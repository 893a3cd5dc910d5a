#pragma once

#include <QMainWindow>

#include "core/state/MainWindowModel.h"

namespace quorvi {
class SupabaseAuthManager;
}

namespace quorvi::ui {
class AppRootView;
}

namespace quorvi::app {

// One window of the program: its own root view and state, at least 1200 by 800, with the
// File menu's "New Window" and "Quit".
class RootWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kMinimumWidth = 1200;
    static constexpr int kMinimumHeight = 800;

    RootWindow(SupabaseAuthManager& auth, const MainWindowServices& services, QWidget* parent = nullptr);
    ui::AppRootView* rootView() const { return m_root; }
    QAction* newWindowAction() const { return m_newWindow; }
    QAction* quitAction() const { return m_quit; }

Q_SIGNALS:
    void newWindowRequested();

private:
    ui::AppRootView* m_root = nullptr;
    QAction* m_newWindow = nullptr;
    QAction* m_quit = nullptr;
};

} // namespace quorvi::app
