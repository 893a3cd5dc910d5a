#include "ui/shell/SectionRegistry.h"

#include <algorithm>

#include "core/state/MainWindowModel.h"
#include "ui/chat/ChatScreen.h"
#include "ui/chat/ChatSidebarBlock.h"
#include "ui/history/HistorySectionView.h"
#include "ui/history/HistorySidebarBlock.h"
#include "ui/report/ReportPane.h"
#include "ui/report/ReportSidebarBlock.h"
#include "ui/settings/SettingsSectionView.h"
#include "ui/settings/SettingsSidebarBlock.h"

namespace quorvi::ui {

namespace {

// Each builder hands its view the parts of the window's model the view works on.
QWidget* chatView(MainWindowModel& model, QWidget* parent)
{
    return new ChatScreen(model.chatState(), model.aiState(), model.historyState(), model.chat(), parent);
}

QWidget* chatBlock(MainWindowModel& model, QWidget* parent)
{
    return new ChatSidebarBlock(model.chatState(), model.aiState(), model.chat(), model.frameState(), parent);
}

QWidget* historyView(MainWindowModel& model, QWidget* parent)
{
    return new HistorySectionView(model.historyState(), model.historyBrowsing(), model.historyLoading(), parent);
}

QWidget* historyBlock(MainWindowModel& model, QWidget* parent)
{
    return new HistorySidebarBlock(model.historyState(), model.historyBrowsing(), parent);
}

QWidget* reportView(MainWindowModel& model, QWidget* parent)
{
    return new report::ReportPane(model.reportState(), model.reports(), parent);
}

QWidget* reportBlock(MainWindowModel& model, QWidget* parent)
{
    return report::makeReportSidebarContent(model.reportState(), model.reports(), model.historyState(),
                                            model.historyBrowsing(), model.frameState(), parent);
}

QWidget* settingsView(MainWindowModel& model, QWidget* parent)
{
    return new SettingsSectionView(model.frameState(), model.aiState(), model.historyLoading(), model.embeddingEngine(),
                                   model.chat(), parent);
}

QWidget* settingsBlock(MainWindowModel& model, QWidget* parent)
{
    return new SettingsSidebarBlock(model.embeddingEngine(), model.historyLoading(), model.chat(), parent);
}

QList<SectionEntry> makeRegistry()
{
    return {
        SectionEntry{AppSection::chat, QStringLiteral("message"), chatView, chatBlock, true},
        SectionEntry{AppSection::history, QStringLiteral("clock.arrow.circlepath"), historyView, historyBlock},
        SectionEntry{AppSection::report, QStringLiteral("doc.text"), reportView, reportBlock, true},
        SectionEntry{AppSection::settings, QStringLiteral("gear"), settingsView, settingsBlock},
    };
}

} // namespace

const QList<SectionEntry>& sectionRegistry()
{
    static const QList<SectionEntry> registry = makeRegistry();
    return registry;
}

const SectionEntry& sectionEntry(AppSection section)
{
    const QList<SectionEntry>& registry = sectionRegistry();
    const auto it = std::find_if(registry.cbegin(), registry.cend(),
                                 [section](const SectionEntry& e) { return e.section == section; });
    Q_ASSERT(it != registry.cend());
    return *it;
}

std::function<QWidget*(AppSection section, QWidget* parent)> sidebarBlockBuilder(MainWindowModel& model)
{
    return [&model](AppSection section, QWidget* parent) { return sectionEntry(section).sidebarBlock(model, parent); };
}

} // namespace quorvi::ui
