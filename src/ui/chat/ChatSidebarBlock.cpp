/*
 * Builds the Chat section's sidebar content from the chat and AI states, and rebuilds it when the
 * presence of embeddings or the list of recent chats changes. Each rebuild drops the previous
 * content widget and creates a fresh one holding either the setup notice or the chat list. It also
 * resets the button pointers, the row list and the empty flag, so the accessors report only what
 * the current content shows. Clicks are forwarded to the chat assistant or to the frame state; the
 * block never writes to ChatState, which it holds as const.
 */
#include "ui/chat/ChatSidebarBlock.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/ai/AiState.h"
#include "core/platform/DateTexts.h"
#include "core/state/ChatAssistant.h"
#include "core/state/ChatState.h"
#include "core/state/FrameState.h"
#include "ui/components/ButtonLooks.h"
#include "ui/components/CircleSymbol.h"
#include "ui/components/ElidedLabel.h"
#include "ui/components/FilledButton.h"
#include "ui/components/RoundedPanel.h"
#include "ui/components/SymbolLabel.h"
#include "ui/components/Theme.h"
#include "ui/components/WidgetStyle.h"

namespace quorvi::ui {

namespace {
// Expands horizontally and keeps a fixed height, so the button fills the inset row it is placed
// in.
QPushButton* wideButton(const QString& symbol, int symbolSize, const QString& text, const QColor& background,
                        QWidget* parent)
{
    auto* button = new FilledButton(text, ButtonLooks::wideAction(background, symbol, symbolSize), parent);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return button;
}

// One recent chat: symbol, title and preview on one line each, and its age.
QPushButton* chatRow(const RecentChatItem& item, QWidget* parent)
{
    auto* row = new QPushButton(parent);
    row->setCursor(Qt::PointingHandCursor);
    row->setFlat(true);
    // The row is flat and transparent and shows a faint fill only while pressed.
    row->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; border-radius: 8px; }"
                                      " QPushButton:pressed { background: %1; }")
                           .arg(Theme::css(Theme::black(Theme::Opacity::faintFill))));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(Theme::Metrics::chipPadding);
    layout->setSpacing(12);
    layout->addWidget(new CircleSymbol(32, Theme::withAlpha(Theme::systemBlue(), 0.1),
                                       QStringLiteral("bubble.left.fill"), 14, Theme::systemBlue(), row));
    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    // The title and the preview take what the row leaves beside the symbol and the whole age,
    // and are cut to that width.
    auto* title = new ElidedLabel(item.title, row);
    styleLabel(title, 13, QFont::Medium, Theme::black());
    auto* preview = new ElidedLabel(item.preview, row);
    styleLabel(preview, 12, QFont::Normal, Theme::black(Theme::Opacity::tertiaryText));
    auto* age
        = makeLabel(DateTexts::timeAgo(item.date), 11, QFont::Normal, Theme::black(Theme::Opacity::faintText), row);
    // The age keeps its full width and never shrinks, so only the title and preview are cut when
    // space runs short.
    age->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    lines->addWidget(title);
    lines->addWidget(preview);
    layout->addLayout(lines, 1);
    layout->addWidget(age);
    // Every child ignores the mouse, so a press anywhere on the row, including over its labels or
    // symbol, goes to the button itself and emits clicked.
    for (QWidget* child : row->findChildren<QWidget*>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A QPushButton sizes itself from its own text and icon, which this row leaves empty. The
    // child layout's height is therefore set as the minimum, so the symbol and both lines stay
    // visible.
    row->setMinimumHeight(layout->sizeHint().height());
    // The tooltip carries the whole title, which the label may have elided.
    setPlainToolTip(row, item.title);
    return row;
}
} // namespace

ChatSidebarBlock::ChatSidebarBlock(const ChatState& state, const AiState& ai, ChatAssistant& chat, FrameState& frame,
                                   QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_ai(ai)
    , m_chat(chat)
    , m_frame(frame)
{
    // The outer layout only ever holds the current content widget, which rebuild() replaces.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(Theme::Metrics::none);
    rebuild();
    connect(&m_ai, &AiState::changed, this, [this](AiState::Field f) {
        if (f == AiState::Field::hasEmbeddings)
            rebuild();
    });
    connect(&m_state, &ChatState::changed, this, [this](ChatState::Field f) {
        if (f == ChatState::Field::recentChats)
            rebuild();
    });
}

void ChatSidebarBlock::rebuild()
{
    // The old content is hidden first, so it stops taking space in the layout at once. It is then
    // deleted later from the event loop, so a rebuild reached from a click on one of its own
    // buttons does not destroy that button while its handler runs.
    if (m_content) {
        m_content->hide();
        m_content->deleteLater();
    }
    // These pointers refer to widgets of the old content. They are cleared here and set again only
    // by whichever branch is built below.
    m_newChat = m_clearAll = m_settings = nullptr;
    m_rows.clear();
    m_empty = false;
    // The notice is chosen whenever the AI state reports no embeddings, regardless of how many
    // recent chats exist.
    m_setupNotice = !m_ai.hasEmbeddings();
    m_content = new QWidget(this);
    if (m_setupNotice)
        buildSetupNotice(m_content);
    else
        buildChatList(m_content);
    // The new content is appended after the hidden old one, which stays in the layout only until
    // its deferred deletion.
    layout()->addWidget(m_content);
}

void ChatSidebarBlock::buildChatList(QWidget* content)
{
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(Theme::Metrics::none);
    stack->setSpacing(16);

    m_newChat = wideButton(QStringLiteral("plus.circle.fill"), 16, tr("New Chat"), Theme::black(), content);
    connect(m_newChat, &QPushButton::clicked, this, [this] { m_chat.startNewChat(); });
    auto* newChatRow = new QHBoxLayout;
    newChatRow->setContentsMargins(Theme::Metrics::rowInset);
    newChatRow->addWidget(m_newChat);
    stack->addLayout(newChatRow);

    auto* dividerRow = new QHBoxLayout;
    dividerRow->setContentsMargins(Theme::Metrics::rowInset);
    dividerRow->addWidget(makeDivider(Theme::gray(Theme::Opacity::border), content));
    stack->addLayout(dividerRow);

    auto* recent = new QVBoxLayout;
    recent->setSpacing(12);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(Theme::Metrics::rowInset);
    header->addWidget(
        makeLabel(tr("Recent Chats"), 12, QFont::Medium, Theme::black(Theme::Opacity::secondaryText), content));
    header->addStretch(1);
    // The list is read once and used both to decide whether Clear All exists and to build the
    // rows.
    const QList<RecentChatItem> chats = m_state.recentChats();
    // Clear All appears only when there is something to clear, so clearAllButton() stays nullptr
    // for an empty list.
    if (!chats.isEmpty()) {
        m_clearAll = new QPushButton(tr("Clear All"), content);
        m_clearAll->setCursor(Qt::PointingHandCursor);
        m_clearAll->setFont(Theme::uiFont(12));
        m_clearAll->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; color: %1; }")
                                      .arg(Theme::css(Theme::withAlpha(Theme::systemRed(), 0.8))));
        connect(m_clearAll, &QPushButton::clicked, this, [this] { m_chat.clearRecentChats(); });
        header->addWidget(m_clearAll);
    }
    recent->addLayout(header);

    // With no chats, a centred two-line message replaces the scroll area and the trailing stretch
    // pushes it up. The early return leaves m_rows empty and m_empty true.
    if (chats.isEmpty()) {
        m_empty = true;
        auto* empty = new QVBoxLayout;
        empty->setContentsMargins(Theme::Metrics::sidebarCardPadding);
        empty->setSpacing(8);
        auto* first
            = makeLabel(tr("No recent chats"), 14, QFont::Normal, Theme::black(Theme::Opacity::faintText), content);
        auto* second = makeLabel(tr("Start a new conversation to see it here"), 12, QFont::Normal,
                                 Theme::black(Theme::Opacity::mutedText), content);
        first->setAlignment(Qt::AlignCenter);
        second->setAlignment(Qt::AlignCenter);
        second->setWordWrap(true);
        empty->addWidget(first);
        empty->addWidget(second);
        recent->addLayout(empty);
        stack->addLayout(recent);
        stack->addStretch(1);
        return;
    }

    auto* scroll = new QScrollArea(content);
    scroll->setFrameShape(QFrame::NoFrame);
    // The list follows the viewport's width, and the horizontal bar is off, so a long title is
    // elided rather than scrolled.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    applySlimScrollBar(scroll);
    auto* list = new QWidget;
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(4, 0, 4, 0);
    rows->setSpacing(2);
    for (const RecentChatItem& item : chats) {
        QPushButton* row = chatRow(item, list);
        // The item is captured by value, so each row loads its own chat no matter what happens to
        // the copied list.
        connect(row, &QPushButton::clicked, this, [this, item] { m_chat.loadChat(item); });
        rows->addWidget(row);
        m_rows << row;
    }
    // The stretch keeps a short list at the top of the scroll area instead of spreading the rows
    // out.
    rows->addStretch(1);
    scroll->setWidget(list);
    recent->addWidget(scroll, 1);
    // Stretch factor 1 lets the recent chats, and through them the scroll area, take all height
    // left below the New Chat button.
    stack->addLayout(recent, 1);
}

void ChatSidebarBlock::buildSetupNotice(QWidget* content)
{
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(Theme::Metrics::none);
    stack->setSpacing(16);

    // The notice card uses a faint orange fill with a radius of 12 to match the orange Settings
    // button below it.
    auto* card = new RoundedPanel(Theme::withAlpha(Theme::systemOrange(), 0.1), 12, content);
    auto* cardStack = new QVBoxLayout(card);
    cardStack->setContentsMargins(Theme::Metrics::sidebarCardPadding);
    cardStack->setSpacing(12);
    cardStack->addWidget(new SymbolLabel(QStringLiteral("gear"), 32, Theme::systemOrange(), card), 0, Qt::AlignHCenter);
    auto* title = makeLabel(tr("Chat Setup Required"), 16, QFont::DemiBold, Theme::black(), card);
    title->setAlignment(Qt::AlignCenter);
    cardStack->addWidget(title);
    auto* text = makeLabel(tr("Chat features are being set up in the background. Visit Settings to check progress or "
                              "configure options."),
                           12, QFont::Normal, Theme::black(Theme::Opacity::secondaryText), card);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    cardStack->addWidget(text);
    auto* cardRow = new QHBoxLayout;
    cardRow->setContentsMargins(Theme::Metrics::rowInset);
    cardRow->addWidget(card);
    stack->addLayout(cardRow);

    m_settings = wideButton(QStringLiteral("gear"), 14, tr("Go to Settings"), Theme::systemOrange(), content);
    // Go to Settings only switches the frame's selected section; the setup itself is not started
    // here.
    connect(m_settings, &QPushButton::clicked, this, [this] { m_frame.setSelectedSection(AppSection::settings); });
    auto* buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(Theme::Metrics::rowInset);
    buttonRow->addWidget(m_settings);
    stack->addLayout(buttonRow);
    stack->addStretch(1);
}

} // namespace quorvi::ui
