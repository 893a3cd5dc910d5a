/*
 * Forwards nearly every call to an EmbeddingStoreFile that holds the elements and does the
 * writing. The only work done here is listing identifiers: storedIdsLater() waits for the load,
 * builds the set on the embedding pool, and delivers it through the context, reporting an empty
 * set when building fails.
 */
#include "core/ai/EmbeddingStore.h"

#include "core/ai/EmbeddingStoreFile.h"
#include "core/ai/EmbeddingThreads.h"
#include "core/platform/AsyncTask.h"
#include "core/platform/Console.h"
#include "core/platform/UserDefaults.h"

namespace quorvi {

EmbeddingStore::EmbeddingStore(platform::UserDefaults& defaults)
    : m_file(EmbeddingStoreFile::forPath(defaults.dataFilePath(kKey), defaults.dataFilePath(kUnreadableKey)))
{
}

EmbeddingStore::~EmbeddingStore() = default;

QList<EmbeddingData> EmbeddingStore::getStoredEmbeddings()
{
    // Converts the stored elements into a list of EmbeddingData on every call.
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

namespace {
// Duplicate identifiers collapse into one entry, so the set can be smaller than the element count.
QSet<QString> idsOf(const StoredEmbeddings& all)
{
    QSet<QString> ids;
    ids.reserve(all.size());
    for (qsizetype i = 0; i < all.size(); ++i)
        ids.insert(all.id(i));
    return ids;
}
} // namespace

QSet<QString> EmbeddingStore::storedIds()
{
    return idsOf(m_file->elements());
}

void EmbeddingStore::storedIdsLater(QObject* context, std::function<void(const QSet<QString>&)> done)
{
    // A copy of m_file is captured rather than this, so the callback does not rely on the store
    // object.
    m_file->whenLoaded(context, [file = m_file, context, done = std::move(done)]() mutable {
        // A copy shares the elements and may be read on another thread while the store goes on.
        // A set that cannot be made counts as a store that cannot be read: nothing is stored.
        platform::runThenCallback(
            context, [elements = file->elements()] { return idsOf(elements); },
            [done](QSet<QString> ids) {
                // done receives the set first; the set is then moved into a pool task so that
                // freeing it happens off this thread.
                done(ids);
                // A large set takes tens of milliseconds to free: the store's threads free it.
                (void)QtConcurrent::run(EmbeddingThreads::pool(), [ids = std::move(ids)] {});
            },
            [done](const std::exception_ptr& failure) {
                platform::printLine(QStringLiteral("Failed to list the stored embeddings: ")
                                    + platform::describeFailure(failure));
                // done always runs, with an empty set on failure.
                done({});
            },
            EmbeddingThreads::pool());
    });
}

void EmbeddingStore::storeEmbedding(const QList<double>& embedding, const QString& text, Timestamp timestamp,
                                    const QString& entryId)
{
    // Without a context or callback, no result is reported back.
    m_file->append(embedding, text, timestamp, entryId);
}

void EmbeddingStore::storeEmbedding(const QList<double>& embedding, const QString& text, Timestamp timestamp,
                                    const QString& entryId, QObject* context,
                                    std::function<void(const QString& error)> done)
{
    m_file->append(embedding, text, timestamp, entryId, context, std::move(done));
}

void EmbeddingStore::storeEmbeddingOnce(const QList<double>& embedding, const QString& text, Timestamp timestamp,
                                        const QString& entryId, QObject* context,
                                        std::function<void(const QString& error)> done)
{
    // The final true is the only difference from storeEmbedding(): it selects the store-once
    // behaviour.
    m_file->append(embedding, text, timestamp, entryId, context, std::move(done), true);
}

bool EmbeddingStore::replaceAll(const QList<EmbeddingData>& list)
{
    // The list is converted into the stored form before it replaces the contents.
    return m_file->replaceAll(StoredEmbeddings::fromList(list));
}

void EmbeddingStore::replaceAll(const QList<EmbeddingData>& list, QObject* context,
                                std::function<void(const QString& error)> done)
{
    m_file->replaceAll(StoredEmbeddings::fromList(list), context, std::move(done));
}

void EmbeddingStore::replaceAll(StoredEmbeddings elements, QObject* context,
                                std::function<void(const QString& error)> done)
{
    m_file->replaceAll(std::move(elements), context, std::move(done));
}

void EmbeddingStore::preload()
{
    m_file->preload();
}

void EmbeddingStore::handOver()
{
    // The static handOver() receives the file pointer itself.
    EmbeddingStoreFile::handOver(m_file);
}

void EmbeddingStore::whenLoaded(QObject* context, std::function<void()> done)
{
    m_file->whenLoaded(context, std::move(done));
}

void EmbeddingStore::countLater(QObject* context, std::function<void(qsizetype)> done)
{
    // Counts the elements only after the file has loaded.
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
