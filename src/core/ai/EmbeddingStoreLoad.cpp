/*
 * Reads the stored embeddings' file into a LoadResult and later writes its decoded cache. load()
 * takes the file's identity first. It takes the part a cache covers from the cache and reads only
 * the rest of the value. It starts over, at most three times, when the identity moved during the
 * read. A cut-off end is mended by truncating to the last complete element and writing a closing
 * bracket. loadForUse() turns anything load() throws into an empty result carrying the identity
 * taken beforehand.
 */
#include "core/ai/EmbeddingStoreLoad.h"

#include <QFile>
#include <QScopeGuard>

#include <exception>
#include <fcntl.h>
#include <unistd.h>

#include "core/ai/EmbeddingCache.h"
#include "core/ai/EmbeddingJson.h"
#include "core/platform/Console.h"
#include "core/platform/DurableFiles.h"

namespace quorvi::embeddingstore {

namespace {
// A function-local static, so the hook exists on first use; setDecodeHook() sets it and
// loadForUse() runs it.
std::function<void()>& decodeHook()
{
    static std::function<void()> hook;
    return hook;
}
} // namespace

void setDecodeHook(std::function<void()> hook)
{
    decodeHook() = std::move(hook);
}

void writeCache(const QString& path, const StoredEmbeddings& elements, qint64 closeAt,
                std::optional<quint64> fingerprint, const FileIdentity& identity, qint64 readSinceNs,
                const std::atomic<bool>* abandoned)
{
    // When the file cannot be opened, no cache is written.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    const QString cachePath = EmbeddingCache::pathFor(path);
    // Writes only while the file is still the one the elements were read from; otherwise the cache
    // would describe another value.
    if (identify(path) == identity) {
        try {
            EmbeddingCache::write(cachePath, elements, fd, closeAt, readSinceNs, fingerprint, abandoned);
        } catch (...) {
            // No memory for it, say: the cache is only a saving.
        }
        // Checked again because the value may have been replaced or appended to while the cache
        // was written; the stale cache is then removed.
        if (identify(path) != identity)
            QFile::remove(cachePath); // the value changed meanwhile
    }
    ::close(fd);
}

LoadResult load(const QString& path, bool decode, bool mend, const std::atomic<bool>* abandoned)
{
    LoadResult result;
    // Called after each slow step; on giving up it clears all but the identity, so no partly read
    // elements reach the caller.
    const auto givenUp = [abandoned, &result] {
        if (!abandoned || !abandoned->load(std::memory_order_relaxed))
            return false;
        const FileIdentity identity = result.identity;
        result = LoadResult();
        result.identity = identity;
        result.abandoned = true;
        return true;
    };
    // After a third failed attempt, the result holds only that attempt's identity and time, with
    // no elements.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (givenUp())
            return result;
        result = LoadResult();
        // Taken before the identity, so any change the clock dates after this time may have
        // happened during the read.
        result.readSinceNs = platform::fileClockNowNs();
        result.identity = identify(path);
        if (!result.identity.exists)
            return result;
        const QByteArray name = QFile::encodeName(path);
        // Opened read-write when allowed so a torn end can be mended; with read-only access,
        // ftruncate fails and closeAt becomes -1.
        int fd = ::open(name.constData(), O_RDWR | O_CLOEXEC);
        if (fd < 0)
            fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        // Closed as this attempt ends, also when reading throws (no memory for it, say).
        const auto closeFile = qScopeGuard([fd] { ::close(fd); });
        const qint64 size = result.identity.size;
        // The elements a cache holds of the value's first part, then only what follows it.
        const QString cachePath = EmbeddingCache::pathFor(path);
        std::optional<EmbeddingCache::Covered> cached;
        if (decode)
            cached = EmbeddingCache::read(cachePath, fd, size, abandoned);
        if (givenUp())
            return result;
        EmbeddingJson::FileReading reading;
        if (cached) {
            // Reads only from coveredLength on, so reading.count counts just the elements after
            // the cached part.
            reading = EmbeddingJson::readFile(fd, size, true, EmbeddingJson::kWindowBytes, cached->coveredLength,
                                              abandoned);
            if (givenUp())
                return result;
            if (reading.status == EmbeddingJson::FileReading::Unreadable)
                cached.reset(); // read it all below, as without a cache
        }
        // The number of elements after the cached part; it decides below whether a new cache is
        // worth writing.
        const qsizetype afterCache = cached ? reading.count : 0;
        if (!cached) {
            reading = EmbeddingJson::readFile(fd, size, decode, EmbeddingJson::kWindowBytes, 0, abandoned);
            if (givenUp())
                return result;
            if (reading.status == EmbeddingJson::FileReading::Unreadable && size > EmbeddingJson::kWindowBytes) {
                // A boundary between windows may have been guessed wrong: read it in one piece.
                reading = EmbeddingJson::readFile(fd, size, decode, qsizetype(size), 0, abandoned);
                if (givenUp())
                    return result;
            }
        } else {
            StoredEmbeddings tail = std::move(reading.elements);
            reading.elements = std::move(cached->elements);
            reading.elements.appendAll(std::move(tail));
            // With 1000 cached and 50 after, elements hold 1050 and count becomes 50 + (1050 - 50)
            // = 1050.
            reading.count += reading.elements.size() - afterCache;
        }
        if (identify(path) != result.identity)
            continue; // changed while reading
        qint64 closeAt = reading.closeAt;
        // Left torn: closeAt -1 keeps any cache from being written for this value.
        if (reading.status == EmbeddingJson::FileReading::Torn && !mend) {
            result.torn = true;
            closeAt = -1;
        } else if (reading.status == EmbeddingJson::FileReading::Torn) {
            const qint64 end = reading.intactLength;
            // If truncating, bracketing or syncing fails, closeAt -1 skips the cache; the identity
            // is taken again either way.
            if (::ftruncate(fd, end) == 0 && ::pwrite(fd, "]", 1, end) == 1 && ::fdatasync(fd) == 0) {
                platform::printLine(QStringLiteral("Stored embeddings ended in an unfinished write; kept the %1 "
                                                   "complete elements and repaired the file")
                                        .arg(reading.count));
                closeAt = end;
            } else {
                closeAt = -1;
            }
            result.identity = identify(path);
        }
        // A new cache when there is none for this value or much was appended after it; it is
        // written once the elements have been handed over.
        if (decode && reading.status != EmbeddingJson::FileReading::Unreadable && closeAt > 0
            && !reading.elements.isEmpty() && (!cached || afterCache > reading.count / 8)) {
            result.cacheCloseAt = closeAt;
            // Worked out while reading only when the read started at the value's beginning.
            if (!cached)
                result.cacheFingerprint = reading.fingerprint;
        }
        result.unreadable = reading.status == EmbeddingJson::FileReading::Unreadable;
        result.count = reading.count;
        result.elements = std::move(reading.elements);
        return result;
    }
    return result;
}

LoadResult loadForUse(const QString& path, const std::atomic<bool>* abandoned)
{
    if (const std::function<void()>& hook = decodeHook())
        hook();
    // Taken before the read, so a failed read still reports the identity of what was on disk.
    const FileIdentity identity = identify(path);
    QString reason;
    try {
        return load(path, true, true, abandoned);
    } catch (const std::exception& e) {
        reason = QString::fromLocal8Bit(e.what());
    } catch (...) {
        reason = QStringLiteral("unknown error");
    }
    platform::printLine(
        QStringLiteral("Stored embeddings could not be read (%1); they were left as they were").arg(reason));
    LoadResult result;
    result.identity = identity;
    return result;
}

} // namespace quorvi::embeddingstore
