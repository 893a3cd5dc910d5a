/*
 * Builds the chat question bar: a divider above a row holding a multi-line field and a send
 * button. The field and ChatState's chat input are kept in step both ways. Typing writes the text
 * into the state, and a state change writes back into the field only when the texts differ, with
 * the field's signals blocked so the write does not echo back. The send button is enabled only for
 * non-empty input and asks ChatAssistant to send, and the whole widget's visibility follows
 * AiState's embeddings flag.
 */
#include "ui/chat/ChatInputArea.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QVBoxLayout>

#include "core/ai/AiState.h"
#include "core/state/ChatAssistant.h"
#include "core/state/ChatState.h"
#include "ui/components/SymbolIcons.h"
#include "ui/components/SymbolLabel.h"
#include "ui/components/Theme.h"
#include "ui/components/WidgetStyle.h"

namespace quorvi::ui {

ChatInputArea::ChatInputArea(ChatState& state, const AiState& ai, ChatAssistant& chat, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_ai(ai)
    , m_chat(chat)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(Theme::Metrics::none);
    outer->setSpacing(0);
    outer->addWidget(makeDivider(Theme::gray(Theme::Opacity::hairline), this));

    auto* bar = new QWidget(this);
    fillBackground(bar, Theme::white());
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(Theme::Metrics::footerPadding);
    row->setSpacing(12);

    m_field = new QPlainTextEdit(bar);
    m_field->setPlaceholderText(tr("Ask me about your browsing..."));
    m_field->setFont(Theme::uiFont(15));
    // Tab moves focus on instead of inserting a tab character.
    m_field->setTabChangesFocus(true);
    m_field->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Starts hidden; fitHeight turns the bar on only past three lines.
    m_field->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_field->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; color: black; border: none;"
                                          " border-radius: 24px; padding: 14px 16px; }")
                               .arg(Theme::css(Theme::gray(Theme::Opacity::faintFill))));
    // With no document margin, the stylesheet's 14px top and bottom padding alone sets the
    // vertical inset that fitHeight counts.
    m_field->document()->setDocumentMargin(0);
    applySlimScrollBar(m_field);
    row->addWidget(m_field, 1);

    m_send = new QPushButton(bar);
    m_send->setCursor(Qt::PointingHandCursor);
    m_send->setFixedSize(30, 30);
    m_send->setIconSize(QSize(26, 26));
    m_send->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; }"));
    m_send->setToolTip(tr("Send"));
    connect(m_send, &QPushButton::clicked, this, [this] { m_chat.sendChatMessage(); });
    row->addWidget(m_send, 0, Qt::AlignVCenter);
    outer->addWidget(bar);

    // Each edit is written to the state and the height refit; if the state then reports a
    // chatInput change, syncInput finds equal text and leaves the field and cursor untouched.
    connect(m_field, &QPlainTextEdit::textChanged, this, [this] {
        m_state.setChatInput(m_field->toPlainText());
        fitHeight();
    });
    // Sets the field, button and visibility from the current state before the connections below
    // take over.
    syncInput();
    fitHeight();
    setVisible(m_ai.hasEmbeddings());
    connect(&m_state, &ChatState::changed, this, [this](ChatState::Field f) {
        if (f == ChatState::Field::chatInput)
            syncInput();
    });
    connect(&m_ai, &AiState::changed, this, [this](AiState::Field f) {
        if (f == AiState::Field::hasEmbeddings)
            setVisible(m_ai.hasEmbeddings());
    });
}

void ChatInputArea::syncInput()
{
    const QString& input = m_state.chatInput();
    if (m_field->toPlainText() != input) {
        // Blocked so setPlainText does not emit textChanged and write the same text back into the
        // state.
        const QSignalBlocker block(m_field);
        m_field->setPlainText(input);
        m_field->moveCursor(QTextCursor::End);
        fitHeight();
    }
    // The button follows the state's input rather than the field, so it is right even before the
    // field is updated.
    const bool empty = input.isEmpty();
    m_send->setEnabled(!empty);
    m_send->setIcon(symbolIcon(QStringLiteral("arrow.up.circle.fill"),
                               empty ? Theme::gray(Theme::Opacity::mutedText) : Theme::black(), 26));
}

void ChatInputArea::fitHeight()
{
    // One to three lines of text, then the field scrolls.
    const QFontMetrics metrics(m_field->font());
    int lines = 0;
    for (QTextBlock block = m_field->document()->begin(); block.isValid(); block = block.next())
        lines += qMax(1, block.layout() ? block.layout()->lineCount() : 1);
    const int shown = qBound(1, lines, 3);
    // For example, two lines at a line spacing of 18 give 2*18 + 28 + 2 = 66; the 28 matches the
    // 14px top and bottom padding.
    m_field->setFixedHeight(shown * metrics.lineSpacing() + 28 + 2);
    m_field->setVerticalScrollBarPolicy(lines > 3 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

} // namespace quorvi::ui
