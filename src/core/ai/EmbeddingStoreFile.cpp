#include "core/ai/EmbeddingStoreFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QtConcurrent/QtConcurrentRun>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/ai/EmbeddingCache.h"
#include "core/ai/EmbeddingJson.h"
#include "core/ai/EmbeddingStore.h"
#include "core/ai/EmbeddingThreads.h"
#include "core/platform/Console.h"
#include "core/platform/DurableFiles.h"
#include "core/platform/ExportFiles.h"
#include "core/platform/FreedMemory.h"

namespace quorvi {

using namespace embeddingstore;

EmbeddingStoreFile::EmbeddingStoreFile(QString path, QString unreadablePath)
    : m_path(std::move(path))
    , m_unreadablePath(std::move(unreadablePath))
{
    m_pool.setMaxThreadCount(1);
    m_reach->file = this;
    // What a write killed midway left (none of this process's is under way yet, but for a
    // cache write that an earlier file over the same path gave up: it ends at its next step).
    platform::removeLeftoverTemporaries(m_path);
    platform::removeLeftoverTemporaries(EmbeddingCache::pathFor(m_path));
    // At quit every change is written, and what only saves later work is let go: a decode
    // under way stops first, so that a write that must read the file (see write()) never
    // waits for the rest of it.
    if (QCoreApplication* app = QCoreApplication::instance())
        QObject::connect(app, &QCoreApplication::aboutToQuit, &m_context, [this] {
            stopPreload();
            flush();
            dropPreload();
            abandonCacheWrite();
        });
}

EmbeddingStoreFile::~EmbeddingStoreFile()
{
    // A decode still under way is let go, not waited for, and a cache write given up.
    stopPreload();
    flush();
    dropPreload();
    abandonCacheWrite();
    QMutexLocker lock(&m_reach->mutex);
    m_reach->file = nullptr;
}

namespace {
// The file a store handed over, kept for the next store made (GUI thread only).
std::shared_ptr<EmbeddingStoreFile>& handedOverFile()
{
    static std::shared_ptr<EmbeddingStoreFile> file;
    return file;
}

void releaseHandedOverFile()
{
    handedOverFile().reset();
}
} // namespace

std::shared_ptr<EmbeddingStoreFile> EmbeddingStoreFile::forPath(const QString& path, const QString& unreadablePath)
{
    static QHash<QString, std::weak_ptr<EmbeddingStoreFile>> files;
    // A file handed over goes once this store has it, or as this store is made over another.
    const std::shared_ptr<EmbeddingStoreFile> handed = std::exchange(handedOverFile(), {});
    if (auto existing = files.value(path).lock()) {
        if (existing == handed)
            existing->takeOver();
        return existing;
    }
    auto file = std::make_shared<EmbeddingStoreFile>(path, unreadablePath);
    files.insert(path, file);
    return file;
}

void EmbeddingStoreFile::handOver(std::shared_ptr<EmbeddingStoreFile> file)
{
    static bool releasedAtEnd = false;
    if (!std::exchange(releasedAtEnd, true))
        qAddPostRoutine(releaseHandedOverFile); // as the application object ends
    handedOverFile() = std::move(file);
}

void EmbeddingStoreFile::takeOver()
{
    // Before the file's status is taken below: what a cache made of the copy records.
    const qint64 checkedSinceNs = platform::fileClockNowNs();
    if (!cacheIsCurrent()) {
        // The file no longer holds the decoded copy (a write failed, or it was changed
        // elsewhere): the copy goes now, on the store's threads, rather than stay beside the
        // one read in its place.
        if (m_loaded) {
            StoredEmbeddings old = std::exchange(m_elements, {});
            forgetMemory();
            if (!old.isEmpty())
                EmbeddingThreads::pool()->start([old = std::move(old)]() mutable { old.clear(); });
        }
        return;
    }
    // The copy came from the store's own write, which leaves no decoded cache: the one a read
    // would have written is written now, in the background.
    if (m_unreadable || m_elements.isEmpty() || m_preload.isValid()
        || (m_cacheWrite.isValid() && !m_cacheWrite.isFinished()))
        return;
    FileIdentity identity;
    {
        QMutexLocker lock(&m_mutex);
        if (m_writerRunning || !m_pending.isEmpty())
            return; // the file is still to hold it
        identity = m_identity;
    }
    if (identity.size < 2 || QFileInfo::exists(EmbeddingCache::pathFor(m_path)))
        return;
    // Given up at quit or as the file object goes, as the cache write after a read is, and
    // written on a thread of its own as that one is.
    m_cacheWriteAbandoned = std::make_shared<std::atomic<bool>>(false);
    m_cacheWrite = QtConcurrent::run(
        EmbeddingThreads::cacheWriter(),
        [path = m_path, elements = m_elements, identity, checkedSinceNs, abandoned = m_cacheWriteAbandoned] {
            // The value as the store writes it: the elements, then the closing bracket last.
            const qint64 closeAt = qint64(identity.size) - 1;
            const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
            char last = 0;
            const bool closed = fd >= 0 && ::pread(fd, &last, 1, closeAt) == 1 && last == ']';
            if (fd >= 0)
                ::close(fd);
            if (closed)
                writeCache(path, elements, closeAt, std::nullopt, identity, checkedSinceNs, abandoned.get());
        });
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
    if (m_writerRunning || m_pending.writes())
        return true; // our own change is on its way to the file
    return identify(m_path) == m_identity;
}

// Lets the background decode go without waiting for it: its result is never taken, and one
// that has not started yet does not run. Calls that waited for it are served by what makes
// the decoded copy current next.
void EmbeddingStoreFile::dropPreload()
{
    if (!m_preload.isValid())
        return;
    stopPreload();
    m_preload = QFuture<LoadResult>();
    ++m_preloadSerial; // its end, should it come, is nobody's
}

// The background decode stops at its next step (see load()), and lets go of the file then;
// one that has ended already is still taken. What it gives from then on is never taken.
void EmbeddingStoreFile::stopPreload()
{
    if (m_preload.isValid())
        m_preloadAbandoned->store(true);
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
        startCacheWrite(*result.cacheCloseAt, result.cacheFingerprint, result.readSinceNs);
}

// Writes the decoded cache in the background from a copy of the elements (which shares
// their vectors), off the way of whoever waits for them: on a thread of its own, so that a
// search or a decode on the store's threads never waits behind its seconds of paced writes.
void EmbeddingStoreFile::startCacheWrite(qint64 closeAt, std::optional<quint64> fingerprint, qint64 readSinceNs)
{
    if (m_cacheWrite.isValid() && !m_cacheWrite.isFinished())
        return; // a later read asks again
    FileIdentity identity;
    {
        QMutexLocker lock(&m_mutex);
        identity = m_identity;
    }
    m_cacheWriteAbandoned = std::make_shared<std::atomic<bool>>(false);
    m_cacheWrite = QtConcurrent::run(EmbeddingThreads::cacheWriter(),
                                     [path = m_path, elements = m_elements, closeAt, fingerprint, identity, readSinceNs,
                                      abandoned = m_cacheWriteAbandoned] {
                                         writeCache(path, elements, closeAt, fingerprint, identity, readSinceNs,
                                                    abandoned.get());
                                     });
}

// A cache write under way stops at its next step and leaves no file: the cache only saves
// a later start some work.
void EmbeddingStoreFile::abandonCacheWrite()
{
    if (m_cacheWriteAbandoned)
        m_cacheWriteAbandoned->store(true);
}

void EmbeddingStoreFile::ensureLoaded()
{
    if (!cacheIsCurrent() && !adoptPreload()) {
        waitForWriter(); // what is on its way to the file is read with it
        adopt(loadForUse(m_path));
    }
    // Appends that waited for the decode go in, in the order they came.
    for (Append& waiting : std::exchange(m_appends, {}))
        appendNow(std::move(waiting));
}

// Takes the background decode's result, waiting for it while it runs, when the file still
// holds what it read.
bool EmbeddingStoreFile::adoptPreload()
{
    if (!m_preload.isValid())
        return false;
    LoadResult result = m_preload.takeResult();
    m_preload = QFuture<LoadResult>();
    if (result.abandoned || !(result.identity == identify(m_path)))
        return false;
    adopt(std::move(result));
    return true;
}

const StoredEmbeddings& EmbeddingStoreFile::elements()
{
    ensureLoaded();
    return m_elements;
}

qsizetype EmbeddingStoreFile::count()
{
    if (cacheIsCurrent())
        return elements().size();
    // A decode under way is not waited for: the file's elements are counted without it (or
    // known from an earlier count of the same file), with those that wait for the decode.
    const qsizetype waiting = qsizetype(m_appends.size());
    const FileIdentity identity = identify(m_path);
    if (!identity.exists)
        return waiting;
    if (m_countCache && m_countCache->first == identity)
        return m_countCache->second + waiting;
    const LoadResult counted = load(m_path, false);
    if (counted.identity.exists && !counted.unreadable)
        m_countCache = std::make_pair(counted.identity, counted.count);
    return counted.count + waiting;
}

void EmbeddingStoreFile::append(const QList<double>& embedding, const QString& text, Timestamp timestamp,
                                const QString& entryId, QObject* context, std::function<void(const QString&)> done,
                                bool once)
{
    Append next;
    next.once = once;
    if (done)
        next.told.emplace_back(GuiRelay(context), std::move(done));
    if (!EmbeddingJson::appendElement(next.element, entryId, embedding.constData(), embedding.size(), text,
                                      timestamp)) {
        tell(std::move(next.told), QStringLiteral("The embedding holds a value that cannot be written as JSON"));
        return;
    }
    next.id = entryId;
    next.embedding = embedding;
    next.utf8Text = text.toUtf8();
    next.timestamp = timestamp;
    // A decoded copy that is current takes the element at once. One that is not (a write
    // failed, or the file was changed from elsewhere) is decoded again in the background,
    // never here, and the element waits for it behind those that came before.
    if (m_appends.empty() && cacheIsCurrent()) {
        appendNow(std::move(next));
        return;
    }
    m_appends.push_back(std::move(next));
    preload();
    if (!m_preload.isValid())
        ensureLoaded(); // current after all: nothing to wait for
}

void EmbeddingStoreFile::appendNow(Append&& next)
{
    if (next.once && !m_unreadable && holds(next.id)) {
        // Stored already: told once the writes on their way, which may hold it, have ended.
        QMutexLocker lock(&m_mutex);
        if (!m_writerRunning) {
            lock.unlock();
            tell(std::move(next.told), QString());
            return;
        }
        for (Told& entry : next.told)
            m_pending.toldAppends.push_back(std::move(entry));
        return;
    }
    Job change;
    change.generation = m_generation;
    change.toldAppends = std::move(next.told);
    if (m_unreadable) {
        platform::printLine(QStringLiteral("Stored embeddings could not be read; they were set aside under ")
                            + EmbeddingStore::kUnreadableKey);
        change.setAside = true;
        m_unreadable = false;
        m_elements.clear();
    }
    m_elements.append(next.id, next.embedding.constData(), next.embedding.size(), next.utf8Text, next.timestamp);
    change.appends.append(next.element);
    enqueue(std::move(change));
}

bool EmbeddingStoreFile::holds(const QString& id) const
{
    const QByteArray utf8 = id.toUtf8();
    for (qsizetype i = m_elements.size(); i-- > 0;) {
        if (m_elements.utf8Id(i) == QByteArrayView(utf8))
            return true;
    }
    return false;
}

void EmbeddingStoreFile::replaceInMemory(const StoredEmbeddings& elements)
{
    dropPreload();
    // Appends still waiting for a decode came before the replacement, which takes their place.
    for (Append& waiting : std::exchange(m_appends, {}))
        tell(std::move(waiting.told),
             QStringLiteral("The stored embeddings were replaced before the element was written"));
    // The copy shares the new elements' memory. The old elements are let go on the store's
    // threads: giving a large store's memory back takes a while.
    StoredEmbeddings old = std::exchange(m_elements, elements);
    if (!old.isEmpty())
        EmbeddingThreads::pool()->start([old = std::move(old)]() mutable { old.clear(); });
    m_unreadable = false;
    m_loaded = true;
    ++m_generation;
    // Calls that waited for the decode dropped above find the copy current now.
    for (auto& [relay, done] : std::exchange(m_waiting, {}))
        relay.post(std::move(done));
}

// The decoded copy no longer matches the file (a replacement failed): the next read decodes
// the file again.
void EmbeddingStoreFile::forgetMemory()
{
    m_loaded = false;
    m_elements.clear();
    m_countCache.reset();
}

// The new value is encoded and written on the store's threads; here the elements only
// become the decoded copy, which shares their memory.
bool EmbeddingStoreFile::replaceAll(StoredEmbeddings elements)
{
    if (!EmbeddingJson::isWritable(elements))
        return false;
    replaceInMemory(elements);
    Job change;
    change.full = std::move(elements);
    change.generation = m_generation;
    enqueue(std::move(change));
    return true;
}

void EmbeddingStoreFile::replaceAll(StoredEmbeddings elements, QObject* context,
                                    std::function<void(const QString&)> done)
{
    const GuiRelay relay(context);
    if (!EmbeddingJson::isWritable(elements)) {
        relay.post([done = std::move(done)] {
            done(QStringLiteral("The embeddings hold a value that cannot be written as JSON"));
        });
        return;
    }
    replaceInMemory(elements);
    Job change;
    change.full = std::move(elements);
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
    m_preloadAbandoned = std::make_shared<std::atomic<bool>>(false);
    // The relay runs preloadFinished() only while m_context, and so this file, lives.
    m_preload = QtConcurrent::run(
        EmbeddingThreads::pool(),
        [self = this, reach = m_reach, abandoned = m_preloadAbandoned, path = m_path, relay, serial] {
            if (abandoned->load())
                return LoadResult();
            {
                // What is on its way to the file is read with it.
                QMutexLocker lock(&reach->mutex);
                if (reach->file)
                    reach->file->waitForWriter();
            }
            if (abandoned->load())
                return LoadResult();
            QMutexLocker reading(&reach->reading);
            LoadResult result = loadForUse(path, abandoned.get());
            reading.unlock();
            relay.post([self, serial] { self->preloadFinished(serial); });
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
    if (!cacheIsCurrent() && !adoptPreload()) {
        // The file changed while it was read: it is read again, off this thread.
        preload();
        return;
    }
    for (Append& waiting : std::exchange(m_appends, {}))
        appendNow(std::move(waiting));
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
    // The appends that wait for a decode are written too: into the decoded copy when it is
    // current (a decode that has ended is taken), else without it. One still running is not
    // waited for.
    if (!m_appends.empty()) {
        if (cacheIsCurrent() || (m_preload.isValid() && m_preload.isFinished() && adoptPreload())) {
            for (Append& waiting : std::exchange(m_appends, {}))
                appendNow(std::move(waiting));
        } else {
            writeWaitingAppends();
        }
    }
    waitForWriter();
}

// The appends that wait for a decode go to the end of the file as they are, in their order;
// the decoded copy, which lacks them, is read anew when next asked for.
void EmbeddingStoreFile::writeWaitingAppends()
{
    Job change;
    change.generation = m_generation;
    change.unread = true;
    for (Append& waiting : std::exchange(m_appends, {})) {
        change.appends.append(waiting.element);
        for (Told& entry : waiting.told)
            change.toldAppends.push_back(std::move(entry));
    }
    forgetMemory();
    enqueue(std::move(change));
}

void EmbeddingStoreFile::waitForWriter()
{
    QMutexLocker lock(&m_mutex);
    while (m_writerRunning)
        m_idle.wait(&m_mutex);
}

void EmbeddingStoreFile::tell(std::vector<Told>&& told, const QString& reason)
{
    for (auto& [relay, done] : told)
        relay.post([done = std::move(done), reason] { done(reason); });
}

void EmbeddingStoreFile::enqueue(Job&& change)
{
    QMutexLocker lock(&m_mutex);
    m_countCache.reset();
    if (change.full) {
        m_pending.full = std::move(change.full);
        m_pending.appends.clear();
        tell(std::exchange(m_pending.toldAppends, {}),
             QStringLiteral("The stored embeddings were replaced before the element was written"));
    }
    // An earlier replacement still waiting is done when this later one is.
    for (auto& entry : change.told)
        m_pending.told.push_back(std::move(entry));
    for (auto& entry : change.toldAppends)
        m_pending.toldAppends.push_back(std::move(entry));
    m_pending.generation = change.generation;
    m_pending.setAside = m_pending.setAside || change.setAside;
    m_pending.unread = m_pending.unread || change.unread;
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
            if (!job.writes()) {
                // Only elements found stored already: they end as the write before them did.
                tell(std::move(job.toldAppends), m_lastError);
                continue;
            }
        }
        const int error = write(job);
        const bool replaced = job.full.has_value();
        if (replaced) {
            // What encoding the value took, and what came before it (the onboarding's
            // replies), goes back to the system; the elements stay with the decoded copy.
            job.full.reset();
            platform::returnFreedMemory();
        }
        const QString reason = error ? platform::systemReason(error) : QString();
        if (error) {
            // What failed is dropped, not tried again: the file stays as it was, and the
            // decoded copy is read from it anew.
            if (replaced)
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
            if (replaced && !m_pending.full) {
                m_pending.appends.clear();
                tell(std::exchange(m_pending.toldAppends, {}), reason);
            }
            m_failedGeneration = job.generation;
        }
        tell(std::move(job.told), reason);
        tell(std::move(job.toldAppends), reason);
    }
}

int EmbeddingStoreFile::appendToValue(const QList<QByteArray>& elements)
{
    const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return errno;
    struct stat before;
    const bool known = ::fstat(fd, &before) == 0;
    const int error = appendInPlace(fd, elements);
    // Written only past what the decoded cache covers, failed or not.
    if (known)
        EmbeddingCache::noteOwnWrite(EmbeddingCache::pathFor(m_path), fd, platform::changeTimeNs(before));
    ::close(fd);
    return error;
}

int EmbeddingStoreFile::write(const Job& job)
{
    if (const int error = makeFolderFor(m_path))
        return error;
    bool setAside = job.setAside;
    if (!job.full && !setAside) {
        int error = appendToValue(job.appends);
        if (error == EILSEQ && job.unread) {
            // Elements added without the decoded copy find an end that no readable value has:
            // the value is read as a read does (one read at a time), which mends an append cut
            // off, and one that cannot be read is set aside.
            QMutexLocker reading(&m_reach->reading);
            setAside = load(m_path, false).unreadable;
            if (setAside)
                platform::printLine(QStringLiteral("Stored embeddings could not be read; they were set aside under ")
                                    + EmbeddingStore::kUnreadableKey);
            else
                error = appendToValue(job.appends);
        }
        // ENOENT: no value yet. Another failure leaves a value that is only not writable now:
        // tried again later rather than lost.
        if (!setAside && error != ENOENT)
            return error;
    }
    if (setAside && QFileInfo::exists(m_path)) {
        QFile::remove(m_unreadablePath);
        if (::rename(QFile::encodeName(m_path).constData(), QFile::encodeName(m_unreadablePath).constData()) != 0)
            return errno;
    }
    // A new value: written whole beside the old one and renamed into its place.
    return writeWholeFile(m_path, [&job](int fd) {
        bool ok = platform::writeAll(fd, "[", 1);
        bool hasElements = false;
        if (ok && job.full) {
            ok = writeElements(fd, *job.full, EmbeddingThreads::pool());
            hasElements = !job.full->isEmpty();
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

} // namespace quorvi
