#include "core/state/FrameState.h"

namespace quorvi {

FrameState::FrameState(std::optional<SupportedBrowser> preferredBrowser, QList<AdvancedBrowsingEntry> preloadedData,
                       qint64 totalEntryCount, QObject* parent)
    : QObject(parent)
    , m_preferredBrowser(preferredBrowser)
    , m_preloadedData(std::move(preloadedData))
    , m_totalEntryCount(totalEntryCount)
{
}

} // namespace quorvi
