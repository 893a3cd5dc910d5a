#pragma once

#include <QList>
#include <QWidget>
#include <optional>

#include "core/models/Browser.h"
#include "core/models/HistoryEntry.h"
#include "core/state/MainWindowModel.h"
#include "core/state/RootFlow.h"

namespace quorvi {
class SupabaseAuthManager;
}

namespace quorvi::ui {

class CrossFadeStack;

// The content of one window: the screen its root flow names (the splash screen, then
// sign-in, onboarding or the main window), with a 0.5 s cross-fade at every change.
class AppRootView : public QWidget {
    Q_OBJECT
public:
    using Screen = RootFlow::Screen;
    static constexpr int kFadeMs = 500;

    // services reach the main window; their detector also serves the splash screen's
    // detection.
    AppRootView(SupabaseAuthManager& auth, MainWindowServices services = {}, QWidget* parent = nullptr);
    ~AppRootView() override;

    // The window's flow, which the screens move on.
    RootFlow& flow() { return *m_flow; }
    Screen currentScreen() const { return m_screen; }
    QWidget* screenWidget() const;
    bool isFading() const;

Q_SIGNALS:
    // A new screen has been put in place (its fade-in begins now, or for the main window
    // after the splash screen or the onboarding within the next turns of the event loop).
    void screenChanged(quorvi::RootFlow::Screen screen);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateScreen();
    QWidget* makeScreen(Screen screen);

    SupabaseAuthManager& m_auth;
    MainWindowServices m_services;
    RootFlow* m_flow = nullptr; // child QObject

    Screen m_screen = Screen::splash;
    CrossFadeStack* m_stack = nullptr; // holds the screen
};

} // namespace quorvi::ui
