#include "ui/shell/AppRootView.h"

#include "core/auth/SupabaseAuthManager.h"
#include "core/history/BrowserDetector.h"
#include "ui/auth/SignInView.h"
#include "ui/components/CrossFadeStack.h"
#include "ui/components/Theme.h"
#include "ui/components/WidgetStyle.h"
#include "ui/onboarding/OnboardingView.h"
#include "ui/shell/ModernContentView.h"
#include "ui/shell/SplashScreen.h"

#include <utility>

namespace quorvi::ui {

AppRootView::AppRootView(SupabaseAuthManager& auth, MainWindowServices services, QWidget* parent)
    : QWidget(parent)
    , m_auth(auth)
    , m_services(std::move(services))
{
    m_flow = new RootFlow(m_auth, this);
    setObjectName(QStringLiteral("appRootView"));
    fillBackground(this, Theme::white());

    m_stack = new CrossFadeStack(kFadeMs, this);
    m_stack->setGeometry(rect());
    m_screen = m_flow->screen();
    m_stack->setCurrent(makeScreen(m_screen));

    connect(m_flow, &RootFlow::screenChanged, this, &AppRootView::updateScreen);
}

AppRootView::~AppRootView() = default;

QWidget* AppRootView::screenWidget() const
{
    return m_stack->current();
}

bool AppRootView::isFading() const
{
    return m_stack->isFading();
}

QWidget* AppRootView::makeScreen(Screen screen)
{
    switch (screen) {
    case Screen::splash: {
        return new SplashScreen(
            m_services.resolvedDetector(), [this](QList<BrowserInfo> browsers) { m_flow->completeSplash(browsers); },
            m_stack);
    }
    case Screen::signIn: return new SignInView(m_auth, {}, m_stack);
    case Screen::onboarding: {
        OnboardingServices services;
        static_cast<AppServices&>(services) = m_services;
        auto* onboarding = new OnboardingView(m_flow->availableBrowsers(), services, m_stack);
        connect(
            onboarding, &OnboardingView::completed, this,
            [this](std::optional<SupportedBrowser> browser, const QList<AdvancedBrowsingEntry>& entries, qint64 count) {
                if (browser)
                    m_flow->completeOnboarding(*browser, entries, count);
            });
        return onboarding;
    }
    case Screen::mainWindow:
        return new ModernContentView(m_flow->selectedBrowser(), m_flow->preloadedHistoryData(),
                                     m_flow->totalHistoryCount(), m_auth, m_services, m_stack);
    }
    return nullptr;
}

void AppRootView::updateScreen()
{
    const Screen next = m_flow->screen();
    if (next == m_screen)
        return;
    const Screen leaving = std::exchange(m_screen, next);
    // The leaving screen goes at once; its last picture fades out over the new screen,
    // which fades in whole.
    if (next == Screen::mainWindow && (leaving == Screen::splash || leaving == Screen::onboarding)) {
        // The main window a start or an onboarding hands over to (the latter with all the
        // entries it prepared) is made, shown and faded in on turns of their own, so that
        // none of them holds the window up long.
        m_stack->fadeToInSteps([this, next] { return makeScreen(next); }, [this, next] { Q_EMIT screenChanged(next); });
        return;
    }
    m_stack->fadeTo([this, next] { return makeScreen(next); });
    Q_EMIT screenChanged(next);
}

void AppRootView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_stack->setGeometry(rect());
}

} // namespace quorvi::ui
