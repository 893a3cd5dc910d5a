#include "ui/history/HistoryFilterBar.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "core/state/HistoryBrowsing.h"
#include "core/state/HistoryState.h"
#include "ui/components/ButtonLooks.h"
#include "ui/components/FilledButton.h"
#include "ui/components/Labels.h"
#include "ui/components/RoundedPanel.h"
#include "ui/components/Theme.h"
#include "ui/components/WidgetStyle.h"
#include "ui/history/HistoryStyle.h"

namespace quorvi::ui::history {

namespace {
const char* const kModeSymbols[] = {"timeline.selection", "grid", "list.bullet"};
const char* const kModeNames[] = {"Timeline", "Grid", "List"};
} // namespace

HistoryFilterBar::HistoryFilterBar(HistoryState& state, const HistoryBrowsing& browsing, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_browsing(browsing)
{
    setObjectName(QStringLiteral("historyFilterBar"));
    fillBackground(this, Qt::white);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 10, 20, 10);
    column->setSpacing(15);

    // Search row.
    auto* box = new RoundedPanel(this);
    box->setObjectName(QStringLiteral("historySearchBox"));
    box->setFill(Theme::gray(Theme::Opacity::fieldFill));
    box->setCornerRadius(25);
    auto* searchRow = new QHBoxLayout(box);
    searchRow->setContentsMargins(15, 12, 15, 12);
    searchRow->setSpacing(10);
    searchRow->addWidget(
        makeSymbolLabel(QStringLiteral("magnifyingglass"), 16, Theme::black(Theme::Opacity::faintText), box));
    m_search = new QLineEdit(box);
    m_search->setObjectName(QStringLiteral("historySearchField"));
    m_search->setFrame(false);
    m_search->setFont(Theme::uiFont(16));
    m_search->setPlaceholderText(QStringLiteral("Search across all browsers..."));
    m_search->setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette fieldPal = m_search->palette();
    fieldPal.setColor(QPalette::Base, Qt::transparent);
    fieldPal.setColor(QPalette::Text, Qt::black);
    fieldPal.setColor(QPalette::PlaceholderText, Theme::black(Theme::Opacity::placeholderText));
    m_search->setPalette(fieldPal);
    searchRow->addWidget(m_search, 1);
    m_clear = new FilledButton(QString(), ButtonLooks::fieldClear(), box);
    m_clear->setObjectName(QStringLiteral("historySearchClear"));
    m_clear->setAccessibleName(QStringLiteral("Clear search"));
    searchRow->addWidget(m_clear);
    column->addWidget(box);

    // Status row.
    auto* status = new QHBoxLayout;
    status->setContentsMargins(Theme::Metrics::none);
    m_updated = makeLabel({}, 11, QFont::Normal, Theme::black(Theme::Opacity::faintText), this);
    m_updated->setObjectName(QStringLiteral("historyUpdated"));
    status->addWidget(m_updated, 0, Qt::AlignVCenter);
    status->addStretch(1);
    auto* modes = new RoundedPanel(this);
    modes->setObjectName(QStringLiteral("historyLayoutSwitch"));
    modes->setFill(Theme::gray(Theme::Opacity::fieldFill));
    modes->setCornerRadius(8);
    auto* modeRow = new QHBoxLayout(modes);
    modeRow->setContentsMargins(3, 3, 3, 3);
    modeRow->setSpacing(2);
    for (HistoryViewMode mode : allHistoryViewModes()) {
        auto* button = new FilledButton(
            QString(), ButtonLooks::viewModeSegment(QString::fromLatin1(kModeSymbols[int(mode)])), modes);
        button->setObjectName(QStringLiteral("historyLayout:") + viewModeValue(mode));
        button->setAccessibleName(QString::fromLatin1(kModeNames[int(mode)]));
        connect(button, &FilledButton::clicked, this, [this, mode] { m_state.setHistoryViewMode(mode); });
        modeRow->addWidget(button);
        m_modeButtons[int(mode)] = button;
    }
    status->addWidget(modes, 0, Qt::AlignVCenter);
    column->addLayout(status);

    connect(m_search, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_state.setHistorySearchText(text); });
    connect(m_clear, &FilledButton::clicked, this, [this] { m_state.setHistorySearchText(QString()); });

    m_ageTimer.setInterval(30 * 1000);
    connect(&m_ageTimer, &QTimer::timeout, this, &HistoryFilterBar::refresh);
    refresh();
}

void HistoryFilterBar::refresh()
{
    const HistoryState& state = m_state;
    if (m_search->text() != state.historySearchText())
        m_search->setText(state.historySearchText());
    m_clear->setVisible(!state.historySearchText().isEmpty());
    m_updated->setText(m_browsing.updatedText());
    for (HistoryViewMode mode : allHistoryViewModes()) {
        const QString symbol = QString::fromLatin1(kModeSymbols[int(mode)]);
        m_modeButtons[int(mode)]->setLook(state.historyViewMode() == mode ? ButtonLooks::selectedViewModeSegment(symbol)
                                                                          : ButtonLooks::viewModeSegment(symbol));
    }
}

void HistoryFilterBar::showEvent(QShowEvent* event)
{
    refresh();
    m_ageTimer.start();
    QWidget::showEvent(event);
}

void HistoryFilterBar::hideEvent(QHideEvent* event)
{
    m_ageTimer.stop();
    QWidget::hideEvent(event);
}

} // namespace quorvi::ui::history
