#include "core/ai/EmbeddingStoreFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cerrno>
#include <cstring>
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

// Whether the file's bytes hold any of `needles`; true also when that cannot be told.
bool fileHoldsAny(const QString& path, const QList<QByteArray>& needles)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return true;
    qsizetype overlap = 0; // kept from one piece to the next, for a needle across the two
    for (const QByteArray& needle : needles)
        overlap = std::max(overlap, needle.size() - 1);
    constexpr qsizetype kPiece = qsizetype(4) << 20;
    QByteArray buffer(kPiece + overlap, Qt::Uninitialized);
    qint64 offset = 0;
    qsizetype kept = 0;
    bool found = false;
    while (!found) {
        const ssize_t n = ::pread(fd, buffer.data() + kept, size_t(kPiece), offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            found = n < 0;
            break;
        }
        offset += n;
        const QByteArrayView piece(buffer.constData(), kept + n);
        for (const QByteArray& needle : needles)
            found = found || piece.indexOf(needle) >= 0;
        kept = std::min(overlap, piece.size());
        std::memmove(buffer.data(), buffer.constData() + piece.size() - kept, size_t(kept));
    }
    ::close(fd);
    return found;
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
    m_written.clear(); // as read from the file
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
    if (next.once && !m_unreadable) {
        if (const std::optional<qsizetype> stored = lastIndexOf(next.id)) {
            // Stored already: told as the write that holds it ends.
            tellAsWritten(*stored, std::move(next.told));
            return;
        }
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
        m_written.clear();
    }
    const qsizetype at = m_elements.size();
    m_elements.append(next.id, next.embedding.constData(), next.embedding.size(), next.utf8Text, next.timestamp);
    change.appends.append(next.element);
    change.appendIds.append(next.id);
    noteWritten(at, enqueue(std::move(change)));
}

std::optional<qsizetype> EmbeddingStoreFile::lastIndexOf(const QString& id) const
{
    const QByteArray utf8 = id.toUtf8();
    for (qsizetype i = m_elements.size(); i-- > 0;) {
        if (m_elements.utf8Id(i) == QByteArrayView(utf8))
            return i;
    }
    return std::nullopt;
}

void EmbeddingStoreFile::tellAsWritten(qsizetype index, std::vector<Told>&& told)
{
    // None for an element read from the file, or whose write ended well a while ago.
    quint64 serial = 0;
    for (const Written& written : m_written) {
        if (index >= written.begin && index < written.end) {
            serial = written.serial;
            break;
        }
    }
    QMutexLocker lock(&m_mutex);
    if (serial > m_endedSerial) {
        for (Told& entry : told)
            m_toldAtEnd.emplace_back(serial, std::move(entry));
        return;
    }
    QString reason;
    for (const auto& [failed, why] : m_failedWrites) {
        if (failed == serial)
            reason = why;
    }
    lock.unlock();
    tell(std::move(told), reason);
}

void EmbeddingStoreFile::noteWritten(qsizetype begin, quint64 serial)
{
    const qsizetype end = m_elements.size();
    if (!m_written.empty() && m_written.back().serial == serial && m_written.back().end == begin)
        m_written.back().end = end;
    else
        m_written.push_back({begin, end, serial});
    // What has ended well needs no note; a failure only while the copy may hold its elements.
    QMutexLocker lock(&m_mutex);
    const auto failed = [this](quint64 number) {
        return std::any_of(m_failedWrites.begin(), m_failedWrites.end(),
                           [number](const auto& entry) { return entry.first == number; });
    };
    while (!m_written.empty() && m_written.front().serial <= m_endedSerial && !failed(m_written.front().serial))
        m_written.pop_front();
    std::erase_if(m_failedWrites, [this](const auto& entry) {
        return std::none_of(m_written.begin(), m_written.end(),
                            [&entry](const Written& written) { return written.serial == entry.first; });
    });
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
    m_written.clear();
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
    m_written.clear();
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
    noteWritten(0, enqueue(std::move(change)));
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
    noteWritten(0, enqueue(std::move(change)));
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

// The appends that wait for a decode go to the end of the file in their order, judged there
// against what the file holds (see write()); the decoded copy, which lacks them, is read anew
// when next asked for.
void EmbeddingStoreFile::writeWaitingAppends()
{
    Job change;
    change.generation = m_generation;
    change.unread = true;
    for (Append& waiting : std::exchange(m_appends, {})) {
        if (waiting.once) {
            change.once.push_back({change.appends.size(), std::move(waiting.told)});
        } else {
            for (Told& entry : waiting.told)
                change.toldAppends.push_back(std::move(entry));
        }
        change.appends.append(waiting.element);
        change.appendIds.append(waiting.id);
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

void EmbeddingStoreFile::tellOnce(std::vector<Job::Once>&& once, const QString& reason)
{
    for (Job::Once& element : once)
        tell(std::move(element.told), reason);
}

void EmbeddingStoreFile::dropPendingAppendsLocked(const QString& reason)
{
    m_pending.appends.clear();
    m_pending.appendIds.clear();
    tell(std::exchange(m_pending.toldAppends, {}), reason);
    tellOnce(std::exchange(m_pending.once, {}), reason);
    // Callers whose element was one of them (or of a replacement that goes with them).
    std::erase_if(m_toldAtEnd, [this, &reason](auto& entry) {
        if (entry.first != m_pendingSerial)
            return false;
        auto& [relay, done] = entry.second;
        relay.post([done = std::move(done), reason] { done(reason); });
        return true;
    });
}

void EmbeddingStoreFile::endWriteLocked(quint64 serial, const QString& reason)
{
    m_endedSerial = serial;
    if (!reason.isEmpty())
        m_failedWrites.emplace_back(serial, reason);
    std::erase_if(m_toldAtEnd, [serial, &reason](auto& entry) {
        if (entry.first > serial)
            return false;
        auto& [relay, done] = entry.second;
        relay.post([done = std::move(done), reason] { done(reason); });
        return true;
    });
}

quint64 EmbeddingStoreFile::enqueue(Job&& change)
{
    QMutexLocker lock(&m_mutex);
    m_countCache.reset();
    if (change.full) {
        m_pending.full = std::move(change.full);
        dropPendingAppendsLocked(QStringLiteral("The stored embeddings were replaced before the element was written"));
    }
    // An earlier replacement still waiting is done when this later one is.
    for (auto& entry : change.told)
        m_pending.told.push_back(std::move(entry));
    for (auto& entry : change.toldAppends)
        m_pending.toldAppends.push_back(std::move(entry));
    for (Job::Once& element : change.once) {
        element.index += m_pending.appends.size();
        m_pending.once.push_back(std::move(element));
    }
    m_pending.generation = change.generation;
    m_pending.setAside = m_pending.setAside || change.setAside;
    m_pending.unread = m_pending.unread || change.unread;
    m_pending.appends.append(change.appends);
    m_pending.appendIds.append(change.appendIds);
    if (!m_writerRunning)
        startWriterLocked();
    return m_pendingSerial;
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
        quint64 serial = 0;
        {
            QMutexLocker lock(&m_mutex);
            if (m_pending.isEmpty()) {
                m_writerRunning = false;
                m_idle.wakeAll();
                return;
            }
            std::swap(job, m_pending);
            serial = m_pendingSerial++;
            if (!job.writes()) {
                // Only callers to tell: they end as the write before them did.
                tell(std::move(job.toldAppends), m_lastError);
                endWriteLocked(serial, QString());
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
            if (replaced && !m_pending.full)
                dropPendingAppendsLocked(reason);
            m_failedGeneration = job.generation;
        }
        tell(std::move(job.told), reason);
        tell(std::move(job.toldAppends), reason);
        endWriteLocked(serial, reason);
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

// Leaves out the elements stored once whose identifier `stored` or an earlier element of the
// change holds. A caller whose element is on disk already is told at once; one whose element
// goes with this change, as it ends.
void EmbeddingStoreFile::leaveOutStoredOnce(Job& job, const StoredEmbeddings& stored)
{
    if (job.once.empty())
        return;
    QSet<QString> held;
    held.reserve(stored.size());
    for (qsizetype i = 0; i < stored.size(); ++i)
        held.insert(stored.id(i));
    QSet<QString> written;
    QList<QByteArray> appends;
    QStringList ids;
    size_t next = 0; // job.once is in the order of the elements
    for (qsizetype i = 0; i < job.appends.size(); ++i) {
        const QString& id = job.appendIds.at(i);
        if (next < job.once.size() && job.once[next].index == i) {
            std::vector<Told> told = std::move(job.once[next++].told);
            if (held.contains(id)) {
                tell(std::move(told), QString());
                continue;
            }
            const bool twice = written.contains(id);
            for (Told& entry : told)
                job.toldAppends.push_back(std::move(entry));
            if (twice)
                continue;
        }
        written.insert(id);
        appends.append(job.appends.at(i));
        ids.append(id);
    }
    job.once.clear();
    job.appends = std::move(appends);
    job.appendIds = std::move(ids);
}

int EmbeddingStoreFile::write(Job& job)
{
    runWriteHook();
    if (const int error = makeFolderFor(m_path))
        return error;
    bool setAside = job.setAside;
    LoadResult read;
    if (!job.full && !setAside && job.unread) {
        // Elements added without the decoded copy: the value is read first, here, and judged
        // by what it holds. One that cannot be read is set aside; one whose end an append cut
        // off is mended as a read mends it (one read at a time).
        read = load(m_path, false, false);
        if (read.torn) {
            QMutexLocker reading(&m_reach->reading);
            read = load(m_path, false);
        }
        // Its identifiers, for elements stored once, are decoded only when its bytes may hold
        // one of theirs (as the store writes them; one written with other escapes is missed,
        // which only stores the element again).
        if (read.identity.exists && !read.unreadable && !job.once.empty()) {
            QList<QByteArray> needles;
            for (const Job::Once& element : job.once) {
                needles.append(QByteArray());
                EmbeddingJson::appendUtf8String(needles.back(), job.appendIds.at(element.index).toUtf8());
            }
            if (needles.size() > 16 || fileHoldsAny(m_path, needles))
                read = load(m_path, true, false);
        }
        setAside = read.identity.exists && read.unreadable;
        if (setAside) {
            platform::printLine(QStringLiteral("Stored embeddings could not be read; they were set aside under ")
                                + EmbeddingStore::kUnreadableKey);
            read.elements = StoredEmbeddings();
        }
    }
    leaveOutStoredOnce(job, job.full ? *job.full : read.elements);
    if (!job.full && !setAside) {
        if (job.appends.isEmpty())
            return 0; // every element was stored already
        const int error = appendToValue(job.appends);
        // ENOENT: no value yet. Another failure leaves a value that is only not writable now:
        // tried again later rather than lost.
        if (error != ENOENT)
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
