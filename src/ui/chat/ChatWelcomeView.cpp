/*
 * Builds the Chat section's welcome page and rebuilds it when the AI state's embeddings flag or
 * the history entries change. Without embeddings it shows a setup notice. With them, it shows a
 * title with a ready badge, up to three recent history domains and four quick questions. Picking a
 * quick question hands its full wording to ChatState as the chat input. The page records the
 * suggestion rows and shown domains for its accessors and clears both on each rebuild.
 */
#include "ui/chat/ChatWelcomeView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "core/ai/AiState.h"
#include "core/state/ChatState.h"
#include "core/state/HistoryState.h"
#include "ui/chat/ChatWidgets.h"
#include "ui/chat/SimpleChatSuggestion.h"
#include "ui/components/RoundedPanel.h"
#include "ui/components/SymbolLabel.h"
#include "ui/components/Theme.h"

namespace quorvi::ui {

namespace {
// A centred label, used for the subtitle of the ready layout and the texts of the setup notice.
QLabel* centredText(const QString& text, qreal size, QFont::Weight weight, const QColor& color, QWidget* parent)
{
    auto* label = makeLabel(text, size, weight, color, parent);
    label->setAlignment(Qt::AlignCenter);
    hugText(label, 500);
    return label;
}
} // namespace

ChatWelcomeView::ChatWelcomeView(ChatState& state, const AiState& ai, const HistoryState& history, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_ai(ai)
    , m_history(history)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(Theme::Metrics::none);
    // The first build happens before connecting, since the connections react only to later
    // changes.
    rebuild();
    connect(&m_ai, &AiState::changed, this, [this](AiState::Field f) {
        if (f == AiState::Field::hasEmbeddings)
            rebuild();
    });
    connect(&m_history, &HistoryState::changed, this, [this](HistoryState::Field f) {
        if (f == HistoryState::Field::historyEntries)
            rebuild();
    });
}

void ChatWelcomeView::rebuild()
{
    // As in the sidebar block, the old content is hidden so it stops taking space, and is deleted
    // later from the event loop.
    if (m_content) {
        m_content->hide();
        m_content->deleteLater();
    }
    // Only readyLayout() refills these, so under the setup notice both stay empty.
    m_suggestions.clear();
    m_domains.clear();
    m_setupNotice = !m_ai.hasEmbeddings();
    m_content = new QWidget(this);
    auto* stack = new QVBoxLayout(m_content);
    stack->setContentsMargins(Theme::Metrics::none);
    stack->setSpacing(40);
    // Equal stretches above and below centre the chosen block vertically in the page.
    stack->addStretch(1);
    if (m_setupNotice) {
        stack->addWidget(setupNotice(), 0, Qt::AlignHCenter);
    } else {
        QWidget* ready = readyLayout();
        stack->addWidget(ready, 0, Qt::AlignHCenter);
    }
    stack->addStretch(1);
    layout()->addWidget(m_content);
}

QWidget* ChatWelcomeView::readyLayout()
{
    auto* block = new QWidget(m_content);
    auto* parts = new QVBoxLayout(block);
    parts->setContentsMargins(Theme::Metrics::none);
    parts->setSpacing(40);

    auto* title = new QVBoxLayout;
    title->setSpacing(24);
    auto* heading = makeLabel(QStringLiteral("QUORVI CHAT"), 36, QFont::Bold, Theme::black(), block);
    QFont rounded = heading->font();
    // The rounded families are tried in order, and the label's own family comes last, so the
    // heading keeps its current font when none of the others is installed.
    rounded.setFamilies(
        {QStringLiteral("SF Pro Rounded"), QStringLiteral("Nunito"), QStringLiteral("Quicksand"), rounded.family()});
    heading->setFont(rounded);
    title->addWidget(heading, 0, Qt::AlignHCenter);
    title->addWidget(centredText(tr("Ask questions about your browsing habits across all browsers..."), 16,
                                 QFont::Normal, Theme::black(Theme::Opacity::secondaryText), block),
                     0, Qt::AlignHCenter);
    auto* badge = new RoundedPanel(Theme::withAlpha(Theme::systemGreen(), 0.1), 16, block);
    auto* badgeRow = new QHBoxLayout(badge);
    badgeRow->setContentsMargins(Theme::Metrics::badgePadding);
    badgeRow->setSpacing(8);
    auto* dot = new RoundedPanel(Theme::systemGreen(), 4, badge);
    dot->setFixedSize(8, 8);
    badgeRow->addWidget(dot, 0, Qt::AlignVCenter);
    badgeRow->addWidget(makeLabel(tr("Ready to Chat"), 14, QFont::Normal, Theme::systemGreen(), badge));
    title->addWidget(badge, 0, Qt::AlignHCenter);
    parts->addLayout(title);

    auto* columns = new QHBoxLayout;
    columns->setContentsMargins(Theme::Metrics::textInset);
    columns->setSpacing(40);

    auto* activity = new QWidget(block);
    // Both columns are fixed at 300 pixels, so with 40 pixels of spacing the pair is 640 pixels
    // wide plus the text inset.
    activity->setFixedWidth(300);
    auto* activityColumn = new QVBoxLayout(activity);
    activityColumn->setContentsMargins(Theme::Metrics::none);
    activityColumn->setSpacing(16);
    activityColumn->addWidget(makeLabel(tr("Recent Activity"), 14, QFont::DemiBold, Theme::black(), activity));
    auto* rows = new QVBoxLayout;
    rows->setSpacing(12);
    const auto& entries = m_history.historyEntries();
    // At most three rows are built: five entries give three rows, one entry gives one, and none
    // leaves the header alone above an empty list.
    for (qsizetype i = 0; i < qMin<qsizetype>(3, entries.size()); ++i) {
        auto* row = new RoundedPanel(Theme::gray(Theme::Opacity::panelFill), 8, activity);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(Theme::Metrics::chipPadding);
        rowLayout->setSpacing(8);
        rowLayout->addWidget(new SymbolLabel(QStringLiteral("link"), 12, Theme::systemBlue(), row));
        auto* domain = makeLabel(QString(), 14, QFont::Normal, Theme::black(), row);
        // The domain is elided on the right to 256 pixels (300 - 24 - 20) inside the 300-pixel
        // column.
        domain->setText(domain->fontMetrics().elidedText(entries[i].domain, Qt::ElideRight, 300 - 24 - 20));
        // The tooltip and m_domains both hold the whole domain, not the elided text on screen.
        setPlainToolTip(domain, entries[i].domain);
        rowLayout->addWidget(domain, 1);
        rows->addWidget(row);
        m_domains << entries[i].domain;
    }
    activityColumn->addLayout(rows);
    activityColumn->addStretch(1);
    columns->addWidget(activity, 0, Qt::AlignTop);

    auto* quick = new QWidget(block);
    quick->setFixedWidth(300);
    auto* quickColumn = new QVBoxLayout(quick);
    quickColumn->setContentsMargins(Theme::Metrics::none);
    quickColumn->setSpacing(16);
    quickColumn->addWidget(
        makeLabel(tr("Quick questions:"), 15, QFont::Medium, Theme::black(Theme::Opacity::primaryText), quick));
    auto* list = new QVBoxLayout;
    list->setSpacing(10);
    // Each pair holds the short text shown on the row first and the full question put into the
    // input second.
    const QList<std::pair<QString, QString>> questions = {
        {tr("What did I browse today?"), tr("What websites did I visit today?")},
        {tr("Show my top sites"), tr("What are my most visited websites?")},
        {tr("Recent searches"), tr("What have I been searching for recently?")},
        {tr("Browse patterns"), tr("Show me my browsing patterns")},
    };
    for (const auto& [text, question] : questions) {
        // The question is copied into the lambda, so each row sets its own wording when picked.
        auto* row = new SimpleChatSuggestion(
            text, true, [this, q = question] { m_state.setChatInput(q); }, quick);
        list->addWidget(row);
        m_suggestions << row;
    }
    quickColumn->addLayout(list);
    quickColumn->addStretch(1);
    columns->addWidget(quick, 0, Qt::AlignTop);
    parts->addLayout(columns);
    return block;
}

// Unlike the sidebar's notice, this one offers no button; it only points the user to Settings.
QWidget* ChatWelcomeView::setupNotice()
{
    auto* block = new QWidget(m_content);
    auto* stack = new QVBoxLayout(block);
    stack->setContentsMargins(Theme::Metrics::none);
    stack->setSpacing(24);
    stack->addWidget(new SymbolLabel(QStringLiteral("gear"), 48, Theme::systemOrange(), block), 0, Qt::AlignHCenter);
    stack->addWidget(centredText(tr("Chat Setup Required"), 24, QFont::Bold, Theme::black(), block), 0,
                     Qt::AlignHCenter);
    stack->addWidget(centredText(tr("Chat features need to be set up. Please visit Settings to configure and start the "
                                    "setup process."),
                                 16, QFont::Normal, Theme::black(Theme::Opacity::secondaryText), block),
                     0, Qt::AlignHCenter);
    return block;
}

} // namespace quorvi::ui
