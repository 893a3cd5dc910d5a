#include "ui/history/HistorySectionView.h"

#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "core/state/HistoryBrowsing.h"
#include "core/state/HistoryLoading.h"
#include "ui/components/ButtonLooks.h"
#include "ui/components/FilledButton.h"
#include "ui/components/Labels.h"
#include "ui/components/RingIndicator.h"
#include "ui/components/RoundedPanel.h"
#include "ui/components/Spinner.h"
#include "ui/components/Theme.h"
#include "ui/components/WidgetStyle.h"
#include "ui/history/HistoryContent.h"
#include "ui/history/HistoryFilterBar.h"
#include "ui/history/HistoryStatsBar.h"
#include "ui/history/HistoryStyle.h"

namespace quorvi::ui {

using namespace history;

namespace {

// A column of texts with a spacing, each centred.
QVBoxLayout* textColumn(int spacing, const QList<QLabel*>& labels)
{
    auto* column = new QVBoxLayout;
    column->setSpacing(spacing);
    for (QLabel* label : labels) {
        label->setAlignment(Qt::AlignCenter);
        // Wrapping texts take the column's width and centre their lines themselves.
        if (label->wordWrap())
            column->addWidget(label);
        else
            column->addWidget(label, 0, Qt::AlignHCenter);
    }
    return column;
}
} // namespace

HistorySectionView::HistorySectionView(HistoryState& state, HistoryBrowsing& browsing, HistoryLoading& loading,
                                       QWidget* parent)
    : QWidget(parent)
    , m_browsing(browsing)
    , m_loading(loading)
{
    setObjectName(QStringLiteral("historyMainContent"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(Theme::Metrics::none);
    root->setSpacing(0);
    m_pages = new QStackedWidget(this);
    root->addWidget(m_pages);

    m_fullLoading = buildFullLoadingView();
    m_pages->addWidget(m_fullLoading);

    m_historyView = makeWhitePage(m_pages);
    m_historyView->setObjectName(QStringLiteral("advancedHistoryView"));
    auto* column = new QVBoxLayout(m_historyView);
    column->setContentsMargins(Theme::Metrics::none);
    column->setSpacing(0);
    m_banner = buildBanner();
    column->addWidget(m_banner);
    m_body = new QStackedWidget(m_historyView);
    m_loadingState = buildLoadingState();
    m_emptyState = buildEmptyState();
    m_historyStack = makeWhitePage(m_body);
    m_historyStack->setObjectName(QStringLiteral("historyStack"));
    auto* stack = new QVBoxLayout(m_historyStack);
    stack->setContentsMargins(Theme::Metrics::none);
    stack->setSpacing(0);
    m_statsBar = new HistoryStatsBar(browsing, m_historyStack);
    m_filterBar = new HistoryFilterBar(state, browsing, m_historyStack);
    m_content = new HistoryContent(state, browsing, m_historyStack);
    stack->addWidget(m_statsBar);
    stack->addWidget(m_filterBar);
    stack->addWidget(m_content, 1);
    m_body->addWidget(m_loadingState);
    m_body->addWidget(m_emptyState);
    m_body->addWidget(m_historyStack);
    column->addWidget(m_body, 1);
    m_pages->addWidget(m_historyView);

    connect(&state, &HistoryState::changed, this, &HistorySectionView::onStateChanged);
    updateTexts();
    updateScreen();
}

QWidget* HistorySectionView::buildFullLoadingView()
{
    QWidget* page = makeWhitePage(m_pages);
    page->setObjectName(QStringLiteral("historyLoadingView"));
    QVBoxLayout* block = centredBlockLayout(page, 30, 20);
    block->addWidget(new Spinner(Spinner::Style::Spokes, 48, Theme::black(), page), 0, Qt::AlignHCenter);
    block->addLayout(textColumn(8,
                                {makeLabel(QStringLiteral("Loading History..."), 18, QFont::Medium, Qt::black, page),
                                 makeLabel(QStringLiteral("Scanning browser databases"), 14, QFont::Normal,
                                           Theme::black(Theme::Opacity::secondaryText), page)}));
    return page;
}

QWidget* HistorySectionView::buildBanner()
{
    auto* banner = new QWidget(this);
    banner->setObjectName(QStringLiteral("coolBrowserSelection"));
    auto* column = new QVBoxLayout(banner);
    column->setContentsMargins(Theme::Metrics::pagePadding);
    column->setSpacing(16);
    column->addWidget(makeSymbolLabel(QStringLiteral("globe"), 48, Theme::gray(Theme::Opacity::waitingSymbol), banner),
                      0, Qt::AlignHCenter);
    m_bannerTitle = makeLabel({}, 16, QFont::Medium, Theme::black(Theme::Opacity::bodyText), banner);
    m_bannerMessage = makeLabel({}, 14, QFont::Normal, Theme::black(Theme::Opacity::tertiaryText), banner);
    m_bannerMessage->setWordWrap(true);
    column->addLayout(textColumn(16, {m_bannerTitle, m_bannerMessage}));
    return banner;
}

QWidget* HistorySectionView::buildLoadingState()
{
    QWidget* page = makeWhitePage(m_body);
    page->setObjectName(QStringLiteral("loadingHistoryState"));
    QVBoxLayout* block = centredBlockLayout(page, 30, 20);
    block->addWidget(new RingIndicator(page), 0, Qt::AlignHCenter);
    block->addLayout(
        textColumn(8,
                   {makeLabel(QStringLiteral("Loading browser history..."), 18, QFont::Medium, Qt::black, page),
                    makeLabel(QStringLiteral("Scanning installed browsers and profiles"), 14, QFont::Normal,
                              Theme::black(Theme::Opacity::secondaryText), page)}));
    return page;
}

QWidget* HistorySectionView::buildEmptyState()
{
    QWidget* page = makeWhitePage(m_body);
    page->setObjectName(QStringLiteral("emptyHistoryState"));
    QVBoxLayout* block = centredBlockLayout(page, 30, 20);
    block->addWidget(makeSymbolLabel(QStringLiteral("clock.arrow.circlepath"), 60, Theme::systemBlue(), page), 0,
                     Qt::AlignHCenter);
    QLabel* hint = makeLabel(QStringLiteral("Select browsers above to view their browsing history"), 14, QFont::Normal,
                             Theme::black(Theme::Opacity::secondaryText), page);
    hint->setWordWrap(true);
    block->addLayout(textColumn(
        10, {makeLabel(QStringLiteral("No browser history available"), 20, QFont::DemiBold, Qt::black, page), hint}));

    auto* actions = new QVBoxLayout;
    actions->setSpacing(12);
    m_refresh = new FilledButton(QStringLiteral("Refresh"), ButtonLooks::quietPill(), page);
    m_refresh->setObjectName(QStringLiteral("historyRefresh"));
    connect(m_refresh, &FilledButton::clicked, this, [this] { m_loading.manualRefresh(); });
    actions->addWidget(m_refresh, 0, Qt::AlignHCenter);

    auto* debug = new QVBoxLayout;
    debug->setSpacing(4);
    debug->addWidget(
        makeLabel(QStringLiteral("Debug Info:"), 12, QFont::Medium, Theme::black(Theme::Opacity::secondaryText), page),
        0, Qt::AlignHCenter);
    for (int i = 0; i < 4; ++i) {
        QLabel* line = makeLabel({}, 11, QFont::Normal, Theme::black(Theme::Opacity::tertiaryText), page);
        line->setObjectName(QStringLiteral("historyDebugLine"));
        debug->addWidget(line, 0, Qt::AlignHCenter);
        m_debugLines.append(line);
    }
    actions->addLayout(debug);
    block->addLayout(actions);
    return page;
}

void HistorySectionView::onStateChanged(HistoryState::Field field)
{
    switch (field) {
    case HistoryState::Field::isLoadingHistory:
    case HistoryState::Field::allBrowserData:
    case HistoryState::Field::selectedBrowserProfiles: updateScreen(); break;
    default: break;
    }
    switch (field) {
    case HistoryState::Field::historyEntries:
    case HistoryState::Field::selectedBrowserProfiles:
    case HistoryState::Field::allBrowserData: updateTexts(); break;
    default: break;
    }
    switch (field) {
    case HistoryState::Field::historyEntries:
    case HistoryState::Field::totalAvailableEntries:
    case HistoryState::Field::currentPage:
    case HistoryState::Field::totalPages:
    case HistoryState::Field::selectedBrowserProfiles:
    case HistoryState::Field::allBrowserData:
    case HistoryState::Field::historyCategories: m_statsBar->refresh(); break;
    case HistoryState::Field::historySearchText:
    case HistoryState::Field::historyViewMode:
    case HistoryState::Field::lastRefreshTime: m_filterBar->refresh(); break;
    default: break;
    }
    m_content->onStateChanged(field);
}

void HistorySectionView::updateTexts()
{
    const HistoryBrowsing& browsing = m_browsing;
    m_bannerTitle->setText(browsing.bannerTitle());
    m_bannerMessage->setText(browsing.bannerMessage());
    const QStringList lines = browsing.debugInfoLines();
    for (int i = 0; i < m_debugLines.size(); ++i) {
        m_debugLines[i]->setText(lines.value(i));
        m_debugLines[i]->setVisible(i < lines.size());
    }
}

void HistorySectionView::updateScreen()
{
    const HistoryScreen screen = m_browsing.currentScreen();
    if (screen.fullLoading) {
        m_pages->setCurrentWidget(m_fullLoading);
        m_wasFullLoading = true;
        return;
    }
    m_banner->setVisible(screen.banner);
    switch (screen.body) {
    case HistoryScreen::Body::loadingState: m_body->setCurrentWidget(m_loadingState); break;
    case HistoryScreen::Body::emptyState: m_body->setCurrentWidget(m_emptyState); break;
    case HistoryScreen::Body::historyStack: m_body->setCurrentWidget(m_historyStack); break;
    }
    m_pages->setCurrentWidget(m_historyView);
    if (std::exchange(m_wasFullLoading, false) && m_onScreen) {
        // The history view comes back on screen as the load ends; the rule runs once
        // the load's own queued steps have run.
        QTimer::singleShot(0, this, [this] {
            if (m_onScreen)
                m_browsing.runOnAppearRule();
        });
    }
}

void HistorySectionView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (event->spontaneous() || m_onScreen)
        return;
    m_onScreen = true;
    // Run after the window's own start-up steps of this turn (which take over the
    // onboarding's entries first), so the rule sees them.
    QTimer::singleShot(0, this, [this] {
        if (m_onScreen)
            m_browsing.sectionShown();
    });
}

void HistorySectionView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (event->spontaneous())
        return;
    m_onScreen = false;
}

} // namespace quorvi::ui
