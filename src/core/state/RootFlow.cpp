#include "core/state/RootFlow.h"

#include "core/auth/SupabaseAuthManager.h"
#include "core/platform/UserDefaults.h"
#include "core/platform/UserDefaultsKeys.h"

namespace quorvi {

const QString RootFlow::onboardingCompletedKey = platform::DefaultsKey::onboardingCompleted;

namespace {
// Every live flow, so that a flag change in one window reaches the others (GUI thread only).
QList<RootFlow*>& liveFlows()
{
    static QList<RootFlow*> flows;
    return flows;
}
} // namespace

RootFlow::RootFlow(SupabaseAuthManager& auth, QObject* parent)
    : RootFlow(auth, platform::UserDefaults::standard(), parent)
{
}

RootFlow::RootFlow(SupabaseAuthManager& auth, platform::UserDefaults& defaults, QObject* parent)
    : QObject(parent)
    , m_auth(auth)
    , m_defaults(defaults)
{
    m_isOnboardingCompleted = m_defaults.boolValue(onboardingCompletedKey).value_or(false);
    m_screen = chooseScreen();
    liveFlows().append(this);
    connect(&m_auth, &SupabaseAuthManager::isSignedInChanged, this, &RootFlow::update);
    // Signed out through the program: the next sign-in runs the onboarding again. The
    // screen has left the main window already, so no window passes through the onboarding.
    connect(&m_auth, &SupabaseAuthManager::signedOut, this, [this] { storeOnboardingFlag(false); });
}

RootFlow::~RootFlow()
{
    liveFlows().removeOne(this);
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
    storeOnboardingFlag(true);
}

void RootFlow::storeOnboardingFlag(bool completed)
{
    if (completed)
        m_defaults.setBool(onboardingCompletedKey, true);
    else if (m_defaults.contains(onboardingCompletedKey))
        m_defaults.remove(onboardingCompletedKey);
    const QList<RootFlow*> flows = liveFlows();
    for (RootFlow* flow : flows)
        if (&flow->m_defaults == &m_defaults)
            flow->setOnboardingCompleted(completed);
}

void RootFlow::setOnboardingCompleted(bool completed)
{
    if (m_isOnboardingCompleted == completed)
        return;
    m_isOnboardingCompleted = completed;
    Q_EMIT isOnboardingCompletedChanged(completed);
    update();
}

RootFlow::Screen RootFlow::chooseScreen() const
{
    if (m_showSplash)
        return Screen::splash;
    if (!m_auth.isSignedIn())
        return Screen::signIn;
    if (!m_isOnboardingCompleted)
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
