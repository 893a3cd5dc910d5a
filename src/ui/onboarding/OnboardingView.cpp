#include "ui/onboarding/OnboardingView.h"

#include <QGraphicsOpacityEffect>
#include <QVariantAnimation>

#include "core/onboarding/EmbeddingRun.h"
#include "core/onboarding/HistoryLoad.h"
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

    m_fade = new QVariantAnimation(this);
    m_fade->setDuration(fadeMs);
    m_fade->setEasingCurve(QEasingCurve::InOutQuad);
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(1.0);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        if (m_page)
            if (auto* e = qobject_cast<QGraphicsOpacityEffect*>(m_page->graphicsEffect()))
                e->setOpacity(v.toReal());
        if (m_leaving)
            if (auto* e = qobject_cast<QGraphicsOpacityEffect*>(m_leaving->graphicsEffect()))
                e->setOpacity(1.0 - v.toReal());
    });
    connect(m_fade, &QVariantAnimation::finished, this, [this] {
        if (m_leaving)
            m_leaving->deleteLater();
        m_leaving = nullptr;
        if (m_page) {
            m_page->setGraphicsEffect(nullptr);
            setInnerShadowsEnabled(m_page, true);
        }
    });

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

void OnboardingView::showPage(OnboardingFlow::Page page)
{
    if (m_fade->state() == QAbstractAnimation::Running) {
        m_fade->stop();
        if (m_leaving)
            m_leaving->deleteLater();
        if (m_page)
            m_page->setGraphicsEffect(nullptr);
    }
    m_leaving = m_page;
    m_page = makePage(page);
    m_page->setGeometry(rect());
    setInnerShadowsEnabled(m_page, false);
    if (m_leaving) {
        m_leaving->setEnabled(false);
        switchOffInnerEffects(m_leaving);
        auto* out = new QGraphicsOpacityEffect(m_leaving);
        out->setOpacity(1.0);
        m_leaving->setGraphicsEffect(out);
    }
    auto* in = new QGraphicsOpacityEffect(m_page);
    in->setOpacity(0.0);
    m_page->setGraphicsEffect(in);
    m_page->show();
    m_page->raise();
    m_fade->start();
}

void OnboardingView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_page)
        m_page->setGeometry(rect());
    if (m_leaving)
        m_leaving->setGeometry(rect());
}

} // namespace quorvi::ui
