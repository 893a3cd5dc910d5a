#pragma once

#include <QString>
#include <atomic>
#include <functional>
#include <optional>

#include "core/ai/EmbeddingStoreWrites.h"
#include "core/ai/StoredEmbeddings.h"

// Reading the stored embeddings' file, and writing its decoded cache.
namespace quorvi::embeddingstore {

struct LoadResult {
    FileIdentity identity;
    bool unreadable = false;
    // Read without mending: its end was cut off by an interrupted append (the elements and
    // count are the complete ones).
    bool torn = false;
    qsizetype count = 0;
    StoredEmbeddings elements;
    // Where the value's closing bracket stands when a new decoded cache is worth writing,
    // and the fingerprint of what comes before it when the read worked it out.
    std::optional<qint64> cacheCloseAt;
    std::optional<quint64> cacheFingerprint;
    // The system's time before the value's identity was taken for this read.
    qint64 readSinceNs = 0;
    // The read was given up midway: nothing but `identity` holds, and the file is as it was.
    bool abandoned = false;
};

// Writes the decoded cache of a value read earlier (see LoadResult), unless the value has
// changed since. Once `abandoned` is set, the write stops at its next step and leaves no
// file behind.
void writeCache(const QString& path, const StoredEmbeddings& elements, qint64 closeAt,
                std::optional<quint64> fingerprint, const FileIdentity& identity, qint64 readSinceNs,
                const std::atomic<bool>* abandoned = nullptr);

// Reads the stored value (only counting it without `decode`). A value whose end was cut off
// by an interrupted append keeps its complete elements: the file is mended on the spot
// (without `mend`, it is left as it is and the result says so). Once `abandoned` is set, the
// read stops at its next step (a slice of the decoded cache, a window of the value) and gives
// a result marked abandoned, mending nothing.
LoadResult load(const QString& path, bool decode, bool mend = true, const std::atomic<bool>* abandoned = nullptr);

// load() of the decoded copy whose end someone waits for: when it fails all the same (memory
// runs out, say), with one printed line, it gives an empty value that stays as it is on disk
// (not set aside) until it changes.
LoadResult loadForUse(const QString& path, const std::atomic<bool>* abandoned = nullptr);

// Tests hold or watch the decode: `hook`, when set, runs on the decoding thread as each
// loadForUse() begins. Not to be set while a decode runs.
void setDecodeHook(std::function<void()> hook);

} // namespace quorvi::embeddingstore
