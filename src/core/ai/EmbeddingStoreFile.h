#pragma once

#include <QFuture>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QWaitCondition>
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
    void append(const QList<double>& embedding, const QString& text, Timestamp timestamp, const QString& entryId,
                QObject* context = nullptr, std::function<void(const QString&)> done = {});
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
        // Told the outcome of `full` once it is durable or has failed; a failed `full` with
        // someone to tell is dropped rather than tried again.
        std::vector<Told> told;
        // Told the outcome of `appends`, which are written (or fail) together.
        std::vector<Told> toldAppends;
        quint64 generation = 0; // of the decoded copy `full` stands for
        bool isEmpty() const { return !setAside && !full && appends.isEmpty(); }
    };

    // An element asked to be appended, kept until the decoded copy it goes into is current.
    struct Append {
        QByteArray element; // as written
        QString id;
        QList<double> embedding;
        QByteArray utf8Text;
        Timestamp timestamp;
        std::vector<Told> told;
    };

    bool cacheIsCurrent();
    // A store made after a hand-over takes the file over.
    void takeOver();
    void ensureLoaded();
    bool adoptPreload();
    void appendNow(Append&& append);
    void adopt(embeddingstore::LoadResult&& result);
    void dropPreload();
    void preloadFinished(quint64 serial);
    void startCacheWrite(qint64 closeAt, std::optional<quint64> fingerprint, qint64 readSinceNs);
    void enqueue(Job&& change);
    static void tell(std::vector<Told>&& told, const QString& reason);
    void startWriterLocked();
    // Returns once no write is under way.
    void waitForWriter();
    void runWriter();
    int write(const Job& job);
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
    QFuture<void> m_cacheWrite;
    quint64 m_preloadSerial = 0;
    std::vector<std::pair<GuiRelay, std::function<void()>>> m_waiting;
    // Appends that wait, in order, for the decode running in the background (m_preload).
    std::vector<Append> m_appends;
    QObject m_context;

    // Shared with the writer.
    QMutex m_mutex;
    QWaitCondition m_idle;
    Job m_pending;
    bool m_writerRunning = false;
    embeddingstore::FileIdentity m_identity;   // of the file as last read or written
    std::optional<quint64> m_failedGeneration; // of the decoded copy a failed write stood for
    QString m_lastError;
    QThreadPool m_pool;
};

} // namespace quorvi
