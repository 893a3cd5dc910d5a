#include "ui/shell/SectionSidebar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/state/HistoryLoading.h"
#include "ui/components/SymbolIcons.h"
#include "ui/components/SymbolLabel.h"
#include "ui/components/Theme.h"
#include "ui/shell/SectionButton.h"
#include "ui/shell/SectionRegistry.h"

namespace quorvi::ui {

SectionSidebar::SectionSidebar(FrameState& frame, HistoryLoading& loading, SectionBlockBuilder buildBlock,
                               QWidget* parent)
    : QWidget(parent)
    , m_frame(frame)
    , m_loading(loading)
    , m_buildBlock(std::move(buildBlock))
{
    setObjectName(QStringLiteral("modernSidebar"));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(Theme::Metrics::none);
    stack->setSpacing(0);

    auto* buttons = new QVBoxLayout;
    buttons->setContentsMargins(16, 20, 16, 0);
    buttons->setSpacing(4);
    for (const SectionEntry& entry : sectionRegistry()) {
        const AppSection section = entry.section;
        auto* button = new SectionButton(
            section, section == m_frame.selectedSection(), [this, section] { m_frame.setSelectedSection(section); },
            this);
        m_buttons << button;
        buttons->addWidget(button);
    }
    stack->addLayout(buttons);

    stack->addSpacing(16);
    stack->addWidget(makeDivider(Theme::gray(Theme::Opacity::border), this));
    stack->addSpacing(16);

    m_blockHolder = new QVBoxLayout;
    m_blockHolder->setContentsMargins(Theme::Metrics::none);
    stack->addLayout(m_blockHolder, 1);
    showSectionBlock();

    auto* footer = new QVBoxLayout;
    footer->setSpacing(8);
    footer->addWidget(makeDivider(Theme::gray(Theme::Opacity::border), this));
    auto* row = new QHBoxLayout;
    row->setContentsMargins(16, 0, 16, 16);
    row->setSpacing(8);
    m_profileCount = makeLabel(profileCountText(m_frame.availableProfiles().size()), 11, QFont::Normal,
                               Theme::black(Theme::Opacity::faintText), this);
    row->addWidget(m_profileCount);
    row->addStretch(1);
    m_refresh = new QPushButton(this);
    m_refresh->setObjectName(QStringLiteral("sidebarRefresh"));
    m_refresh->setCursor(Qt::PointingHandCursor);
    m_refresh->setToolTip(tr("Refresh"));
    m_refresh->setIcon(symbolIcon(QStringLiteral("arrow.clockwise"), Theme::black(Theme::Opacity::faintText), 12));
    m_refresh->setIconSize(QSize(12, 12));
    m_refresh->setFixedSize(20, 20);
    m_refresh->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
    connect(m_refresh, &QPushButton::clicked, this, [this] { m_loading.manualRefresh(); });
    row->addWidget(m_refresh);
    footer->addLayout(row);
    stack->addLayout(footer);

    connect(&m_frame, &FrameState::changed, this, &SectionSidebar::onFrameChanged);
}

QString SectionSidebar::profileCountText(qsizetype count)
{
    return QString::number(count) + QStringLiteral(" profile") + (count == 1 ? QString() : QStringLiteral("s"));
}

void SectionSidebar::onFrameChanged(FrameState::Field field)
{
    if (field == FrameState::Field::selectedSection) {
        for (SectionButton* button : m_buttons)
            button->setSelected(button->section() == m_frame.selectedSection());
        showSectionBlock();
    } else if (field == FrameState::Field::availableProfiles) {
        m_profileCount->setText(profileCountText(m_frame.availableProfiles().size()));
    }
}

void SectionSidebar::showSectionBlock()
{
    while (QLayoutItem* item = m_blockHolder->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    const SectionEntry& entry = sectionEntry(m_frame.selectedSection());
    m_block = m_buildBlock(entry.section, this);
    const bool fills = entry.sidebarBlockFills;
    m_blockHolder->addWidget(m_block, fills ? 1 : 0);
    if (!fills)
        m_blockHolder->addStretch(1);
}

} // namespace quorvi::ui
