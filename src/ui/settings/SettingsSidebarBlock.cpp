#include "ui/settings/SettingsSidebarBlock.h"

#include <QLabel>
#include <QVBoxLayout>

#include "core/state/ChatAssistant.h"
#include "core/state/EmbeddingEngine.h"
#include "core/state/HistoryLoading.h"
#include "ui/components/Labels.h"
#include "ui/components/QuickActionButton.h"
#include "ui/components/Theme.h"

namespace quorvi::ui {

SettingsSidebarBlock::SettingsSidebarBlock(EmbeddingEngine& engine, HistoryLoading& loading, ChatAssistant& chat,
                                           QWidget* parent)
    : QWidget(parent)
    , m_engine(engine)
    , m_loading(loading)
    , m_chat(chat)
{
    setObjectName(QStringLiteral("settingsSidebarContent"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(Theme::Metrics::none);
    outer->setSpacing(12);
    auto* title = makeLabel(tr("Quick Actions"), 14, QFont::DemiBold, Theme::black(Theme::Opacity::bodyText), this);
    title->setContentsMargins(Theme::Metrics::rowInset);
    outer->addWidget(title);
    auto* buttons = new QVBoxLayout;
    buttons->setContentsMargins(Theme::Metrics::rowInset);
    buttons->setSpacing(8);
    buttons->addWidget(new QuickActionButton(
        QStringLiteral("network"), tr("Test Ollama"), [this] { m_engine.checkOllamaAvailability(); }, this));
    buttons->addWidget(new QuickActionButton(
        QStringLiteral("arrow.clockwise"), tr("Refresh Data"), [this] { m_loading.manualRefresh(); }, this));
    buttons->addWidget(new QuickActionButton(
        QStringLiteral("trash"), tr("Reset Chat"), [this] { m_chat.clearRecentChats(); }, this));
    outer->addLayout(buttons);
    outer->addStretch(1);
}

QList<QuickActionButton*> SettingsSidebarBlock::quickActions() const
{
    return findChildren<QuickActionButton*>();
}

} // namespace quorvi::ui
