#include "ui/chat/ChatMessageView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "core/chat/ChatText.h"
#include "core/platform/DateTexts.h"
#include "ui/chat/ChatWidgets.h"
#include "ui/components/CircleSymbol.h"
#include "ui/components/DesktopActions.h"
#include "ui/components/RoundedPanel.h"
#include "ui/components/SymbolIcons.h"
#include "ui/components/SymbolLabel.h"
#include "ui/components/Theme.h"

namespace quorvi::ui {

namespace {
constexpr int kAnswerWidth = 500;
constexpr int kQuestionWidth = 400;

// A bubble: the label inside a rounded panel with inner margins of 16 and 12.
RoundedPanel* bubblePanel(QLabel* label, const QColor& fill, const QColor& stroke, int maxWidth, QWidget* parent)
{
    auto* panel = new RoundedPanel(fill, 16, parent, stroke);
    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(Theme::Metrics::rowPadding);
    label->setParent(panel);
    hugText(label, maxWidth - 32);
    layout->addWidget(label);
    panel->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    return panel;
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

    m_bubble = new QLabel(ChatText::answerHtml(ChatText::formatMessage(m_message.content)));
    m_bubble->setTextFormat(Qt::RichText);
    m_bubble->setFont(Theme::uiFont(14));
    m_bubble->setStyleSheet(QStringLiteral("color: black;"));
    m_bubble->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse);
    m_bubble->setOpenExternalLinks(false);
    connect(m_bubble, &QLabel::linkActivated, this, &ChatMessageView::openLink);
    column->addWidget(bubblePanel(m_bubble, Theme::gray(Theme::Opacity::panelFill), Theme::gray(Theme::Opacity::border),
                                  kAnswerWidth, this),
                      0, Qt::AlignLeft);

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
            auto* text = makeLabel(excerpt, 12, QFont::Normal, Theme::black(Theme::Opacity::secondaryText), item);
            text->setObjectName(QStringLiteral("contextExcerpt"));
            text->setTextInteractionFlags(Qt::TextSelectableByMouse);
            hugText(text, kAnswerWidth - 16);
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

void ChatMessageView::buildUser()
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(Theme::Metrics::barPadding);
    row->setSpacing(12);
    row->addStretch(1);

    auto* column = new QVBoxLayout;
    column->setSpacing(8);
    column->addWidget(makeLabel(tr("You"), 12, QFont::Bold, Theme::black(), this), 0, Qt::AlignRight);
    m_bubble = makeLabel(m_message.content, 14, QFont::Normal, Theme::white());
    m_bubble->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(bubblePanel(m_bubble, Theme::black(), Qt::transparent, kQuestionWidth, this), 0, Qt::AlignRight);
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
    for (const QLabel* label : m_contextList->findChildren<QLabel*>(QStringLiteral("contextExcerpt")))
        shown << label->text();
    return shown;
}

void ChatMessageView::openLink(const QString& link)
{
    if (ChatText::isOpenableLink(link))
        DesktopActions::instance().openUrl(QUrl(link, QUrl::StrictMode));
}

} // namespace quorvi::ui
