/*
 * Tests platform::runThenCallback and GuiRelay. Work runs on a pool thread, and its result or
 * failure is delivered on the context object's thread. Nothing is delivered once the context has
 * been destroyed. Relayed posts run in the order they were made. The QTRY macros spin the event
 * loop, which lets the deliveries queued to the test thread run.
 */
#include <QCoreApplication>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <memory>
#include <optional>
#include <stdexcept>

#include "core/platform/AsyncTask.h"
#include "fakes/WaitBounds.h"

using namespace quorvi;
using quorvi::testing::kWorkTimeoutMs;

class TestAsyncTask : public QObject {
    Q_OBJECT
private slots:
    void deliversTheResultOnTheContextsThread();
    void deliversNothingOnceTheContextIsGone();
    void relayKeepsTheOrderOfPosts();
    void deliversAFailureInsteadOfTheResult();
};

void TestAsyncTask::deliversTheResultOnTheContextsThread()
{
    // Lives on the test thread, so deliveries must arrive on that thread.
    QObject context;
    QThread* workThread = nullptr;
    QThread* doneThread = nullptr;
    int result = 0;
    bool voidDone = false;
    platform::runThenCallback(
        &context,
        [&workThread] {
            workThread = QThread::currentThread();
            return 42;
        },
        [&](int value) {
            doneThread = QThread::currentThread();
            result = value;
        });
    // With a void work function, the callback takes no arguments.
    platform::runThenCallback(
        &context, [] {}, [&voidDone] { voidDone = true; });
    QTRY_COMPARE_WITH_TIMEOUT(result, 42, kWorkTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(voidDone, kWorkTimeoutMs);
    // The work ran on another thread, while the callback ran back on the test thread.
    QVERIFY(workThread != QThread::currentThread());
    QCOMPARE(doneThread, QThread::currentThread());
}

void TestAsyncTask::deliversNothingOnceTheContextIsGone()
{
    // Kept on the heap so it can be destroyed while its work is still blocked.
    auto context = std::make_unique<QObject>();
    QSemaphore release;
    QSemaphore finished;
    bool called = false;
    platform::runThenCallback(
        context.get(),
        [&] {
            // Blocks until release, so the context is destroyed before the work returns its value.
            release.acquire();
            return 1;
        },
        [&called](int) { called = true; });
    context.reset();
    release.release();
    // A second task on a live context, posted after the first has finished, marks the
    // moment by which the first one's delivery would have run.
    QObject marker;
    bool markerDone = false;
    platform::runThenCallback(
        &marker, [] {}, [&markerDone] { markerDone = true; });
    QTRY_VERIFY_WITH_TIMEOUT(markerDone, kWorkTimeoutMs);
    // Runs any event still queued, so a late delivery of the first task would have happened by
    // now.
    QCoreApplication::processEvents();
    QVERIFY(!called);
}

void TestAsyncTask::relayKeepsTheOrderOfPosts()
{
    QObject context;
    QList<int> seen;
    // Captured by value in the worker lambda; its posts run on the context's thread.
    const GuiRelay relay(&context);
    (void)QtConcurrent::run([relay, &seen] {
        for (int i = 0; i < 100; ++i)
            relay.post([i, &seen] { seen.append(i); });
    });
    QTRY_COMPARE_WITH_TIMEOUT(seen.size(), 100, kWorkTimeoutMs);
    for (int i = 0; i < 100; ++i)
        QCOMPARE(seen.at(i), i);
}

// Work that throws has its failure delivered as a result is: on the context's thread, only
// while the context lives, with what was thrown or with nothing.
void TestAsyncTask::deliversAFailureInsteadOfTheResult()
{
    QObject context;
    std::optional<QString> valueFailure;
    bool voidFailed = false;
    bool delivered = false;
    QThread* failedThread = nullptr;
    // The fourth argument receives the exception_ptr; describeFailure gives the what() text of a
    // std::exception.
    platform::runThenCallback(
        &context, []() -> int { throw std::runtime_error("no rows"); }, [&delivered](int) { delivered = true; },
        [&](const std::exception_ptr& failure) {
            failedThread = QThread::currentThread();
            valueFailure = platform::describeFailure(failure);
        });
    // In the void form, the failure handler takes no arguments.
    platform::runThenCallback(
        &context, [] { throw 1; }, [&delivered] { delivered = true; }, [&voidFailed] { voidFailed = true; });
    QTRY_VERIFY_WITH_TIMEOUT(valueFailure.has_value(), kWorkTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(voidFailed, kWorkTimeoutMs);
    QCOMPARE(*valueFailure, QStringLiteral("no rows"));
    QCOMPARE(failedThread, QThread::currentThread());
    QVERIFY(!delivered);
    // A thrown value that is not a std::exception is described as "an unknown failure".
    QCOMPARE(platform::describeFailure(std::make_exception_ptr(1)), QStringLiteral("an unknown failure"));

    // Nothing once the context is gone. One thread runs both tasks, so the marker's delivery
    // comes after the failure's would have.
    QThreadPool one;
    one.setMaxThreadCount(1);
    auto gone = std::make_unique<QObject>();
    QSemaphore release;
    bool called = false;
    platform::runThenCallback(
        gone.get(),
        [&release]() -> int {
            release.acquire();
            throw std::runtime_error("late");
        },
        [&called](int) { called = true; }, [&called] { called = true; }, &one);
    gone.reset();
    // The context is already gone when the work throws.
    release.release();
    bool markerDone = false;
    platform::runThenCallback(
        &context, [] {}, [&markerDone] { markerDone = true; }, [] {}, &one);
    QTRY_VERIFY_WITH_TIMEOUT(markerDone, kWorkTimeoutMs);
    QCoreApplication::processEvents();
    QVERIFY(!called);
}

QTEST_GUILESS_MAIN(TestAsyncTask)
#include "tst_async_task.moc"
