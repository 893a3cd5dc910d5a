#include "ui/onboarding/OnboardingView.h"

#include "core/onboarding/EmbeddingRun.h"
#include "core/onboarding/HistoryLoad.h"
#include "ui/components/CrossFadeStack.h"
#include "ui/components/Theme.h"
#include "ui/components/WidgetStyle.h"
#include "ui/onboarding/AnalyticsLoadingView.h"
#include "ui/onboarding/BrowserChoicePage.h"
#include "ui/onboarding/EmbeddingGenerationView.h"
#include "ui/onboarding/HistorySelectionView.h"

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

    m_stack = new CrossFadeStack(fadeMs, this);
    m_stack->setGeometry(rect());
    m_stack->setCurrent(makePage(m_flow->currentPage()));
}

OnboardingView::~OnboardingView() = default;

QWidget* OnboardingView::makePage(OnboardingFlow::Page page)
{
    switch (page) {
    case OnboardingFlow::Page::browserChoice: return new BrowserChoicePage(*m_flow, m_stack);
    case OnboardingFlow::Page::historyLoad: return new AnalyticsLoadingView(*m_flow->historyLoad(), m_stack);
    case OnboardingFlow::Page::sizeChoice: {
        auto* view = new HistorySelectionView(m_flow->selectedBrowser(), m_flow->totalHistoryCount(), m_stack);
        connect(view, &HistorySelectionView::completed, m_flow, &OnboardingFlow::historySizeChosen);
        return view;
    }
    case OnboardingFlow::Page::embedding: return new EmbeddingGenerationView(*m_flow->embeddingRun(), m_stack);
    }
    return nullptr;
}

QWidget* OnboardingView::currentPage() const
{
    return m_stack->current();
}

bool OnboardingView::isFading() const
{
    return m_stack->isFading();
}

void OnboardingView::showPage(OnboardingFlow::Page page)
{
    // The leaving page goes at once; its last picture fades out while the whole new page,
    // scroll bars and all, fades in over it.
    m_stack->fadeTo([this, page] { return makePage(page); });
}

void OnboardingView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_stack->setGeometry(rect());
}

} // namespace quorvi::ui
