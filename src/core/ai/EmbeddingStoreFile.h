#pragma once

#include <QFuture>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QWaitCondition>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/ai/EmbeddingStoreLoad.h"
#include "core/ai/StoredEmbeddings.h"
#include "core/models/EmbeddingData.h"
#include "core/platform/AsyncTask.h"

namespace quorvi {

// One stored value on disk with its decoded copy and its writer. Shared by every store over
// the same file.
class EmbeddingStoreFile {
public:
    EmbeddingStoreFile(QString path, QString unreadablePath);
    ~EmbeddingStoreFile();

    static std::shared_ptr<EmbeddingStoreFile> forPath(const QString& path, const QString& unreadablePath);
    // Keeps `file` for the next store made (see EmbeddingStore::handOver()).
    static void handOver(std::shared_ptr<EmbeddingStoreFile> file);

    const StoredEmbeddings& elements();
    qsizetype count();
    // `done`, when given, is told the element's outcome (see EmbeddingStore::storeEmbedding()).
    // `once`: nothing is added when an element with the identifier is stored by the time this
    // one goes in (see EmbeddingStore::storeEmbeddingOnce()).
    void append(const QList<double>& embedding, const QString& text, Timestamp timestamp, const QString& entryId,
                QObject* context = nullptr, std::function<void(const QString&)> done = {}, bool once = false);
    bool replaceAll(StoredEmbeddings elements);
    void replaceAll(StoredEmbeddings elements, QObject* context, std::function<void(const QString&)> done);
    void preload();
    void whenLoaded(QObject* context, std::function<void()> done);
    void flush();
    QString lastWriteError();

private:
    // Someone to tell how a change ended: an empty text once it is durable, else the reason.
    using Told = std::pair<GuiRelay, std::function<void(const QString&)>>;
    // A change waiting for its durable write.
    struct Job {
        bool setAside = false;
        std::optional<StoredEmbeddings> full; // a whole new value, encoded as it is written
        QList<QByteArray> appends;            // elements to add at the end
        QStringList appendIds;                // their identifiers
        // Elements of `appends` added without the decoded copy and stored once: each is left
        // out when the value or an earlier element of `appends` holds its identifier (see
        // leaveOutStoredOnce()), and its callers are told here rather than in toldAppends.
        struct Once {
            qsizetype index = 0;
            std::vector<Told> told;
        };
        std::vector<Once> once;
        // Told the outcome of `full` once it is durable or has failed; a failed `full` with
        // someone to tell is dropped rather than tried again.
        std::vector<Told> told;
        // Told the outcome of `appends`, which are written (or fail) together.
        std::vector<Told> toldAppends;
        quint64 generation = 0; // of the decoded copy `full` stands for
        bool unread = false;    // `appends` were added without the decoded copy
        bool writes() const { return setAside || full || !appends.isEmpty(); }
        bool isEmpty() const { return !writes() && toldAppends.empty(); }
    };

    // An element asked to be appended, kept until the decoded copy it goes into is current.
    struct Append {
        QByteArray element; // as written
        QString id;
        QList<double> embedding;
        QByteArray utf8Text;
        Timestamp timestamp;
        std::vector<Told> told;
        bool once = false; // not added when its identifier is stored by then
    };

    // What the background decode may reach of its file: nothing once the file is gone.
    struct Reach {
        QMutex mutex;
        EmbeddingStoreFile* file = nullptr;
        // Held while the decode reads the file, and while the writer reads it itself (see
        // write()): one mends a cut-off append, the other finds it mended. A decode given up
        // (stopPreload()) lets go of it at its next step.
        QMutex reading;
    };
    using Abandon = std::shared_ptr<std::atomic<bool>>;

    bool cacheIsCurrent();
    // A store made after a hand-over takes the file over.
    void takeOver();
    void ensureLoaded();
    bool adoptPreload();
    void appendNow(Append&& append);
    std::optional<qsizetype> lastIndexOf(const QString& id) const;
    // Tells `told` how the write that holds element `index` of the decoded copy ends (ended).
    void tellAsWritten(qsizetype index, std::vector<Told>&& told);
    // Notes that elements [begin, m_elements.size()) go to the file with write `serial`.
    void noteWritten(qsizetype begin, quint64 serial);
    void writeWaitingAppends();
    void adopt(embeddingstore::LoadResult&& result);
    void dropPreload();
    void stopPreload();
    void preloadFinished(quint64 serial);
    void startCacheWrite(qint64 closeAt, std::optional<quint64> fingerprint, qint64 readSinceNs);
    void abandonCacheWrite();
    // Returns the number of the write that takes the change.
    quint64 enqueue(Job&& change);
    static void tell(std::vector<Told>&& told, const QString& reason);
    static void tellOnce(std::vector<Job::Once>&& once, const QString& reason);
    // Of the pending change, whose appends are dropped: tells their callers.
    void dropPendingAppendsLocked(const QString& reason);
    void endWriteLocked(quint64 serial, const QString& reason);
    void startWriterLocked();
    // Returns once no write is under way.
    void waitForWriter();
    void runWriter();
    int write(Job& job);
    static void leaveOutStoredOnce(Job& job, const StoredEmbeddings& stored);
    int appendToValue(const QList<QByteArray>& elements);
    void replaceInMemory(const StoredEmbeddings& elements);
    void forgetMemory();

    const QString m_path;
    const QString m_unreadablePath;

    // GUI thread only.
    bool m_loaded = false;
    bool m_unreadable = false;
    quint64 m_generation = 0; // counts replacements of the decoded copy
    StoredEmbeddings m_elements;
    std::optional<std::pair<embeddingstore::FileIdentity, qsizetype>> m_countCache;
    QFuture<embeddingstore::LoadResult> m_preload;
    Abandon m_preloadAbandoned;
    QFuture<void> m_cacheWrite;
    Abandon m_cacheWriteAbandoned;
    std::shared_ptr<Reach> m_reach = std::make_shared<Reach>();
    quint64 m_preloadSerial = 0;
    std::vector<std::pair<GuiRelay, std::function<void()>>> m_waiting;
    // Appends that wait, in order, for the decode running in the background (m_preload).
    std::vector<Append> m_appends;
    // Elements of the decoded copy whose write has not ended well yet (or not long ago): the
    // ranges [begin, end) of m_elements, in order, with the number of the write that holds them.
    struct Written {
        qsizetype begin = 0;
        qsizetype end = 0;
        quint64 serial = 0;
    };
    std::deque<Written> m_written;
    QObject m_context;

    // Shared with the writer.
    QMutex m_mutex;
    QWaitCondition m_idle;
    Job m_pending;
    quint64 m_pendingSerial = 1; // the number of the write that takes m_pending
    quint64 m_endedSerial = 0;   // of the last write that has ended
    // Writes that failed, with the reason, while an element of the decoded copy may be in one.
    std::vector<std::pair<quint64, QString>> m_failedWrites;
    // Callers told as the write with the number ends.
    std::vector<std::pair<quint64, Told>> m_toldAtEnd;
    bool m_writerRunning = false;
    embeddingstore::FileIdentity m_identity;   // of the file as last read or written
    std::optional<quint64> m_failedGeneration; // of the decoded copy a failed write stood for
    QString m_lastError;
    QThreadPool m_pool;
};

} // namespace quorvi
