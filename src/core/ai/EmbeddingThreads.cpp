#include "core/ai/EmbeddingThreads.h"

#include <QThread>
#include <QThreadPool>
#include <algorithm>

namespace quorvi {

namespace {

struct Pool : QThreadPool {
    Pool() { setMaxThreadCount(std::max(1, QThread::idealThreadCount())); }
};

Q_GLOBAL_STATIC(Pool, storePool)

} // namespace

QThreadPool* EmbeddingThreads::pool()
{
    return storePool();
}

int EmbeddingThreads::count()
{
    return pool()->maxThreadCount();
}

} // namespace quorvi
