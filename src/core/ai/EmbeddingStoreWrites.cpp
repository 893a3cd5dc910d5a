#include "core/ai/EmbeddingStoreWrites.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThreadPool>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <new>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "core/ai/EmbeddingCache.h"
#include "core/ai/EmbeddingJson.h"
#include "core/ai/EmbeddingThreads.h"
#include "core/platform/DurableFiles.h"

namespace quorvi::embeddingstore {

namespace {
std::function<void()>& writeHook()
{
    static std::function<void()> hook;
    return hook;
}
} // namespace

void setWriteHook(std::function<void()> hook)
{
    writeHook() = std::move(hook);
}

void runWriteHook()
{
    if (const std::function<void()>& hook = writeHook())
        hook();
}

FileIdentity identify(const QString& path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return {true, st.st_dev, st.st_ino, st.st_size, platform::modificationTimeNs(st), platform::changeTimeNs(st)};
}

bool isJsonSpace(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

// The offset of the last byte before `end` that is not JSON white space: -1 when there is
// none, -2 when the file cannot be read.
qint64 lastNonSpace(int fd, qint64 end)
{
    char buffer[4096];
    while (end > 0) {
        const qint64 start = std::max<qint64>(0, end - qint64(sizeof buffer));
        const ssize_t n = ::pread(fd, buffer, size_t(end - start), start);
        if (n < 0 && errno == EINTR)
            continue;
        if (n != end - start)
            return -2;
        for (qint64 i = n - 1; i >= 0; --i) {
            if (!isJsonSpace(buffer[i]))
                return start + i;
        }
        end = start;
    }
    return -1;
}

int makeFolderFor(const QString& path)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (QFileInfo(folder).isDir())
        return 0;
    QDir().mkpath(QFileInfo(folder).absolutePath());
    if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0 && errno != EEXIST)
        return errno;
    return 0;
}

int appendInPlace(int fd, const QList<QByteArray>& elements)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return errno;
    const qint64 close = lastNonSpace(fd, st.st_size);
    char c = 0;
    if (close < 0 || ::pread(fd, &c, 1, close) != 1 || c != ']')
        return close == -2 ? EIO : EILSEQ;
    const qint64 before = lastNonSpace(fd, close);
    if (before < -1 || (before >= 0 && ::pread(fd, &c, 1, before) != 1))
        return EIO;
    bool hasElements = !(before >= 0 && c == '[');
    QByteArray tail;
    qsizetype bytes = 1;
    for (const QByteArray& element : elements)
        bytes += element.size() + 1;
    tail.reserve(bytes);
    for (const QByteArray& element : elements) {
        if (hasElements)
            tail.append(',');
        tail.append(element);
        hasElements = true;
    }
    tail.append(']');
    const int error = platform::appendInPlace(fd, close, tail, st.st_size);
    if (!error)
        return 0;
    // Put the closing bracket back, so the value reads as before (a full disk, say).
    if (::pwrite(fd, "]", 1, close) == 1 && ::ftruncate(fd, close + 1) == 0)
        ::fdatasync(fd);
    return error;
}

bool writeElements(int fd, const StoredEmbeddings& elements, QThreadPool* pool)
{
    // About 2 MB of JSON a slice for vectors of 768 values.
    constexpr qsizetype kSliceElements = 128;
    const qsizetype n = elements.size();
    const qsizetype slices = (n + kSliceElements - 1) / kSliceElements;
    // The slices are encoded a round at a time, one a thread; the next round is encoded while
    // this thread writes the one before.
    const qsizetype round = std::max(1, pool->maxThreadCount());
    struct Round {
        qsizetype first = 0;
        std::vector<std::optional<QByteArray>> bytes;
        std::optional<EmbeddingThreads::Batch> encoding;
    };
    const auto start = [&elements, n, slices, round, pool](Round& r, qsizetype first) {
        r.first = first;
        r.bytes.assign(size_t(std::min(round, slices - first)), std::nullopt);
        r.encoding.emplace(
            qsizetype(r.bytes.size()),
            [&elements, n, &r](qsizetype k) {
                const qsizetype begin = (r.first + k) * kSliceElements;
                const qsizetype end = std::min(n, begin + kSliceElements);
                QByteArray out;
                out.reserve((end - begin) * (elements.dimension(begin) * 22 + elements.utf8Text(begin).size() + 128));
                for (qsizetype i = begin; i < end; ++i) {
                    if (i > 0)
                        out.append(',');
                    if (!EmbeddingJson::appendElement(out, elements, i))
                        return; // stays without bytes
                }
                r.bytes[size_t(k)] = std::move(out);
            },
            pool);
    };
    // A round still being encoded reads the elements and its own bytes: it ends (when this
    // function does) before either may go.
    Round rounds[2];
    int error = 0;
    try {
        if (slices > 0)
            start(rounds[0], 0);
        for (qsizetype first = 0, r = 0; first < slices && !error; first += round, r ^= 1) {
            Round& current = rounds[r];
            current.encoding->wait();
            if (first + round < slices)
                start(rounds[r ^ 1], first + round);
            for (const std::optional<QByteArray>& bytes : current.bytes) {
                if (!bytes)
                    error = EINVAL;
                else if (!platform::writeAll(fd, bytes->constData(), size_t(bytes->size())))
                    error = errno ? errno : EIO;
                if (error)
                    break;
            }
            current.bytes.clear();
        }
    } catch (const std::bad_alloc&) {
        error = ENOMEM; // a slice's memory, say
    }
    for (Round& r : rounds)
        r.encoding.reset();
    errno = error;
    return error == 0;
}

int writeWholeFile(const QString& path, const std::function<bool(int fd)>& writeBody)
{
    if (const int error = makeFolderFor(path))
        return error;
    // The decoded cache describes the old value: gone before the new one is in place (a
    // missing cache only costs a decode), and again after, should one made meanwhile of the
    // old value have landed.
    const QByteArray cache = QFile::encodeName(EmbeddingCache::pathFor(path));
    const int error = platform::replaceAtomically(path, writeBody, 0600, [&cache] { ::unlink(cache.constData()); });
    if (!error)
        ::unlink(cache.constData());
    return error;
}

} // namespace quorvi::embeddingstore
