#pragma once

#include <QtGlobal>
#include <optional>
#include <vector>

#include "core/ai/EmbeddingCache.h"
#include "core/ai/EmbeddingJson.h"
#include "core/ai/EmbeddingThreads.h"
#include "core/ai/StoredEmbeddings.h"

// Reading a run of elements in slices on several threads: a large value is cut at element
// boundaries and the slices are read side by side.
namespace quorvi::EmbeddingJson::detail {

// Where an element may start at or after `from`: just after the "}," before the "{" of an
// element that begins with one of the four keys; nothing when there is none before `end`.
const char* nextBoundary(const char* from, const char* end);
// The last such place in [from, end).
const char* lastBoundary(const char* from, const char* end);

// Where the slices of a run of elements "{..},{..}" spanning [begin, end) start: `begin`,
// then a boundary near each equal share of it, one slice per thread and none under 4 MB.
// Slice i ends just before the "," in front of start i + 1.
std::vector<const char*> sliceStarts(const char* begin, const char* end);

// One slice of a run of elements and what reading it gave.
struct SliceRead {
    const char* begin = nullptr;
    const char* end = nullptr;
    StoredEmbeddings part;
    qsizetype count = 0;
    bool ok = false;
};
// The slices of a run spanning [begin, end), as sliceStarts() cuts it, not read yet; their
// vectors go to `values` when given.
using SharedValues = std::shared_ptr<StoredEmbeddings::SharedValues>;
std::vector<SliceRead> planSlices(const char* begin, const char* end, const SharedValues& values = {});
// Reads one slice; its elements are kept only with `decode`.
void readSlice(SliceRead& slice, bool decode);
// Adds the slices' elements to `out` (when given) and their number to `count`, in order,
// when every slice was read; otherwise adds nothing and gives false.
bool appendSlices(std::vector<SliceRead>& slices, StoredEmbeddings* out, qsizetype* count);
// Reads the run [begin, end) in one piece and adds it likewise; false when it is not a run
// of elements.
bool appendRun(const char* begin, const char* end, StoredEmbeddings* out, qsizetype* count);

// Reads a run of elements "{..},{..}" spanning exactly [begin, end), in slices on several
// threads when it is large. The elements are added to `out` and counted only when the whole
// run is valid; without `sequentially`, a run whose slices cannot be read is left alone. The
// slices' vectors go to `values` (new ones when not given).
bool readRunInSlices(const char* begin, const char* end, StoredEmbeddings* out, qsizetype* count, bool sequentially,
                     SharedValues values = {});

// Windows whose slices are read side by side while the next window is read.
constexpr size_t kWindowsInFlight = 3;

// The bytes of a window read from a file. Large ones are mapped directly and asked for huge
// pages, so that filling a fresh window faults in a few large pages, not thousands of small
// ones.
class WindowBuffer {
public:
    WindowBuffer() = default;
    WindowBuffer(WindowBuffer&& other) noexcept;
    WindowBuffer& operator=(WindowBuffer&& other) noexcept;
    WindowBuffer(const WindowBuffer&) = delete;
    WindowBuffer& operator=(const WindowBuffer&) = delete;
    ~WindowBuffer();

    char* data() { return m_data; }
    const char* constData() const { return m_data; }
    qsizetype size() const { return m_size; }
    // Keeps the bytes that the new size still holds.
    void resize(qsizetype size);

private:
    void release();

    char* m_data = nullptr;
    qsizetype m_size = 0;
    qsizetype m_capacity = 0;
    bool m_mapped = false;
};

// A window whose elements are being read on the store's threads, a slice per item. The
// window's buffer (when it has one of its own) lives here until the slices are joined, in
// the order of the windows; a window let go before then ends the items that started first.
struct WindowInFlight {
    WindowBuffer buffer;
    const char* begin = nullptr;
    const char* end = nullptr;
    SharedValues values; // where the slices' vectors go; shared by all windows of a read
    std::vector<SliceRead> slices;
    std::vector<EmbeddingCache::Fingerprinter::Pending> hashing;
    std::optional<EmbeddingThreads::Batch> running; // last: it ends before what it reads goes

    // Reads the slices of [begin, end), and runs the fingerprint slices `toHash`, on the pool.
    void start(bool decode, const std::vector<EmbeddingCache::Fingerprinter::Pending>& toHash = {});
    // Returns once every item has run; throws what a failed one threw (see
    // EmbeddingThreads::forEach()) once every item that started has ended.
    void wait();
    // Adds the window's elements in order; when a slice boundary was guessed wrong, the
    // window is read again in one piece. False when it is not a run of elements.
    bool join(StoredEmbeddings* out, qsizetype* count);
};

// Reads a run of elements "{..},{..}" spanning exactly [begin, end) as a file's value is read:
// a window at a time, each in slices on the store's threads. The elements are added to `out`
// and counted as the windows are joined; false when the run is not valid (`out` may then hold
// some of its elements).
bool readRunInWindows(const char* begin, const char* end, StoredEmbeddings* out, qsizetype* count,
                      qsizetype window = EmbeddingJson::kWindowBytes);

} // namespace quorvi::EmbeddingJson::detail
