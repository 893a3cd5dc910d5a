// The weekly report over 100,000 visits of one week, and its text.

#include <QHash>
#include <benchmark/benchmark.h>

#include "core/report/ReportGenerator.h"
#include "fakes/SampleHistory.h"

using namespace quorvi;

namespace {
const Timestamp kNow = Timestamp::fromUnixSeconds(1'790'000'000);

// Realistic entries, spread over the week before kNow (one visit every 6 s) so that all
// of them are counted.
const QList<BrowsingEntry>& hundredThousand()
{
    static const QList<BrowsingEntry> rows = [] {
        QList<AdvancedBrowsingEntry> entries = testing::sampleHistory(100000, kNow);
        const QStringList browsers = {"Chrome", "Arc", "Brave", "Edge"};
        for (qsizetype i = 0; i < entries.size(); ++i) {
            entries[i].visitTime = kNow.addSeconds(-6.0 * double(i));
            entries[i].browser = browsers[i % browsers.size()];
        }
        return reportInput(entries);
    }();
    return rows;
}

const ReportGenerator& generator()
{
    static const ReportGenerator g(QTimeZone("Europe/Berlin"), QLocale(QLocale::English, QLocale::UnitedStates));
    return g;
}

void BM_GenerateReport100k(benchmark::State& state)
{
    const QList<BrowsingEntry>& rows = hundredThousand();
    for (auto _ : state) {
        WeeklyReport report = generator().generateWeeklyReport(rows, kNow);
        benchmark::DoNotOptimize(report);
    }
    state.SetItemsProcessed(state.iterations() * rows.size());
}
BENCHMARK(BM_GenerateReport100k)->Unit(benchmark::kMillisecond);

void BM_FormatReport(benchmark::State& state)
{
    const WeeklyReport report = generator().generateWeeklyReport(hundredThousand(), kNow);
    for (auto _ : state) {
        QString text = generator().formatReport(report);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_FormatReport)->Unit(benchmark::kMicrosecond);

// Reference: one pass over the same visits counting URLs in a hash, the least any
// grouping by domain costs.
void BM_ReferenceUrlCount100k(benchmark::State& state)
{
    const QList<BrowsingEntry>& rows = hundredThousand();
    for (auto _ : state) {
        QHash<QString, int> counts;
        for (const BrowsingEntry& r : rows)
            ++counts[r.url];
        benchmark::DoNotOptimize(counts);
    }
    state.SetItemsProcessed(state.iterations() * rows.size());
}
BENCHMARK(BM_ReferenceUrlCount100k)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
