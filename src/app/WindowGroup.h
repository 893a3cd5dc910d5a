#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <thread>

#include "app/RootWindow.h"
#include "core/state/MainWindowModel.h"

namespace quorvi {
class SupabaseAuthManager;
}

namespace quorvi::app {

// The program's one window group: every window is alike, and all share the one
// authentication manager. Made at the start, it removes what writes killed in an earlier
// run left beside the settings and the store, whichever screen the first window shows.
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
    // The removal of those leftovers, on a thread of its own.
    std::thread m_leftoverRemoval;
};

} // namespace quorvi::app
