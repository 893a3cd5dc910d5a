#include "ui/shell/PendingViews.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/history/UrlHelpers.h"
#include "core/state/ChatAssistant.h"
#include "core/state/MainWindowModel.h"
#include "ui/components/SymbolLabel.h"
#include "ui/components/Theme.h"
#include "ui/components/WidgetStyle.h"

namespace quorvi::ui {

namespace {
// A round tinted badge holding a symbol.
class SymbolBadge : public QWidget {
public:
    SymbolBadge(const QString& symbol, QWidget* parent)
        : QWidget(parent)
    {
        setFixedSize(72, 72);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new SymbolLabel(symbol, 32, Theme::black(0.55), this), 0, Qt::AlignCenter);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::black(0.04));
        p.drawEllipse(rect());
    }
};

QWidget* whitePage(QWidget* page)
{
    fillBackground(page, Theme::white());
    return page;
}
} // namespace

PendingNotice::PendingNotice(const QString& symbol, const QString& title, const QString& message, QWidget* parent)
    : QWidget(parent)
{
    whitePage(this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(40, 40, 40, 40);
    outer->addStretch(1);
    outer->addWidget(new SymbolBadge(symbol, this), 0, Qt::AlignHCenter);
    outer->addSpacing(20);
    m_title = makeLabel(title, 22, QFont::DemiBold, Theme::black(0.85), this);
    m_title->setAlignment(Qt::AlignCenter);
    outer->addWidget(m_title);
    outer->addSpacing(8);
    m_message = makeLabel(message, 14, QFont::Normal, Theme::black(0.55), this);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_message->setFixedWidth(460);
    m_message->setFixedHeight(m_message->heightForWidth(460));
    outer->addWidget(m_message, 0, Qt::AlignHCenter);
    outer->addStretch(1);
}

QString PendingNotice::title() const
{
    return m_title->text();
}

QString PendingNotice::message() const
{
    return m_message->text();
}

QWidget* makeChatPendingView(QWidget* parent)
{
    return new PendingNotice(QStringLiteral("bubble.left.and.bubble.right"), QObject::tr("Chat is not available yet"),
                             QObject::tr("Asking questions about your browsing history comes in a later version."),
                             parent);
}

QWidget* makeReportPendingView(QWidget* parent)
{
    return new PendingNotice(QStringLiteral("chart.bar"), QObject::tr("The weekly report is not available yet"),
                             QObject::tr("Reports about your week of browsing come in a later version."), parent);
}

QWidget* makeReportSidebarPendingBlock(QWidget* parent)
{
    auto* block = new QWidget(parent);
    auto* layout = new QVBoxLayout(block);
    layout->setContentsMargins(16, 0, 16, 0);
    auto* note = makeLabel(QObject::tr("Report tools come with the weekly report."), 12, QFont::Normal,
                           Theme::black(0.45), block);
    note->setWordWrap(true);
    layout->addWidget(note);
    layout->addStretch(1);
    return block;
}

RecentChatsBlock::RecentChatsBlock(MainWindowModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 0, 16, 0);
    outer->setSpacing(10);

    auto* header = new QHBoxLayout;
    header->addWidget(makeLabel(tr("Recent Chats"), 14, QFont::DemiBold, Theme::black(0.7), this));
    header->addStretch(1);
    m_clearAll = new QPushButton(tr("Clear All"), this);
    m_clearAll->setCursor(Qt::PointingHandCursor);
    m_clearAll->setFont(Theme::uiFont(11, QFont::Medium));
    m_clearAll->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; color: %1; }"
                                             "QPushButton:hover { color: %2; }")
                                  .arg(Theme::css(Theme::black(0.45)), Theme::css(Theme::black(0.8))));
    connect(m_clearAll, &QPushButton::clicked, this, [this] { m_model.chat().clearRecentChats(); });
    header->addWidget(m_clearAll);
    outer->addLayout(header);

    m_list = new QVBoxLayout;
    m_list->setSpacing(4);
    outer->addLayout(m_list);

    rebuild();
    connect(&m_model.chatState(), &ChatState::changed, this, [this](ChatState::Field f) {
        if (f == ChatState::Field::recentChats)
            rebuild();
    });
}

QStringList RecentChatsBlock::shownTitles() const
{
    QStringList titles;
    for (const RecentChatItem& item : m_model.chatState().recentChats())
        titles << item.title;
    return titles;
}

void RecentChatsBlock::rebuild()
{
    while (QLayoutItem* item = m_list->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const auto& chats = m_model.chatState().recentChats();
    m_clearAll->setVisible(!chats.isEmpty());
    if (chats.isEmpty()) {
        m_list->addWidget(makeLabel(tr("No recent chats"), 12, QFont::Normal, Theme::black(0.4), this));
        return;
    }
    for (const RecentChatItem& item : chats) {
        auto* row = new QWidget(this);
        row->setObjectName(QStringLiteral("recentChat"));
        row->setAttribute(Qt::WA_StyledBackground);
        row->setStyleSheet(QStringLiteral("#recentChat { background: %1; border-radius: 8px; }")
                               .arg(Theme::css(Theme::black(0.025))));
        auto* lines = new QVBoxLayout(row);
        lines->setContentsMargins(10, 8, 10, 8);
        lines->setSpacing(2);
        auto* top = new QHBoxLayout;
        auto* title = makeLabel(item.title, 12, QFont::Medium, Theme::black(0.85), row);
        top->addWidget(title, 1);
        top->addWidget(makeLabel(timeAgo(item.date), 10, QFont::Normal, Theme::black(0.4), row));
        lines->addLayout(top);
        lines->addWidget(makeLabel(item.preview, 11, QFont::Normal, Theme::black(0.5), row));
        m_list->addWidget(row);
    }
}

} // namespace quorvi::ui
