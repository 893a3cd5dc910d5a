#include "ui/settings/SettingsSectionView.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "core/ai/AiState.h"
#include "core/ai/BackgroundSync.h"
#include "core/platform/DateTexts.h"
#include "core/state/ChatAssistant.h"
#include "core/state/EmbeddingEngine.h"
#include "core/state/FrameState.h"
#include "core/state/HistoryLoading.h"
#include "ui/components/RoundedPanel.h"
#include "ui/components/SymbolIcons.h"
#include "ui/components/SymbolLabel.h"
#include "ui/components/Theme.h"
#include "ui/components/ToggleSwitch.h"
#include "ui/components/WidgetStyle.h"
#include "ui/settings/SettingsComponents.h"
#include "ui/settings/SettingsExportAction.h"

namespace quorvi::ui {

SettingsSectionView::SettingsSectionView(const FrameState& frame, const AiState& ai, HistoryLoading& loading,
                                         EmbeddingEngine& engine, ChatAssistant& chat, QWidget* parent)
    : QScrollArea(parent)
    , m_frame(frame)
    , m_ai(ai)
    , m_loading(loading)
    , m_engine(engine)
    , m_chat(chat)
{
    setObjectName(QStringLiteral("settingsMainContent"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    fillBackground(this, Theme::white());
    fillBackground(viewport(), Theme::white());
    applySlimScrollBar(this);
    // The page keeps its width whether the scroll bar shows or not: while it is hidden its
    // strip stays reserved, so the cards never shift sideways when it comes or goes.
    QScrollBar* bar = verticalScrollBar();
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int minimum, int maximum) {
        const int gutter = maximum > minimum ? 0 : bar->sizeHint().width();
        if (viewportMargins().right() != gutter)
            setViewportMargins(0, 0, gutter, 0);
    });
    setViewportMargins(0, 0, bar->sizeHint().width(), 0);
    connect(bar, &QScrollBar::valueChanged, this, &SettingsSectionView::releaseHeldHeight);

    auto* page = new QWidget;
    fillBackground(page, Theme::white());
    auto* stack = new QVBoxLayout(page);
    stack->setContentsMargins(Theme::Metrics::none);
    stack->setSpacing(32);

    // Header.
    auto* header = new QVBoxLayout;
    header->setContentsMargins(Theme::Metrics::pageHeaderPadding);
    header->setSpacing(16);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(10);
    titleRow->addWidget(new SymbolLabel(QStringLiteral("gear"), 36, Theme::black(Theme::Opacity::primaryText), page));
    titleRow->addWidget(makeLabel(tr("Settings"), 36, QFont::Bold, Theme::black(), page));
    titleRow->addStretch(1);
    header->addLayout(titleRow);
    header->addWidget(makeLabel(tr("Configure your Quorvi experience"), 16, QFont::Normal,
                                Theme::black(Theme::Opacity::secondaryText), page));
    stack->addLayout(header);

    // Cards.
    auto* cards = new QVBoxLayout;
    cards->setContentsMargins(Theme::Metrics::pageBodyPadding);
    cards->setSpacing(24);
    cards->addWidget(new SettingsSection(tr("Browser Configuration"), QStringLiteral("globe"), Theme::systemBlue(),
                                         buildBrowserCard(), page));
    cards->addWidget(new SettingsSection(tr("Background Sync"), QStringLiteral("arrow.triangle.2.circlepath"),
                                         Theme::systemGreen(), buildSyncCard(), page));
    cards->addWidget(new SettingsSection(tr("Data Management"), QStringLiteral("externaldrive"), Theme::systemOrange(),
                                         buildDataCard(), page));
    stack->addLayout(cards);
    stack->addStretch(1);
    setWidget(page);

    showBrowsers();
    showSync();
    connect(&m_frame, &FrameState::changed, this, [this](FrameState::Field field) {
        if (field == FrameState::Field::installedBrowsers)
            showBrowsers();
    });
    connect(&m_ai, &AiState::changed, this, &SettingsSectionView::onAiStateChanged);
}

QWidget* SettingsSectionView::buildBrowserCard()
{
    auto* content = new QWidget;
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(Theme::Metrics::none);
    stack->setSpacing(16);

    auto* row = new QHBoxLayout;
    row->addWidget(makeLabel(tr("Installed Browsers"), 14, QFont::Medium, Theme::black(), content));
    row->addStretch(1);
    auto* refresh = new QPushButton(tr("Refresh"), content);
    refresh->setObjectName(QStringLiteral("refreshBrowsers"));
    refresh->setCursor(Qt::PointingHandCursor);
    refresh->setFont(Theme::uiFont(12));
    refresh->setIcon(symbolIcon(QStringLiteral("arrow.clockwise"), Theme::systemBlue(), 12));
    refresh->setIconSize(QSize(12, 12));
    refresh->setStyleSheet(tintedButtonStyle(Theme::systemBlue(), Theme::systemBlue()));
    connect(refresh, &QPushButton::clicked, this, [this] { m_loading.detectInstalledBrowsers(); });
    m_refresh = refresh;
    row->addWidget(refresh);
    stack->addLayout(row);

    m_gridHost = new QWidget(content);
    m_grid = new QGridLayout(m_gridHost);
    m_grid->setContentsMargins(Theme::Metrics::none);
    m_grid->setHorizontalSpacing(8);
    m_grid->setVerticalSpacing(12);
    for (int c = 0; c < 3; ++c) {
        m_grid->setColumnStretch(c, 1);
        m_grid->setColumnMinimumWidth(c, 10);
    }
    stack->addWidget(m_gridHost);
    return content;
}

QWidget* SettingsSectionView::buildSyncCard()
{
    auto* content = new QWidget;
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(Theme::Metrics::none);
    stack->setSpacing(16);

    auto* row = new QHBoxLayout;
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(makeLabel(tr("Auto-sync New History"), 14, QFont::Medium, Theme::black(), content));
    texts->addWidget(makeLabel(tr("Automatically process new browsing history for chat"), 12, QFont::Normal,
                               Theme::black(Theme::Opacity::secondaryText), content));
    row->addLayout(texts);
    row->addStretch(1);
    m_syncSwitch = new ToggleSwitch(Theme::systemGreen(), content);
    m_syncSwitch->setObjectName(QStringLiteral("syncSwitch"));
    connect(m_syncSwitch, &QAbstractButton::clicked, this, [this] {
        holdPageHeight();
        m_engine.toggleBackgroundSync();
        showSync();
    });
    row->addWidget(m_syncSwitch);
    stack->addLayout(row);

    // Right below the switch row, whether the interval rows show or not: a change of the
    // switch or the interval that could not be written, tinted red as the onboarding's errors.
    m_writeFailureBox = new RoundedPanel(Theme::withAlpha(Theme::systemRed(), 0.1), 8, content);
    auto* failureBox = new QVBoxLayout(m_writeFailureBox);
    failureBox->setContentsMargins(12, 8, 12, 8);
    m_writeFailure = makeLabel(QString(), 12, QFont::Normal, Theme::systemRed(), m_writeFailureBox);
    m_writeFailure->setObjectName(QStringLiteral("settingsWriteFailure"));
    m_writeFailure->setWordWrap(true);
    m_writeFailure->setTextInteractionFlags(Qt::TextSelectableByMouse);
    failureBox->addWidget(m_writeFailure);
    stack->addWidget(m_writeFailureBox);

    m_syncDetails = new QWidget(content);
    auto* details = new QVBoxLayout(m_syncDetails);
    details->setContentsMargins(Theme::Metrics::smallTopGap);
    details->setSpacing(12);

    auto* intervalRow = new QHBoxLayout;
    intervalRow->addWidget(makeLabel(tr("Sync Interval"), 14, QFont::Medium, Theme::black(), m_syncDetails));
    intervalRow->addStretch(1);
    m_interval = new QComboBox(m_syncDetails);
    m_interval->setObjectName(QStringLiteral("syncInterval"));
    m_interval->setToolTip(tr("Sync Interval"));
    m_interval->setFixedWidth(120);
    m_interval->setFont(Theme::uiFont(12));
    m_interval->setView(new QListView(m_interval));
    // Items drawn by a styled delegate, so the popup's item rules below apply.
    m_interval->setItemDelegate(new QStyledItemDelegate(m_interval));
    m_interval->setStyleSheet(
        QStringLiteral("QComboBox { background: white; border: 1px solid %1; border-radius: 6px; padding: 4px 10px; "
                       "combobox-popup: 0; "
                       "color: %2; } QComboBox::drop-down { border: none; width: 20px; } "
                       "QComboBox::down-arrow { image: url(:/icons/chevron.up.chevron.down.svg); width: 10px; "
                       "height: 10px; } "
                       "QComboBox QFrame { background: white; border: none; } "
                       "QComboBox QAbstractItemView { background: white; border: 1px solid %1; padding: 4px; "
                       "outline: none; color: %2; } "
                       "QComboBox QAbstractItemView::item { padding: 6px 10px; min-height: 18px; border-radius: 4px; "
                       "color: %2; } "
                       "QComboBox QAbstractItemView::item:selected, QComboBox QAbstractItemView::item:hover { "
                       "background: %3; color: %4; }")
            .arg(Theme::css(Theme::black(Theme::Opacity::softBorder)),
                 Theme::css(Theme::black(Theme::Opacity::strongText)),
                 Theme::css(QColor::fromRgbF(Theme::systemBlue().redF(), Theme::systemBlue().greenF(),
                                             Theme::systemBlue().blueF(), 0.12)),
                 Theme::css(Theme::black())));
    for (const auto& choice : BackgroundSync::intervalChoices())
        m_interval->addItem(choice.label, choice.seconds);
    connect(m_interval, &QComboBox::activated, this, [this](int index) {
        if (index < 0 || index >= BackgroundSync::intervalChoices().size())
            return;
        m_engine.setBackgroundSyncInterval(BackgroundSync::intervalChoices().at(index).seconds);
    });
    intervalRow->addWidget(m_interval);
    details->addLayout(intervalRow);

    auto makeResultRow = [this](const QString& text, const QColor& valueColor, QLabel** value) {
        auto* w = new QWidget(m_syncDetails);
        auto* r = new QHBoxLayout(w);
        r->setContentsMargins(Theme::Metrics::none);
        r->addWidget(makeLabel(text, 12, QFont::Normal, Theme::black(Theme::Opacity::secondaryText), w));
        r->addStretch(1);
        *value = makeLabel(QString(), 12, QFont::Medium, valueColor, w);
        r->addWidget(*value);
        return w;
    };
    m_lastCheckRow = makeResultRow(tr("Last Check:"), Theme::systemGreen(), &m_lastCheckValue);
    details->addWidget(m_lastCheckRow);
    m_newEntriesRow = makeResultRow(tr("New entries found:"), Theme::systemBlue(), &m_newEntriesValue);
    details->addWidget(m_newEntriesRow);
    stack->addWidget(m_syncDetails);
    return content;
}

QWidget* SettingsSectionView::buildDataCard()
{
    auto* content = new QWidget;
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(Theme::Metrics::none);
    stack->setSpacing(16);
    stack->addWidget(new DataManagementRow(
        tr("Clear Chat History"), tr("Remove all chat conversations"), QStringLiteral("trash"), Theme::systemRed(),
        [this] { m_chat.clearRecentChats(); }, content));
    stack->addWidget(new DataManagementRow(
        tr("Export Settings"), tr("Save current configuration"), QStringLiteral("square.and.arrow.up"),
        Theme::systemBlue(), [this] { exportSettings(m_ai, this); }, content));
    return content;
}

QList<BrowserCard*> SettingsSectionView::browserCards() const
{
    QList<BrowserCard*> cards;
    for (int i = 0; i < m_grid->count(); ++i) {
        if (auto* card = qobject_cast<BrowserCard*>(m_grid->itemAt(i)->widget()))
            cards << card;
    }
    return cards;
}

QList<DataManagementRow*> SettingsSectionView::dataRows() const
{
    return widget()->findChildren<DataManagementRow*>();
}

void SettingsSectionView::onAiStateChanged(AiState::Field field)
{
    switch (field) {
    case AiState::Field::isBackgroundSyncEnabled:
    case AiState::Field::backgroundSyncInterval:
    case AiState::Field::lastBackgroundCheck:
    case AiState::Field::newEntriesSinceLastSync:
    case AiState::Field::settingsWriteFailure: showSync(); break;
    default: break;
    }
}

void SettingsSectionView::showBrowsers()
{
    while (QLayoutItem* item = m_grid->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const auto& browsers = m_frame.installedBrowsers();
    for (int i = 0; i < browsers.size(); ++i)
        m_grid->addWidget(new BrowserCard(browsers.at(i), m_gridHost), i / 3, i % 3);
}

// Turning sync off hides the rows under the switch. Were the page to shrink by them while
// scrolled down, the scroll position would be clamped and the switch would jump away from
// the pointer; so the page keeps its height (white at its end) until the user scrolls back
// up to where the page without that white would reach.
void SettingsSectionView::holdPageHeight()
{
    if (verticalScrollBar()->value() > 0)
        widget()->setMinimumHeight(widget()->height());
}

void SettingsSectionView::releaseHeldHeight()
{
    QWidget* page = widget();
    if (page->minimumHeight() == 0)
        return;
    int natural = page->minimumSizeHint().height();
    if (page->layout()->hasHeightForWidth())
        natural = qMax(natural, page->layout()->totalHeightForWidth(page->width()));
    if (verticalScrollBar()->value() + viewport()->height() <= qMax(natural, viewport()->height()))
        page->setMinimumHeight(0);
}

void SettingsSectionView::showSync()
{
    const AiState& s = m_ai;
    m_syncSwitch->setChecked(s.isBackgroundSyncEnabled());
    m_syncSwitch->update();
    m_syncDetails->setVisible(s.isBackgroundSyncEnabled());
    m_writeFailure->setText(s.settingsWriteFailure().value_or(QString()));
    m_writeFailureBox->setVisible(s.settingsWriteFailure().has_value());

    int index = -1;
    for (int i = 0; i < BackgroundSync::intervalChoices().size(); ++i) {
        if (BackgroundSync::intervalChoices().at(i).seconds == s.backgroundSyncInterval())
            index = i;
    }
    m_interval->setCurrentIndex(index);

    m_lastCheckRow->setVisible(s.lastBackgroundCheck().has_value());
    if (s.lastBackgroundCheck())
        m_lastCheckValue->setText(DateTexts::timeAgo(*s.lastBackgroundCheck()));
    m_newEntriesRow->setVisible(s.newEntriesSinceLastSync() >= 1);
    m_newEntriesValue->setText(QString::number(s.newEntriesSinceLastSync()));
}

} // namespace quorvi::ui
