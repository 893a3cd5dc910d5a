#include "ui/history/HistoryContent.h"

#include <QLabel>
#include <QVBoxLayout>

#include "core/state/HistoryBrowsing.h"
#include "ui/components/Labels.h"
#include "ui/components/RoundedPanel.h"
#include "ui/components/Spinner.h"
#include "ui/components/Theme.h"
#include "ui/components/WidgetStyle.h"
#include "ui/history/HistoryEntryActions.h"
#include "ui/history/HistoryEntryModel.h"
#include "ui/history/HistoryEntryView.h"
#include "ui/history/HistoryStyle.h"
#include "ui/history/PaginationControls.h"

namespace quorvi::ui::history {

namespace {
// A block centred in the area: flexible space, the block, flexible space.
QWidget* centredBlock(QWidget* parent, int spacing, const QList<QWidget*>& items)
{
    auto* area = new QWidget(parent);
    QVBoxLayout* block = centredBlockLayout(area, 20, spacing);
    for (QWidget* item : items) {
        item->setParent(area);
        // A wrapping text takes the area's full width and centres its own lines, so it
        // wraps only at the page's width and gets the height its lines need there.
        auto* label = qobject_cast<QLabel*>(item);
        if (label && label->wordWrap())
            block->addWidget(item);
        else
            block->addWidget(item, 0, Qt::AlignHCenter);
    }
    return area;
}
} // namespace

HistoryContent::HistoryContent(const HistoryState& state, HistoryBrowsing& browsing, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_browsing(browsing)
{
    setObjectName(QStringLiteral("historyContent"));
    fillBackground(this, Qt::white);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Theme::Metrics::none);
    column->setSpacing(0);

    m_stack = new QStackedWidget(this);
    m_entryModel = new HistoryEntryModel(this);
    m_view = new HistoryEntryView(m_entryModel, m_stack);
    m_view->setObjectName(QStringLiteral("historyEntries"));

    m_pageLoadingText = makeLabel({}, 16, QFont::Medium, Theme::black(Theme::Opacity::secondaryText));
    m_pageLoading
        = centredBlock(m_stack, 16, {new Spinner(Spinner::Style::Spokes, 38, Theme::black()), m_pageLoadingText});
    m_pageLoading->setObjectName(QStringLiteral("historyPageLoading"));

    QLabel* hint = makeLabel(QStringLiteral("Try adjusting your filters or go to a different page"), 14, QFont::Normal,
                             Theme::black(Theme::Opacity::secondaryText));
    hint->setAlignment(Qt::AlignCenter);
    hint->setWordWrap(true);
    m_noResults = centredBlock(m_stack, 16,
                               {makeSymbolLabel(QStringLiteral("clock"), 48, Theme::gray(Theme::Opacity::emptySymbol)),
                                makeLabel(QStringLiteral("No History Found"), 20, QFont::DemiBold, Qt::black), hint});
    m_noResults->setObjectName(QStringLiteral("historyNoResults"));

    m_stack->addWidget(m_view);
    m_stack->addWidget(m_pageLoading);
    m_stack->addWidget(m_noResults);
    column->addWidget(m_stack, 1);

    m_pagination = new PaginationControls(state, browsing, this);
    column->addWidget(m_pagination);

    connect(m_view, &HistoryEntryView::copyUrlRequested, this, [](const QString& url) { copyEntryUrl(url); });
    connect(m_view, &HistoryEntryView::openUrlRequested, this, [](const QString& url) { openEntryUrl(url); });

    m_view->setMode(state.historyViewMode());
    refilter();
    m_pagination->setVisible(state.totalPages() >= 2);
}

void HistoryContent::onStateChanged(HistoryState::Field field)
{
    switch (field) {
    case HistoryState::Field::historyEntries:
    case HistoryState::Field::historySearchText:
    case HistoryState::Field::selectedHistoryCategories: refilter(); break;
    case HistoryState::Field::historyViewMode: m_view->setMode(m_state.historyViewMode()); break;
    case HistoryState::Field::isLoadingPage: updateBlock(); break;
    case HistoryState::Field::currentPage:
    case HistoryState::Field::totalPages:
        m_pageLoadingText->setText(m_browsing.pageLoadingText());
        m_pagination->setVisible(m_state.totalPages() >= 2);
        m_pagination->refresh();
        break;
    default: break;
    }
}

void HistoryContent::refilter()
{
    m_entryModel->setEntries(m_browsing.filteredUniversalHistory());
    // A new search, filter or page is read from its first entry on.
    m_view->scrollToTop();
    updateBlock();
}

void HistoryContent::updateBlock()
{
    m_pageLoadingText->setText(m_browsing.pageLoadingText());
    QWidget* block = m_view;
    if (m_state.isLoadingPage())
        block = m_pageLoading;
    else if (m_entryModel->rowCount() == 0)
        block = m_noResults;
    m_stack->setCurrentWidget(block);
}

} // namespace quorvi::ui::history
