#include "core/ai/EmbeddingThreads.h"

#include <QRunnable>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "core/platform/AsyncTask.h"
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
    explicit Pool(int threads = std::max(1, QThread::idealThreadCount() - 1))
    {
        // Each thread gets an arena of the allocator's own, where what the store's work frees
        // would otherwise stay once the allocator has raised its thresholds.
        platform::keepFreedMemoryReturnable();
        setMaxThreadCount(threads);
        setExpiryTimeout(-1);
        startThreads(this);
    }

    // Makes every thread at once, each yielding to the window: when the pool is made, and
    // again when it is first used under a later application object (the threads end with
    // the one before).
    static void startThreads(QThreadPool* pool)
    {
        const int threads = pool->maxThreadCount();
        // Each starting task holds its thread until all have started, so each gets its own.
        const auto started = std::make_shared<QSemaphore>();
        const auto go = std::make_shared<QSemaphore>();
        for (int i = 0; i < threads; ++i) {
            pool->start([started, go] {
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
Q_GLOBAL_STATIC_WITH_ARGS(Pool, cacheWriterThread, (1))

} // namespace

QThreadPool* EmbeddingThreads::pool()
{
    QThreadPool* const pool = storePool();
    platform::endWithTheApplication(pool, &Pool::startThreads);
    return pool;
}

QThreadPool* EmbeddingThreads::cacheWriter()
{
    QThreadPool* const pool = cacheWriterThread();
    platform::endWithTheApplication(pool, &Pool::startThreads);
    return pool;
}

int EmbeddingThreads::count()
{
    return pool()->maxThreadCount();
}

namespace {

std::atomic<bool> faultSet{false};
std::mutex faultMutex;
std::function<void(qsizetype)>& itemFault()
{
    static std::function<void(qsizetype)> fault;
    return fault;
}

void runItem(const std::function<void(qsizetype)>& work, qsizetype i)
{
    if (faultSet.load(std::memory_order_acquire)) {
        std::function<void(qsizetype)> fault;
        {
            const std::lock_guard lock(faultMutex);
            fault = itemFault();
        }
        if (fault)
            fault(i);
    }
    work(i);
}

} // namespace

void EmbeddingThreads::setItemFault(std::function<void(qsizetype)> fault)
{
    const std::lock_guard lock(faultMutex);
    faultSet.store(bool(fault), std::memory_order_release);
    itemFault() = std::move(fault);
}

// The items of a forEach() or a Batch, and the threads that help with them: each takes the
// next item until none is left or one has failed.
struct EmbeddingThreads::Batch::Items {
    class Helper : public QRunnable {
    public:
        explicit Helper(Items& items)
            : m_items(items)
        {
            setAutoDelete(false);
        }
        void run() override
        {
            m_items.drain();
            // Nothing of the items is touched once the waiting thread may go on.
            const std::lock_guard lock(m_items.m_mutex);
            ++m_items.m_helpersEnded;
            m_items.m_ended.notify_all();
        }

    private:
        Items& m_items;
    };

    Items(qsizetype count, const std::function<void(qsizetype)>& work, QThreadPool* threads)
        : m_count(count)
        , m_work(work)
        , m_threads(threads)
    {
    }
    // Items left without join() (a start that failed, a batch not waited for) start no more.
    ~Items()
    {
        if (!m_joined) {
            m_stopped.store(true);
            join();
        }
    }

    void start(qsizetype helpers)
    {
        helpers = std::clamp<qsizetype>(helpers, 0, m_threads->maxThreadCount());
        m_helpers.reserve(size_t(helpers));
        for (qsizetype i = 0; i < helpers; ++i) {
            m_helpers.push_back(std::make_unique<Helper>(*this));
            try {
                m_threads->start(m_helpers.back().get());
            } catch (...) {
                m_helpers.pop_back();
                throw;
            }
        }
    }

    void drain()
    {
        while (!m_stopped.load(std::memory_order_relaxed)) {
            const qsizetype i = m_next.fetch_add(1);
            if (i >= m_count)
                return;
            try {
                runItem(m_work, i);
            } catch (...) {
                m_stopped.store(true);
                const std::lock_guard lock(m_mutex);
                if (!m_failure)
                    m_failure = std::current_exception();
            }
        }
    }

    // Returns once every helper that got a thread has ended; one still waiting for a thread
    // is not needed any more.
    void join()
    {
        m_joined = true;
        int started = 0;
        for (const std::unique_ptr<Helper>& helper : m_helpers) {
            if (!m_threads->tryTake(helper.get()))
                ++started;
        }
        std::unique_lock lock(m_mutex);
        m_ended.wait(lock, [this, started] { return m_helpersEnded == started; });
    }

    // Takes part in the items, waits for the helpers, and throws what the first failed item
    // threw.
    void finish()
    {
        drain();
        join();
        if (m_failure)
            std::rethrow_exception(std::exchange(m_failure, nullptr));
    }

    const qsizetype m_count;
    const std::function<void(qsizetype)>& m_work;
    QThreadPool* const m_threads;
    std::atomic<qsizetype> m_next{0};
    std::atomic<bool> m_stopped{false};
    std::vector<std::unique_ptr<Helper>> m_helpers;
    bool m_joined = false;
    std::mutex m_mutex;
    std::condition_variable m_ended;
    int m_helpersEnded = 0;       // under m_mutex
    std::exception_ptr m_failure; // under m_mutex
};

void EmbeddingThreads::forEach(qsizetype count, const std::function<void(qsizetype)>& work, QThreadPool* threads)
{
    if (count <= 0)
        return;
    Batch::Items items(count, work, threads);
    items.start(count - 1); // the calling thread takes one
    items.finish();
}

EmbeddingThreads::Batch::Batch(qsizetype count, std::function<void(qsizetype)> work, QThreadPool* threads)
    : m_work(std::move(work))
    , m_items(std::make_unique<Items>(std::max<qsizetype>(count, 0), m_work, threads))
{
    m_items->start(count);
}

EmbeddingThreads::Batch::~Batch() = default;

void EmbeddingThreads::Batch::wait()
{
    if (!m_items->m_joined)
        m_items->finish();
}

} // namespace quorvi
