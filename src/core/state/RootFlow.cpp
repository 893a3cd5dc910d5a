#include "core/state/RootFlow.h"

#include "core/auth/SupabaseAuthManager.h"

namespace quorvi {

RootFlow::RootFlow(SupabaseAuthManager& auth, QObject* parent)
    : QObject(parent)
    , m_auth(auth)
{
    m_screen = chooseScreen();
    connect(&m_auth, &SupabaseAuthManager::isSignedInChanged, this, &RootFlow::update);
    connect(&m_auth, &SupabaseAuthManager::isOnboardingCompletedChanged, this, &RootFlow::update);
}

void RootFlow::completeSplash(const QList<BrowserInfo>& browsers)
{
    m_availableBrowsers = browsers;
    m_showSplash = false;
    update();
}

void RootFlow::completeOnboarding(SupportedBrowser browser, const QList<AdvancedBrowsingEntry>& entries, qint64 count)
{
    m_selectedBrowser = browser;
    m_preloadedHistoryData = entries;
    m_totalHistoryCount = count;
    m_auth.markOnboardingCompleted();
}

RootFlow::Screen RootFlow::chooseScreen() const
{
    if (m_showSplash)
        return Screen::splash;
    if (!m_auth.isSignedIn())
        return Screen::signIn;
    if (!m_auth.isOnboardingCompleted())
        return Screen::onboarding;
    return Screen::mainWindow;
}

void RootFlow::update()
{
    const Screen next = chooseScreen();
    if (next == m_screen)
        return;
    m_screen = next;
    Q_EMIT screenChanged(next);
}

} // namespace quorvi
