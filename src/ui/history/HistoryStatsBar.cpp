#include "ui/history/HistoryStatsBar.h"

#include <QHBoxLayout>

#include "core/state/HistoryBrowsing.h"
#include "ui/components/Theme.h"
#include "ui/history/HistoryStyle.h"
#include "ui/history/StatPill.h"

namespace quorvi::ui::history {

HistoryStatsBar::HistoryStatsBar(const HistoryBrowsing& browsing, QWidget* parent)
    : RoundedPanel(parent)
    , m_browsing(browsing)
{
    setObjectName(QStringLiteral("historyStatsBar"));
    setFill(Theme::gray(Theme::Opacity::panelFill));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(20, 15, 20, 15);
    row->setSpacing(15);
    m_pills[0] = new StatPill(QStringLiteral("Total Entries"), {}, QStringLiteral("clock"), Theme::systemBlue(), this);
    m_pills[1] = new StatPill(QStringLiteral("Browsers"), {}, QStringLiteral("globe"), Theme::systemGreen(), this);
    m_pills[2] = new StatPill(QStringLiteral("Page"), {}, QStringLiteral("doc.text"), Theme::systemOrange(), this);
    m_pills[3] = new StatPill(QStringLiteral("Categories"), {}, QStringLiteral("tag"), Theme::systemPurple(), this);
    for (StatPill* pill : m_pills)
        row->addWidget(pill, 0, Qt::AlignVCenter);
    row->addStretch(1);
    m_range = makeLabel({}, 12, QFont::Medium, Theme::black(Theme::Opacity::secondaryText), this);
    m_range->setObjectName(QStringLiteral("historyRange"));
    m_range->setContentsMargins(0, 0, 8, 0);
    row->addWidget(m_range, 0, Qt::AlignVCenter);
    refresh();
}

void HistoryStatsBar::refresh()
{
    const HistoryBrowsing& browsing = m_browsing;
    m_pills[0]->setValue(QString::number(browsing.totalEntriesCount()));
    m_pills[1]->setValue(QString::number(browsing.getSelectedBrowserCount()));
    m_pills[2]->setValue(browsing.pageText());
    m_pills[3]->setValue(QString::number(browsing.getCategoriesCount()));
    const QString range = browsing.rangeText();
    m_range->setText(range);
    m_range->setVisible(!range.isEmpty());
}

} // namespace quorvi::ui::history
