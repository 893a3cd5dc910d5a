#include "core/ai/EmbeddingThreads.h"

#include <QRunnable>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

#include "core/platform/FreedMemory.h"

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
        // Each thread gets an arena of the allocator's own, where what the store's work frees
        // would otherwise stay once the allocator has raised its thresholds.
        platform::keepFreedMemoryReturnable();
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

namespace {

// One of the threads that help with a forEach(): takes the next item until none is left.
class Helper : public QRunnable {
public:
    Helper(const std::function<void()>& drain, QSemaphore& finished)
        : m_drain(drain)
        , m_finished(finished)
    {
        setAutoDelete(false);
    }
    void run() override
    {
        m_drain();
        m_finished.release();
    }

private:
    const std::function<void()>& m_drain;
    QSemaphore& m_finished;
};

} // namespace

void EmbeddingThreads::forEach(qsizetype count, const std::function<void(qsizetype)>& work, QThreadPool* threads)
{
    if (count <= 0)
        return;
    std::atomic<qsizetype> next{0};
    const std::function<void()> drain = [&next, count, &work] {
        for (qsizetype i = next.fetch_add(1); i < count; i = next.fetch_add(1))
            work(i);
    };
    QSemaphore finished;
    std::vector<std::unique_ptr<Helper>> helpers;
    const qsizetype wanted = std::min<qsizetype>(count - 1, threads->maxThreadCount());
    for (qsizetype i = 0; i < wanted; ++i) {
        helpers.push_back(std::make_unique<Helper>(drain, finished));
        threads->start(helpers.back().get());
    }
    drain();
    // A helper still waiting for a thread is not needed any more; one that started ends once
    // the item it took is done.
    int started = 0;
    for (const std::unique_ptr<Helper>& helper : helpers) {
        if (!threads->tryTake(helper.get()))
            ++started;
    }
    finished.acquire(started);
}

} // namespace quorvi
