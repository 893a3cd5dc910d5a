#include "ui/history/HistorySidebarBlock.h"

#include "core/state/HistoryBrowsing.h"
#include "ui/components/Labels.h"
#include "ui/components/RoundedPanel.h"
#include "ui/components/Theme.h"
#include "ui/components/WidgetStyle.h"
#include "ui/history/FilterOption.h"
#include "ui/history/FilterSection.h"
#include "ui/history/HistoryStyle.h"

namespace quorvi::ui {

using namespace history;

namespace {
constexpr int kShownCategories = 5;
} // namespace

HistorySidebarBlock::HistorySidebarBlock(const HistoryState& state, HistoryBrowsing& browsing, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_browsing(browsing)
{
    setObjectName(QStringLiteral("historySidebarContent"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Theme::Metrics::none);
    column->setSpacing(16);
    QLabel* heading
        = makeLabel(QStringLiteral("Filters"), 14, QFont::DemiBold, Theme::black(Theme::Opacity::bodyText), this);
    heading->setContentsMargins(Theme::Metrics::rowInset);
    column->addWidget(heading);

    auto* options = new QWidget;
    m_optionsLayout = new QVBoxLayout(options);
    m_optionsLayout->setContentsMargins(Theme::Metrics::none);
    m_optionsLayout->setSpacing(8);
    m_more = makeLabel({}, 12, QFont::Normal, Theme::black(Theme::Opacity::tertiaryText), options);
    m_more->setObjectName(QStringLiteral("filterMore"));
    m_more->setContentsMargins(12, 0, 12, 0);
    m_more->setAlignment(Qt::AlignCenter);
    m_optionsLayout->addWidget(m_more);

    auto* sections = new QVBoxLayout;
    sections->setContentsMargins(Theme::Metrics::rowInset);
    sections->setSpacing(12);
    m_section = new FilterSection(QStringLiteral("Categories"), QStringLiteral("tag"), options, this);
    sections->addWidget(m_section);
    column->addLayout(sections);
    column->addStretch(1);

    connect(&m_state, &HistoryState::changed, this, [this](HistoryState::Field field) {
        if (field == HistoryState::Field::historyCategories || field == HistoryState::Field::selectedHistoryCategories)
            rebuild();
    });
    rebuild();
}

void HistorySidebarBlock::rebuild()
{
    // An option may be the one being clicked right now: take it out, delete it later.
    for (FilterOption* option : std::as_const(m_options)) {
        m_optionsLayout->removeWidget(option);
        option->hide();
        option->deleteLater();
    }
    m_options.clear();
    const QStringList names = m_state.historyCategories();
    const QSet<QString>& selected = m_state.selectedHistoryCategories();
    for (int i = 0; i < names.size() && i < kShownCategories; ++i) {
        const QString name = names.at(i);
        auto* option = new FilterOption(
            name, selected.contains(name), [this, name] { m_browsing.toggleCategory(name); }, m_more->parentWidget());
        m_optionsLayout->insertWidget(i, option);
        m_options.append(option);
    }
    const qsizetype further = names.size() - kShownCategories;
    m_more->setText(further > 0 ? QStringLiteral("+ %1 more").arg(further) : QString());
    m_more->setVisible(further > 0);
}

} // namespace quorvi::ui
