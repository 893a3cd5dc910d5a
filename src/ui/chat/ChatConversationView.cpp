/*
 * Builds the chat conversation widget: a header whose count label and two buttons lead to
 * ChatAssistant, above a scroll area whose vertical layout holds one ChatMessageView per message,
 * then the waiting row, then a stretch. The widget only reads ChatState, and its changed signal
 * drives every update: a message-list change runs syncMessages and a waiting-flag change shows or
 * hides the waiting row. syncMessages reuses existing views by message id and reorders them to
 * match the state. When the message count changes, it queues scrollToLast on the event loop so the
 * scroll runs after the layout has taken the new rows.
 */
#include "ui/chat/ChatConversationView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "core/state/ChatAssistant.h"
#include "core/state/ChatState.h"
#include "ui/chat/ChatMessageView.h"
#include "ui/components/ButtonLooks.h"
#include "ui/components/CircleSymbol.h"
#include "ui/components/FilledButton.h"
#include "ui/components/RoundedPanel.h"
#include "ui/components/SymbolIcons.h"
#include "ui/components/SymbolLabel.h"
#include "ui/components/Theme.h"
#include "ui/components/WidgetStyle.h"

namespace quorvi::ui {

namespace {
// The assistant's avatar and a bubble of three fading dots.
QWidget* makeWaitingRow(QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(Theme::Metrics::sideInset);
    layout->setSpacing(12);
    layout->addWidget(new CircleSymbol(32, Theme::black(), QStringLiteral("brain"), 14, Theme::white(), row));
    auto* bubble = new RoundedPanel(Theme::gray(Theme::Opacity::tintFill), 16, row);
    auto* dots = new QHBoxLayout(bubble);
    dots->setContentsMargins(Theme::Metrics::rowPadding);
    dots->setSpacing(4);
    // One dot for each entry of Theme::Opacity::waitingDots, each tinted by that opacity; an 8x8
    // panel with radius 4 is drawn as a circle.
    for (qreal opacity : Theme::Opacity::waitingDots) {
        auto* dot = new RoundedPanel(Theme::black(opacity), 4, bubble);
        dot->setFixedSize(8, 8);
        dots->addWidget(dot);
    }
    layout->addWidget(bubble);
    // The stretch keeps the avatar and bubble packed to the left instead of spread across the row.
    layout->addStretch(1);
    return row;
}
} // namespace

ChatConversationView::ChatConversationView(const ChatState& state, ChatAssistant& chat, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_chat(chat)
{
    fillBackground(this, Theme::white());
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(Theme::Metrics::none);
    outer->setSpacing(0);

    auto* header = new QWidget(this);
    fillBackground(header, Theme::white());
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(Theme::Metrics::barPadding);
    headerRow->setSpacing(16);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(makeLabel(tr("Chat"), 20, QFont::DemiBold, Theme::black(), header));
    m_count = makeLabel(QString(), 12, QFont::Normal, Theme::black(Theme::Opacity::tertiaryText), header);
    titles->addWidget(m_count);
    headerRow->addLayout(titles);
    headerRow->addStretch(1);
    m_newChat = new FilledButton(tr("New Chat"), ButtonLooks::chip(QStringLiteral("plus")), header);
    // The buttons only call ChatAssistant; this view changes only when ChatState later emits
    // changed.
    connect(m_newChat, &QPushButton::clicked, this, [this] { m_chat.startNewChat(); });
    m_clear = new QPushButton(header);
    m_clear->setCursor(Qt::PointingHandCursor);
    m_clear->setFixedSize(32, 32);
    m_clear->setIcon(symbolIcon(QStringLiteral("trash"), Theme::black(Theme::Opacity::secondaryText), 14));
    m_clear->setIconSize(QSize(14, 14));
    m_clear->setToolTip(tr("Clear"));
    m_clear->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: none; border-radius: 8px; }")
                               .arg(Theme::css(Theme::black(Theme::Opacity::hoverFill))));
    connect(m_clear, &QPushButton::clicked, this, [this] { m_chat.clearChat(); });
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addWidget(m_newChat);
    buttons->addWidget(m_clear);
    headerRow->addLayout(buttons);
    outer->addWidget(header);
    outer->addWidget(makeDivider(Theme::gray(Theme::Opacity::hairline), this));

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    applySlimScrollBar(m_scroll);
    // The list widget starts without a parent; setWidget below reparents it into the scroll area.
    auto* list = new QWidget;
    fillBackground(list, Theme::white());
    m_list = new QVBoxLayout(list);
    m_list->setContentsMargins(Theme::Metrics::listPadding);
    m_list->setSpacing(24);
    // The waiting row and the trailing stretch go in first; syncMessages inserts message views at
    // indices 0 to n-1, so the waiting row always sits below the last message and the stretch
    // packs the rows to the top.
    m_waiting = makeWaitingRow(list);
    m_list->addWidget(m_waiting);
    m_list->addStretch(1);
    m_scroll->setWidget(list);
    outer->addWidget(m_scroll, 1);

    // Brings the view in line with the state as it is now; the connection below handles every
    // later change.
    syncMessages();
    m_waiting->setVisible(m_state.isWaitingForResponse());
    // Changes to any other ChatState field are ignored here.
    connect(&m_state, &ChatState::changed, this, [this](ChatState::Field f) {
        if (f == ChatState::Field::chatMessages)
            syncMessages();
        else if (f == ChatState::Field::isWaitingForResponse)
            m_waiting->setVisible(m_state.isWaitingForResponse());
    });
}

QList<ChatMessageView*> ChatConversationView::messageViews() const
{
    QList<ChatMessageView*> views;
    // Walks the layout rather than m_views so the result is in display order; the waiting row and
    // the stretch fail the cast and are skipped.
    for (int i = 0; i < m_list->count(); ++i) {
        if (auto* view = qobject_cast<ChatMessageView*>(m_list->itemAt(i)->widget()))
            views << view;
    }
    return views;
}

void ChatConversationView::syncMessages()
{
    const QList<ChatMessage>& messages = m_state.chatMessages();
    m_count->setText(QString::number(messages.size()) + tr(" messages"));

    // Taking each surviving message's view out of m_views leaves only the views whose messages are
    // gone.
    QHash<QUuid, ChatMessageView*> kept;
    for (const ChatMessage& message : messages) {
        if (ChatMessageView* view = m_views.take(message.id))
            kept.insert(message.id, view);
    }
    // These views are taken out of the layout and deleted once control returns to the event loop
    // rather than at once.
    for (ChatMessageView* gone : std::as_const(m_views)) {
        m_list->removeWidget(gone);
        gone->deleteLater();
    }
    // Each message's view is placed at that message's index. For example, going from [A, B] to [B,
    // A, C] puts B at 0, A at 1 and a new view for C at 2, and the waiting row moves to 3.
    for (qsizetype i = 0; i < messages.size(); ++i) {
        ChatMessageView* view = kept.value(messages[i].id);
        if (!view) {
            // Only messages without a view get a new one, parented to the list widget; existing
            // views are moved, not rebuilt, so they keep their own state.
            view = new ChatMessageView(messages[i], m_scroll->widget());
            kept.insert(messages[i].id, view);
        } else {
            m_list->removeWidget(view);
        }
        m_list->insertWidget(int(i), view);
    }
    m_views = kept;

    // Scrolls only when the count changes, so a sync that keeps the same number of messages leaves
    // the scroll position alone, and an emptied list does not scroll.
    const bool countChanged = messages.size() != m_shownCount;
    m_shownCount = messages.size();
    if (countChanged && !messages.isEmpty())
        QTimer::singleShot(0, this, &ChatConversationView::scrollToLast);
}

void ChatConversationView::scrollToLast()
{
    const QList<ChatMessageView*> views = messageViews();
    if (views.isEmpty())
        return;
    // Resizing the list widget first makes the last view's geometry include the rows just added.
    m_scroll->widget()->adjustSize();
    ChatMessageView* last = views.last();
    QScrollBar* bar = m_scroll->verticalScrollBar();
    // Puts the last view's bottom edge at the viewport's bottom; bottom() is inclusive, hence the
    // +1. For example, a bottom of 999 and a viewport of 400 give 600, and the clamp keeps short
    // lists at the bar's minimum.
    const int target
        = qBound(bar->minimum(), last->geometry().bottom() - m_scroll->viewport()->height() + 1, bar->maximum());
    // The animation is owned by this view and deletes itself when it stops.
    auto* animation = new QPropertyAnimation(bar, "value", this);
    animation->setDuration(300);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    animation->setEndValue(target);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace quorvi::ui
