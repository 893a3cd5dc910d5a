#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <memory>
#include <unistd.h>
#include <vector>

#include "core/ai/EmbeddingCache.h"
#include "core/ai/EmbeddingJson.h"
#include "core/ai/EmbeddingJsonGrammar.h"
#include "core/ai/EmbeddingJsonSlices.h"

namespace quorvi::EmbeddingJson {

namespace {

using namespace detail;

// Where reading goes on after the elements a cache covers (they end at `from`): after the
// "," that follows them, or at the "]" when nothing does. False when something else follows.
bool startAfterCovered(int fd, qint64 size, qint64 from, qint64* start, bool* mayClose)
{
    if (from > size)
        return false;
    *start = from;
    *mayClose = true;
    char c = 0;
    qint64 at = from;
    for (; at < size; ++at) {
        if (::pread(fd, &c, 1, at) != 1)
            return false;
        if (!isSpace(c))
            break;
    }
    if (at < size && c == ',') {
        *start = at + 1;
        *mayClose = false;
    } else if (at < size && c != ']' && c != '\0') {
        return false;
    }
    return true;
}

// Reads [offset + filled, offset + capacity) of the file into buffer[filled, capacity).
bool fillWindow(int fd, WindowBuffer& buffer, qsizetype& filled, qsizetype capacity, qint64 offset)
{
    if (buffer.size() < capacity)
        buffer.resize(capacity);
    while (filled < capacity) {
        const ssize_t n = ::pread(fd, buffer.data() + filled, size_t(capacity - filled), offset + filled);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        filled += n;
    }
    return true;
}

// The end of a value whose last append was cut off, [p, end): complete elements, perhaps a
// "," and the start of one more, no "]" (blocks that were never written read as zero bytes).
// Adds the complete elements to `result` and marks it torn; false when [p, end) is not
// such an end. `base` is the file offset of `p`.
bool readCutEnd(const char* p, const char* end, qint64 base, bool decode, FileReading& result)
{
    const char* tail = end;
    while (tail > p && (isSpace(tail[-1]) || tail[-1] == '\0'))
        --tail;
    Reader reader(p, tail, decode);
    StoredEmbeddings last;
    qsizetype n = 0;
    qint64 intact = result.intactLength;
    for (;;) {
        if (!reader.element(decode ? &last : nullptr)) {
            // Only an element that the end of the file cut off, not one damaged before it.
            if (!reader.ranOutOfText())
                return false;
            break;
        }
        ++n;
        intact = base + (reader.position() - p);
        if (!reader.take(',')) {
            reader.skipSpace();
            if (!reader.atEnd())
                return false;
            break;
        }
    }
    result.status = FileReading::Torn;
    result.count += n;
    if (decode)
        result.elements.appendAll(std::move(last));
    result.intactLength = intact;
    return true;
}

} // namespace

FileReading readFile(int fd, qint64 size, bool decode, qsizetype window, qint64 from,
                     const std::atomic<bool>* abandoned)
{
    FileReading result;
    StoredEmbeddings* out = decode ? &result.elements : nullptr;
    // The bytes are fingerprinted as they are read, for the decoded cache (on the windows'
    // items too: the windows in flight, below, go first).
    std::optional<EmbeddingCache::Fingerprinter> fingerprinter;
    if (decode && from == 0)
        fingerprinter.emplace();
    // Windows are read one after another on this thread while the slices of the ones before
    // are read on the pool; a few are held at a time.
    std::deque<std::unique_ptr<WindowInFlight>> inFlight;
    std::vector<WindowBuffer> spareBuffers;
    // The slices' vectors share a few large blocks.
    const SharedValues values = decode ? StoredEmbeddings::shareValues() : SharedValues();
    // A window let go ends the items of it that started.
    const auto stopAll = [&inFlight] { inFlight.clear(); };
    const auto joinOldest = [&]() {
        std::unique_ptr<WindowInFlight> w = std::move(inFlight.front());
        inFlight.pop_front();
        const bool ok = w->join(out, &result.count);
        spareBuffers.push_back(std::move(w->buffer));
        return ok;
    };
    const auto unreadable = [&result, &stopAll] {
        stopAll();
        result = FileReading();
        return std::move(result);
    };
    // Looked at before each window is read or joined: nobody waits for a reading given up.
    const auto givenUp = [abandoned] { return abandoned && abandoned->load(std::memory_order_relaxed); };
    const auto stop = [&unreadable] {
        FileReading stopped = unreadable();
        stopped.abandoned = true;
        return stopped;
    };
    WindowBuffer buffer;
    qsizetype filled = 0;
    qint64 bufferOffset = 0; // of buffer[0] in the file
    bool started = false;    // whether "[" was read
    bool grow = false;
    bool mayClose = true; // whether "]" may come next
    const auto done = [&result, &fingerprinter, fd](qint64 covered) {
        if (fingerprinter)
            result.fingerprint = fingerprinter->finish(covered, fd);
        return std::move(result);
    };
    if (from > 0) {
        if (!startAfterCovered(fd, size, from, &bufferOffset, &mayClose))
            return unreadable();
        started = true;
        result.intactLength = from;
    }
    for (;;) {
        if (givenUp())
            return stop();
        const qint64 wanted = std::max<qint64>(window, grow ? qint64(filled) * 2 : 0);
        const qsizetype capacity = qsizetype(std::min<qint64>(wanted, size - bufferOffset));
        const qsizetype before = filled;
        if (!fillWindow(fd, buffer, filled, capacity, bufferOffset))
            return unreadable();
        // Whole fingerprint slices in the new bytes are hashed on the pool with the window's
        // elements; otherwise before the buffer's bytes move.
        std::vector<EmbeddingCache::Fingerprinter::Pending> toHash;
        if (fingerprinter)
            fingerprinter->feed(buffer.constData() + before, filled - before, &toHash);
        const auto hashHere = [&toHash] {
            for (const EmbeddingCache::Fingerprinter::Pending& h : toHash)
                h.run();
            toHash.clear();
        };
        const bool atEnd = bufferOffset + filled >= size;
        const char* b = buffer.constData();
        const char* e = b + filled;
        const char* p = b;
        if (!started) {
            while (p < e && isSpace(*p))
                ++p;
            if (p == e || *p != '[')
                return unreadable();
            ++p;
            started = true;
            result.intactLength = bufferOffset + (p - b);
        }
        if (!atEnd) {
            // Whole elements up to the last boundary in the window; the rest waits for more.
            const char* cut = lastBoundary(p, e);
            grow = cut == nullptr;
            if (cut) {
                // The window's elements are read on the pool while the next window, which
                // starts with what follows the cut, is read here.
                const qsizetype carry = qsizetype(e - cut);
                const qint64 nextOffset = bufferOffset + (cut - b);
                const qsizetype nextCapacity = qsizetype(std::min<qint64>(window, size - nextOffset));
                WindowBuffer next;
                if (!spareBuffers.empty()) {
                    next = std::move(spareBuffers.back());
                    spareBuffers.pop_back();
                }
                next.resize(std::max(nextCapacity, carry));
                std::memcpy(next.data(), cut, size_t(carry));
                auto w = std::make_unique<WindowInFlight>();
                w->buffer = std::move(buffer); // keeps its bytes where they are
                w->begin = p;
                w->end = cut - 1;
                w->values = values;
                w->start(decode, toHash);
                inFlight.push_back(std::move(w));
                while (inFlight.size() >= kWindowsInFlight) {
                    if (givenUp())
                        return stop();
                    if (!joinOldest())
                        return unreadable();
                }
                result.intactLength = nextOffset - 1;
                mayClose = false;
                buffer = std::move(next);
                bufferOffset = nextOffset;
                filled = carry;
                continue;
            }
            hashHere();
            std::memmove(buffer.data(), p, size_t(e - p));
            bufferOffset += p - b;
            filled = qsizetype(e - p);
            continue;
        }

        // The last window: the windows before are joined, then the remaining elements and "]".
        hashHere();
        while (!inFlight.empty()) {
            if (givenUp())
                return stop();
            if (!joinOldest())
                return unreadable();
        }
        if (givenUp())
            return stop();
        const char* close = e;
        while (close > p && isSpace(close[-1]))
            --close;
        if (close > p && close[-1] == ']') {
            const char* inner = p;
            while (inner < close - 1 && isSpace(*inner))
                ++inner;
            result.closeAt = bufferOffset + (close - 1 - b);
            if (inner == close - 1 && mayClose) {
                result.status = FileReading::Whole; // an empty array, or nothing after `from`
                result.intactLength = 0;
                return done(result.closeAt);
            }
            if (readRunInSlices(p, close - 1, out, &result.count, true, values)) {
                result.status = FileReading::Whole;
                result.intactLength = 0;
                return done(result.closeAt);
            }
        }
        if (!readCutEnd(p, e, bufferOffset + (p - b), decode, result))
            return unreadable();
        return done(result.intactLength);
    }
}

} // namespace quorvi::EmbeddingJson
