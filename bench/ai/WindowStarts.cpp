// Starts of the main window, shown off screen, on the 100,000-record store against the
// stand-in model server: BM_WindowStallCached100k and BM_WindowStallNoCache100k show the
// window's splash screen of a signed-in user whose onboarding is done, swap it for the main
// window as the program does, and go on while the store loads, the history loads and a
// question over the whole store is answered, until the answer is laid out on screen and the
// decoded cache a start without one writes is written. They report the longest stop of the
// GUI thread over that span (max_gap_ms) beside the memory the start needs (rss_peak_MB,
// rss_loaded_MB as the program leaves it) and what it read (read_MB); the same start with no
// store at all is measured beside each (nostore_max_gap_ms, nostore_rss_peak_MB).
#include "WindowStarts.h"

#include <benchmark/benchmark.h>

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <unistd.h>
#include <vector>

#include "GeneratedStores.h"
#include "common/FirstPaint.h"
#include "common/GapMeter.h"
#include "common/Largest.h"
#include "common/ProcessMemory.h"
#include "core/ai/AiState.h"
#include "core/ai/EmbeddingCache.h"
#include "core/ai/EmbeddingStore.h"
#include "core/ai/EmbeddingThreads.h"
#include "core/ai/SimilaritySearch.h"
#include "core/auth/SupabaseAuthManager.h"
#include "core/platform/Clock.h"
#include "core/platform/Delays.h"
#include "core/platform/UserDefaults.h"
#include "core/state/ChatAssistant.h"
#include "core/state/HistoryState.h"
#include "core/state/MainWindowModel.h"
#include "core/state/RootFlow.h"
#include "fakes/FakeBrowsers.h"
#include "fakes/FakeOllamaServer.h"
#include "ui/shell/AppRootView.h"
#include "ui/shell/ModernContentView.h"

namespace quorvi::bench {

namespace {

// Bytes the process has read through read() and its kind so far, from the page cache or not.
qint64 bytesReadSoFar()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : io.readAll().split('\n')) {
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    }
    return 0;
}

// A user's folder for the window benchmarks: settings that say embeddings exist, and a copy of
// the 100,000-record store (a file of its own, as a user's is) when `withStore`.
struct WindowFolder {
    QTemporaryDir dir;
    std::unique_ptr<platform::UserDefaults> defaults;
    QString jsonPath;

    WindowFolder(const StoreOnDisk& disk, bool withStore)
    {
        defaults = std::make_unique<platform::UserDefaults>(dir.path() + QStringLiteral("/defaults.ini"));
        defaults->setBool(RootFlow::onboardingCompletedKey, true);
        if (withStore) {
            defaults->setBool(platform::DefaultsKey::embeddingsExist, true);
            defaults->setInteger(platform::DefaultsKey::lastSyncHistoryCount, disk.browserRows.size());
            defaults->setDate(platform::DefaultsKey::lastEmbeddingSync, disk.newestVisit);
        }
        defaults->sync();
        if (withStore) {
            disk.copy(dir);
            jsonPath = defaults->dataFilePath(EmbeddingStore::kKey);
        }
    }
};

// One start of the window of a signed-in user who has been through the onboarding, from its
// splash screen until it has settled: the splash screen hands over to the main window; the
// history section's merged load (1 s after the main window's show) has brought its entries;
// over a store, the first question's search has gone into the prompt sent to the model
// server (a local stand-in), its answer is laid out on screen and the decoded cache a start
// without one writes is in place. The question is asked 300 ms after the main window's show,
// as a user would, in the chat section. A GapMeter has the whole window painted about 60
// times a second, as animations would, and finds how long the window stood still.
struct StartFigures {
    bool settled = false;
    bool searched = false; // the question was embedded, so its search ran over the store
    double maxGapMs = 0;
    double peakMb = 0;
    double loadedMb = 0;
    double readMb = 0;
};

StartFigures startWindow(const StoreOnDisk& disk, platform::UserDefaults& defaults, testing::FakeOllamaServer& server,
                         bool withStore, const QString& cachePath)
{
    testing::FakeBrowserDetector detector;
    detector.setInstalled({SupportedBrowser::chrome});
    detector.addProfile(SupportedBrowser::chrome, QStringLiteral("Default"), disk.profilePath, disk.browserRows);
    MainWindowServices services;
    services.defaults = &defaults;
    services.detector = &detector;
    services.ollamaBaseUrl = server.baseUrl();
    // The window's flow reads the onboarding's flag from the standard defaults.
    platform::UserDefaults::setStandard(&defaults);
    // The splash screen's pauses are not waited for; the main window's keep their length.
    platform::Delays delays = platform::Delays::standard();
    delays.splashBeforeDetection = 0;
    delays.splashAfterDetection = 0;
    platform::Delays::set(delays);
    auto auth = std::make_unique<SupabaseAuthManager>(defaults);
    auth->takeOverUser(SupabaseUser{QStringLiteral("u1"), QStringLiteral("ada@example.org"),
                                    QStringLiteral("Ada Lovelace"), std::nullopt, QStringLiteral("google"),
                                    std::nullopt, std::nullopt});
    auto root = std::make_unique<ui::AppRootView>(*auth, services);
    root->resize(1280, 860);
    StartFigures figures;
    ui::ModernContentView* window = nullptr;
    bool embedded = false;
    bool answered = !withStore;
    bool laidOut = !withStore;
    QEventLoop loop;
    const auto cacheWritten = [&] { return !withStore || QFileInfo::exists(cachePath); };
    const auto settled = [&] {
        return window && answered && laidOut && cacheWritten()
            && !window->model().historyState().historyEntries().isEmpty();
    };
    const auto quitWhenSettled = [&] {
        if (settled())
            loop.quit();
    };
    const auto requests = QObject::connect(&server, &testing::FakeOllamaServer::requestReceived,
                                           [&](const QByteArray&, const QByteArray& path) {
                                               if (path == "/api/embeddings")
                                                   embedded = true;
                                               if (path == "/api/generate") {
                                                   answered = true;
                                                   figures.searched = embedded;
                                               }
                                           });
    // The decoded cache is written on the store's threads: looked for now and then.
    QTimer cacheCheck;
    cacheCheck.setInterval(20);
    QObject::connect(&cacheCheck, &QTimer::timeout, &loop, quitWhenSettled);
    cacheCheck.start();
    QTimer::singleShot(300000, &loop, &QEventLoop::quit);
    GapMeter meter(root.get());
    // What earlier benchmarks freed is given back first, as a fresh process would not hold
    // it, and the peak starts from what is resident now.
    ProcessMemory::releaseFreed();
    ProcessMemory::resetPeak();
    const qint64 readBefore = bytesReadSoFar();

    // The question, once 300 ms have passed since the main window's show and the model server
    // has answered its first call (before that the chat answers without a search).
    bool asked = false;
    bool waited = false;
    const auto ask = [&] {
        if (asked || !waited || !window->model().aiState().ollamaAvailable())
            return;
        asked = true;
        window->model().frameState().setSelectedSection(AppSection::chat);
        window->model().chatState().setChatInput(QStringLiteral("what did I read about rust lately"));
        window->model().chat().sendChatMessage();
    };
    // The answer is laid out once the conversation holds it and the window has painted since.
    bool answerArrived = false;
    const auto chatChanged = [&] {
        const ChatState& chat = window->model().chatState();
        if (!answered || answerArrived || chat.isWaitingForResponse() || chat.chatMessages().isEmpty()
            || chat.chatMessages().last().isUser)
            return;
        answerArrived = true;
        new FirstPaint(window, [&] {
            laidOut = true;
            quitWhenSettled();
        });
    };
    const auto swapped
        = QObject::connect(root.get(), &ui::AppRootView::screenChanged, &loop, [&](RootFlow::Screen screen) {
              if (screen != RootFlow::Screen::mainWindow || window)
                  return;
              window = qobject_cast<ui::ModernContentView*>(root->screenWidget());
              if (!window)
                  return loop.quit();
              QObject::connect(&window->model().historyState(), &HistoryState::changed, &loop, quitWhenSettled);
              QObject::connect(&window->model().aiState(), &AiState::changed, &loop, ask);
              QObject::connect(&window->model().chatState(), &ChatState::changed, &loop, chatChanged);
              QTimer::singleShot(300, window, [&] {
                  waited = true;
                  ask();
              });
          });

    meter.start();
    root->show();
    loop.exec();

    meter.stop();
    QObject::disconnect(requests);
    QObject::disconnect(swapped);
    figures.settled = settled();
    figures.maxGapMs = meter.longestMs();
    figures.peakMb = ProcessMemory::peakMegabytes();
    figures.loadedMb = ProcessMemory::residentMegabytes();
    figures.readMb = double(bytesReadSoFar() - readBefore) / (1024.0 * 1024.0);
    root.reset();
    auth.reset();
    platform::Delays::set(platform::Delays::standard());
    platform::UserDefaults::setStandard(nullptr);
    return figures;
}

// Starts of the main window on the 100,000-record store, with its decoded cache beside it (as
// every start after the first) or without, each followed by a start with no store at all for
// reference (nostore_*). The store is a copy in a user's folder of its own, read once before
// the first cached start as the first start after the onboarding would: the cache belongs to
// that very file, its change time unchanged, so a cached start passes the cache's quick check
// and reads none of the stored value it covers (read_MB says what a start read; a start that
// read the whole value fails).
void windowStall(benchmark::State& state, bool cached)
{
    StoreOnDisk& disk = disk100k();
    testing::FakeOllamaServer server;
    if (!server.listen()) {
        state.SkipWithError("no server");
        return;
    }
    const SimilaritySearch::Window lately = SimilaritySearch::windowFor(
        SimilaritySearch::dateFilterFor(QStringLiteral("lately")), platform::Clock::current());
    if (!lately.contains(disk.oldestVisit)) {
        state.SkipWithError("the question would not search the whole store");
        return;
    }
    WindowFolder user(disk, true);
    WindowFolder empty(disk, false);
    if (QFileInfo(user.jsonPath).size() != disk.bytes) {
        state.SkipWithError("cannot copy the store");
        return;
    }
    const QString cachePath = EmbeddingCache::pathFor(user.jsonPath);
    if (cached) {
        // That first start comes well after the copy was written, as a user's does: the
        // cache's quick check can then trust the value's change time.
        QThread::msleep(unsigned(EmbeddingCache::kChangeTimeGrainNs / 1000000));
        EmbeddingStore first(*user.defaults);
        first.elements();
        EmbeddingThreads::cacheWriter()->waitForDone(); // the cache is written while the store lasts
    }
    std::vector<StartFigures> starts;
    std::vector<StartFigures> references;
    for (auto _ : state) {
        state.PauseTiming();
        if (!cached)
            QFile::remove(cachePath);
        if (cached != QFileInfo::exists(cachePath)) {
            state.SkipWithError("the decoded cache is not as this start needs it");
            break;
        }
        // The copy and the caches written before are at rest on disk, as files written long
        // before a start are: a start's own small writes do not wait behind their write-back.
        ::sync();
        state.ResumeTiming();
        const StartFigures start = startWindow(disk, *user.defaults, server, true, cachePath);
        state.PauseTiming();
        const StartFigures reference = startWindow(disk, *empty.defaults, server, false, QString());
        state.ResumeTiming();
        if (!start.settled || !reference.settled) {
            state.SkipWithError("the window did not settle");
            break;
        }
        if (!start.searched) {
            state.SkipWithError("the question was not searched");
            break;
        }
        if (cached && start.readMb * 1024.0 * 1024.0 > double(disk.bytes) / 2) {
            state.SkipWithError("the cached start read the stored value: the cache's quick check failed");
            break;
        }
        starts.push_back(start);
        references.push_back(reference);
    }
    state.counters["max_gap_ms"] = largest(starts, &StartFigures::maxGapMs);
    state.counters["rss_peak_MB"] = largest(starts, &StartFigures::peakMb);
    state.counters["rss_loaded_MB"] = starts.empty() ? 0 : starts.back().loadedMb;
    state.counters["read_MB"] = largest(starts, &StartFigures::readMb);
    state.counters["nostore_max_gap_ms"] = largest(references, &StartFigures::maxGapMs);
    state.counters["nostore_rss_peak_MB"] = largest(references, &StartFigures::peakMb);
}

void BM_WindowStallCached100k(benchmark::State& state)
{
    windowStall(state, true);
}

void BM_WindowStallNoCache100k(benchmark::State& state)
{
    windowStall(state, false);
}

} // namespace

void registerWindowStartBenchmarks()
{
    benchmark::RegisterBenchmark("BM_WindowStallCached100k", BM_WindowStallCached100k)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3)
        ->UseRealTime();
    benchmark::RegisterBenchmark("BM_WindowStallNoCache100k", BM_WindowStallNoCache100k)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3)
        ->UseRealTime();
}

} // namespace quorvi::bench
