#include "ui/shell/SectionRegistry.h"

#include <algorithm>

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

QList<SectionEntry> makeRegistry()
{
    return {
        SectionEntry{
            AppSection::chat, QStringLiteral("message"),
            [](MainWindowModel& model, QWidget* parent) -> QWidget* { return new ChatScreen(model, parent); },
            [](MainWindowModel& model, QWidget* parent) -> QWidget* { return new ChatSidebarBlock(model, parent); },
            true},
        SectionEntry{
            AppSection::history, QStringLiteral("clock.arrow.circlepath"),
            [](MainWindowModel& model, QWidget* parent) -> QWidget* { return new HistorySectionView(model, parent); },
            [](MainWindowModel& model, QWidget* parent) -> QWidget* { return new HistorySidebarBlock(model, parent); }},
        SectionEntry{
            AppSection::report, QStringLiteral("doc.text"),
            [](MainWindowModel& model, QWidget* parent) -> QWidget* { return new report::ReportPane(model, parent); },
            [](MainWindowModel& model, QWidget* parent) { return report::makeReportSidebarContent(model, parent); },
            true},
        SectionEntry{
            AppSection::settings, QStringLiteral("gear"),
            [](MainWindowModel& model, QWidget* parent) -> QWidget* { return new SettingsSectionView(model, parent); },
            [](MainWindowModel& model, QWidget* parent) -> QWidget* {
                return new SettingsSidebarBlock(model, parent);
            }},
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

} // namespace quorvi::ui
