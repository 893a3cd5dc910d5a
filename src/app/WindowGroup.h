#pragma once

#include <QList>
#include <QMainWindow>
#include <QObject>
#include <QPointer>

#include "core/state/MainWindowModel.h"

namespace quorvi {
class SupabaseAuthManager;
}

namespace quorvi::ui {
class AppRootView;
}

namespace quorvi::app {

// One window of the program: its own root view and state, at least 1200 by 800, with the
// File menu's "New Window".
class RootWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kMinimumWidth = 1200;
    static constexpr int kMinimumHeight = 800;

    RootWindow(SupabaseAuthManager& auth, const MainWindowServices& services, QWidget* parent = nullptr);
    ui::AppRootView* rootView() const { return m_root; }
    QAction* newWindowAction() const { return m_newWindow; }

Q_SIGNALS:
    void newWindowRequested();

private:
    ui::AppRootView* m_root = nullptr;
    QAction* m_newWindow = nullptr;
};

// The program's one window group: every window is alike, and all share the one
// authentication manager.
class WindowGroup : public QObject {
    Q_OBJECT
public:
    WindowGroup(SupabaseAuthManager& auth, MainWindowServices services = {}, QObject* parent = nullptr);
    ~WindowGroup() override;

    // Opens a new window with a root view of its own.
    RootWindow* newWindow();
    // Brings the program's window to the front (a later plain start asked for it); opens
    // one when there is none.
    RootWindow* raise();
    QList<RootWindow*> windows() const;

private:
    SupabaseAuthManager& m_auth;
    MainWindowServices m_services;
    QList<QPointer<RootWindow>> m_windows;
};

} // namespace quorvi::app
