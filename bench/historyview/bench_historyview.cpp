// The History section with 10,000 entries: filter, then show a layout until painted.

#include <QApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>

#include "core/state/HistoryBrowsing.h"
#include "core/state/MainWindowModel.h"
#include "fakes/FakeBrowsers.h"
#include "fakes/SampleHistory.h"
#include "ui/history/HistoryContent.h"
#include "ui/history/HistoryEntryModel.h"
#include "ui/history/HistoryEntryView.h"
#include "ui/history/HistorySectionView.h"

using namespace quorvi;

namespace {
const Timestamp kNow = Timestamp::fromUnixSeconds(1'790'000'000);

const QList<AdvancedBrowsingEntry>& tenThousand()
{
    static const QList<AdvancedBrowsingEntry> entries = testing::sampleHistory(10000, kNow);
    return entries;
}

// Counts the paints of a widget.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

void BM_FilterAndShow10000(benchmark::State& benchState, HistoryViewMode mode)
{
    testing::FakeBrowserDetector detector;
    MainWindowModel model(std::nullopt, {}, 0, MainWindowServices{&detector});
    HistoryState& state = model.historyState();
    state.setAllBrowserData({BrowserHistoryData{SupportedBrowser::chrome, 2, 10000, kNow, true}});
    state.setSelectedBrowserProfiles({QStringLiteral("Chrome")});
    state.setHistoryViewMode(mode);
    ui::HistorySectionView section(state, model.historyBrowsing(), model.historyLoading());
    section.resize(1280, 860);
    QWidget* viewport = section.content()->entryView()->viewport();
    PaintCounter counter;
    viewport->installEventFilter(&counter);
    const QList<AdvancedBrowsingEntry>& entries = tenThousand();
    qint64 shown = 0;

    for (auto _ : benchState) {
        benchState.PauseTiming();
        section.hide();
        state.setHistoryEntries({});
        state.setHistorySearchText(QString());
        state.setSelectedHistoryCategories({});
        QCoreApplication::processEvents();
        benchState.ResumeTiming();

        state.setHistoryEntries(entries);
        model.historyBrowsing().updateCategoriesFromRealData();
        state.setHistorySearchText(QStringLiteral("git"));
        model.historyBrowsing().toggleCategory(QStringLiteral("Development"));
        const int before = counter.paints;
        section.show();
        QElapsedTimer guard;
        guard.start();
        while (counter.paints == before && guard.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (counter.paints == before)
            benchState.SkipWithError("the layout was never painted");
        shown = section.content()->entryModel()->rowCount();
    }
    benchState.counters["shown"] = double(shown);
}
BENCHMARK_CAPTURE(BM_FilterAndShow10000, timeline, HistoryViewMode::timeline)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FilterAndShow10000, grid, HistoryViewMode::grid)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FilterAndShow10000, list, HistoryViewMode::list)->Unit(benchmark::kMillisecond);

// The filter rule alone on the same entries.
void BM_Filter10000(benchmark::State& benchState)
{
    const QList<AdvancedBrowsingEntry>& entries = tenThousand();
    const QSet<QString> categories{QStringLiteral("Development")};
    for (auto _ : benchState)
        benchmark::DoNotOptimize(HistoryBrowsing::filterEntries(entries, QStringLiteral("git"), categories));
}
BENCHMARK(BM_Filter10000)->Unit(benchmark::kMillisecond);

// Reference: a plain copy and newest-first stable sort of the same entries.
void BM_ReferenceCopyAndSort10000(benchmark::State& benchState)
{
    const QList<AdvancedBrowsingEntry>& entries = tenThousand();
    for (auto _ : benchState) {
        QList<AdvancedBrowsingEntry> copy(entries.cbegin(), entries.cend());
        std::stable_sort(copy.begin(), copy.end(),
                         [](const auto& a, const auto& b) { return a.visitTime < b.visitTime; });
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_ReferenceCopyAndSort10000)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
