#include "ui/shell/AppRootView.h"

#include <QVariantAnimation>

#include "core/auth/SupabaseAuthManager.h"
#include "core/history/BrowserDetector.h"
#include "ui/auth/SignInView.h"
#include "ui/components/Theme.h"
#include "ui/components/WidgetStyle.h"
#include "ui/onboarding/OnboardingView.h"
#include "ui/shell/ModernContentView.h"
#include "ui/shell/ScreenCrossFade.h"
#include "ui/shell/SplashScreen.h"

namespace quorvi::ui {

AppRootView::AppRootView(SupabaseAuthManager& auth, MainWindowServices services, QWidget* parent)
    : QWidget(parent)
    , m_auth(auth)
    , m_services(std::move(services))
{
    m_flow = new RootFlow(m_auth, this);
    setObjectName(QStringLiteral("appRootView"));
    fillBackground(this, Theme::white());

    m_fade = new QVariantAnimation(this);
    m_fade->setObjectName(QStringLiteral("screenFade"));
    m_fade->setDuration(kFadeMs);
    m_fade->setEasingCurve(QEasingCurve::InOutQuad);
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(1.0);
    m_crossFade = new ScreenCrossFade(this);
    connect(m_fade, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { m_crossFade->setProgress(v.toReal()); });
    connect(m_fade, &QVariantAnimation::finished, this, &AppRootView::finishFade);

    m_screen = m_flow->screen();
    m_current = makeScreen(m_screen);
    m_current->setGeometry(rect());

    connect(m_flow, &RootFlow::screenChanged, this, &AppRootView::updateScreen);
}

AppRootView::~AppRootView() = default;

bool AppRootView::isFading() const
{
    return m_fade->state() == QAbstractAnimation::Running;
}

QWidget* AppRootView::makeScreen(Screen screen)
{
    switch (screen) {
    case Screen::splash: {
        return new SplashScreen(
            m_services.resolvedDetector(), [this](QList<BrowserInfo> browsers) { m_flow->completeSplash(browsers); },
            this);
    }
    case Screen::signIn: return new SignInView(m_auth, {}, this);
    case Screen::onboarding: {
        OnboardingServices services;
        static_cast<AppServices&>(services) = m_services;
        auto* onboarding = new OnboardingView(m_flow->availableBrowsers(), services, this);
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
                                     m_flow->totalHistoryCount(), m_auth, m_services, this);
    }
    return nullptr;
}

void AppRootView::updateScreen()
{
    const Screen next = m_flow->screen();
    if (next == m_screen)
        return;
    if (isFading()) {
        m_fade->stop();
        finishFade();
    }

    m_screen = next;
    // The leaving screen goes at once; its last picture fades out over the new screen,
    // which fades in whole (see ScreenCrossFade).
    QPixmap leaving;
    if (m_current) {
        leaving = m_current->grab();
        m_current->hide();
        m_current->deleteLater();
    }
    m_current = makeScreen(next);
    m_current->setGeometry(rect());
    m_current->show();
    m_crossFade->begin(leaving, m_current);
    m_fade->start();
    Q_EMIT screenChanged(next);
}

void AppRootView::finishFade()
{
    m_crossFade->end();
}

void AppRootView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_current)
        m_current->setGeometry(rect());
    m_crossFade->setGeometry(rect());
}

} // namespace quorvi::ui
