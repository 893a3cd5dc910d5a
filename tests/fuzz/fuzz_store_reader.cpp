// The embedding store's JSON reader on any bytes: it decodes or refuses, and counting
// agrees with decoding.
#include <cstdint>
#include <cstdlib>

#include "core/ai/EmbeddingJson.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto decoded = quorvi::EmbeddingJson::decode(bytes);
    const auto counted = quorvi::EmbeddingJson::count(bytes);
    if (decoded.has_value() != counted.has_value() || (decoded && decoded->size() != *counted))
        std::abort();
    return 0;
}
