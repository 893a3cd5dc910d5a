#include <QTest>
#include <QThreadPool>
#include <atomic>
#include <memory>
#include <vector>

#include "core/ai/EmbeddingThreads.h"

using namespace quorvi;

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
        QTRY_COMPARE_WITH_TIMEOUT(ended.load(), threads, 60000);
        pool.waitForDone();
        for (const auto& counts : runs) {
            for (int i = 0; i < items; ++i)
                QCOMPARE(counts[size_t(i)].load(), 1);
        }
    }
};

QTEST_GUILESS_MAIN(TestEmbeddingThreads)
#include "tst_embedding_threads.moc"
