#include "core/ai/EmbeddingStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QHash>
#include <QMutex>
#include <QSaveFile>
#include <QThreadPool>
#include <QWaitCondition>
#include <QtConcurrent/QtConcurrentRun>

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/ai/EmbeddingJson.h"
#include "core/platform/Console.h"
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

    bool operator==(const FileIdentity&) const = default;
};

FileIdentity identify(const QString& path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return {true, st.st_dev, st.st_ino, st.st_size, qint64(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec};
}

// A file's bytes mapped into memory for reading (no copy: the pages are the file cache's).
class MappedFile {
public:
    explicit MappedFile(const QString& path)
    {
        m_fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (m_fd < 0)
            return;
        struct stat st;
        if (::fstat(m_fd, &st) != 0)
            return;
        m_size = qsizetype(st.st_size);
        m_ok = true;
        if (m_size == 0)
            return;
        void* p = ::mmap(nullptr, size_t(m_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, m_fd, 0);
        if (p == MAP_FAILED) {
            m_ok = false;
            return;
        }
        m_data = static_cast<const char*>(p);
    }
    ~MappedFile()
    {
        if (m_data)
            ::munmap(const_cast<char*>(m_data), size_t(m_size));
        if (m_fd >= 0)
            ::close(m_fd);
    }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    bool isOpen() const { return m_ok; }
    const char* data() const { return m_data ? m_data : ""; }
    qsizetype size() const { return m_data ? m_size : 0; }

private:
    int m_fd = -1;
    bool m_ok = false;
    const char* m_data = nullptr;
    qsizetype m_size = 0;
};

bool writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= size_t(n);
    }
    return true;
}

// Copies the first `length` bytes of `from` to the current end of `to`, in the kernel where
// it can.
bool copyPrefix(int from, int to, qint64 length)
{
    loff_t offset = 0;
    while (offset < length) {
        const ssize_t n = ::copy_file_range(from, &offset, to, nullptr, size_t(length - offset), 0);
        if (n > 0)
            continue;
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)
            return false;
        break; // not supported here: copy through a buffer
    }
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    while (offset < length) {
        const ssize_t n = ::pread(from, buffer.data(), size_t(std::min<qint64>(buffer.size(), length - offset)), offset);
        if (n <= 0) {
            if (n < 0 && errno == EINTR)
                continue;
            return false;
        }
        if (!writeAll(to, buffer.constData(), size_t(n)))
            return false;
        offset += n;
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

struct LoadResult {
    FileIdentity identity;
    bool unreadable = false;
    StoredEmbeddings elements;
};

LoadResult load(const QString& path)
{
    LoadResult result;
    for (int attempt = 0; attempt < 3; ++attempt) {
        result = LoadResult();
        result.identity = identify(path);
        if (!result.identity.exists)
            return result;
        const MappedFile file(path);
        if (!file.isOpen())
            continue;
        auto decoded = EmbeddingJson::decode(file.data(), file.size());
        if (identify(path) != result.identity)
            continue; // changed while reading
        if (decoded)
            result.elements = std::move(*decoded);
        else
            result.unreadable = true;
        return result;
    }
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
    void preload();
    void flush();

private:
    // A change waiting for its durable write.
    struct Job {
        bool setAside = false;
        std::optional<QByteArray> full; // whole value, without the closing bracket's successors
        QList<QByteArray> appends;      // elements to add at the end
        bool isEmpty() const { return !setAside && !full && appends.isEmpty(); }
    };

    bool cacheIsCurrent();
    void ensureLoaded();
    void adopt(LoadResult&& result);
    void dropPreload();
    void enqueue(Job&& change);
    void startWriterLocked();
    void runWriter();
    bool write(const Job& job);

    const QString m_path;
    const QString m_unreadablePath;

    // GUI thread only.
    bool m_loaded = false;
    bool m_unreadable = false;
    StoredEmbeddings m_elements;
    std::optional<std::pair<FileIdentity, qsizetype>> m_countCache;
    QFuture<LoadResult> m_preload;
    QObject m_context;

    // Shared with the writer.
    QMutex m_mutex;
    QWaitCondition m_idle;
    Job m_pending;
    bool m_writerRunning = false;
    FileIdentity m_identity; // of the file as last read or written
    QThreadPool m_pool;
};

EmbeddingStoreFile::EmbeddingStoreFile(QString path, QString unreadablePath)
    : m_path(std::move(path))
    , m_unreadablePath(std::move(unreadablePath))
{
    m_pool.setMaxThreadCount(1);
    if (QCoreApplication* app = QCoreApplication::instance())
        QObject::connect(app, &QCoreApplication::aboutToQuit, &m_context, [this] { flush(); });
}

EmbeddingStoreFile::~EmbeddingStoreFile()
{
    dropPreload();
    flush();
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
    if (!m_loaded)
        return false;
    QMutexLocker lock(&m_mutex);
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
    QMutexLocker lock(&m_mutex);
    m_identity = result.identity;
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
    adopt(load(m_path));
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
    const MappedFile file(m_path);
    if (!file.isOpen())
        return 0;
    const qsizetype n = EmbeddingJson::count(file.data(), file.size()).value_or(0);
    if (identify(m_path) == identity)
        m_countCache = std::make_pair(identity, n);
    return n;
}

void EmbeddingStoreFile::append(const QList<double>& embedding, const QString& text, Timestamp timestamp,
                                const QString& entryId)
{
    ensureLoaded();
    Job change;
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

bool EmbeddingStoreFile::replaceAll(const QList<EmbeddingData>& list)
{
    std::optional<QByteArray> bytes = EmbeddingJson::encode(list);
    if (!bytes)
        return false;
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
    Job change;
    change.full = std::move(bytes);
    enqueue(std::move(change));
    return true;
}

void EmbeddingStoreFile::preload()
{
    if (m_preload.isValid() || cacheIsCurrent())
        return;
    m_preload = QtConcurrent::run([path = m_path] { return load(path); });
}

void EmbeddingStoreFile::flush()
{
    QMutexLocker lock(&m_mutex);
    if (!m_writerRunning && !m_pending.isEmpty())
        startWriterLocked(); // a write that failed earlier gets one more try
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
        const bool ok = write(job);
        QMutexLocker lock(&m_mutex);
        if (ok) {
            m_identity = identify(m_path);
            continue;
        }
        // Keep the change for the next try, ahead of what arrived meanwhile.
        if (!m_pending.full) {
            m_pending.full = std::move(job.full);
            job.appends.append(m_pending.appends);
            m_pending.appends = std::move(job.appends);
        }
        m_pending.setAside = m_pending.setAside || job.setAside;
        m_writerRunning = false;
        m_idle.wakeAll();
        return;
    }
}

bool EmbeddingStoreFile::write(const Job& job)
{
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    if (job.setAside && QFileInfo::exists(m_path)) {
        QFile::remove(m_unreadablePath);
        if (!QFile::rename(m_path, m_unreadablePath))
            return false;
    }
    QSaveFile out(m_path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    const int fd = int(out.handle());
    bool ok = true;
    bool hasElements = false;
    if (job.full) {
        // The whole value less its closing bracket.
        const QByteArray& full = *job.full;
        qsizetype end = full.lastIndexOf(']');
        ok = end > 0 && writeAll(fd, full.constData(), size_t(end));
        qsizetype last = end - 1;
        while (last > 0 && isJsonSpace(full.at(last)))
            --last;
        hasElements = last > 0 && full.at(last) != '[';
    } else {
        QFile base(m_path);
        if (base.open(QIODevice::ReadOnly)) {
            // Find the closing bracket and whether the array holds anything.
            const int from = int(base.handle());
            const qint64 close = lastNonSpace(from, base.size());
            char c = 0;
            if (close < 0 || ::pread(from, &c, 1, close) != 1 || c != ']') {
                out.cancelWriting();
                return false;
            }
            const qint64 before = lastNonSpace(from, close);
            if (before < -1 || (before >= 0 && ::pread(from, &c, 1, before) != 1)) {
                out.cancelWriting();
                return false;
            }
            hasElements = !(before >= 0 && c == '[');
            ok = copyPrefix(from, fd, close);
        } else if (QFileInfo::exists(m_path)) {
            // There is a value, only not readable now: try again later rather than lose it.
            out.cancelWriting();
            return false;
        } else {
            ok = writeAll(fd, "[", 1);
        }
    }
    for (const QByteArray& element : job.appends) {
        if (!ok)
            break;
        if (hasElements)
            ok = writeAll(fd, ",", 1);
        ok = ok && writeAll(fd, element.constData(), size_t(element.size()));
        hasElements = true;
    }
    ok = ok && writeAll(fd, "]", 1) && ::fdatasync(fd) == 0;
    if (!ok) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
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

void EmbeddingStore::preload()
{
    m_file->preload();
}

void EmbeddingStore::flush()
{
    m_file->flush();
}

} // namespace quorvi
