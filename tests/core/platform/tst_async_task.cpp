#include <QCoreApplication>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <memory>

#include "core/platform/AsyncTask.h"

using namespace quorvi;

class TestAsyncTask : public QObject {
    Q_OBJECT
private slots:
    void deliversTheResultOnTheContextsThread();
    void deliversNothingOnceTheContextIsGone();
    void relayKeepsTheOrderOfPosts();
};

void TestAsyncTask::deliversTheResultOnTheContextsThread()
{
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
    platform::runThenCallback(
        &context, [] {}, [&voidDone] { voidDone = true; });
    QTRY_COMPARE_WITH_TIMEOUT(result, 42, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(voidDone, 30000);
    QVERIFY(workThread != QThread::currentThread());
    QCOMPARE(doneThread, QThread::currentThread());
}

void TestAsyncTask::deliversNothingOnceTheContextIsGone()
{
    auto context = std::make_unique<QObject>();
    QSemaphore release;
    QSemaphore finished;
    bool called = false;
    platform::runThenCallback(
        context.get(),
        [&] {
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
    QTRY_VERIFY_WITH_TIMEOUT(markerDone, 30000);
    QCoreApplication::processEvents();
    QVERIFY(!called);
}

void TestAsyncTask::relayKeepsTheOrderOfPosts()
{
    QObject context;
    QList<int> seen;
    const GuiRelay relay(&context);
    (void)QtConcurrent::run([relay, &seen] {
        for (int i = 0; i < 100; ++i)
            relay.post([i, &seen] { seen.append(i); });
    });
    QTRY_COMPARE_WITH_TIMEOUT(seen.size(), 100, 30000);
    for (int i = 0; i < 100; ++i)
        QCOMPARE(seen.at(i), i);
}

QTEST_GUILESS_MAIN(TestAsyncTask)
#include "tst_async_task.moc"
