#include "core/platform/Console.h"

#include <QMutex>
#include <cstdio>

namespace quorvi::platform {

namespace {
QMutex g_mutex;
std::function<void(const QString&)> g_sink;
} // namespace

void printLine(const QString& line)
{
    QMutexLocker lock(&g_mutex);
    if (g_sink) {
        g_sink(line);
        return;
    }
    const QByteArray bytes = line.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void setPrintSink(std::function<void(const QString&)> sink)
{
    QMutexLocker lock(&g_mutex);
    g_sink = std::move(sink);
}

} // namespace quorvi::platform
