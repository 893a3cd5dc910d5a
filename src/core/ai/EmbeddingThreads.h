#pragma once

#include <QtGlobal>
#include <functional>

class QThreadPool;

namespace quorvi {

// The threads the stored embeddings' work runs on: loading the store in the background,
// reading the decoded cache, decoding and fingerprinting the JSON in slices, writing the
// cache and scoring a search. It is a pool of their own, apart from Qt's global one, which
// the GUI thread's painting hands large fills to: a long load never keeps a paint waiting.
class EmbeddingThreads {
public:
    // One thread per core but one (at least one); work waiting for work of its own runs what
    // it waits for.
    static QThreadPool* pool();
    // The number of threads the pool runs at most (what work is cut into slices for).
    static int count();
    // Runs work(0) .. work(count - 1) side by side on `threads` and on the calling thread,
    // and returns once all have run. The caller takes part: work started from one of the
    // pool's own threads never waits for a thread that others hold, so it ends however few
    // threads the pool has and however much of its work waits in the same way.
    static void forEach(qsizetype count, const std::function<void(qsizetype)>& work, QThreadPool* threads = pool());
};

} // namespace quorvi
