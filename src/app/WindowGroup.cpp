#include "app/WindowGroup.h"

#include <QApplication>
#include <system_error>

#include "core/platform/DurableFiles.h"
#include "core/platform/UserDefaults.h"

namespace quorvi::app {

WindowGroup::WindowGroup(SupabaseAuthManager& auth, MainWindowServices services, QObject* parent)
    : QObject(parent)
    , m_auth(auth)
    , m_services(std::move(services))
{
    // The store removes them too, but it is made only when it is first needed: after a start
    // that shows the onboarding, not before the onboarding's own save. Large files may take a
    // while to go, so the window does not wait for them.
    const QStringList folders = m_services.resolvedDefaults().writeFolders();
    const auto removeLeftovers = [folders] {
        for (const QString& folder : folders)
            platform::removeTemporariesOfEndedProcesses(folder);
    };
    try {
        m_leftoverRemoval = std::thread(removeLeftovers);
    } catch (const std::system_error&) {
        removeLeftovers(); // no thread to be had: the start waits for them instead
    }
}

WindowGroup::~WindowGroup()
{
    for (const QPointer<RootWindow>& w : m_windows)
        delete w.data();
    if (m_leftoverRemoval.joinable())
        m_leftoverRemoval.join();
}

RootWindow* WindowGroup::newWindow()
{
    auto* window = new RootWindow(m_auth, m_services);
    connect(window, &RootWindow::newWindowRequested, this, &WindowGroup::newWindow);
    m_windows.removeIf([](const QPointer<RootWindow>& w) { return w.isNull(); });
    m_windows.append(window);
    window->show();
    return window;
}

RootWindow* WindowGroup::raise()
{
    // The window the user worked in last, or else the newest one.
    RootWindow* target = nullptr;
    for (const QPointer<RootWindow>& w : m_windows) {
        if (w && w->isVisible())
            target = w.data();
    }
    if (auto* active = qobject_cast<RootWindow*>(QApplication::activeWindow()))
        target = active;
    if (!target)
        return newWindow();
    if (target->isMinimized())
        target->showNormal();
    target->raise();
    target->activateWindow();
    return target;
}

QList<RootWindow*> WindowGroup::windows() const
{
    QList<RootWindow*> out;
    for (const QPointer<RootWindow>& w : m_windows) {
        if (w)
            out << w.data();
    }
    return out;
}

} // namespace quorvi::app
