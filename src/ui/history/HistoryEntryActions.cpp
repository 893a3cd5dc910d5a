#include "ui/history/HistoryEntryActions.h"

#include "core/state/HistoryBrowsing.h"
#include "ui/components/DesktopActions.h"

namespace quorvi::ui::history {

void copyEntryUrl(const QString& urlText)
{
    DesktopActions::instance().copyText(urlText);
}

void openEntryUrl(const QString& urlText)
{
    if (const auto url = HistoryBrowsing::webUrlForOpening(urlText))
        DesktopActions::instance().openUrl(*url);
}

} // namespace quorvi::ui::history
