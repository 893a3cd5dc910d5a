#include "core/platform/AsyncTask.h"

#include <QPointer>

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
    // has it deleted there.
    : m_channel(new Channel(target), [](Channel* channel) { channel->deleteLater(); })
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

} // namespace quorvi
