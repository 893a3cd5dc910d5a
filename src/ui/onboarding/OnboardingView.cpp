#include "ui/onboarding/OnboardingView.h"

#include <QVariantAnimation>

#include "core/onboarding/EmbeddingRun.h"
#include "core/onboarding/HistoryLoad.h"
#include "ui/components/Theme.h"
#include "ui/components/WidgetStyle.h"
#include "ui/onboarding/AnalyticsLoadingView.h"
#include "ui/onboarding/BrowserChoicePage.h"
#include "ui/onboarding/EmbeddingGenerationView.h"
#include "ui/onboarding/HistorySelectionView.h"
#include "ui/shell/ScreenCrossFade.h"

namespace quorvi::ui {

OnboardingView::OnboardingView(QList<BrowserInfo> availableBrowsers, OnboardingServices services, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("onboardingView"));
    fillBackground(this, Theme::white());
    const int fadeMs = services.delays.pageChange;
    m_flow = new OnboardingFlow(std::move(availableBrowsers), std::move(services), this);
    connect(m_flow, &OnboardingFlow::pageChanged, this, &OnboardingView::showPage);
    connect(m_flow, &OnboardingFlow::completed, this, &OnboardingView::completed);

    m_fade = new QVariantAnimation(this);
    m_fade->setDuration(fadeMs);
    m_fade->setEasingCurve(QEasingCurve::InOutQuad);
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(1.0);
    m_crossFade = new ScreenCrossFade(this);
    connect(m_fade, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { m_crossFade->setProgress(v.toReal()); });
    connect(m_fade, &QVariantAnimation::finished, m_crossFade, &ScreenCrossFade::end);

    m_page = makePage(m_flow->currentPage());
    m_page->setGeometry(rect());
}

OnboardingView::~OnboardingView() = default;

QWidget* OnboardingView::makePage(OnboardingFlow::Page page)
{
    switch (page) {
    case OnboardingFlow::Page::browserChoice: return new BrowserChoicePage(*m_flow, this);
    case OnboardingFlow::Page::historyLoad: return new AnalyticsLoadingView(*m_flow->historyLoad(), this);
    case OnboardingFlow::Page::sizeChoice: {
        auto* view = new HistorySelectionView(m_flow->selectedBrowser(), m_flow->totalHistoryCount(), this);
        connect(view, &HistorySelectionView::completed, m_flow, &OnboardingFlow::historySizeChosen);
        return view;
    }
    case OnboardingFlow::Page::embedding: return new EmbeddingGenerationView(*m_flow->embeddingRun(), this);
    }
    return nullptr;
}

bool OnboardingView::isFading() const
{
    return m_fade->state() == QAbstractAnimation::Running;
}

void OnboardingView::showPage(OnboardingFlow::Page page)
{
    if (isFading()) {
        m_fade->stop();
        m_crossFade->end();
    }
    // The leaving page goes at once; its last picture fades out while the whole new page,
    // scroll bars and all, fades in over it.
    QPixmap leaving;
    if (m_page) {
        leaving = m_page->grab();
        m_page->hide();
        m_page->deleteLater();
    }
    m_page = makePage(page);
    m_page->setGeometry(rect());
    m_page->show();
    m_crossFade->begin(leaving, m_page);
    m_fade->start();
}

void OnboardingView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_page)
        m_page->setGeometry(rect());
    m_crossFade->setGeometry(rect());
}

} // namespace quorvi::ui
