#pragma once

#include <QString>
#include <atomic>
#include <deque>
#include <optional>
#include <vector>

#include "core/ai/StoredEmbeddings.h"

namespace quorvi::EmbeddingCache {

// A decoded copy of the stored embeddings kept in a binary file beside their JSON, so a
// later start reads the vectors instead of parsing their text. It is disposable: it belongs
// to the first `coveredLength` bytes of the JSON (its "[" and every element it holds, up to
// where its closing bracket stood), and is used only while the JSON still begins with
// exactly them. Elements appended since are read from the JSON after that point. A missing,
// damaged or stale cache is ignored and written anew; the JSON is always the only copy that
// counts.
//
// Whether the JSON still begins with those bytes is told without reading them all: while it
// is the same file (device and inode) that the cache was made from and its change time is
// still the one the cache records (as of the cache's making or of the application's own
// appends since, which write only past the covered part; a rewrite replaces the file), the
// covered bytes near its start and its end are compared. Another file (a copy, or a new one
// given the same inode) and a file that something else has written to are compared by a
// fingerprint of all covered bytes.
//
// A change time tells of a later change only when that change falls in a later step of the
// file system's clock: an edit made in the same step keeps it. So the cache also records
// when its change time was taken, and a change time that was not at least
// kChangeTimeGrainNs old then is not trusted: all covered bytes are compared, and a cache
// they match records the change time again with the moment of that comparison. A cache
// made long after the JSON was last written, the usual case, is checked at its ends alone;
// one made or stamped right after a write (the application's own appends included) costs
// one full comparison at the next read.
//
// Every count and length the cache's header gives is held against the bytes that must hold
// it before anything is allocated for it; a cache that fails any check is taken for absent.

// How old a change time must be when it is taken for the change time alone to show every
// later change: file systems keep times as coarse as two seconds (FAT; ext4 with small
// inodes and HFS+ keep whole seconds, others a tick of the kernel's clock), and the kernel's
// clock for file times lags the system's by up to a tick.
constexpr qint64 kChangeTimeGrainNs = qint64(3) * 1000 * 1000 * 1000;

struct Covered {
    StoredEmbeddings elements;
    qint64 coveredLength = 0;
};

// The cache file begins with this header; the elements' records with their identifiers and
// documents follow, then the vectors (from the next multiple of 8 bytes).
struct Header {
    char magic[8];
    quint64 byteOrder;
    qint64 coveredLength;
    quint64 jsonFingerprint; // of all covered bytes
    quint64 jsonDevice;      // the file the cache was made from
    quint64 jsonInode;
    qint64 jsonChangedNs; // its change time, as of the cache's making or the application's own appends
    qint64 jsonStampedNs; // the system's time before that change time was taken (or the change time itself)
    quint64 jsonEdges;    // of the covered bytes near its start and near its end
    qint64 count;
    qint64 valueCount;
    qint64 metaBytes;
    quint64 metaHash;
    quint64 valuesHash;
    quint64 headerHash; // of everything above
};

// The fingerprint a whole header carries in `headerHash`.
quint64 headerHash(const Header& header);

// The path of the cache that belongs to a stored value's file.
QString pathFor(const QString& jsonPath);

// A fingerprint of the first `length` bytes of an open file, read in slices on several
// threads; nothing when they cannot be read.
std::optional<quint64> fingerprint(int fd, qint64 length);

// The same fingerprint worked out from the file's bytes as they are read from its start, in
// order, so that a reader that reads them anyway need not read them again.
class Fingerprinter {
public:
    // A slice of fed bytes whose hash is still to be worked out where they were fed.
    class Pending {
    public:
        // May run on any thread, each pending slice once.
        void run() const;

    private:
        friend class Fingerprinter;
        const char* m_bytes = nullptr;
        quint64 m_index = 0;
        quint64* m_hash = nullptr;
    };

    // Takes the next `size` bytes. The slices they complete are hashed here; with `later`,
    // those that lie whole in `bytes` are added to it instead, to be run while `bytes` stay
    // where they are, and before finish().
    void feed(const char* bytes, qint64 size, std::vector<Pending>* later = nullptr);
    // Of the first `length` bytes fed; what is no longer at hand of them is read again from
    // the open file `fd`. Nothing when they were not all fed or cannot be read.
    std::optional<quint64> finish(qint64 length, int fd) const;

private:
    std::vector<char> m_current;  // the slice being fed, when it came in pieces
    std::deque<quint64> m_hashes; // of the whole slices fed (a hash stays where it is)
    qint64 m_fed = 0;
};

// The cached elements, when the cache is whole and the open JSON file (of `jsonSize` bytes)
// still begins with the bytes it covers. Once `abandoned` is set, the read stops at its next
// slice and gives nothing.
std::optional<Covered> read(const QString& cachePath, int jsonFd, qint64 jsonSize,
                            const std::atomic<bool>* abandoned = nullptr);

// Writes the cache for the first `coveredLength` bytes of the open JSON file, which hold
// exactly `elements`; written beside and renamed into place. `jsonFingerprint`, when known,
// is fingerprint(jsonFd, coveredLength) (otherwise it is worked out here), of the file as it
// is now: the caller makes sure it has not changed since, not even in its change time.
// `readSinceNs` is the platform::fileClockNowNs() taken before the file's status was first
// taken for the reading that `elements` and the fingerprint come from. False when it cannot
// be written (nothing else depends on it), or when `abandoned` was set before its end: it
// is then given up at the next step, and its temporary file removed. All of it runs on the
// calling thread, the fingerprint included: a write in the background takes none of the
// store's threads (EmbeddingThreads::pool()) from a search or a decode.
bool write(const QString& cachePath, const StoredEmbeddings& elements, int jsonFd, qint64 coveredLength,
           qint64 readSinceNs, std::optional<quint64> jsonFingerprint = std::nullopt,
           const std::atomic<bool>* abandoned = nullptr);

// After the application's own write past the covered part of the open JSON file: a cache
// that was current for it just before (when its change time was `changedBeforeNs`) stays
// current, its covered bytes compared in full once at the next read (the new change time
// is as recent as can be). Any other cache is left as it is.
void noteOwnWrite(const QString& cachePath, int jsonFd, qint64 changedBeforeNs);

} // namespace quorvi::EmbeddingCache
