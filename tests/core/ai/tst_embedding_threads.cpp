#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <thread>
#include <vector>

#include "core/ai/EmbeddingThreads.h"
#include "fakes/WaitBounds.h"

using namespace quorvi;
using quorvi::testing::kWorkTimeoutMs;

namespace {

// Items that hold their thread until released, counting those that run.
struct HeldItems {
    std::mutex mutex;
    std::condition_variable changed;
    int started = 0;
    int running = 0;
    bool released = false;

    void enter()
    {
        const std::lock_guard lock(mutex);
        ++started;
        ++running;
        changed.notify_all();
    }
    void leave()
    {
        const std::lock_guard lock(mutex);
        --running;
    }
    void waitUntilStarted(int n)
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this, n] { return started >= n; });
    }
    void waitUntilReleased()
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return released; });
    }
    void release()
    {
        const std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }
    int runningNow()
    {
        const std::lock_guard lock(mutex);
        return running;
    }
};

// A thread of the test's own that is joined however the test ends.
struct Joined {
    std::thread thread;
    HeldItems& items;
    ~Joined()
    {
        items.release();
        if (thread.joinable())
            thread.join();
    }
};

} // namespace

// Work cut into items on the store's threads, started from those very threads.
class TestEmbeddingThreads : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every thread of the pool runs work that waits for items of its own on the same pool:
    // each ends, with every item run once, however few threads there are.
    void workStartedFromEveryThreadEnds_data()
    {
        QTest::addColumn<int>("threads");
        QTest::addColumn<int>("items");
        QTest::newRow("one thread") << 1 << 50;
        QTest::newRow("two threads") << 2 << 50;
        QTest::newRow("four threads, one item") << 4 << 1;
        QTest::newRow("four threads, no item") << 4 << 0;
        QTest::newRow("four threads, many items") << 4 << 1000;
    }
    void workStartedFromEveryThreadEnds()
    {
        QFETCH(int, threads);
        QFETCH(int, items);
        QThreadPool pool;
        pool.setMaxThreadCount(threads);
        std::vector<std::unique_ptr<std::atomic<int>[]>> runs;
        std::atomic<int> ended{0};
        for (int outer = 0; outer < threads; ++outer) {
            runs.emplace_back(new std::atomic<int>[size_t(std::max(items, 1))]());
            std::atomic<int>* counts = runs.back().get();
            pool.start([&pool, &ended, counts, items] {
                EmbeddingThreads::forEach(
                    items, [counts](qsizetype i) { counts[i].fetch_add(1); }, &pool);
                ended.fetch_add(1);
            });
        }
        QTRY_COMPARE_WITH_TIMEOUT(ended.load(), threads, kWorkTimeoutMs);
        pool.waitForDone();
        for (const auto& counts : runs) {
            for (int i = 0; i < items; ++i)
                QCOMPARE(counts[size_t(i)].load(), 1);
        }
    }

    // An item throws (no memory for its buffer, say) while the others that started still run,
    // on the thread that called forEach() or on one of the pool's; a run started as a batch
    // and waited for later likewise. No item is left running when the call ends, and what
    // the item threw comes out of it.
    void aFailedItemEndsTheRunOnceEveryStartedItemHas_data()
    {
        QTest::addColumn<int>("threads");
        QTest::addColumn<bool>("onTheCaller");
        QTest::addColumn<bool>("asBatch");
        for (const int threads : {1, 2, 4}) {
            for (const bool asBatch : {false, true}) {
                const char* how = asBatch ? "batch" : "forEach";
                QTest::addRow("%s, %d thread%s, the caller's item", how, threads, threads > 1 ? "s" : "")
                    << threads << true << asBatch;
                QTest::addRow("%s, %d thread%s, a helper's item", how, threads, threads > 1 ? "s" : "")
                    << threads << false << asBatch;
            }
        }
    }
    void aFailedItemEndsTheRunOnceEveryStartedItemHas()
    {
        QFETCH(int, threads);
        QFETCH(bool, onTheCaller);
        QFETCH(bool, asBatch);
        QThreadPool pool;
        pool.setMaxThreadCount(threads);
        constexpr int kItems = 100;
        HeldItems items;
        std::atomic<bool> chosen{false};
        std::atomic<bool> thrown{false};
        std::atomic<QThread*> caller{nullptr};
        std::optional<int> runningAtTheEnd;
        bool threwBadAlloc = false;
        // Every thread takes one item and holds it; the chosen one throws once all have.
        const auto work = [&](qsizetype) {
            items.enter();
            const bool isCaller = QThread::currentThread() == caller.load();
            if (isCaller == onTheCaller && !chosen.exchange(true)) {
                items.waitUntilStarted(threads + 1);
                items.leave();
                thrown = true;
                throw std::bad_alloc();
            }
            items.waitUntilReleased();
            items.leave();
        };
        Joined run{std::thread([&] {
                       caller = QThread::currentThread();
                       try {
                           if (asBatch) {
                               EmbeddingThreads::Batch batch(kItems, work, &pool);
                               items.waitUntilStarted(threads); // the pool's, before this thread takes any
                               batch.wait();
                           } else {
                               EmbeddingThreads::forEach(kItems, work, &pool);
                           }
                       } catch (const std::bad_alloc&) {
                           threwBadAlloc = true;
                       }
                       runningAtTheEnd = items.runningNow();
                   }),
                   items};
        QTRY_VERIFY_WITH_TIMEOUT(thrown.load(), kWorkTimeoutMs);
        items.release(); // the items still held end now, whether or not the call waits for them
        run.thread.join();
        QVERIFY(threwBadAlloc);
        QCOMPARE(runningAtTheEnd, std::optional<int>(0));
        pool.waitForDone();
    }

    // A batch let go before it was waited for (its starter threw, say) starts no further item
    // and is gone only once the items that started have ended.
    void aBatchLetGoEndsOnceItsStartedItemsHave_data()
    {
        QTest::addColumn<int>("threads");
        QTest::newRow("one thread") << 1;
        QTest::newRow("two threads") << 2;
        QTest::newRow("four threads") << 4;
    }
    void aBatchLetGoEndsOnceItsStartedItemsHave()
    {
        QFETCH(int, threads);
        QThreadPool pool;
        pool.setMaxThreadCount(threads);
        HeldItems items;
        std::atomic<bool> lettingGo{false};
        std::optional<int> runningAtTheEnd;
        Joined run{std::thread([&] {
                       std::optional<EmbeddingThreads::Batch> batch;
                       batch.emplace(
                           100,
                           [&items](qsizetype) {
                               items.enter();
                               items.waitUntilReleased();
                               items.leave();
                           },
                           &pool);
                       items.waitUntilStarted(threads);
                       lettingGo = true;
                       batch.reset();
                       runningAtTheEnd = items.runningNow();
                   }),
                   items};
        QTRY_VERIFY_WITH_TIMEOUT(lettingGo.load(), kWorkTimeoutMs);
        items.release();
        run.thread.join();
        QCOMPARE(runningAtTheEnd, std::optional<int>(0));
        pool.waitForDone();
    }
};

QTEST_GUILESS_MAIN(TestEmbeddingThreads)
#include "tst_embedding_threads.moc"
