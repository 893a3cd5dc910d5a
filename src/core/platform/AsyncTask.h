#pragma once

#include <QObject>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace quorvi {

// The one way back from the pool to the GUI thread.
//
// GuiRelay hands calls from a worker thread to an object of the GUI thread (progress on
// the way, a result at the end). A call runs there, in the order posted, only while that
// object still exists; once it is gone, posted and later calls are dropped. Copies share
// one channel; post() may be called from any thread.
class GuiRelay {
public:
    // Created on the target's thread.
    explicit GuiRelay(QObject* target);

    void post(std::function<void()> call) const;

private:
    class Channel;
    std::shared_ptr<Channel> m_channel;
};

namespace platform {

// The pool the program's own work runs on (history copies and reads, browser detection, the
// onboarding's loads, an answer laid out for the chat): one thread per core, at least one,
// kept once made. Qt's global pool is left to Qt, whose raster painter hands large fills to
// it and waits for them there: work of the program never keeps a paint waiting. The stored
// embeddings' work has a pool of its own (EmbeddingThreads).
QThreadPool* workThreads();

// Runs `work` on the pool (the program's own unless another is given) and calls `done` with its result on the context's
// thread, only while the context still lives; `done` takes no argument when `work` returns nothing. The work itself
// must not touch the context or any state of the GUI thread.
//
//   platform::runThenCallback(this, [path] { return readFile(path); },
//                             [this](QByteArray bytes) { show(bytes); });
template <typename Work, typename Done>
void runThenCallback(QObject* context, Work work, Done done, QThreadPool* pool = workThreads())
{
    const GuiRelay relay(context);
    (void)QtConcurrent::run(pool, [relay, work = std::move(work), done = std::move(done)]() mutable {
        if constexpr (std::is_void_v<std::invoke_result_t<Work&>>) {
            work();
            relay.post(std::move(done));
        } else {
            auto result = work();
            relay.post([done = std::move(done), result = std::move(result)]() mutable { done(std::move(result)); });
        }
    });
}

} // namespace platform

} // namespace quorvi
