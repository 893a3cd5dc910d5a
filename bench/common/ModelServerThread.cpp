#include "common/ModelServerThread.h"

#include <ctime>

#include "fakes/FakeOllamaServer.h"

namespace quorvi::bench {

ModelServerThread::ModelServerThread(const std::function<void(testing::FakeOllamaServer&)>& setUp)
{
    m_anchor.moveToThread(&m_thread);
    m_thread.start();
    QMetaObject::invokeMethod(
        &m_anchor,
        [this, &setUp] {
            m_server = new testing::FakeOllamaServer;
            if (setUp)
                setUp(*m_server);
            if (m_server->listen())
                m_url = m_server->baseUrl();
        },
        Qt::BlockingQueuedConnection);
}

ModelServerThread::~ModelServerThread()
{
    QMetaObject::invokeMethod(
        &m_anchor, [this] { delete m_server; }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

void ModelServerThread::onServerThread(const std::function<void(testing::FakeOllamaServer&)>& work)
{
    QMetaObject::invokeMethod(
        &m_anchor, [this, &work] { work(*m_server); }, Qt::BlockingQueuedConnection);
}

double ModelServerThread::cpuSeconds()
{
    double seconds = 0;
    QMetaObject::invokeMethod(
        &m_anchor,
        [&seconds] {
            timespec ts{};
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
            seconds = double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
        },
        Qt::BlockingQueuedConnection);
    return seconds;
}

} // namespace quorvi::bench
