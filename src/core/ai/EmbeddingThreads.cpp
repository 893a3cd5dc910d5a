#include "core/ai/EmbeddingThreads.h"

#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <memory>

#if defined(__linux__)
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace quorvi {

namespace {

// How much less of the processor the store's threads ask for than the GUI thread, in steps
// of the system's niceness: the GUI thread, and the threads of Qt's own pool that the painter
// hands large fills to and waits for, get their turn at once, and the store's threads, who
// take the rest, are never starved.
constexpr int kNiceness = 10;

void yieldToTheWindow()
{
#if defined(__linux__)
    // Per thread on Linux.
    ::setpriority(PRIO_PROCESS, id_t(::syscall(SYS_gettid)), kNiceness);
#endif
}

// One core is left to the GUI thread: a load that takes every core keeps the window's own
// work waiting for a turn. The threads are all made at once when the pool is first used (as
// the window shows, before any load), each yielding to the window, and kept: a thread made
// later would be made by whoever starts work on the pool, the GUI thread among them, and
// mapping its stack then waits on the memory work of the threads already running.
struct Pool : QThreadPool {
    Pool()
    {
        const int threads = std::max(1, QThread::idealThreadCount() - 1);
        setMaxThreadCount(threads);
        setExpiryTimeout(-1);
        // Each starting task holds its thread until all have started, so each gets its own.
        const auto started = std::make_shared<QSemaphore>();
        const auto go = std::make_shared<QSemaphore>();
        for (int i = 0; i < threads; ++i) {
            start([started, go] {
                yieldToTheWindow();
                started->release();
                go->acquire();
            });
        }
        started->acquire(threads);
        go->release(threads);
    }
};

Q_GLOBAL_STATIC(Pool, storePool)

} // namespace

QThreadPool* EmbeddingThreads::pool()
{
    return storePool();
}

int EmbeddingThreads::count()
{
    return pool()->maxThreadCount();
}

} // namespace quorvi
