// The history readers on damaged databases: the input is written as a profile's database
// file and read by each reader. Reads fail or succeed; they never crash, hang or leave a copy.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

#include "core/history/ChromeHistoryReader.h"
#include "core/history/FirefoxBrowserReader.h"
#include "core/history/SafariBrowserReader.h"
#include "core/history/VisitRowReader.h"
#include "core/platform/Console.h"
#include "core/platform/Folders.h"

namespace {
struct Scratch {
    QTemporaryDir dir;
    Scratch()
    {
        quorvi::platform::Folders::setTemporary(dir.filePath("tmp"));
        QDir().mkpath(dir.filePath("tmp"));
        QDir().mkpath(dir.filePath("profile"));
        quorvi::platform::setPrintSink([](const QString&) {});
        quorvi::visitReadLimits().timeLimitMs = 2000;
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Scratch scratch;
    const QString profile = scratch.dir.filePath("profile");
    for (const char* name : {"History", "places.sqlite", "History.db"}) {
        QFile file(profile + QLatin1Char('/') + QLatin1String(name));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    quorvi::ChromeHistoryReader().getDetailedHistory({QStringLiteral("P"), profile}, 50, 0);
    quorvi::FirefoxBrowserReader().getDetailedHistory(
        {QStringLiteral("P"), QStringLiteral("P"), quorvi::SupportedBrowser::firefox, profile}, 50, 0);
    quorvi::SafariBrowserReader().getDetailedHistory(
        {QStringLiteral("P"), QStringLiteral("P"), quorvi::SupportedBrowser::safari, profile}, 50, 0);
    if (!QDir(scratch.dir.filePath("tmp")).isEmpty())
        std::abort();
    return 0;
}
