#include "ui/chat/ChatMessageView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QThread>
#include <QUrl>
#include <QVBoxLayout>

#include <memory>

#include "core/chat/ChatText.h"
#include "core/platform/AsyncTask.h"
#include "core/platform/DateTexts.h"
#include "ui/chat/ChatTextView.h"
#include "ui/components/CircleSymbol.h"
#include "ui/components/DesktopActions.h"
#include "ui/components/RoundedPanel.h"
#include "ui/components/SymbolIcons.h"
#include "ui/components/SymbolLabel.h"
#include "ui/components/Theme.h"
#include "ui/components/WidgetStyle.h"

namespace quorvi::ui {

namespace {
constexpr int kAnswerWidth = 500;
constexpr int kQuestionWidth = 400;
constexpr int kLongAnswerHeight = 480;

// The width a bubble's text may take: the bubble's less its inner margins.
int bubbleTextWidth(int bubbleWidth)
{
    return bubbleWidth - Theme::Metrics::rowPadding.left() - Theme::Metrics::rowPadding.right();
}

// A bubble: the text, sized already, inside a rounded panel with inner margins of 16 and 12.
RoundedPanel* bubblePanel(QWidget* text, const QColor& fill, const QColor& stroke, QWidget* parent)
{
    auto* panel = new RoundedPanel(fill, 16, parent, stroke);
    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(Theme::Metrics::rowPadding);
    text->setParent(panel);
    layout->addWidget(text);
    panel->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    return panel;
}

// The document of a long answer, made on the pool and handed to the GUI thread. It is laid
// out by a plain-text layout, which lays out a line only once it is in sight.
std::shared_ptr<QTextDocument> longAnswerDocument(const QString& content, const QFont& font, QThread* guiThread)
{
    const QString text = ChatText::longAnswerText(content);
    // The last copy goes on the GUI thread, with the call that delivers it (or drops it, for
    // a view that is gone); a document that never reached its view is deleted there.
    std::shared_ptr<QTextDocument> document(new QTextDocument, [](QTextDocument* doc) {
        if (!doc->parent())
            delete doc;
    });
    document->setUndoRedoEnabled(false);
    document->setDocumentLayout(new QPlainTextDocumentLayout(document.get()));
    document->setDefaultFont(font);
    document->setDocumentMargin(0);
    document->setPlainText(text);
    document->moveToThread(guiThread);
    return document;
}
} // namespace

ChatMessageView::ChatMessageView(const ChatMessage& message, QWidget* parent)
    : QWidget(parent)
    , m_message(message)
{
    if (m_message.isUser)
        buildUser();
    else
        buildAssistant();
}

void ChatMessageView::buildAssistant()
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(Theme::Metrics::barPadding);
    row->setSpacing(12);
    row->addWidget(new CircleSymbol(36, Theme::black(), QStringLiteral("message"), 16, Theme::white(), this), 0,
                   Qt::AlignTop);

    auto* column = new QVBoxLayout;
    column->setSpacing(8);
    auto* sender = new QHBoxLayout;
    sender->setSpacing(6);
    sender->addWidget(makeLabel(QStringLiteral("QUORVI"), 12, QFont::Bold, Theme::black(), this));
    sender->addWidget(makeLabel(QStringLiteral("\u2022"), 12, QFont::Normal, Theme::gray(), this));
    const QString time = DateTexts::shortTime(m_message.timestamp);
    sender->addWidget(makeLabel(time, 10, QFont::Normal, Theme::gray(), this));
    sender->addStretch(1);
    column->addLayout(sender);

    QWidget* text = nullptr;
    if (m_message.content.size() >= ChatText::kLongAnswerLength) {
        text = makeLongAnswer();
    } else {
        m_bubble = new ChatTextView(ChatText::answerHtml(ChatText::formatMessage(m_message.content)), Qt::RichText,
                                    Theme::uiFont(14), Theme::black(), bubbleTextWidth(kAnswerWidth));
        connect(m_bubble, &ChatTextView::linkActivated, this, &ChatMessageView::openLink);
        text = m_bubble;
    }
    column->addWidget(
        bubblePanel(text, Theme::gray(Theme::Opacity::panelFill), Theme::gray(Theme::Opacity::border), this), 0,
        Qt::AlignLeft);

    if (m_message.relevantContext && !m_message.relevantContext->isEmpty()) {
        m_contextButton = new QPushButton(this);
        m_contextButton->setCursor(Qt::PointingHandCursor);
        m_contextButton->setFont(Theme::uiFont(12));
        m_contextButton->setIconSize(QSize(10, 10));
        QColor purple = Theme::withAlpha(Theme::systemPurple(), 0.7);
        QColor tint = Theme::withAlpha(Theme::systemPurple(), 0.1);
        m_contextButton->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: none;"
                                                      " border-radius: 8px; padding: 4px 8px; }")
                                           .arg(Theme::css(purple), Theme::css(tint)));
        connect(m_contextButton, &QPushButton::clicked, this, &ChatMessageView::toggleContext);
        column->addWidget(m_contextButton, 0, Qt::AlignLeft);

        m_contextList = new QWidget(this);
        auto* list = new QVBoxLayout(m_contextList);
        list->setContentsMargins(0, 4, 0, 0);
        list->setSpacing(8);
        for (const QString& excerpt : *m_message.relevantContext) {
            auto* item = new RoundedPanel(Theme::gray(Theme::Opacity::panelFill), 8, m_contextList);
            auto* itemLayout = new QHBoxLayout(item);
            itemLayout->setContentsMargins(8, 8, 8, 8);
            auto* text = new ChatTextView(excerpt, Qt::PlainText, Theme::uiFont(12),
                                          Theme::black(Theme::Opacity::secondaryText), kAnswerWidth - 16, item);
            text->setObjectName(QStringLiteral("contextExcerpt"));
            itemLayout->addWidget(text);
            list->addWidget(item, 0, Qt::AlignLeft);
        }
        m_contextList->hide();
        column->addWidget(m_contextList);
        m_showContext = true;
        toggleContext(); // shows the closed state
    }

    column->addWidget(makeLabel(time, 10, QFont::Normal, Theme::black(Theme::Opacity::faintText), this));
    row->addLayout(column);
    row->addStretch(1);
}

// A long answer: the same font and colour as a short one, as plain text, in a box of the
// bubble's full width and a bounded height that scrolls inside. The box stays empty until
// its document arrives from the pool.
QWidget* ChatMessageView::makeLongAnswer()
{
    m_longAnswer = new QPlainTextEdit;
    m_longAnswer->setReadOnly(true);
    m_longAnswer->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_longAnswer->setFrameShape(QFrame::NoFrame);
    m_longAnswer->setFont(Theme::uiFont(14));
    m_longAnswer->setStyleSheet(QStringLiteral("QPlainTextEdit { color: black; background: transparent; }"));
    m_longAnswer->viewport()->setAutoFillBackground(false);
    m_longAnswer->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_longAnswer->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    applySlimScrollBar(m_longAnswer);
    // The lines wrap within the viewport, beside the bar, and a token wider than that wraps anywhere.
    m_longAnswer->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_longAnswer->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_longAnswer->setFixedSize(bubbleTextWidth(kAnswerWidth), kLongAnswerHeight);

    m_answerShown = false;
    platform::runThenCallback(
        this,
        [content = m_message.content, font = m_longAnswer->font(), gui = thread()] {
            return longAnswerDocument(content, font, gui);
        },
        [this](std::shared_ptr<QTextDocument> document) {
            document->setParent(m_longAnswer);
            m_longAnswer->setDocument(document.get());
            m_answerShown = true;
        },
        // A layout that fails on the pool is done here: the answer is shown all the same.
        [this] {
            m_longAnswer->setPlainText(ChatText::longAnswerText(m_message.content));
            m_answerShown = true;
        });
    return m_longAnswer;
}

void ChatMessageView::buildUser()
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(Theme::Metrics::barPadding);
    row->setSpacing(12);
    row->addStretch(1);

    auto* column = new QVBoxLayout;
    column->setSpacing(8);
    column->addWidget(makeLabel(tr("You"), 12, QFont::Bold, Theme::black(), this), 0, Qt::AlignRight);
    m_bubble = new ChatTextView(m_message.content, Qt::PlainText, Theme::uiFont(14), Theme::white(),
                                bubbleTextWidth(kQuestionWidth));
    column->addWidget(bubblePanel(m_bubble, Theme::black(), Qt::transparent, this), 0, Qt::AlignRight);
    column->addWidget(makeLabel(DateTexts::shortTime(m_message.timestamp), 10, QFont::Normal,
                                Theme::black(Theme::Opacity::faintText), this),
                      0, Qt::AlignRight);
    row->addLayout(column);
    row->addWidget(new CircleSymbol(36, Theme::black(), QStringLiteral("person.fill"), 16, Theme::white(), this), 0,
                   Qt::AlignTop);
}

void ChatMessageView::toggleContext()
{
    m_showContext = !m_showContext;
    QColor purple = Theme::withAlpha(Theme::systemPurple(), 0.7);
    m_contextButton->setIcon(
        symbolIcon(m_showContext ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"), purple, 10));
    m_contextButton->setText(m_showContext ? tr("Hide Context") : tr("Show Context"));
    m_contextList->setVisible(m_showContext);
}

QStringList ChatMessageView::shownContext() const
{
    QStringList shown;
    if (!m_showContext || !m_contextList)
        return shown;
    for (const ChatTextView* text : m_contextList->findChildren<ChatTextView*>(QStringLiteral("contextExcerpt")))
        shown << text->text();
    return shown;
}

void ChatMessageView::openLink(const QString& link)
{
    if (ChatText::isOpenableLink(link))
        DesktopActions::instance().openUrl(QUrl(link, QUrl::StrictMode));
}

} // namespace quorvi::ui
