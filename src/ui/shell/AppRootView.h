#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>
#include <optional>

#include "core/models/Browser.h"
#include "core/models/HistoryEntry.h"
#include "core/state/MainWindowModel.h"

class QVariantAnimation;

namespace quorvi {
class SupabaseAuthManager;
}

namespace quorvi::ui {

// The content of one window: the splash screen, then sign-in, onboarding or the main
// window as the shared authentication manager's flags select, with a 0.5 s cross-fade
// at every change. It holds what one screen hands to the next.
class AppRootView : public QWidget {
    Q_OBJECT
public:
    enum class Screen { splash, signIn, onboarding, mainWindow };
    static constexpr int kFadeMs = 500;

    // services reach the main window; their detector also serves the splash screen's
    // detection, and their user defaults receive the onboarding flag.
    AppRootView(SupabaseAuthManager& auth, MainWindowServices services = {}, QWidget* parent = nullptr);
    ~AppRootView() override;

    Screen currentScreen() const { return m_screen; }
    QWidget* screenWidget() const { return m_current; }
    bool isFading() const;

    bool showSplash() const { return m_showSplash; }
    const QList<BrowserInfo>& availableBrowsers() const { return m_availableBrowsers; }
    const std::optional<SupportedBrowser>& selectedBrowser() const { return m_selectedBrowser; }
    const QList<AdvancedBrowsingEntry>& preloadedHistoryData() const { return m_preloadedHistoryData; }
    qint64 totalHistoryCount() const { return m_totalHistoryCount; }

    // The splash screen's completion: keeps the browsers and leaves the splash screen.
    void completeSplash(const QList<BrowserInfo>& browsers);
    // The onboarding's completion: keeps its three values and sets the onboarding flag.
    void completeOnboarding(SupportedBrowser browser, const QList<AdvancedBrowsingEntry>& entries, qint64 count);

Q_SIGNALS:
    void screenChanged(quorvi::ui::AppRootView::Screen screen);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    Screen chooseScreen() const;
    void updateScreen();
    QWidget* makeScreen(Screen screen);
    void finishFade();

    SupabaseAuthManager& m_auth;
    MainWindowServices m_services;
    bool m_showSplash = true;
    std::optional<SupportedBrowser> m_selectedBrowser;
    QList<BrowserInfo> m_availableBrowsers;
    QList<AdvancedBrowsingEntry> m_preloadedHistoryData;
    qint64 m_totalHistoryCount = 0;

    Screen m_screen = Screen::splash;
    QPointer<QWidget> m_current;
    QPointer<QWidget> m_leaving;
    QVariantAnimation* m_fade = nullptr;
};

} // namespace quorvi::ui
