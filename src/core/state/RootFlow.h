#pragma once

#include <QList>
#include <QObject>
#include <optional>

#include "core/models/Browser.h"
#include "core/models/HistoryEntry.h"

namespace quorvi {

class SupabaseAuthManager;
namespace platform {
class UserDefaults;
}

// The way one window goes from the splash screen through sign-in and onboarding to the
// main window. It decides which screen fills the window, from its own splash flag, the
// shared authentication manager's signed-in flag and the onboarding flag, and keeps what
// one screen hands to the next: the browsers the splash screen found and the onboarding's
// browser, entries and count. The root view shows the screen it names; the splash screen,
// the sign-in (through the manager) and the onboarding move it on. Lives on the GUI thread.
//
// The onboarding flag is read from the user defaults when the flow is created; completing
// the onboarding stores it, a sign-out through the program removes it (a session ended
// elsewhere keeps it). Every window's flow over the same defaults follows the change.
class RootFlow : public QObject {
    Q_OBJECT
public:
    enum class Screen {
        splash,
        signIn,
        onboarding,
        mainWindow
    };
    Q_ENUM(Screen)

    // Over the standard user defaults, or the given ones.
    explicit RootFlow(SupabaseAuthManager& auth, QObject* parent = nullptr);
    RootFlow(SupabaseAuthManager& auth, platform::UserDefaults& defaults, QObject* parent = nullptr);
    ~RootFlow() override;

    // The user-defaults key of the onboarding flag (a Boolean).
    static const QString onboardingCompletedKey;

    // The screen to show: the splash screen while it runs, then sign-in until a user is
    // signed in, then the onboarding until it is completed, then the main window.
    Screen screen() const { return m_screen; }

    bool showSplash() const { return m_showSplash; }
    bool isOnboardingCompleted() const { return m_isOnboardingCompleted; }
    const QList<BrowserInfo>& availableBrowsers() const { return m_availableBrowsers; }
    const std::optional<SupportedBrowser>& selectedBrowser() const { return m_selectedBrowser; }
    const QList<AdvancedBrowsingEntry>& preloadedHistoryData() const { return m_preloadedHistoryData; }
    qint64 totalHistoryCount() const { return m_totalHistoryCount; }

    // The splash screen's completion: keeps the browsers and leaves the splash screen for good.
    void completeSplash(const QList<BrowserInfo>& browsers);
    // The onboarding's completion: keeps its three values for the main window, sets the
    // onboarding flag and stores it for the next start.
    void completeOnboarding(SupportedBrowser browser, const QList<AdvancedBrowsingEntry>& entries, qint64 count);

Q_SIGNALS:
    // The screen to show has changed.
    void screenChanged(quorvi::RootFlow::Screen screen);
    void isOnboardingCompletedChanged(bool completed);

private:
    Screen chooseScreen() const;
    void update();
    void setOnboardingCompleted(bool completed);
    // Sets or clears the stored flag and tells every flow over the same defaults.
    void storeOnboardingFlag(bool completed);

    SupabaseAuthManager& m_auth;
    platform::UserDefaults& m_defaults;
    bool m_isOnboardingCompleted = false;
    bool m_showSplash = true;
    std::optional<SupportedBrowser> m_selectedBrowser;
    QList<BrowserInfo> m_availableBrowsers;
    QList<AdvancedBrowsingEntry> m_preloadedHistoryData;
    qint64 m_totalHistoryCount = 0;
    Screen m_screen = Screen::splash;
};

} // namespace quorvi
