#include "core/ai/EmbeddingCache.h"
#include "core/ai/EmbeddingThreads.h"
#include "core/platform/DurableFiles.h"
#include "core/platform/PacedWrites.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace quorvi::EmbeddingCache {

namespace {

// Bytes are fingerprinted in slices of this size, each on its own, so that large files are
// fingerprinted on several threads; the slices' fingerprints are then fingerprinted in order.
constexpr qint64 kSlice = qint64(4) << 20;

constexpr char kMagic[8] = {'Q', 'V', 'E', 'M', 'B', 'C', '0', '4'};

// The bytes at either end of the covered part that are compared when the JSON is still the
// same file, changed since only by the application's appends past the covered part.
constexpr qint64 kEdge = qint64(64) << 10;
// Bytes of what is kept of the elements written at a time.
constexpr qsizetype kMetaPiece = qsizetype(1) << 20;
constexpr quint64 kByteOrder = 0x0102030405060708ULL;
// The fixed part of an element's record among the identifiers and documents: its dimension,
// norm, time and the lengths of its identifier and document.
constexpr qint64 kRecordBytes = 8 + 8 + 8 + 4 + 4;

constexpr quint64 kP1 = 0x9E3779B185EBCA87ULL;
constexpr quint64 kP2 = 0xC2B2AE3D27D4EB4FULL;
constexpr quint64 kP3 = 0x165667B19E3779F9ULL;

inline quint64 rotl(quint64 x, int r)
{
    return (x << r) | (x >> (64 - r));
}

inline quint64 mix(quint64 acc, quint64 in)
{
    acc += in * kP2;
    return rotl(acc, 31) * kP1;
}

// A fast 64-bit fingerprint of a byte run, fed in pieces of any size (the same fingerprint
// however it is cut); it tells changed bytes apart, it is no protection against someone who
// wants a collision (who could change the JSON itself anyway).
class StreamingHash {
public:
    explicit StreamingHash(quint64 seed)
        : m_lanes{seed + kP1 + kP2, seed + kP2, seed, seed - kP1}
    {
    }

    void feed(const char* p, size_t n)
    {
        m_length += n;
        if (m_carried > 0) {
            const size_t k = std::min(n, 32 - m_carried);
            std::memcpy(m_carry + m_carried, p, k);
            m_carried += k;
            p += k;
            n -= k;
            if (m_carried < 32)
                return;
            mixBlock(m_lanes, m_carry);
            m_carried = 0;
        }
        // The lanes in locals: stores to members could alias the bytes read, and would be
        // made every block.
        quint64 lanes[4];
        std::memcpy(lanes, m_lanes, sizeof lanes);
        for (; n >= 32; p += 32, n -= 32)
            mixBlock(lanes, p);
        std::memcpy(m_lanes, lanes, sizeof lanes);
        std::memcpy(m_carry, p, n);
        m_carried = n;
    }

    quint64 finish() const
    {
        quint64 h = rotl(m_lanes[0], 1) + rotl(m_lanes[1], 7) + rotl(m_lanes[2], 12) + rotl(m_lanes[3], 18);
        size_t i = 0;
        for (; i + 8 <= m_carried; i += 8) {
            quint64 w;
            std::memcpy(&w, m_carry + i, 8);
            h ^= mix(0, w);
            h = rotl(h, 27) * kP1 + kP3;
        }
        for (; i < m_carried; ++i) {
            h ^= quint64(static_cast<unsigned char>(m_carry[i])) * kP3;
            h = rotl(h, 11) * kP1;
        }
        h ^= quint64(m_length);
        h ^= h >> 33;
        h *= kP2;
        h ^= h >> 29;
        h *= kP3;
        h ^= h >> 32;
        return h;
    }

private:
    static void mixBlock(quint64 (&lanes)[4], const char* p)
    {
        quint64 w[4];
        std::memcpy(w, p, 32);
        for (int k = 0; k < 4; ++k)
            lanes[k] = mix(lanes[k], w[k]);
    }

    quint64 m_lanes[4];
    char m_carry[32] = {};
    size_t m_carried = 0;
    size_t m_length = 0;
};

// The fingerprint of a byte run in memory.
quint64 hashBytes(const char* p, size_t n, quint64 seed)
{
    StreamingHash hash(seed);
    hash.feed(p, n);
    return hash.finish();
}

quint64 combine(const std::vector<quint64>& slices, qint64 length)
{
    std::vector<quint64> all = slices;
    all.push_back(quint64(length));
    return hashBytes(reinterpret_cast<const char*>(all.data()), all.size() * sizeof(quint64), 1);
}

bool preadAll(int fd, char* into, qint64 size, qint64 offset)
{
    while (size > 0) {
        const ssize_t n = ::pread(fd, into, size_t(size), offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        into += n;
        size -= n;
        offset += n;
    }
    return true;
}

// Reads `length` bytes from `offset` of the file in slices on several threads (with `alone`,
// on the calling thread only), into `target` when given (else each slice into a buffer of its
// own), and hashes them as combine() does. Nothing when a slice cannot be read, or once
// `abandoned` is set (the slices not begun by then are not read).
std::optional<quint64> readHashed(int fd, qint64 offset, qint64 length, char* target,
                                  const std::atomic<bool>* abandoned = nullptr, bool alone = false)
{
    const qint64 slices = (length + kSlice - 1) / kSlice;
    std::vector<quint64> hashes(static_cast<size_t>(slices));
    std::vector<char> failed(static_cast<size_t>(slices), 0);
    const auto readSlice = [&](qint64 k) {
        if (abandoned && abandoned->load(std::memory_order_relaxed)) {
            failed[size_t(k)] = 1;
            return;
        }
        const qint64 start = k * kSlice;
        const qint64 n = std::min(kSlice, length - start);
        std::unique_ptr<char[]> own;
        if (!target)
            own.reset(new char[size_t(n)]);
        char* into = target ? target + start : own.get();
        if (!preadAll(fd, into, n, offset + start)) {
            failed[size_t(k)] = 1;
            return;
        }
        hashes[size_t(k)] = hashBytes(into, size_t(n), quint64(k));
    };
    if (alone) {
        for (qint64 k = 0; k < slices; ++k)
            readSlice(k);
    } else {
        EmbeddingThreads::forEach(slices, readSlice);
    }
    for (const char f : failed) {
        if (f)
            return std::nullopt;
    }
    return combine(hashes, length);
}

qint64 valuesOffset(qint64 metaBytes)
{
    return (qint64(sizeof(Header)) + metaBytes + 7) / 8 * 8;
}

template <typename T> void put(QByteArray& out, T value)
{
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

template <typename T> bool get(const char*& p, const char* end, T* value)
{
    if (end - p < qint64(sizeof(T)))
        return false;
    std::memcpy(value, p, sizeof(T));
    p += sizeof(T);
    return true;
}

// A fingerprint of the covered part's first and last bytes; nothing when they cannot be read.
std::optional<quint64> edgesFingerprint(int fd, qint64 length)
{
    const qint64 head = std::min(kEdge, length);
    const qint64 tailStart = std::max(head, length - kEdge);
    std::vector<char> bytes(size_t(head + (length - tailStart)));
    if (!preadAll(fd, bytes.data(), head, 0) || !preadAll(fd, bytes.data() + head, length - tailStart, tailStart))
        return std::nullopt;
    return hashBytes(bytes.data(), bytes.size(), quint64(length));
}

bool isMadeFrom(const Header& h, const struct stat& json)
{
    return quint64(json.st_dev) == h.jsonDevice && quint64(json.st_ino) == h.jsonInode;
}

// Whether the recorded change time was old enough when it was taken that any later change
// has moved it (the header's values may be anything).
bool changeTimeIsSettled(const Header& h)
{
    return h.jsonStampedNs > h.jsonChangedNs
        && quint64(h.jsonStampedNs) - quint64(h.jsonChangedNs) >= quint64(kChangeTimeGrainNs);
}

enum class Coverage {
    none,      // the JSON no longer begins with the covered bytes
    byEnds,    // the same file, unchanged but for appends: its covered part's ends compared
    byContent, // every covered byte compared
};

// Whether the open JSON file (whose status, taken before any of its bytes are read, is `st`)
// still begins with the bytes the cache covers.
Coverage coversJson(const Header& h, int jsonFd, const struct stat& st, const std::atomic<bool>* abandoned)
{
    if (isMadeFrom(h, st) && platform::changeTimeNs(st) == h.jsonChangedNs && changeTimeIsSettled(h)) {
        // The same file, written since only by the application's appends past the covered
        // part (or not at all).
        const std::optional<quint64> edges = edgesFingerprint(jsonFd, h.coveredLength);
        return edges && *edges == h.jsonEdges ? Coverage::byEnds : Coverage::none;
    }
    // Another file (a copy, a replacement given the same inode), one written to by something
    // else, or one whose change time could hide an edit made in the same step of its clock:
    // only its bytes can tell.
    const std::optional<quint64> json = readHashed(jsonFd, 0, h.coveredLength, nullptr, abandoned);
    return json && *json == h.jsonFingerprint ? Coverage::byContent : Coverage::none;
}

bool isWhole(const Header& h)
{
    return std::memcmp(h.magic, kMagic, sizeof kMagic) == 0 && h.byteOrder == kByteOrder
        && h.headerHash == headerHash(h);
}

// Records the JSON file's change time `changedNs`, taken after the system's time was
// `stampedNs`, in the cache's header, when the header is whole, belongs to that file and
// still records `expectedNs`. A header that a crash leaves half written fails its check,
// and the cache is then read as absent.
void restamp(const QString& cachePath, const struct stat& json, qint64 expectedNs, qint64 changedNs, qint64 stampedNs)
{
    const int fd = ::open(QFile::encodeName(cachePath).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return;
    Header h;
    if (preadAll(fd, reinterpret_cast<char*>(&h), sizeof h, 0) && isWhole(h) && isMadeFrom(h, json)
        && h.jsonChangedNs == expectedNs) {
        h.jsonChangedNs = changedNs;
        h.jsonStampedNs = stampedNs;
        h.headerHash = headerHash(h);
        const ssize_t n = ::pwrite(fd, &h, sizeof h, 0);
        (void)n; // a header not written keeps its older time: the next read checks every byte
    }
    ::close(fd);
}

// read(), which throws when the memory for a cache cannot be had.
std::optional<Covered> readChecked(const QString& cachePath, int jsonFd, qint64 jsonSize,
                                   const std::atomic<bool>* abandoned);

} // namespace

quint64 headerHash(const Header& h)
{
    return hashBytes(reinterpret_cast<const char*>(&h), offsetof(Header, headerHash), 2);
}

QString pathFor(const QString& jsonPath)
{
    const QFileInfo info(jsonPath);
    return info.dir().filePath(QStringLiteral(".") + info.fileName() + QStringLiteral(".decoded"));
}

std::optional<quint64> fingerprint(int fd, qint64 length)
{
    if (length < 0)
        return std::nullopt;
    return readHashed(fd, 0, length, nullptr);
}

std::optional<Covered> read(const QString& cachePath, int jsonFd, qint64 jsonSize, const std::atomic<bool>* abandoned)
{
    try {
        return readChecked(cachePath, jsonFd, jsonSize, abandoned);
    } catch (...) {
        return std::nullopt; // no memory for it, say: the JSON is read instead
    }
}

namespace {

std::optional<Covered> readChecked(const QString& cachePath, int jsonFd, qint64 jsonSize,
                                   const std::atomic<bool>* abandoned)
{
    const int fd = ::open(QFile::encodeName(cachePath).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    const auto closeOnReturn = std::unique_ptr<int, void (*)(int*)>(new int(fd), [](int* f) {
        ::close(*f);
        delete f;
    });
    struct stat st;
    struct stat json;
    Header h;
    const qint64 checkedSinceNs = platform::fileClockNowNs();
    if (::fstat(fd, &st) != 0 || ::fstat(jsonFd, &json) != 0 || !preadAll(fd, reinterpret_cast<char*>(&h), sizeof h, 0))
        return std::nullopt;
    // Every count and length within what holds it: the cache file's bytes, the records among
    // them, and the JSON (each value there takes a digit and a separator at least).
    if (!isWhole(h) || h.count < 1 || h.valueCount < 0 || h.metaBytes < 0 || h.coveredLength < 2
        || h.coveredLength > jsonSize || h.valueCount > (qint64(1) << 40) || h.metaBytes > (qint64(1) << 40)
        || qint64(st.st_size) != valuesOffset(h.metaBytes) + h.valueCount * qint64(sizeof(double))
        || h.count > h.metaBytes / kRecordBytes || h.valueCount > h.coveredLength / 2)
        return std::nullopt;
    // Is the JSON still what the cache was made from?
    const Coverage coverage = coversJson(h, jsonFd, json, abandoned);
    if (coverage == Coverage::none)
        return std::nullopt;

    // The identifiers and documents stay where they lie in this block.
    std::shared_ptr<char[]> meta(new char[size_t(std::max<qint64>(h.metaBytes, 1))]);
    if (!preadAll(fd, meta.get(), h.metaBytes, sizeof h) || hashBytes(meta.get(), size_t(h.metaBytes), 3) != h.metaHash)
        return std::nullopt;

    // The vectors straight into their place, a slice at a time on several threads.
    const qint64 valueBytes = h.valueCount * qint64(sizeof(double));
    std::shared_ptr<double[]> values = StoredEmbeddings::allocateValues(qsizetype(h.valueCount));
    char* target = reinterpret_cast<char*>(values.get());
    const std::optional<quint64> valuesHash
        = readHashed(fd, valuesOffset(h.metaBytes), valueBytes, target, abandoned);
    if (!valuesHash || *valuesHash != h.valuesHash)
        return std::nullopt;

    std::vector<qsizetype> dimensions;
    std::vector<double> norms;
    std::vector<Timestamp> stamps;
    std::vector<StoredEmbeddings::Span> ids;
    std::vector<StoredEmbeddings::Span> texts;
    dimensions.reserve(size_t(h.count));
    norms.reserve(size_t(h.count));
    stamps.reserve(size_t(h.count));
    ids.reserve(size_t(h.count));
    texts.reserve(size_t(h.count));
    const char* const begin = meta.get();
    const char* p = begin;
    const char* end = p + h.metaBytes;
    qint64 total = 0;
    for (qint64 i = 0; i < h.count; ++i) {
        qint64 dimension = 0, micros = 0;
        double norm = 0;
        qint32 idBytes = 0, textBytes = 0;
        if (!get(p, end, &dimension) || !get(p, end, &norm) || !get(p, end, &micros) || !get(p, end, &idBytes)
            || !get(p, end, &textBytes) || dimension < 0 || idBytes < 0 || textBytes < 0
            || end - p < qint64(idBytes) + qint64(textBytes) || dimension > h.valueCount - total)
            return std::nullopt;
        total += dimension;
        dimensions.push_back(qsizetype(dimension));
        norms.push_back(norm);
        stamps.push_back(Timestamp::fromUnixMicros(micros));
        ids.push_back({qint64(p - begin), idBytes, 0});
        p += idBytes;
        texts.push_back({qint64(p - begin), textBytes, 0});
        p += textBytes;
    }
    if (p != end || total != h.valueCount)
        return std::nullopt;
    // The file it was made from, read whole after a change from elsewhere or a recent one,
    // is found unchanged where the cache covers it: once that change time is settled, later
    // reads need not read it whole again.
    if (coverage == Coverage::byContent && isMadeFrom(h, json))
        restamp(cachePath, json, h.jsonChangedNs, platform::changeTimeNs(json), checkedSinceNs);
    Covered covered;
    covered.coveredLength = h.coveredLength;
    covered.elements = StoredEmbeddings::adopt(std::move(values), qsizetype(h.valueCount), std::move(dimensions),
                                               std::move(norms), std::move(meta), qsizetype(h.metaBytes),
                                               std::move(ids), std::move(texts), std::move(stamps));
    return covered;
}

} // namespace

void Fingerprinter::Pending::run() const
{
    *m_hash = hashBytes(m_bytes, size_t(kSlice), m_index);
}

void Fingerprinter::feed(const char* bytes, qint64 size, std::vector<Pending>* later)
{
    while (size > 0) {
        if (m_current.empty() && size >= kSlice) {
            // A whole slice where the caller has it: hashed there, without a copy.
            Pending slice;
            slice.m_bytes = bytes;
            slice.m_index = quint64(m_hashes.size());
            slice.m_hash = &m_hashes.emplace_back(0);
            if (later)
                later->push_back(slice);
            else
                slice.run();
            bytes += kSlice;
            size -= kSlice;
            m_fed += kSlice;
            continue;
        }
        if (m_current.capacity() < size_t(kSlice))
            m_current.reserve(size_t(kSlice));
        const qint64 n = std::min(size, kSlice - qint64(m_current.size()));
        m_current.insert(m_current.end(), bytes, bytes + n);
        bytes += n;
        size -= n;
        m_fed += n;
        if (qint64(m_current.size()) == kSlice) {
            m_hashes.push_back(hashBytes(m_current.data(), m_current.size(), quint64(m_hashes.size())));
            m_current.clear();
        }
    }
}

std::optional<quint64> Fingerprinter::finish(qint64 length, int fd) const
{
    if (length < 0 || length > m_fed)
        return std::nullopt;
    const size_t whole = size_t(length / kSlice);
    const qint64 rest = length % kSlice;
    std::vector<quint64> hashes(m_hashes.begin(), m_hashes.begin() + qsizetype(whole));
    if (rest > 0) {
        // The slice that holds the last bytes: the one being fed, else read again.
        if (whole == m_hashes.size()) {
            hashes.push_back(hashBytes(m_current.data(), size_t(rest), quint64(whole)));
        } else {
            std::vector<char> slice(static_cast<size_t>(rest));
            if (!preadAll(fd, slice.data(), rest, qint64(whole) * kSlice))
                return std::nullopt;
            hashes.push_back(hashBytes(slice.data(), slice.size(), quint64(whole)));
        }
    }
    return combine(hashes, length);
}

bool write(const QString& cachePath, const StoredEmbeddings& elements, int jsonFd, qint64 coveredLength,
           qint64 readSinceNs, std::optional<quint64> jsonFingerprint, const std::atomic<bool>* abandoned)
{
    const auto goesOn = [abandoned] { return !abandoned || !abandoned->load(); };
    if (elements.isEmpty() || !goesOn())
        return false;
    // The change time before any byte is read, so that a change while they are read shows.
    struct stat st;
    if (::fstat(jsonFd, &st) != 0)
        return false;
    // Worked out here when not known, on this thread alone.
    const std::optional<quint64> json = jsonFingerprint ? jsonFingerprint
        : coveredLength >= 0 ? readHashed(jsonFd, 0, coveredLength, nullptr, abandoned, true)
                             : std::nullopt;
    const std::optional<quint64> edges = edgesFingerprint(jsonFd, coveredLength);
    if (!json || !edges || !goesOn())
        return false;
    Header h{};
    std::memcpy(h.magic, kMagic, sizeof kMagic);
    h.byteOrder = kByteOrder;
    h.coveredLength = coveredLength;
    h.jsonFingerprint = *json;
    h.jsonDevice = quint64(st.st_dev);
    h.jsonInode = quint64(st.st_ino);
    h.jsonChangedNs = platform::changeTimeNs(st);
    h.jsonStampedNs = readSinceNs;
    h.jsonEdges = *edges;
    h.count = elements.size();

    for (qsizetype i = 0; i < elements.size(); ++i)
        h.valueCount += elements.dimension(i);

    const auto writeBody = [&](int fd) {
        // Hundreds of megabytes for a large store: written a step at a time, each on the disk
        // before the next, so the program's own reads meanwhile never wait behind them all.
        platform::PacedFileWriter paced(fd);
        // The header is written again at the end, once its fingerprints are known.
        bool ok = paced.write(reinterpret_cast<const char*>(&h), sizeof h);
        // What is kept of each element, written a piece at a time: for a large store tens of
        // megabytes that need never be in memory at once.
        StreamingHash metaHash(3);
        h.metaBytes = 0;
        QByteArray meta;
        meta.reserve(kMetaPiece + 4096);
        const auto flushMeta = [&] {
            metaHash.feed(meta.constData(), size_t(meta.size()));
            h.metaBytes += meta.size();
            ok = ok && goesOn() && paced.write(meta.constData(), size_t(meta.size()));
            meta.resize(0);
        };
        for (qsizetype i = 0; i < elements.size() && ok; ++i) {
            const QByteArrayView id = elements.utf8Id(i);
            const QByteArrayView text = elements.utf8Text(i);
            put(meta, qint64(elements.dimension(i)));
            put(meta, elements.norm(i));
            put(meta, elements.timestamp(i).unixMicros());
            put(meta, qint32(id.size()));
            put(meta, qint32(text.size()));
            meta.append(id);
            meta.append(text);
            if (meta.size() >= kMetaPiece)
                flushMeta();
        }
        flushMeta();
        h.metaHash = metaHash.finish();
        meta.fill('\0', valuesOffset(h.metaBytes) - qint64(sizeof h) - h.metaBytes);
        ok = ok && paced.write(meta.constData(), size_t(meta.size()));
        // The vectors, fingerprinted in the slices the reader uses.
        std::vector<quint64> hashes;
        std::unique_ptr<char[]> slice(new char[size_t(kSlice)]);
        qint64 filled = 0;
        const auto flushSlice = [&] {
            hashes.push_back(hashBytes(slice.get(), size_t(filled), quint64(hashes.size())));
            ok = ok && goesOn() && paced.write(slice.get(), size_t(filled));
            filled = 0;
        };
        for (qsizetype i = 0; i < elements.size() && ok; ++i) {
            const char* v = reinterpret_cast<const char*>(elements.vector(i));
            qint64 left = qint64(elements.dimension(i)) * qint64(sizeof(double));
            while (left > 0) {
                const qint64 n = std::min(left, kSlice - filled);
                std::memcpy(slice.get() + filled, v, size_t(n));
                filled += n;
                v += n;
                left -= n;
                if (filled == kSlice)
                    flushSlice();
            }
        }
        if (filled > 0)
            flushSlice();
        if (!ok || !goesOn() || !paced.finish())
            return false;
        h.valuesHash = combine(hashes, h.valueCount * qint64(sizeof(double)));
        h.headerHash = headerHash(h);
        // The header last, once the fingerprints are known.
        return ::lseek(fd, 0, SEEK_SET) == 0 && platform::writeAll(fd, reinterpret_cast<const char*>(&h), sizeof h);
    };
    // Nobody waits for the cache: its disk work gives way to everyone else's.
    const platform::BackgroundDiskPriority background;
    // The documents are history: private to the user like the JSON.
    return platform::replaceAtomically(cachePath, writeBody, 0600) == 0;
}

void noteOwnWrite(const QString& cachePath, int jsonFd, qint64 changedBeforeNs)
{
    // Stamped with the change time itself, which is never settled: something else may write
    // in the same step of the file system's clock as this write did.
    struct stat st;
    if (::fstat(jsonFd, &st) == 0)
        restamp(cachePath, st, changedBeforeNs, platform::changeTimeNs(st), platform::changeTimeNs(st));
}

} // namespace quorvi::EmbeddingCache
