#include "core/history/BrowserReader.h"

namespace quorvi {

QList<BrowsingEntry> BrowserReader::getDetailedHistory(const BrowserProfile& profile, qint64 limit,
                                                       qint64 offset) const
{
    return readHistory(profile, limit, offset).rows;
}

} // namespace quorvi
