#include "ui/shell/ModernSidebar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/state/HistoryLoading.h"
#include "core/state/MainWindowModel.h"
#include "ui/components/SymbolIcons.h"
#include "ui/components/SymbolLabel.h"
#include "ui/components/Theme.h"
#include "ui/history/HistorySidebarBlock.h"
#include "ui/settings/SettingsSectionView.h"
#include "ui/chat/ChatSidebarBlock.h"
#include "ui/shell/PendingViews.h"
#include "ui/shell/SectionButton.h"

namespace quorvi::ui {

ModernSidebar::ModernSidebar(MainWindowModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("modernSidebar"));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    auto* buttons = new QVBoxLayout;
    buttons->setContentsMargins(16, 20, 16, 0);
    buttons->setSpacing(4);
    for (AppSection section : allAppSections()) {
        auto* button = new SectionButton(section, section == m_model.state().selectedSection(),
                                         [this, section] { m_model.state().setSelectedSection(section); }, this);
        m_buttons << button;
        buttons->addWidget(button);
    }
    stack->addLayout(buttons);

    stack->addSpacing(16);
    stack->addWidget(makeDivider(Theme::gray(0.2), this));
    stack->addSpacing(16);

    m_blockHolder = new QVBoxLayout;
    m_blockHolder->setContentsMargins(0, 0, 0, 0);
    stack->addLayout(m_blockHolder, 1);
    showSectionBlock();

    auto* footer = new QVBoxLayout;
    footer->setSpacing(8);
    footer->addWidget(makeDivider(Theme::gray(0.2), this));
    auto* row = new QHBoxLayout;
    row->setContentsMargins(16, 0, 16, 16);
    row->setSpacing(8);
    m_profileCount = makeLabel(profileCountText(m_model.state().availableProfiles().size()), 11, QFont::Normal,
                               Theme::black(0.4), this);
    row->addWidget(m_profileCount);
    row->addStretch(1);
    m_refresh = new QPushButton(this);
    m_refresh->setObjectName(QStringLiteral("sidebarRefresh"));
    m_refresh->setCursor(Qt::PointingHandCursor);
    m_refresh->setToolTip(tr("Refresh"));
    m_refresh->setIcon(symbolIcon(QStringLiteral("arrow.clockwise"), Theme::black(0.4), 12));
    m_refresh->setIconSize(QSize(12, 12));
    m_refresh->setFixedSize(20, 20);
    m_refresh->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
    connect(m_refresh, &QPushButton::clicked, this, [this] { m_model.historyLoading().manualRefresh(); });
    row->addWidget(m_refresh);
    footer->addLayout(row);
    stack->addLayout(footer);

    connect(&m_model.state(), &MainWindowState::changed, this, &ModernSidebar::onStateChanged);
}

QString ModernSidebar::profileCountText(qsizetype count)
{
    return QString::number(count) + QStringLiteral(" profile") + (count == 1 ? QString() : QStringLiteral("s"));
}

void ModernSidebar::onStateChanged(StateField field)
{
    if (field == StateField::selectedSection) {
        for (SectionButton* button : m_buttons)
            button->setSelected(button->section() == m_model.state().selectedSection());
        showSectionBlock();
    } else if (field == StateField::availableProfiles) {
        m_profileCount->setText(profileCountText(m_model.state().availableProfiles().size()));
    }
}

void ModernSidebar::showSectionBlock()
{
    while (QLayoutItem* item = m_blockHolder->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    m_block = nullptr;
    switch (m_model.state().selectedSection()) {
    case AppSection::chat: m_block = new ChatSidebarBlock(m_model, this); break;
    case AppSection::history: m_block = new HistorySidebarBlock(m_model, this); break;
    case AppSection::report: {
        auto* scroll = new QScrollArea(this);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
        scroll->setWidget(makeReportSidebarPendingBlock());
        m_block = scroll;
        break;
    }
    case AppSection::settings: m_block = new SettingsSidebarBlock(m_model, this); break;
    }
    // The report's block and the chat list scroll within the column; the others keep their
    // own height and the space below them stays empty.
    const bool fills = m_model.state().selectedSection() == AppSection::report
        || m_model.state().selectedSection() == AppSection::chat;
    m_blockHolder->addWidget(m_block, fills ? 1 : 0);
    if (!fills)
        m_blockHolder->addStretch(1);
}

} // namespace quorvi::ui
