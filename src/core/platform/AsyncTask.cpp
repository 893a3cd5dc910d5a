#include "core/platform/AsyncTask.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <algorithm>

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

} // namespace

QThreadPool* workThreads()
{
    return workPool();
}

} // namespace platform

} // namespace quorvi
