#pragma once

#include <QObject>
#include <QThreadPool>
#include <QString>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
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

// Every pool of the program is done before the application object goes. A pool's accessor
// calls this each time it hands the pool out: as the application object that lives then ends
// (wherever it is made: the program, a test, a benchmark), runThenCallback hands out no more
// work, and the work the pool holds (started and queued) ends, and its threads with it,
// before that object's destructor returns. A pool used under a later application object is
// waited for again as that one ends; `restart`, when given, runs on the application's thread
// when the pool is first handed out there after such a wait (and while none of its threads
// works). Without an application object nothing is waited for: the pool ends with the
// process, as Qt's statics do.
void endWithTheApplication(QThreadPool* pool, void (*restart)(QThreadPool*) = nullptr);

// Whether runThenCallback starts work: only while an application object lives and has not
// begun to end. Work handed to it otherwise is dropped, and neither its `done` nor its
// `failed` runs: nothing could deliver them.
bool handsOutWork();

// A failure's text for a printed line: what a std::exception says, or a fixed text.
QString describeFailure(const std::exception_ptr& failure);

// Called when work of runThenCallback that was given no failure callback fails: ends the
// program with the failure's text, as the exception would had the work run on the context's
// thread. Every caller of the program gives one.
[[noreturn]] void unhandledWorkFailure(const std::exception_ptr& failure);

// Runs `work` on the pool (the program's own unless another is given) and calls `done` with its result on the context's
// thread, only while the context still lives; `done` takes no argument when `work` returns nothing. The work itself
// must not touch the context or any state of the GUI thread.
//
// When `work` throws, `failed` runs instead of `done`, in the same way (on the context's thread, only while the
// context lives), with what was thrown (a std::exception_ptr) or with no argument; a failure is never dropped.
// Without `failed`, a failure ends the program (unhandledWorkFailure).
//
//   platform::runThenCallback(this, [path] { return readFile(path); },
//                             [this](QByteArray bytes) { show(bytes); },
//                             [this] { show(QByteArray()); });
template <typename Work, typename Done, typename Failed>
    requires std::is_invocable_v<Failed&, std::exception_ptr> || std::is_invocable_v<Failed&>
void runThenCallback(QObject* context, Work work, Done done, Failed failed, QThreadPool* pool = workThreads())
{
    if (!handsOutWork())
        return;
    const GuiRelay relay(context);
    (void)QtConcurrent::run(
        pool, [relay, work = std::move(work), done = std::move(done), failed = std::move(failed)]() mutable {
            std::exception_ptr failure;
            if constexpr (std::is_void_v<std::invoke_result_t<Work&>>) {
                try {
                    work();
                } catch (...) {
                    failure = std::current_exception();
                }
                if (!failure) {
                    relay.post(std::move(done));
                    return;
                }
            } else {
                std::optional<std::invoke_result_t<Work&>> result;
                try {
                    result.emplace(work());
                } catch (...) {
                    failure = std::current_exception();
                }
                if (!failure) {
                    relay.post([done = std::move(done), result = std::move(*result)]() mutable {
                        done(std::move(result));
                    });
                    return;
                }
            }
            relay.post([failed = std::move(failed), failure]() mutable {
                if constexpr (std::is_invocable_v<Failed&, std::exception_ptr>)
                    failed(failure);
                else
                    failed();
            });
        });
}

template <typename Work, typename Done>
void runThenCallback(QObject* context, Work work, Done done, QThreadPool* pool = workThreads())
{
    runThenCallback(
        context, std::move(work), std::move(done),
        [](const std::exception_ptr& failure) { unhandledWorkFailure(failure); }, pool);
}

} // namespace platform

} // namespace quorvi
