#include "core/platform/AsyncTask.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <mutex>
#include <vector>

namespace quorvi {

class GuiRelay::Channel : public QObject {
public:
    explicit Channel(QObject* target)
        : m_target(target)
    {
    }
    QPointer<QObject> m_target;
};

GuiRelay::GuiRelay(QObject* target)
    // The channel lives on the target's thread; the last copy to go, on whichever thread,
    // has it deleted there. Once the application object is gone, the last copy can go with
    // a call still queued when the application's own teardown drops it, while Qt holds the
    // queue's lock; posting a deferred delete then would wait on that lock for ever, so the
    // channel is deleted at once on its own thread.
    : m_channel(new Channel(target), [](Channel* channel) {
        if (!QCoreApplication::instance() && QThread::currentThread() == channel->thread())
            delete channel;
        else
            channel->deleteLater();
    })
{
}

void GuiRelay::post(std::function<void()> call) const
{
    std::shared_ptr<Channel> channel = m_channel;
    QMetaObject::invokeMethod(
        channel.get(),
        [channel, call = std::move(call)] {
            if (channel->m_target)
                call();
        },
        Qt::QueuedConnection);
}

namespace platform {

namespace {

struct WorkPool : QThreadPool {
    WorkPool()
    {
        setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
        // A thread made later would be made by whoever starts work, the GUI thread among them.
        setExpiryTimeout(-1);
    }
};

Q_GLOBAL_STATIC(WorkPool, workPool)

// The pools waited for as the application object ends, and whether that end is under way.
struct PoolEnds {
    struct Pool {
        QThreadPool* pool;
        void (*restart)(QThreadPool*);
        bool waited; // since it was last restarted
    };
    std::mutex mutex;
    std::vector<Pool> pools;
    bool routineAdded = false; // for the application object that lives now
    // The application object whose end has begun, until it is gone.
    QPointer<QCoreApplication> ending;

    // Under the mutex.
    bool handsOut() const { return QCoreApplication::instance() && ending.isNull(); }
};

// Never destroyed: the pools it names are Qt statics, which may go in any order at exit.
PoolEnds& poolEnds()
{
    static PoolEnds* const ends = new PoolEnds;
    return *ends;
}

// Runs in the application object's destructor.
void waitForThePools()
{
    PoolEnds& ends = poolEnds();
    std::vector<QThreadPool*> pools;
    {
        const std::lock_guard lock(ends.mutex);
        ends.ending = QCoreApplication::instance();
        for (const PoolEnds::Pool& p : ends.pools)
            pools.push_back(p.pool);
    }
    // Work that starts more work meanwhile is waited for too; the threads end with it.
    for (QThreadPool* pool : pools)
        pool->waitForDone();
    const std::lock_guard lock(ends.mutex);
    for (PoolEnds::Pool& p : ends.pools)
        p.waited = true;
    ends.routineAdded = false;
}

} // namespace

QThreadPool* workThreads()
{
    QThreadPool* const pool = workPool();
    endWithTheApplication(pool);
    return pool;
}

void endWithTheApplication(QThreadPool* pool, void (*restart)(QThreadPool*))
{
    PoolEnds& ends = poolEnds();
    {
        const std::lock_guard lock(ends.mutex);
        auto known = std::find_if(ends.pools.begin(), ends.pools.end(),
                                  [pool](const PoolEnds::Pool& p) { return p.pool == pool; });
        if (known == ends.pools.end())
            known = ends.pools.insert(ends.pools.end(), PoolEnds::Pool{pool, restart, false});
        if (!ends.handsOut())
            return;
        const QCoreApplication* app = QCoreApplication::instance();
        if (!ends.routineAdded) {
            qAddPostRoutine(&waitForThePools);
            ends.routineAdded = true;
        }
        if (!known->waited || QThread::currentThread() != app->thread() || pool->activeThreadCount() != 0)
            return;
        known->waited = false;
    }
    // Outside the lock: a restart may wait for the pool's threads, whose work may hand pools out.
    if (restart)
        restart(pool);
}

bool handsOutWork()
{
    PoolEnds& ends = poolEnds();
    const std::lock_guard lock(ends.mutex);
    return ends.handsOut();
}

QString describeFailure(const std::exception_ptr& failure)
{
    try {
        if (failure)
            std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
    }
    return QStringLiteral("an unknown failure");
}

void unhandledWorkFailure(const std::exception_ptr& failure)
{
    qFatal("Work on a pool failed and its caller takes no failure: %s", qPrintable(describeFailure(failure)));
}

} // namespace platform

} // namespace quorvi
