/*
 * Reads a JSON array of stored embeddings by cutting it at guessed element boundaries, reading the
 * pieces on the embedding thread pool, and appending their results in text order. sliceStarts()
 * picks the cut points, planSlices() turns them into SliceRead records, readSlice() fills each
 * one, and appendSlices() merges them only when every slice succeeded. Text larger than
 * kWindowBytes goes through readRunInWindows(), which starts one window after another and joins
 * the oldest, so elements still arrive in order. decode() and count() both go through readText(),
 * which falls back to a single readAll() pass whenever the split read fails.
 */
#include "core/ai/EmbeddingJsonSlices.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "core/ai/EmbeddingJson.h"
#include "core/ai/EmbeddingJsonGrammar.h"
#include "core/ai/EmbeddingThreads.h"
#include "core/platform/LargePages.h"

namespace quorvi::EmbeddingJson {

namespace detail {

namespace {

// Where an element may start after `from`: the "{" of a "},{" followed by one of the four
// keys. Inside a string a quote is always escaped, so such a place is almost always a real
// boundary; a wrong guess makes a slice fail to read, and the whole text is then read in one go.
bool isBoundaryAt(const char* p, const char* end)
{
    static const char* keys[] = {"\"id\":", "\"embedding\":", "\"text\":", "\"timestamp\":"};
    // p stands on a "}"; a boundary needs "},{" plus at least one more byte, so fewer than four
    // bytes from p can never match.
    if (p + 3 >= end || p[1] != ',' || p[2] != '{')
        return false;
    const char* start = p + 2;
    for (const char* key : keys) {
        const size_t n = std::strlen(key);
        // end - start - 1 is the number of bytes after the "{", and the key must fit wholly before
        // end; for "\"id\":" (5 bytes) at least 5 bytes must follow the "{".
        if (size_t(end - start - 1) >= n && std::memcmp(start + 1, key, n) == 0)
            return true;
    }
    return false;
}

} // namespace

const char* nextBoundary(const char* from, const char* end)
{
    for (const char* p = from; p + 3 < end; ++p) {
        // memchr jumps straight to the next "}" instead of testing every byte; when that "}" is no
        // boundary, the loop's ++p steps past it.
        p = static_cast<const char*>(std::memchr(p, '}', size_t(end - p)));
        if (!p || p + 3 >= end)
            return nullptr;
        if (isBoundaryAt(p, end))
            return p + 2;
    }
    return nullptr;
}

const char* lastBoundary(const char* from, const char* end)
{
    // Scans backward byte by byte, so the boundary found is the one closest to end.
    for (const char* p = end; p > from;) {
        --p;
        if (*p == '}' && isBoundaryAt(p, end))
            return p + 2;
    }
    return nullptr;
}

std::vector<const char*> sliceStarts(const char* begin, const char* end)
{
    const qsizetype size = qsizetype(end - begin);
    const int threads = EmbeddingThreads::count();
    // slices = min(threads, size / 4 MiB): a 10 MiB run on 8 threads gives 2 slices with the guess
    // at 5 MiB; under 4 MiB it gives 0, the loop never runs, and starts holds only begin.
    constexpr qsizetype kMinimumSlice = 4 << 20;
    const int slices = int(std::min<qsizetype>(threads, size / kMinimumSlice));
    std::vector<const char*> starts{begin};
    for (int k = 1; k < slices; ++k) {
        const char* guess = begin + size * k / slices;
        // The boundary found for an earlier guess can lie past this guess; skipping keeps the
        // starts strictly increasing and free of duplicates.
        if (guess <= starts.back())
            continue;
        const char* b = nextBoundary(guess, end);
        // When no boundary follows the guess there are fewer slices than planned, and the last
        // slice simply runs to end.
        if (b && b > starts.back())
            starts.push_back(b);
    }
    return starts;
}

std::vector<SliceRead> planSlices(const char* begin, const char* end, const SharedValues& values)
{
    const std::vector<const char*> starts = sliceStarts(begin, end);
    std::vector<SliceRead> slices(starts.size());
    for (size_t i = 0; i < starts.size(); ++i) {
        slices[i].begin = starts[i];
        // The last slice ends at the run's end, so together the slices cover [begin, end) apart
        // from the separating commas.
        slices[i].end = i + 1 < starts.size() ? starts[i + 1] - 1 : end; // drop the ","
        if (values)
            slices[i].part.takeValuesFrom(values);
    }
    return slices;
}

void readSlice(SliceRead& slice, bool decode)
{
    // With a null store readRun() only checks and counts the elements.
    slice.ok = readRun(slice.begin, slice.end, decode ? &slice.part : nullptr, &slice.count);
}

bool appendSlices(std::vector<SliceRead>& slices, StoredEmbeddings* out, qsizetype* count)
{
    // Every slice is checked before anything is added, so on failure out and count stay untouched
    // and the caller can read the whole run again.
    for (const SliceRead& s : slices) {
        if (!s.ok)
            return false;
    }
    // Slices are appended in plan order, which is text order; each part is moved out of its slice.
    for (SliceRead& s : slices) {
        *count += s.count;
        if (out)
            out->appendAll(std::move(s.part));
    }
    return true;
}

bool appendRun(const char* begin, const char* end, StoredEmbeddings* out, qsizetype* count)
{
    StoredEmbeddings part;
    qsizetype n = 0;
    // The elements go into a local part first, so a run that fails to read leaves out unchanged.
    if (!readRun(begin, end, out ? &part : nullptr, &n))
        return false;
    *count += n;
    if (out)
        out->appendAll(std::move(part));
    return true;
}

bool readRunInSlices(const char* begin, const char* end, StoredEmbeddings* out, qsizetype* count, bool sequentially,
                     SharedValues values)
{
    // One value store is shared by every slice so their vectors end up in the same place.
    if (out && !values)
        values = StoredEmbeddings::shareValues();
    std::vector<SliceRead> slices = planSlices(begin, end, values);
    // A single slice skips the thread pool; it is then read only by appendRun() and only when
    // sequentially is set.
    if (slices.size() >= 2) {
        const bool decode = out != nullptr;
        EmbeddingThreads::forEach(qsizetype(slices.size()),
                                  [&slices, decode](qsizetype i) { readSlice(slices[size_t(i)], decode); });
        if (appendSlices(slices, out, count))
            return true;
    }
    // Either the run was too small to split or a boundary was guessed wrong; without sequentially
    // the caller gets false and must read the text another way.
    return sequentially && appendRun(begin, end, out, count);
}

// The moved-from buffer is left empty and unmapped, so its destructor frees nothing.
WindowBuffer::WindowBuffer(WindowBuffer&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr))
    , m_size(std::exchange(other.m_size, 0))
    , m_capacity(std::exchange(other.m_capacity, 0))
    , m_mapped(std::exchange(other.m_mapped, false))
{
}

WindowBuffer& WindowBuffer::operator=(WindowBuffer&& other) noexcept
{
    if (this != &other) {
        // The buffer's own memory is freed before it takes the other's.
        release();
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
        m_capacity = std::exchange(other.m_capacity, 0);
        m_mapped = std::exchange(other.m_mapped, false);
    }
    return *this;
}

WindowBuffer::~WindowBuffer()
{
    release();
}

void WindowBuffer::release()
{
    // Mapped memory is returned with the full capacity because that is the size that was mapped.
    if (m_mapped)
        platform::unmapLargePages(m_data, size_t(m_capacity));
    else
        std::free(m_data);
    m_data = nullptr;
    m_capacity = 0;
    m_size = 0;
    m_mapped = false;
}

void WindowBuffer::resize(qsizetype size)
{
    // Shrinking, or growing within the capacity, keeps the block and only moves the size.
    if (size <= m_capacity) {
        m_size = size;
        return;
    }
    // Only requests of 2 MiB or more try large pages; when mapping fails or the request is
    // smaller, plain malloc is used.
    char* data = size >= (qsizetype(2) << 20) ? static_cast<char*>(platform::mapLargePages(size_t(size))) : nullptr;
    const bool mapped = data != nullptr;
    if (!data)
        data = static_cast<char*>(std::malloc(size_t(size)));
    if (!data)
        throw std::bad_alloc();
    // Growing means size exceeds the capacity, which is at least m_size, so the old bytes always
    // fit in the new block.
    if (m_size > 0)
        std::memcpy(data, m_data, size_t(m_size));
    // The old block is released only after its bytes were copied.
    release();
    m_data = data;
    m_size = size;
    m_capacity = size;
    m_mapped = mapped;
}

void WindowInFlight::start(bool decode, const std::vector<EmbeddingCache::Fingerprinter::Pending>& toHash)
{
    // The slices get the shared value store only when decoding; a count-only read gives none.
    slices = planSlices(begin, end, decode ? values : SharedValues());
    // The fingerprint jobs are copied into the window, so the items never refer to the caller's
    // vector once start() returns.
    hashing = toHash;
    const qsizetype reads = qsizetype(slices.size());
    // One batch holds all items: indices below reads are slices, the rest are fingerprint jobs;
    // with 3 slices and 2 jobs, items 3 and 4 run hashing[0] and hashing[1].
    running.emplace(reads + qsizetype(hashing.size()), [this, decode, reads](qsizetype i) {
        if (i < reads)
            readSlice(slices[size_t(i)], decode);
        else
            hashing[size_t(i - reads)].run();
    });
}

void WindowInFlight::wait()
{
    if (running)
        running->wait();
    running.reset();
}

bool WindowInFlight::join(StoredEmbeddings* out, qsizetype* count)
{
    wait();
    // When any slice failed, the whole window is read again in one piece on this thread.
    const bool ok = appendSlices(slices, out, count) || appendRun(begin, end, out, count);
    // Clearing the slices frees their records once their parts have been moved into out.
    slices.clear();
    return ok;
}

bool readRunInWindows(const char* begin, const char* end, StoredEmbeddings* out, qsizetype* count, qsizetype window)
{
    std::deque<std::unique_ptr<WindowInFlight>> inFlight;
    // One value store serves every window and the final remainder.
    const SharedValues values = out ? StoredEmbeddings::shareValues() : SharedValues();
    const auto joinOldest = [&] {
        const bool ok = inFlight.front()->join(out, count);
        inFlight.pop_front();
        return ok;
    };
    const auto fail = [&inFlight] {
        inFlight.clear(); // each window ends the items of it that started
        return false;
    };
    const char* p = begin;
    // Windows are cut only while more than one window of text remains; what is left is read at the
    // end.
    while (end - p > window) {
        // Whole elements up to the last boundary in the window; the next window starts there.
        const char* cut = lastBoundary(p, p + window);
        if (!cut)
            break; // an element larger than a window: the rest is read at once
        auto w = std::make_unique<WindowInFlight>();
        w->begin = p;
        // cut is the "{" after "},"; cut - 1 is the comma, which belongs to neither window.
        w->end = cut - 1; // before the ","
        w->values = values;
        w->start(out != nullptr);
        inFlight.push_back(std::move(w));
        // Once three windows are in flight the oldest is joined, so two keep reading while the
        // next one is cut; joining oldest-first keeps the elements in text order.
        while (inFlight.size() >= kWindowsInFlight) {
            if (!joinOldest())
                return fail();
        }
        p = cut;
    }
    // All windows are joined before the remainder, which comes last in the text.
    while (!inFlight.empty()) {
        if (!joinOldest())
            return fail();
    }
    // The remainder is at most one window and falls back to a sequential read when its slices
    // fail.
    return readRunInSlices(p, end, out, count, true, values);
}

} // namespace detail

namespace {

using namespace detail;

// Reads the text in slices on several threads when it is large; nothing when it is not of
// the stored form.
bool readText(const char* begin, const char* end, StoredEmbeddings* out, qsizetype* count)
{
    // The slices run from after "[" to before "]".
    const char* open = begin;
    // Surrounding whitespace is trimmed so the brackets can be found.
    while (open < end && isSpace(*open))
        ++open;
    const char* close = end;
    while (close > open && isSpace(close[-1]))
        --close;
    // Needs more than the two brackets; "[]" and anything not bracketed go straight to readAll().
    if (close - open > 2 && *open == '[' && close[-1] == ']') {
        qsizetype n = 0;
        // A windowed read can leave some elements behind when it fails, so it fills a local store
        // and out receives them only on success.
        if (close - open > kWindowBytes) {
            // Read as a file's value is: a window at a time.
            StoredEmbeddings read;
            if (readRunInWindows(open + 1, close - 1, out ? &read : nullptr, &n)) {
                if (out)
                    out->appendAll(std::move(read));
                *count = n;
                return true;
            }
        } else if (readRunInSlices(open + 1, close - 1, out, &n, false)) {
            *count = n;
            return true;
        }
    }
    // readAll() also checks the brackets and the absence of trailing text that the split paths
    // take for granted.
    return readAll(begin, end, out, count);
}

} // namespace

std::optional<StoredEmbeddings> decode(const char* data, qsizetype size)
{
    StoredEmbeddings out;
    qsizetype n = 0;
    if (!readText(data, data + size, &out, &n))
        return std::nullopt;
    return out;
}

std::optional<qsizetype> count(const char* data, qsizetype size)
{
    qsizetype n = 0;
    // A null store makes every reader only check and count, so no elements are built.
    if (!readText(data, data + size, nullptr, &n))
        return std::nullopt;
    return n;
}

std::optional<StoredEmbeddings> decode(const QByteArray& json)
{
    return decode(json.constData(), json.size());
}

std::optional<qsizetype> count(const QByteArray& json)
{
    return count(json.constData(), json.size());
}

} // namespace quorvi::EmbeddingJson
