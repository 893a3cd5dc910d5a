#include "ui/history/PaginationControls.h"

#include <QLabel>

#include "core/state/HistoryBrowsing.h"
#include "core/state/HistoryState.h"
#include "ui/components/ButtonLooks.h"
#include "ui/components/FilledButton.h"
#include "ui/components/Theme.h"
#include "ui/history/HistoryStyle.h"

namespace quorvi::ui::history {

PaginationControls::PaginationControls(const HistoryState& state, HistoryBrowsing& browsing, QWidget* parent)
    : RoundedPanel(parent)
    , m_state(state)
    , m_browsing(browsing)
{
    setObjectName(QStringLiteral("historyPagination"));
    setFill(Qt::white);
    setTopLine(Theme::gray(Theme::Opacity::border));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(Theme::Metrics::footerPadding);
    row->setSpacing(0);
    row->addStretch(1);
    auto* inner = new QHBoxLayout;
    inner->setSpacing(8);
    row->addLayout(inner);
    row->addStretch(1);

    m_previous = new FilledButton(QStringLiteral("Previous"),
                                  ButtonLooks::pagerStep(QStringLiteral("chevron.left"), false), this);
    m_previous->setObjectName(QStringLiteral("historyPrevious"));
    m_next
        = new FilledButton(QStringLiteral("Next"), ButtonLooks::pagerStep(QStringLiteral("chevron.right"), true), this);
    m_next->setObjectName(QStringLiteral("historyNext"));
    m_numbers = new QHBoxLayout;
    m_numbers->setSpacing(4);
    inner->addWidget(m_previous);
    inner->addLayout(m_numbers);
    inner->addWidget(m_next);

    connect(m_previous, &FilledButton::clicked, this, [this] {
        const int page = m_state.currentPage();
        if (page >= 2)
            m_browsing.loadPage(page - 1);
    });
    connect(m_next, &FilledButton::clicked, this, [this] { m_browsing.goToNextPage(); });
    refresh();
}

void PaginationControls::refresh()
{
    const HistoryState& state = m_state;
    const int current = state.currentPage();
    const int total = state.totalPages();

    m_previous->setEnabled(current >= 2);
    m_next->setEnabled(current < total);

    const QList<int> pages = m_browsing.getPageNumbers();
    if (pages == m_shownPages && current == m_shownCurrent)
        return;
    m_shownPages = pages;
    m_shownCurrent = current;
    // A page button may be the one being clicked right now: take it out, delete it later.
    for (QWidget* item : std::as_const(m_items)) {
        m_numbers->removeWidget(item);
        item->hide();
        item->deleteLater();
    }
    m_items.clear();
    for (int page : pages) {
        if (page == HistoryBrowsing::kEllipsis) {
            QLabel* gap
                = makeLabel(QStringLiteral("..."), 14, QFont::Medium, Theme::black(Theme::Opacity::faintText), this);
            gap->setContentsMargins(8, 0, 8, 0);
            m_numbers->addWidget(gap, 0, Qt::AlignVCenter);
            m_items.append(gap);
            continue;
        }
        const bool isCurrent = page == current;
        auto* button = new FilledButton(QString::number(page),
                                        isCurrent ? ButtonLooks::currentPageNumber() : ButtonLooks::pageNumber(), this);
        button->setObjectName(QStringLiteral("historyPage:%1").arg(page));
        button->setFixedSize(36, 36);
        connect(button, &FilledButton::clicked, this, [this, page] { m_browsing.loadPage(page); });
        m_numbers->addWidget(button, 0, Qt::AlignVCenter);
        m_items.append(button);
    }
}

} // namespace quorvi::ui::history
