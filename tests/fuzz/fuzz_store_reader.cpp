// The embedding store's JSON reader on any bytes: it decodes or refuses, and counting
// agrees with decoding. Read from a file, the bytes give what decoding them in memory gives,
// and a value taken for one whose end was cut off keeps elements that read back as such.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "core/ai/EmbeddingJson.h"

namespace {

void checkFileReading(const QByteArray& bytes, const std::optional<quorvi::StoredEmbeddings>& decoded)
{
    std::FILE* file = std::tmpfile();
    if (!file)
        return;
    const int fd = ::fileno(file);
    if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), file) != size_t(bytes.size())
        || std::fflush(file) != 0) {
        std::fclose(file);
        return;
    }
    using quorvi::EmbeddingJson::FileReading;
    for (const qsizetype window : {qsizetype(64), qsizetype(1) << 20}) {
        const FileReading read = quorvi::EmbeddingJson::readFile(fd, bytes.size(), true, window);
        if (decoded && (read.status != FileReading::Whole || read.count != decoded->size()))
            std::abort();
        if (read.status == FileReading::Whole && !decoded)
            std::abort();
        if (read.status == FileReading::Torn) {
            // What the repair leaves: the kept bytes and a closing bracket.
            const auto kept = quorvi::EmbeddingJson::decode(bytes.left(qsizetype(read.intactLength)) + "]");
            if (!kept || kept->size() != read.count || read.elements.size() != read.count)
                std::abort();
        }
    }
    std::fclose(file);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto decoded = quorvi::EmbeddingJson::decode(bytes);
    const auto counted = quorvi::EmbeddingJson::count(bytes);
    if (decoded.has_value() != counted.has_value() || (decoded && decoded->size() != *counted))
        std::abort();
    checkFileReading(bytes, decoded);
    return 0;
}
