#include "core/state/MainWindowState.h"

#include "core/platform/Clock.h"

namespace quorvi {

MainWindowState::MainWindowState(std::optional<SupportedBrowser> preferredBrowser,
                                 QList<AdvancedBrowsingEntry> preloadedData, qint64 totalEntryCount,
                                 QObject* parent)
    : QObject(parent)
    , m_preferredBrowser(preferredBrowser)
    , m_preloadedData(std::move(preloadedData))
    , m_totalEntryCount(totalEntryCount)
    , m_lastRefreshTime(platform::Clock::current())
{
}

} // namespace quorvi
