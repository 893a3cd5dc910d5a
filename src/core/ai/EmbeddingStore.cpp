#include "core/ai/EmbeddingStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QHash>
#include <QMutex>
#include <QThreadPool>
#include <QWaitCondition>
#include <QtConcurrent/QtConcurrentRun>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/ai/EmbeddingCache.h"
#include "core/ai/EmbeddingJson.h"
#include "core/platform/AsyncTask.h"
#include "core/platform/Console.h"
#include "core/platform/DurableFiles.h"
#include "core/platform/ExportFiles.h"
#include "core/platform/UserDefaults.h"

namespace quorvi {

namespace {

// Tells whether a file is still the one that was read or written: a replacement (an atomic
// write renames a new file into place) or a change shows in one of these.
struct FileIdentity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0; // also moves when another program writes and then sets the old time back

    bool operator==(const FileIdentity&) const = default;
};

FileIdentity identify(const QString& path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    const qint64 modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    return {true, st.st_dev, st.st_ino, st.st_size, modifiedNs, EmbeddingCache::changeTimeNs(st)};
}

// Hands the bytes to `writeSome(data, size, written so far)` until all are written, again
// after an interrupted call.
template <typename WriteSome> bool writeFully(const char* data, size_t size, WriteSome writeSome)
{
    size_t written = 0;
    while (written < size) {
        const ssize_t n = writeSome(data + written, size - written, written);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        written += size_t(n);
    }
    return true;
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

bool pwriteAll(int fd, const char* data, size_t size, off_t offset)
{
    return writeFully(data, size, [fd, offset](const char* from, size_t n, size_t written) {
        return ::pwrite(fd, from, n, offset + off_t(written));
    });
}

// Creates the folder of `path` (and its parents) private to the user when missing.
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

// Adds elements at the end of the stored value in place: they are written over its closing
// bracket, followed by a new one, and synced. Nothing stored before is copied; an append
// cut off at any byte leaves every earlier element readable. Returns 0 or the reason's errno.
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
    const qint64 end = close + tail.size();
    const bool ok = pwriteAll(fd, tail.constData(), size_t(tail.size()), close)
        && (st.st_size <= end || ::ftruncate(fd, end) == 0) && ::fdatasync(fd) == 0;
    if (ok)
        return 0;
    const int error = errno ? errno : EIO;
    // Put the closing bracket back, so the value reads as before (a full disk, say).
    if (::pwrite(fd, "]", 1, close) == 1 && ::ftruncate(fd, close + 1) == 0)
        ::fdatasync(fd);
    return error;
}

// Writes a whole new value durably (see platform::replaceAtomically()), private to the user.
// Returns 0 or the reason's errno.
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

struct LoadResult {
    FileIdentity identity;
    bool unreadable = false;
    qsizetype count = 0;
    StoredEmbeddings elements;
    // Where the value's closing bracket stands when a new decoded cache is worth writing,
    // and the fingerprint of what comes before it when the read worked it out.
    std::optional<qint64> cacheCloseAt;
    std::optional<quint64> cacheFingerprint;
};

// Writes the decoded cache of a value read earlier, unless the value has changed since.
void writeCache(const QString& path, const StoredEmbeddings& elements, qint64 closeAt,
                std::optional<quint64> fingerprint, const FileIdentity& identity)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    const QString cachePath = EmbeddingCache::pathFor(path);
    if (identify(path) == identity) {
        try {
            EmbeddingCache::write(cachePath, elements, fd, closeAt, fingerprint);
        } catch (...) {
            // No memory for it, say: the cache is only a saving.
        }
        if (identify(path) != identity)
            QFile::remove(cachePath); // the value changed meanwhile
    }
    ::close(fd);
}

// Reads the stored value (only counting it without `decode`). A value whose end was cut off
// by an interrupted append keeps its complete elements: the file is mended on the spot.
LoadResult load(const QString& path, bool decode)
{
    LoadResult result;
    for (int attempt = 0; attempt < 3; ++attempt) {
        result = LoadResult();
        result.identity = identify(path);
        if (!result.identity.exists)
            return result;
        const QByteArray name = QFile::encodeName(path);
        int fd = ::open(name.constData(), O_RDWR | O_CLOEXEC);
        if (fd < 0)
            fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        const qint64 size = result.identity.size;
        // The elements a cache holds of the value's first part, then only what follows it.
        const QString cachePath = EmbeddingCache::pathFor(path);
        std::optional<EmbeddingCache::Covered> cached;
        if (decode)
            cached = EmbeddingCache::read(cachePath, fd, size);
        EmbeddingJson::FileReading reading;
        if (cached) {
            reading = EmbeddingJson::readFile(fd, size, true, qsizetype(64) << 20, cached->coveredLength);
            if (reading.status == EmbeddingJson::FileReading::Unreadable)
                cached.reset(); // read it all below, as without a cache
        }
        const qsizetype afterCache = cached ? reading.count : 0;
        if (!cached) {
            reading = EmbeddingJson::readFile(fd, size, decode);
            if (reading.status == EmbeddingJson::FileReading::Unreadable && size > (qint64(64) << 20)) {
                // A boundary between windows may have been guessed wrong: read it in one piece.
                reading = EmbeddingJson::readFile(fd, size, decode, qsizetype(size));
            }
        } else {
            StoredEmbeddings tail = std::move(reading.elements);
            reading.elements = std::move(cached->elements);
            reading.elements.appendAll(std::move(tail));
            reading.count += reading.elements.size() - afterCache;
        }
        if (identify(path) != result.identity) {
            ::close(fd);
            continue; // changed while reading
        }
        qint64 closeAt = reading.closeAt;
        if (reading.status == EmbeddingJson::FileReading::Torn) {
            const qint64 end = reading.intactLength;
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
        ::close(fd);
        result.unreadable = reading.status == EmbeddingJson::FileReading::Unreadable;
        result.count = reading.count;
        result.elements = std::move(reading.elements);
        return result;
    }
    return result;
}

// load() of the decoded copy whose end someone waits for: when it fails all the same (memory
// runs out, say), with one printed line, it gives an empty value that stays as it is on disk
// (not set aside) until it changes.
LoadResult loadForUse(const QString& path)
{
    const FileIdentity identity = identify(path);
    QString reason;
    try {
        return load(path, true);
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

} // namespace

// One stored value on disk with its decoded copy and its writer. Shared by every store over
// the same file.
class EmbeddingStoreFile {
public:
    EmbeddingStoreFile(QString path, QString unreadablePath);
    ~EmbeddingStoreFile();

    static std::shared_ptr<EmbeddingStoreFile> forPath(const QString& path, const QString& unreadablePath);

    const StoredEmbeddings& elements();
    qsizetype count();
    void append(const QList<double>& embedding, const QString& text, Timestamp timestamp, const QString& entryId);
    bool replaceAll(const QList<EmbeddingData>& list);
    void replaceAll(const QList<EmbeddingData>& list, QObject* context, std::function<void(const QString&)> done);
    void preload();
    void whenLoaded(QObject* context, std::function<void()> done);
    void flush();
    QString lastWriteError();

private:
    // A change waiting for its durable write.
    struct Job {
        bool setAside = false;
        std::optional<QByteArray> full; // whole value, without the closing bracket's successors
        QList<QByteArray> appends;      // elements to add at the end
        // Told the outcome of `full` once it is durable or has failed; a failed `full` with
        // someone to tell is dropped rather than tried again.
        std::vector<std::pair<GuiRelay, std::function<void(const QString&)>>> told;
        quint64 generation = 0; // of the decoded copy `full` stands for
        bool isEmpty() const { return !setAside && !full && appends.isEmpty(); }
    };

    bool cacheIsCurrent();
    void ensureLoaded();
    void adopt(LoadResult&& result);
    void dropPreload();
    void preloadFinished(quint64 serial);
    void startCacheWrite(qint64 closeAt, std::optional<quint64> fingerprint);
    void enqueue(Job&& change);
    void startWriterLocked();
    void runWriter();
    int write(const Job& job);
    void replaceInMemory(const QList<EmbeddingData>& list);
    void forgetMemory();

    const QString m_path;
    const QString m_unreadablePath;

    // GUI thread only.
    bool m_loaded = false;
    bool m_unreadable = false;
    quint64 m_generation = 0; // counts replacements of the decoded copy
    StoredEmbeddings m_elements;
    std::optional<std::pair<FileIdentity, qsizetype>> m_countCache;
    QFuture<LoadResult> m_preload;
    QFuture<void> m_cacheWrite;
    quint64 m_preloadSerial = 0;
    std::vector<std::pair<GuiRelay, std::function<void()>>> m_waiting;
    QObject m_context;

    // Shared with the writer.
    QMutex m_mutex;
    QWaitCondition m_idle;
    Job m_pending;
    bool m_writerRunning = false;
    FileIdentity m_identity;                   // of the file as last read or written
    std::optional<quint64> m_failedGeneration; // of the decoded copy a failed write stood for
    QString m_lastError;
    QThreadPool m_pool;
};

EmbeddingStoreFile::EmbeddingStoreFile(QString path, QString unreadablePath)
    : m_path(std::move(path))
    , m_unreadablePath(std::move(unreadablePath))
{
    m_pool.setMaxThreadCount(1);
    // What a write killed midway left (none of this process's is under way yet).
    platform::removeLeftoverTemporaries(m_path);
    if (QCoreApplication* app = QCoreApplication::instance())
        QObject::connect(app, &QCoreApplication::aboutToQuit, &m_context, [this] { flush(); });
}

EmbeddingStoreFile::~EmbeddingStoreFile()
{
    dropPreload();
    flush();
    m_cacheWrite.waitForFinished();
}

std::shared_ptr<EmbeddingStoreFile> EmbeddingStoreFile::forPath(const QString& path, const QString& unreadablePath)
{
    static QHash<QString, std::weak_ptr<EmbeddingStoreFile>> files;
    if (auto existing = files.value(path).lock())
        return existing;
    auto file = std::make_shared<EmbeddingStoreFile>(path, unreadablePath);
    files.insert(path, file);
    return file;
}

bool EmbeddingStoreFile::cacheIsCurrent()
{
    QMutexLocker lock(&m_mutex);
    if (m_failedGeneration) {
        // A write failed: the decoded copy holds what the file does not, unless a newer
        // replacement has taken its place.
        if (*m_failedGeneration == m_generation)
            forgetMemory();
        m_failedGeneration.reset();
    }
    if (!m_loaded)
        return false;
    if (m_writerRunning || !m_pending.isEmpty())
        return true; // our own change is on its way to the file
    return identify(m_path) == m_identity;
}

void EmbeddingStoreFile::dropPreload()
{
    if (m_preload.isValid()) {
        m_preload.waitForFinished();
        m_preload = QFuture<LoadResult>();
    }
}

void EmbeddingStoreFile::adopt(LoadResult&& result)
{
    m_elements = std::move(result.elements);
    m_unreadable = result.unreadable;
    m_loaded = true;
    if (!m_unreadable)
        m_countCache = std::make_pair(result.identity, m_elements.size());
    {
        QMutexLocker lock(&m_mutex);
        m_identity = result.identity;
    }
    if (result.cacheCloseAt)
        startCacheWrite(*result.cacheCloseAt, result.cacheFingerprint);
}

// Writes the decoded cache in the background from a copy of the elements (which shares
// their vectors), off the way of whoever waits for them.
void EmbeddingStoreFile::startCacheWrite(qint64 closeAt, std::optional<quint64> fingerprint)
{
    if (m_cacheWrite.isValid() && !m_cacheWrite.isFinished())
        return; // a later read asks again
    FileIdentity identity;
    {
        QMutexLocker lock(&m_mutex);
        identity = m_identity;
    }
    m_cacheWrite = QtConcurrent::run([path = m_path, elements = m_elements, closeAt, fingerprint, identity] {
        writeCache(path, elements, closeAt, fingerprint, identity);
    });
}

void EmbeddingStoreFile::ensureLoaded()
{
    if (cacheIsCurrent())
        return;
    if (m_preload.isValid()) {
        LoadResult result = m_preload.takeResult();
        m_preload = QFuture<LoadResult>();
        if (result.identity == identify(m_path)) {
            adopt(std::move(result));
            return;
        }
    }
    {
        // What is on its way to the file is read with it.
        QMutexLocker lock(&m_mutex);
        while (m_writerRunning)
            m_idle.wait(&m_mutex);
    }
    adopt(loadForUse(m_path));
}

const StoredEmbeddings& EmbeddingStoreFile::elements()
{
    ensureLoaded();
    return m_elements;
}

qsizetype EmbeddingStoreFile::count()
{
    if (cacheIsCurrent() || m_preload.isValid())
        return elements().size();
    const FileIdentity identity = identify(m_path);
    if (!identity.exists)
        return 0;
    if (m_countCache && m_countCache->first == identity)
        return m_countCache->second;
    const LoadResult counted = load(m_path, false);
    if (counted.identity.exists && !counted.unreadable)
        m_countCache = std::make_pair(counted.identity, counted.count);
    return counted.count;
}

void EmbeddingStoreFile::append(const QList<double>& embedding, const QString& text, Timestamp timestamp,
                                const QString& entryId)
{
    ensureLoaded();
    Job change;
    change.generation = m_generation;
    QByteArray element;
    if (!EmbeddingJson::appendElement(element, entryId, embedding.constData(), embedding.size(), text, timestamp))
        return;
    if (m_unreadable) {
        platform::printLine(QStringLiteral("Stored embeddings could not be read; they were set aside under ")
                            + EmbeddingStore::kUnreadableKey);
        change.setAside = true;
        m_unreadable = false;
        m_elements.clear();
    }
    m_elements.append(entryId, embedding.constData(), embedding.size(), text.toUtf8(), timestamp);
    change.appends.append(element);
    enqueue(std::move(change));
}

void EmbeddingStoreFile::replaceInMemory(const QList<EmbeddingData>& list)
{
    dropPreload();
    StoredEmbeddings elements;
    qsizetype values = 0;
    for (const EmbeddingData& d : list)
        values += d.embedding.size();
    elements.reserveValues(values);
    for (const EmbeddingData& d : list)
        elements.append(d);
    m_elements = std::move(elements);
    m_unreadable = false;
    m_loaded = true;
    ++m_generation;
}

// The decoded copy no longer matches the file (a replacement failed): the next read decodes
// the file again.
void EmbeddingStoreFile::forgetMemory()
{
    m_loaded = false;
    m_elements.clear();
    m_countCache.reset();
}

bool EmbeddingStoreFile::replaceAll(const QList<EmbeddingData>& list)
{
    std::optional<QByteArray> bytes = EmbeddingJson::encode(list);
    if (!bytes)
        return false;
    replaceInMemory(list);
    Job change;
    change.full = std::move(bytes);
    change.generation = m_generation;
    enqueue(std::move(change));
    return true;
}

void EmbeddingStoreFile::replaceAll(const QList<EmbeddingData>& list, QObject* context,
                                    std::function<void(const QString&)> done)
{
    const GuiRelay relay(context);
    std::optional<QByteArray> bytes = EmbeddingJson::encode(list);
    if (!bytes) {
        relay.post([done = std::move(done)] {
            done(QStringLiteral("The embeddings hold a value that cannot be written as JSON"));
        });
        return;
    }
    replaceInMemory(list);
    Job change;
    change.full = std::move(bytes);
    change.told.emplace_back(relay, std::move(done));
    change.generation = m_generation;
    enqueue(std::move(change));
}

void EmbeddingStoreFile::preload()
{
    if (m_preload.isValid() || cacheIsCurrent())
        return;
    const quint64 serial = ++m_preloadSerial;
    const GuiRelay relay(&m_context);
    m_preload = QtConcurrent::run([this, path = m_path, relay, serial] {
        LoadResult result = loadForUse(path);
        relay.post([this, serial] { preloadFinished(serial); });
        return result;
    });
}

void EmbeddingStoreFile::whenLoaded(QObject* context, std::function<void()> done)
{
    preload();
    const GuiRelay relay(context);
    if (!m_preload.isValid()) {
        relay.post(std::move(done));
        return;
    }
    m_waiting.emplace_back(relay, std::move(done));
}

void EmbeddingStoreFile::preloadFinished(quint64 serial)
{
    if (serial != m_preloadSerial)
        return; // a later decode is still running; its end serves the waiting calls
    ensureLoaded();
    auto waiting = std::exchange(m_waiting, {});
    for (auto& [relay, done] : waiting)
        relay.post(std::move(done));
}

QString EmbeddingStoreFile::lastWriteError()
{
    QMutexLocker lock(&m_mutex);
    return m_lastError;
}

void EmbeddingStoreFile::flush()
{
    QMutexLocker lock(&m_mutex);
    while (m_writerRunning)
        m_idle.wait(&m_mutex);
}

void EmbeddingStoreFile::enqueue(Job&& change)
{
    QMutexLocker lock(&m_mutex);
    m_countCache.reset();
    if (change.full) {
        m_pending.full = std::move(change.full);
        m_pending.appends.clear();
    }
    // An earlier replacement still waiting is done when this later one is.
    for (auto& entry : change.told)
        m_pending.told.push_back(std::move(entry));
    m_pending.generation = change.generation;
    m_pending.setAside = m_pending.setAside || change.setAside;
    m_pending.appends.append(change.appends);
    if (!m_writerRunning)
        startWriterLocked();
}

void EmbeddingStoreFile::startWriterLocked()
{
    m_writerRunning = true;
    m_pool.start([this] { runWriter(); });
}

void EmbeddingStoreFile::runWriter()
{
    for (;;) {
        Job job;
        {
            QMutexLocker lock(&m_mutex);
            if (m_pending.isEmpty()) {
                m_writerRunning = false;
                m_idle.wakeAll();
                return;
            }
            std::swap(job, m_pending);
        }
        const int error = write(job);
        const QString reason = error ? platform::systemReason(error) : QString();
        if (error) {
            // What failed is dropped, not tried again: the file stays as it was, and the
            // decoded copy is read from it anew.
            if (job.full)
                platform::printLine(QStringLiteral("Stored embeddings could not be replaced (%1); they were left as "
                                                   "they were")
                                        .arg(reason));
            else if (!job.appends.isEmpty())
                platform::printLine(QStringLiteral("Stored embeddings could not be written (%1); %2 not stored")
                                        .arg(reason,
                                             job.appends.size() == 1
                                                 ? QStringLiteral("1 new element was")
                                                 : QStringLiteral("%1 new elements were").arg(job.appends.size())));
        }
        QMutexLocker lock(&m_mutex);
        m_lastError = reason;
        if (!error) {
            m_identity = identify(m_path);
        } else {
            // Elements added on top of a replacement that failed go with it.
            if (job.full && !m_pending.full)
                m_pending.appends.clear();
            m_failedGeneration = job.generation;
        }
        for (auto& [relay, done] : job.told)
            relay.post([done = std::move(done), reason] { done(reason); });
    }
}

int EmbeddingStoreFile::write(const Job& job)
{
    if (const int error = makeFolderFor(m_path))
        return error;
    if (job.setAside && QFileInfo::exists(m_path)) {
        QFile::remove(m_unreadablePath);
        if (::rename(QFile::encodeName(m_path).constData(), QFile::encodeName(m_unreadablePath).constData()) != 0)
            return errno;
    }
    if (!job.full) {
        const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDWR | O_CLOEXEC);
        if (fd >= 0) {
            struct stat before;
            const bool known = ::fstat(fd, &before) == 0;
            const int error = appendInPlace(fd, job.appends);
            // Written only past what the decoded cache covers, failed or not.
            if (known)
                EmbeddingCache::noteOwnWrite(EmbeddingCache::pathFor(m_path), fd, EmbeddingCache::changeTimeNs(before));
            ::close(fd);
            return error;
        }
        if (errno != ENOENT)
            return errno; // there is a value, only not writable now: try again later rather than lose it
    }
    // A new value: written whole beside the old one and renamed into its place.
    return writeWholeFile(m_path, [&job](int fd) {
        bool ok = true;
        bool hasElements = false;
        if (job.full) {
            // The whole value less its closing bracket.
            const QByteArray& full = *job.full;
            qsizetype end = full.lastIndexOf(']');
            if (end <= 0) {
                errno = EINVAL;
                return false;
            }
            ok = platform::writeAll(fd, full.constData(), size_t(end));
            qsizetype last = end - 1;
            while (last > 0 && isJsonSpace(full.at(last)))
                --last;
            hasElements = last > 0 && full.at(last) != '[';
        } else {
            ok = platform::writeAll(fd, "[", 1);
        }
        for (const QByteArray& element : job.appends) {
            if (!ok)
                break;
            if (hasElements)
                ok = platform::writeAll(fd, ",", 1);
            ok = ok && platform::writeAll(fd, element.constData(), size_t(element.size()));
            hasElements = true;
        }
        return ok && platform::writeAll(fd, "]", 1);
    });
}

EmbeddingStore::EmbeddingStore(platform::UserDefaults& defaults)
    : m_file(EmbeddingStoreFile::forPath(defaults.dataFilePath(kKey), defaults.dataFilePath(kUnreadableKey)))
{
}

EmbeddingStore::~EmbeddingStore() = default;

QList<EmbeddingData> EmbeddingStore::getStoredEmbeddings()
{
    return m_file->elements().toList();
}

const StoredEmbeddings& EmbeddingStore::elements()
{
    return m_file->elements();
}

qsizetype EmbeddingStore::count()
{
    return m_file->count();
}

QSet<QString> EmbeddingStore::storedIds()
{
    const StoredEmbeddings& all = m_file->elements();
    QSet<QString> ids;
    ids.reserve(all.size());
    for (qsizetype i = 0; i < all.size(); ++i)
        ids.insert(all.id(i));
    return ids;
}

void EmbeddingStore::storeEmbedding(const QList<double>& embedding, const QString& text, Timestamp timestamp,
                                    const QString& entryId)
{
    m_file->append(embedding, text, timestamp, entryId);
}

bool EmbeddingStore::replaceAll(const QList<EmbeddingData>& list)
{
    return m_file->replaceAll(list);
}

void EmbeddingStore::replaceAll(const QList<EmbeddingData>& list, QObject* context,
                                std::function<void(const QString& error)> done)
{
    m_file->replaceAll(list, context, std::move(done));
}

void EmbeddingStore::preload()
{
    m_file->preload();
}

void EmbeddingStore::whenLoaded(QObject* context, std::function<void()> done)
{
    m_file->whenLoaded(context, std::move(done));
}

void EmbeddingStore::countLater(QObject* context, std::function<void(qsizetype)> done)
{
    m_file->whenLoaded(context, [file = m_file.get(), done = std::move(done)] { done(file->elements().size()); });
}

void EmbeddingStore::flush()
{
    m_file->flush();
}

QString EmbeddingStore::lastWriteError()
{
    return m_file->lastWriteError();
}

} // namespace quorvi
