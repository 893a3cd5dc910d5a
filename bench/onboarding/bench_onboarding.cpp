// The onboarding's embedding run over 1,000 entries against the stand-in model server, which
// answers at once on a thread of its own, with the run's pauses set to zero. The time reported
// is the program's own: the process's CPU time less the server thread's, so what the stand-in
// spends making and writing vectors does not count. Wall time per entry is shown beside it.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <ctime>
#include <memory>

#include "common/ModelServerThread.h"
#include "core/onboarding/EmbeddingRun.h"
#include "core/platform/UserDefaults.h"

using namespace quorvi;

namespace {

double cpuSeconds(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

QList<AdvancedBrowsingEntry> makeEntries(int count)
{
    static const char* sites[]
        = {"https://github.com/qt/qtbase/pull/",          "https://www.youtube.com/watch?v=",
           "https://news.ycombinator.com/item?id=",       "https://en.wikipedia.org/wiki/Page_",
           "https://www.google.com/search?q=qt+widgets+", "https://stackoverflow.com/questions/"};
    const Timestamp newest = Timestamp::fromUnixSeconds(1765000000);
    QList<AdvancedBrowsingEntry> entries;
    for (int i = 0; i < count; ++i) {
        const QString url = QString::fromLatin1(sites[i % 6]) + QString::number(i);
        BrowsingEntry row{url, QStringLiteral("Release notes and a guide to part %1").arg(i),
                          newest.addSeconds(-97.0 * i), 1, "Default"};
        entries.append(makeEntry("Chrome", "/profiles/Default", row, row.title, "example.org", "Development"));
    }
    return entries;
}

void BM_GenerateEmbeddings1000(benchmark::State& state)
{
    constexpr int kEntries = 1000;
    const auto server = std::make_unique<bench::ModelServerThread>();
    if (!server->isListening()) {
        state.SkipWithError("no server");
        return;
    }
    const QList<AdvancedBrowsingEntry> entries = makeEntries(kEntries);
    QTemporaryDir dir;
    platform::UserDefaults defaults(dir.filePath("defaults.ini"));
    double wall = 0;
    double ownTotal = 0;
    for (auto _ : state) {
        EmbeddingRun run(SupportedBrowser::chrome, entries, kEntries, false, server->url(), defaults,
                         platform::Delays::uniform(0));
        QEventLoop loop;
        QObject::connect(&run, &EmbeddingRun::completed, &loop, &QEventLoop::quit);
        QObject::connect(&run, &EmbeddingRun::changed, &loop, [&] {
            if (run.errorMessage())
                loop.quit();
        });
        const double serverBefore = server->cpuSeconds();
        const double processBefore = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        QElapsedTimer timer;
        timer.start();
        run.appear();
        run.startEmbeddingGeneration();
        loop.exec();
        wall += timer.nsecsElapsed() / 1e9;
        const double own
            = (cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - processBefore) - (server->cpuSeconds() - serverBefore);
        if (run.errorMessage()) {
            state.SkipWithError(qPrintable(*run.errorMessage()));
            break;
        }
        ownTotal += own;
        state.SetIterationTime(own);
    }
    state.counters["own_ms_per_entry"]
        = benchmark::Counter(ownTotal * 1000.0 / kEntries, benchmark::Counter::kAvgIterations);
    state.counters["wall_ms_per_entry"]
        = benchmark::Counter(wall * 1000.0 / kEntries, benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_GenerateEmbeddings1000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
