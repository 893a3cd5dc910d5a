#pragma once

#include <QObject>
#include <QThread>
#include <QUrl>
#include <functional>

namespace quorvi::testing {
class FakeOllamaServer;
}

namespace quorvi::bench {

// The stand-in model server on a thread of its own, as a model server runs beside the
// program: its answers are made and written while the program's GUI thread goes on.
class ModelServerThread {
public:
    // setUp runs on the server's thread before it listens on a free loopback port.
    explicit ModelServerThread(const std::function<void(testing::FakeOllamaServer&)>& setUp = {});
    ~ModelServerThread();
    ModelServerThread(const ModelServerThread&) = delete;
    ModelServerThread& operator=(const ModelServerThread&) = delete;

    bool isListening() const { return !m_url.isEmpty(); }
    QUrl url() const { return m_url; }
    // Runs `work` on the server's thread and waits for it.
    void onServerThread(const std::function<void(testing::FakeOllamaServer&)>& work);
    // The CPU time the server's thread has used so far, in seconds.
    double cpuSeconds();

private:
    QThread m_thread;
    QObject m_anchor;
    testing::FakeOllamaServer* m_server = nullptr;
    QUrl m_url;
};

} // namespace quorvi::bench
