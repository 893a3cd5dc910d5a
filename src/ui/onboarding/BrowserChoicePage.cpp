#include "ui/onboarding/BrowserChoicePage.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "core/onboarding/OnboardingFlow.h"
#include "ui/components/ButtonLooks.h"
#include "ui/components/FilledButton.h"
#include "ui/components/SymbolLabel.h"
#include "ui/components/Theme.h"
#include "ui/components/WidgetStyle.h"
#include "ui/onboarding/OnboardingBrowserCard.h"
#include "ui/onboarding/OnboardingStyle.h"

namespace quorvi::ui {

using namespace onboarding;

namespace {
// The least white above the header.
constexpr int kTopGap = 40;
// The least white under the page's last part, Continue's shadow included.
constexpr int kBottomGap = 40;
} // namespace

BrowserChoicePage::BrowserChoicePage(OnboardingFlow& flow, QWidget* parent)
    : QWidget(parent)
    , m_flow(flow)
{
    fillBackground(this, Theme::white());
    // The page scrolls when the window is too short for its cards and Continue.
    QWidget* content = scrollingPageContent(this);
    m_scroll = findChild<QScrollArea*>();

    auto* page = new QVBoxLayout(content);
    page->setContentsMargins(Theme::Metrics::wideColumnPadding);
    page->setSpacing(50);
    page->addItem(new QSpacerItem(0, kTopGap, QSizePolicy::Minimum, QSizePolicy::MinimumExpanding));
    page->setStretch(0, 1);
    page->addWidget(pageHeader(std::nullopt, 0, 0, tr("Browser Selection"),
                               tr("Choose your primary browser to begin analysis"), content));

    const QList<BrowserInfo>& browsers = m_flow.availableBrowsers();
    if (browsers.isEmpty()) {
        m_empty = new QWidget(content);
        m_empty->setObjectName(QStringLiteral("emptyState"));
        auto* empty = new QVBoxLayout(m_empty);
        empty->setContentsMargins(0, 60, 0, 60);
        empty->setSpacing(32);
        empty->addWidget(new SymbolLabel(QStringLiteral("exclamationmark.triangle"), 56,
                                         Theme::black(Theme::Opacity::secondaryText), m_empty),
                         0, Qt::AlignHCenter);
        auto* lines = new QVBoxLayout;
        lines->setSpacing(16);
        lines->addWidget(centredLabel(tr("No Supported Browsers Found"), 22, QFont::Medium, Theme::black(), m_empty));
        QLabel* hint = centredLabel(
            tr("Please install Chrome, Safari, Firefox, Edge, or another supported browser to continue."), 16,
            QFont::Normal, Theme::black(Theme::Opacity::secondaryText), m_empty);
        hint->setContentsMargins(Theme::Metrics::textInset);
        lines->addWidget(hint);
        empty->addLayout(lines);
        page->addWidget(m_empty);
    } else {
        auto* grid = new QWidget(content);
        auto* layout = new QGridLayout(grid);
        layout->setContentsMargins(Theme::Metrics::sideInset);
        layout->setHorizontalSpacing(32);
        layout->setVerticalSpacing(32);
        m_columns = int(std::min<qsizetype>(browsers.size(), 4));
        for (int c = 0; c < m_columns; ++c)
            layout->setColumnStretch(c, 1);
        for (int i = 0; i < browsers.size(); ++i) {
            auto* card = new OnboardingBrowserCard(browsers[i], m_flow.selectedBrowser() == browsers[i].type, grid);
            card->setMinimumWidth(10);
            const SupportedBrowser type = browsers[i].type;
            connect(card, &QAbstractButton::clicked, this, [this, type] { m_flow.selectBrowser(type); });
            layout->addWidget(card, i / m_columns, i % m_columns);
            m_cards << card;
        }
        page->addWidget(grid);
    }

    m_continue = new FilledButton({{tr("Continue"), {}, 16, QFont::Medium}, {{}, QStringLiteral("arrow.right"), 14}},
                                  ButtonLooks::raisedDark(), content);
    connect(static_cast<QPushButton*>(m_continue), &QPushButton::clicked, this,
            [this] { m_flow.proceedWithSelection(); });
    page->addWidget(m_continue, 0, Qt::AlignHCenter);
    page->addItem(new QSpacerItem(0, kBottomGap, QSizePolicy::Minimum, QSizePolicy::MinimumExpanding));
    page->setStretch(page->count() - 1, 1);

    connect(&m_flow, &OnboardingFlow::selectionChanged, this, &BrowserChoicePage::refresh);
    refresh();
}

void BrowserChoicePage::refresh()
{
    for (OnboardingBrowserCard* card : m_cards)
        card->setSelected(m_flow.selectedBrowser() == card->browser());
    const bool appears = m_continue->isHidden() && m_flow.selectedBrowser().has_value();
    m_continue->setVisible(m_flow.selectedBrowser().has_value());
    if (appears && isVisible())
        scrollToContinue();
}

void BrowserChoicePage::scrollToContinue()
{
    // Continue comes in under the cards, below the fold when the window is short, or in view
    // with the page now a little taller than the window and its gap cut off. The page is laid
    // out with it at once and the scroll area sized to the page, then the page scrolls so that
    // Continue shows with the bottom gap under it. (QScrollArea::ensureWidgetVisible leaves a
    // widget that is in view where it is, however little of the margin shows.)
    m_scroll->widget()->layout()->activate();
    QEvent layoutRequest(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(m_scroll, &layoutRequest);
    QScrollBar* bar = m_scroll->verticalScrollBar();
    const int end = m_continue->mapTo(m_scroll->widget(), QPoint(0, m_continue->height())).y() + kBottomGap;
    if (end > bar->value() + m_scroll->viewport()->height())
        bar->setValue(end - m_scroll->viewport()->height());
}

} // namespace quorvi::ui
