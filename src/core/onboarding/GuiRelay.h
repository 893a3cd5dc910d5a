#pragma once

#include <QObject>
#include <functional>
#include <memory>

namespace quorvi {

// Hands calls from a worker thread to an object of the GUI thread. A call runs there, in
// the order posted, only while that object still exists; once it is gone, posted and later
// calls are dropped. Copies share one channel; post() may be called from any thread.
class GuiRelay {
public:
    // Created on the target's thread.
    explicit GuiRelay(QObject* target);

    void post(std::function<void()> call) const;

private:
    class Channel;
    std::shared_ptr<Channel> m_channel;
};

} // namespace quorvi
