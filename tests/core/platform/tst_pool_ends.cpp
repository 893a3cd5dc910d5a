#include <QCoreApplication>
#include <QSemaphore>
#include <QTest>
#include <QThreadPool>
#include <atomic>
#include <memory>

#include "core/ai/EmbeddingThreads.h"
#include "core/platform/AsyncTask.h"

#if defined(__linux__)
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

using namespace quorvi;

namespace {

int argc = 1;
char name[] = "tst_pool_ends";
char* argv[] = {name, nullptr};

// The niceness of the calling thread (0 where threads have none of their own).
int niceness()
{
#if defined(__linux__)
    return ::getpriority(PRIO_PROCESS, id_t(::syscall(SYS_gettid)));
#else
    return 0;
#endif
}

} // namespace

// The program's pools and the application object's end. Each test makes (and ends) its own
// application objects, as the program, the tests and the benchmarks do, one after another.
class TestPoolEnds : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void poolsWorkWithoutAnApplicationObject();
    void workEndsBeforeTheApplicationObject_data();
    void workEndsBeforeTheApplicationObject();
    void workHandedOutAfterTheEnd();
};

// Made before any application object exists, the pools run work as always.
void TestPoolEnds::poolsWorkWithoutAnApplicationObject()
{
    QVERIFY(!QCoreApplication::instance());
    std::atomic<int> items{0};
    EmbeddingThreads::forEach(8, [&items](qsizetype) { ++items; });
    QCOMPARE(items.load(), 8);
    QSemaphore ran;
    platform::workThreads()->start([&ran] { ran.release(); });
    ran.acquire();
}

void TestPoolEnds::workEndsBeforeTheApplicationObject_data()
{
    QTest::addColumn<int>("unused");
    QTest::newRow("first application object") << 0;
    QTest::newRow("a later one") << 0;
}

// A task on each pool, still running when the application object goes, ends before that
// object's destructor returns. Each task waits until the destructor has returned; a
// destructor that waits for it has the task end by itself once it has waited long enough.
void TestPoolEnds::workEndsBeforeTheApplicationObject()
{
    auto app = std::make_unique<QCoreApplication>(argc, argv);
    QSemaphore started;
    QSemaphore destructorReturned;
    QSemaphore ended;
    std::atomic<int> endedBeforeReturn{0};
    std::atomic<int> storeNiceness{-1};
    const auto task = [&](std::atomic<int>* nice) {
        return [&, nice] {
            if (nice)
                nice->store(niceness());
            started.release();
            if (!destructorReturned.tryAcquire(1, 1000))
                ++endedBeforeReturn;
            ended.release();
        };
    };
    platform::workThreads()->start(task(nullptr));
    EmbeddingThreads::pool()->start(task(&storeNiceness));
    started.acquire(2);

    app.reset();
    destructorReturned.release(2);
    ended.acquire(2);
    QCOMPARE(endedBeforeReturn.load(), 2);
#if defined(__linux__)
    // The store's threads yield to the window under every application object.
    QVERIFY2(storeNiceness.load() >= 10, qPrintable(QString::number(storeNiceness.load())));
#endif
}

// With no application object, or once it has begun to end, runThenCallback starts nothing
// (nothing could deliver its result); the store's items still run, the caller taking part.
void TestPoolEnds::workHandedOutAfterTheEnd()
{
    std::atomic<bool> ran{false};
    {
        QCoreApplication app(argc, argv);
        QVERIFY(platform::handsOutWork());
        qAddPostRoutine([] {
            // Runs in the destructor, once the pools have been waited for.
            QVERIFY(!platform::handsOutWork());
        });
        QObject context;
        platform::runThenCallback(&context, [] {}, [] {});
    }
    QVERIFY(!platform::handsOutWork());
    QObject context;
    platform::runThenCallback(&context, [&ran] { ran = true; }, [] {});
    std::atomic<int> items{0};
    EmbeddingThreads::forEach(8, [&items](qsizetype) { ++items; });
    QCOMPARE(items.load(), 8);
    platform::workThreads()->waitForDone();
    QVERIFY(!ran.load());
}

QTEST_APPLESS_MAIN(TestPoolEnds)
#include "tst_pool_ends.moc"
