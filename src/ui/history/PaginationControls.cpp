#include "ui/history/PaginationControls.h"

#include <QLabel>

#include "core/state/HistoryBrowsing.h"
#include "core/state/HistoryState.h"
#include "ui/components/StyledButton.h"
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

    auto makeStep = [this](const QString& text, const QString& symbol, StyledButton::SymbolPlacement placement) {
        auto* button = new StyledButton(this);
        button->setText(text);
        button->setSymbol(symbol, 12, placement);
        button->setSymbolFrame(12);
        button->setLabelFont(Theme::uiFont(14, QFont::Medium));
        button->setSpacing(6);
        button->setPadding(16, 10);
        button->setCornerRadius(8);
        return button;
    };
    m_previous
        = makeStep(QStringLiteral("Previous"), QStringLiteral("chevron.left"), StyledButton::SymbolPlacement::leading);
    m_previous->setObjectName(QStringLiteral("historyPrevious"));
    m_next = makeStep(QStringLiteral("Next"), QStringLiteral("chevron.right"), StyledButton::SymbolPlacement::trailing);
    m_next->setObjectName(QStringLiteral("historyNext"));
    m_numbers = new QHBoxLayout;
    m_numbers->setSpacing(4);
    inner->addWidget(m_previous);
    inner->addLayout(m_numbers);
    inner->addWidget(m_next);

    connect(m_previous, &StyledButton::clicked, this, [this] {
        const int page = m_state.currentPage();
        if (page >= 2)
            m_browsing.loadPage(page - 1);
    });
    connect(m_next, &StyledButton::clicked, this, [this] { m_browsing.goToNextPage(); });
    refresh();
}

void PaginationControls::refresh()
{
    const HistoryState& state = m_state;
    const int current = state.currentPage();
    const int total = state.totalPages();

    const bool hasPrevious = current >= 2;
    m_previous->setEnabled(hasPrevious);
    m_previous->setLook(Theme::withOpacity(Theme::gray(), hasPrevious ? 0.1 : 0.05),
                        Theme::black(hasPrevious ? 1.0 : 0.3));
    const bool hasNext = current < total;
    m_next->setEnabled(hasNext);
    m_next->setLook(Theme::withOpacity(Theme::gray(), hasNext ? 0.1 : 0.05), Theme::black(hasNext ? 1.0 : 0.3));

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
        auto* button = new StyledButton(this);
        button->setObjectName(QStringLiteral("historyPage:%1").arg(page));
        button->setText(QString::number(page));
        button->setLabelFont(Theme::uiFont(14, isCurrent ? QFont::DemiBold : QFont::Medium));
        button->setFixedSize(36, 36);
        button->setCornerRadius(8);
        button->setLook(isCurrent ? QColor(Qt::black) : Theme::withOpacity(Theme::gray(), 0.1),
                        isCurrent ? QColor(Qt::white) : QColor(Qt::black));
        connect(button, &StyledButton::clicked, this, [this, page] { m_browsing.loadPage(page); });
        m_numbers->addWidget(button, 0, Qt::AlignVCenter);
        m_items.append(button);
    }
}

} // namespace quorvi::ui::history
