// Domain, category and relative-time helpers on any text and any instant.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/history/UrlHelpers.h"
#include "core/platform/DateTexts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qint64 micros = 0;
    if (size >= sizeof micros) {
        std::memcpy(&micros, data, sizeof micros);
        data += sizeof micros;
        size -= sizeof micros;
    }
    const QString url = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    quorvi::extractDomain(url);
    if (!quorvi::categoryNames().contains(quorvi::categorizeURL(url)))
        std::abort();
    quorvi::DateTexts::timeAgo(quorvi::Timestamp::fromUnixMicros(micros));
    return 0;
}
