#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>

#include "core/ai/StoredEmbeddings.h"
#include "core/models/EmbeddingData.h"
#include "core/platform/UserDefaultsKeys.h"

class QObject;

namespace quorvi {

namespace platform {
class UserDefaults;
}

class EmbeddingStoreFile;

// The stored embeddings: the JSON array kept as the user defaults' data value
// "ChatEmbeddings". All stores over the same user defaults share one decoded copy in memory,
// which their own writes keep current; the durable write of a change runs off the GUI thread
// and joins changes that arrive close together. Appended elements are written in place at the
// end of the file, without copying what is stored; a value whose end an interrupted append
// cut off keeps its complete elements and is mended when next read. A read always sees every
// stored element.
// Pending writes are finished before the last store over a file goes away and when the
// application quits; a decode or a decoded cache's write under way is then let go, never
// waited for. Used on the GUI thread.
class EmbeddingStore {
public:
    static inline const QString kKey = platform::DefaultsKey::chatEmbeddings;
    static inline const QString kUnreadableKey = platform::DefaultsKey::chatEmbeddingsUnreadable;

    explicit EmbeddingStore(platform::UserDefaults& defaults);
    ~EmbeddingStore();
    EmbeddingStore(const EmbeddingStore&) = delete;
    EmbeddingStore& operator=(const EmbeddingStore&) = delete;

    // Every stored element in stored order; empty when nothing is stored or the stored value
    // cannot be read. Never fails.
    QList<EmbeddingData> getStoredEmbeddings();
    // The same, decoded in memory; valid until the next change of the store.
    const StoredEmbeddings& elements();
    // The number of stored elements (0 when the value cannot be read), without decoding the
    // vectors when they are not in memory yet, and without waiting for a decode under way.
    qsizetype count();
    // The distinct identifiers of the stored elements.
    QSet<QString> storedIds();
    // The same, delivered on the GUI thread once the elements are in memory: a decode still
    // running is not waited for, and the set is made on the store's threads. Nothing runs
    // once `context` is gone.
    void storedIdsLater(QObject* context, std::function<void(const QSet<QString>&)> done);

    // Appends one element. A stored value that cannot be read is first set aside under
    // "ChatEmbeddings.unreadable" (with one printed line). An element that cannot be written
    // as JSON (a value that is not finite) is not stored; one whose write fails is dropped
    // (see lastWriteError()).
    void storeEmbedding(const QList<double>& embedding, const QString& text, Timestamp timestamp,
                        const QString& entryId);
    // The same, telling `done` on the GUI thread whether the element is stored durably: an
    // empty text once it is on disk, else why it is not (the system's reason for a failed
    // write, a value that cannot be written as JSON, or a whole replacement that came first).
    // Nothing runs once `context` is gone.
    void storeEmbedding(const QList<double>& embedding, const QString& text, Timestamp timestamp,
                        const QString& entryId, QObject* context, std::function<void(const QString& error)> done);
    // The same for an element stored once for its identifier: when an element with it is
    // stored by the time this one goes in (after every element asked for before it, in the
    // store's order), nothing is added, and `done` is told as that element's write ends.
    void storeEmbeddingOnce(const QList<double>& embedding, const QString& text, Timestamp timestamp,
                            const QString& entryId, QObject* context, std::function<void(const QString& error)> done);
    // Replaces the whole store (the onboarding's write). False when the list cannot be
    // written as JSON; the store is then unchanged.
    bool replaceAll(const QList<EmbeddingData>& list);
    // Replaces the whole store durably: once the new value is on disk (synced and renamed into
    // place), `done` runs on the GUI thread with an empty text, only while `context` lives.
    // When it cannot be written (the system's reason, such as "No space left on device") or
    // the list cannot be written as JSON, `done` gets the reason and the store is unchanged.
    void replaceAll(const QList<EmbeddingData>& list, QObject* context, std::function<void(const QString& error)> done);
    // The same for elements kept as the store keeps them, which it takes over whole: the new
    // value is encoded and written on the store's threads, so a large store never holds up
    // the caller.
    void replaceAll(StoredEmbeddings elements, QObject* context, std::function<void(const QString& error)> done);

    // Starts decoding the stored value in the background, so a later read finds it in memory.
    void preload();
    // Hands the decoded copy to the next store made, which takes it over instead of reading
    // the file again (the main window's store after the onboarding's save): it stays in
    // memory once this store goes. The next store keeps it only while the file holds exactly
    // what it shows (the last write succeeded and nothing has changed the file since), and
    // then writes the decoded cache a read would have written; otherwise the copy is let go
    // before the file is read again. Held until the next store over any file is made, the
    // next hand-over or the application's end.
    void handOver();
    // Runs `done` on the GUI thread once the decoded copy is in memory and current, starting
    // the decode in the background when needed; calls made while a decode runs all wait for
    // that one. Nothing runs once `context` is gone.
    void whenLoaded(QObject* context, std::function<void()> done);
    // The same with the number of stored elements (0 when the value cannot be read).
    void countLater(QObject* context, std::function<void(qsizetype)> done);
    // Waits until every change is durable on disk (or has failed).
    void flush();
    // The system's reason why the last write of a change failed; empty when it succeeded.
    // A change that cannot be written (a full disk, say) is dropped with one printed line,
    // and the store reads what its file holds.
    QString lastWriteError();

private:
    std::shared_ptr<EmbeddingStoreFile> m_file;
};

} // namespace quorvi
