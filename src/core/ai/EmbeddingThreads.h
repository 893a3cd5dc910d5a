#pragma once

#include <QtGlobal>
#include <functional>
#include <memory>

class QThreadPool;

namespace quorvi {

// The threads the stored embeddings' work runs on: loading the store in the background,
// reading the decoded cache, decoding and fingerprinting the JSON in slices and scoring a
// search; writing the cache has a thread of its own (cacheWriter()). It is a pool of their
// own, apart from Qt's global one, which the GUI thread's painting hands large fills to: a
// long load never keeps a paint waiting.
class EmbeddingThreads {
public:
    // One thread per core but one (at least one); work waiting for work of its own runs what
    // it waits for.
    static QThreadPool* pool();
    // The number of threads the pool runs at most (what work is cut into slices for).
    static int count();
    // One thread of its own for the store's long background writes (its decoded cache, seconds
    // of paced writes for a large store), yielding to the window as the pool's threads do: a
    // search or a decode on pool() never waits behind them, however few cores there are.
    static QThreadPool* cacheWriter();
    // Runs work(0) .. work(count - 1) side by side on `threads` and on the calling thread,
    // and returns once all have run. The caller takes part: work started from one of the
    // pool's own threads never waits for a thread that others hold, so it ends however few
    // threads the pool has and however much of its work waits in the same way.
    // When an item throws, no further item is started; once every item that started has
    // ended, what the first one threw is thrown here (std::bad_alloc, say).
    static void forEach(qsizetype count, const std::function<void(qsizetype)>& work, QThreadPool* threads = pool());

    // Items run as forEach() runs them, started at once and waited for later: the starting
    // thread goes on meanwhile, and takes the items no thread has taken yet when it waits.
    class Batch {
    public:
        Batch(qsizetype count, std::function<void(qsizetype)> work, QThreadPool* threads = pool());
        // A batch not waited for starts no further item and ends once those that started
        // have; it throws nothing.
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

        // Returns once every item has run, or throws as forEach() does once every item that
        // started has ended. Once only.
        void wait();

    private:
        friend class EmbeddingThreads;
        std::function<void(qsizetype)> m_work;
        struct Items;
        std::unique_ptr<Items> m_items;
    };

    // Tests make items fail: `fault`, when set, runs before each item of forEach() and of a
    // Batch, on the item's thread and with its number, and what it throws is the item's.
    static void setItemFault(std::function<void(qsizetype)> fault);
};

} // namespace quorvi
