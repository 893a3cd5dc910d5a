// BM_SyncTick3x600k: one tick of the background sync in the main window, shown off screen, of a
// user whose Chrome has three profiles of 600,000 visits each (the browser's own tables, read
// through the program's own detector and reader) and whose store holds 100,000 records,
// loaded. Before each tick five new visits are added to each profile, as a user browsing
// meanwhile would; the tick copies and reads the three histories, embeds the fifteen visits
// through the stand-in model server (on a thread of its own) and appends them to the store. A
// GapMeter runs on the GUI thread.
//
// Counters: max_gap_ms, the longest stop of the GUI thread during a tick (largest over the
// ticks); for reference, idle_max_gap_ms, the longest stop of the same window at rest for as
// long right after each tick (what the machine itself costs), and read_ms, the time the three
// profiles' copies and reads of a tick take made one after another on one thread (the stop
// they made when a tick read the histories on the GUI thread, twice).
//
// BM_CoverageCheck3x600k: "Test Ollama" pressed in the Settings section of the same window,
// over the same three profiles and store, until the coverage check it starts has set its
// figures (the model server found with both models, the newest 2,000 visits of each profile
// read and counted against the store). Counters as above: max_gap_ms over the span from the
// press, idle_max_gap_ms at rest for as long right after it, and read_ms, the three profiles'
// copies and reads of the check made one after another on one thread (the stop they made when
// the check read them on the GUI thread).
#include "SyncTicks.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <sqlite3.h>
#include <vector>

#include "GeneratedStores.h"
#include "HistoryFiles.h"
#include "common/GapMeter.h"
#include "common/Largest.h"
#include "common/ModelServerThread.h"
#include "core/ai/AiState.h"
#include "core/ai/BackgroundSync.h"
#include "core/ai/CoverageCheck.h"
#include "core/ai/EmbeddingCache.h"
#include "core/ai/EmbeddingStore.h"
#include "core/ai/EmbeddingThreads.h"
#include "core/auth/SupabaseAuthManager.h"
#include "core/history/BrowserDetector.h"
#include "core/platform/Clock.h"
#include "core/platform/Folders.h"
#include "core/platform/UserDefaults.h"
#include "core/state/EmbeddingEngine.h"
#include "core/state/FrameState.h"
#include "core/state/HistoryState.h"
#include "core/state/MainWindowModel.h"
#include "fakes/FakeOllamaServer.h"
#include "ui/components/QuickActionButton.h"
#include "ui/settings/SettingsSidebarBlock.h"
#include "ui/shell/ModernContentView.h"

namespace quorvi::bench {

namespace {

constexpr int kVisits = 600'000;
constexpr int kProfiles = 3;
constexpr int kNewVisitsPerProfile = 5;
// A new page every tenth visit; the others return to a page seen before.
constexpr int kVisitsPerUrl = 10;

bool succeeded(int rc)
{
    return rc == SQLITE_OK || rc == SQLITE_DONE || rc == SQLITE_ROW;
}

// Chromium's visit times: microseconds since 1601.
qint64 chromiumTime(Timestamp t)
{
    return t.unixMicros() + Timestamp::kWebKitToUnixMicros;
}

// A History of `visits` visits over the last year, the newest `newest`.
bool writeHistory(const QString& path, int visits, Timestamp newest)
{
    ChromiumHistoryWriter history(path);
    std::mt19937_64 random(42);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const qint64 last = chromiumTime(newest);
    const qint64 span = 365LL * 86400 * 1000000;
    int opened = 0;
    std::vector<qint64> lastVisit(size_t(visits / kVisitsPerUrl) + 2, 0);
    std::vector<int> counts(lastVisit.size(), 0);
    for (int i = 0; history.ok() && i < visits; ++i) {
        int page;
        if (i % kVisitsPerUrl == 0)
            page = ++opened;
        else
            page = opened - int(std::pow(unit(random), 2.0) * std::min(opened - 1, 500)); // recent pages
        const qint64 time = last - span + span / visits * (i + 1);
        ++counts[size_t(page)];
        lastVisit[size_t(page)] = time;
        history.addVisit(page, time, 805306368, qint64(unit(random) * 120e6));
    }
    for (int id = 1; history.ok() && id <= opened; ++id) {
        const QByteArray text = QStringLiteral("https://www.site%1.example.com/articles/%2/reading-about-topic-%3")
                                    .arg(id % 4000)
                                    .arg(id)
                                    .arg(id * 7 % 1000)
                                    .toUtf8();
        const QByteArray title
            = QStringLiteral("Article %1 on site %2 - a page title of ordinary length").arg(id).arg(id % 4000).toUtf8();
        history.addUrl(id, text, title, counts[size_t(id)], lastVisit[size_t(id)]);
    }
    return history.finish();
}

// Visits to new pages at `time`, as the browser adds them while the user browses.
bool addVisits(const QString& path, int count, Timestamp time, int serial)
{
    sqlite3* db = nullptr;
    bool ok = succeeded(sqlite3_open(QFile::encodeName(path).constData(), &db))
        && succeeded(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr));
    for (int i = 0; ok && i < count; ++i) {
        const qint64 at = chromiumTime(time.addSeconds(-0.01 * i));
        const QString sql
            = QStringLiteral("INSERT INTO urls(url, title, visit_count, typed_count, last_visit_time)"
                             " VALUES('https://news.example.org/today/%1-%2', 'Today''s news, part %2', 1, 0, %3);"
                             "INSERT INTO visits(url, visit_time, transition, visit_duration)"
                             " VALUES(last_insert_rowid(), %3, 805306368, 30000000);")
                  .arg(serial)
                  .arg(i)
                  .arg(at);
        ok = succeeded(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr));
    }
    ok = ok && succeeded(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr));
    sqlite3_close(db);
    return ok;
}

// A user's machine: Chrome installed below the applications root, three profiles with a
// History of 600,000 visits each below the home folder (the first written, the others copies
// of it: each profile's visits are its own entries), and the user's settings with a copy of
// the 100,000-record store and its decoded cache, as every start after the first finds them.
struct SyncMachine {
    QTemporaryDir dir;
    QStringList histories;
    std::unique_ptr<platform::UserDefaults> defaults;
    Timestamp lastSync;
    bool ready = false;

    SyncMachine()
    {
        const QString root = dir.path();
        QDir().mkpath(root + QStringLiteral("/system/usr/bin"));
        QFile program(root + QStringLiteral("/system/usr/bin/google-chrome-stable"));
        ready = program.open(QIODevice::WriteOnly);
        program.close();
        QDir().mkpath(root + QStringLiteral("/tmp"));
        const QString chrome = root + QStringLiteral("/home/.config/google-chrome/");
        const Timestamp newest = platform::Clock::current().addSeconds(-120.0);
        for (const QString& profile :
             {QStringLiteral("Default"), QStringLiteral("Profile 1"), QStringLiteral("Profile 2")}) {
            QDir().mkpath(chrome + profile);
            histories << chrome + profile + QStringLiteral("/History");
        }
        ready = ready && writeHistory(histories.first(), kVisits, newest);
        for (int i = 1; ready && i < kProfiles; ++i)
            ready = QFile::copy(histories.first(), histories.at(i));

        StoreOnDisk& disk = disk100k();
        disk.copy(dir);
        defaults = std::make_unique<platform::UserDefaults>(root + QStringLiteral("/defaults.ini"));
        defaults->setBool(platform::DefaultsKey::embeddingsExist, true);
        defaults->setInteger(platform::DefaultsKey::lastSyncHistoryCount, disk.count);
        lastSync = platform::Clock::current().addSeconds(-60.0);
        defaults->setDate(platform::DefaultsKey::lastEmbeddingSync, lastSync);
        defaults->sync();
        // The decoded cache, written by an earlier start well after the store was.
        QThread::msleep(unsigned(EmbeddingCache::kChangeTimeGrainNs / 1000000));
        EmbeddingStore first(*defaults);
        ready = ready && first.elements().size() == disk.count;
        EmbeddingThreads::cacheWriter()->waitForDone(); // the cache is written while the store lasts
    }

    void useFolders() const
    {
        platform::Folders::setApplicationsRoot(dir.path() + QStringLiteral("/system"));
        platform::Folders::setHome(dir.path() + QStringLiteral("/home"));
        platform::Folders::setXdgConfigHome(dir.path() + QStringLiteral("/home/.config"));
        platform::Folders::setTemporary(dir.path() + QStringLiteral("/tmp"));
    }
};

// The user's machine, made once for the benchmarks that read it.
SyncMachine& syncMachine()
{
    static SyncMachine machine;
    return machine;
}

// The three profiles' copies and reads of `rows` rows each, one after another on this thread.
double readAllProfilesMs(const BrowserDetector& detector, qint64 rows = BackgroundSync::kRowsPerProfile)
{
    QElapsedTimer timer;
    timer.start();
    const std::unique_ptr<BrowserReader> reader = detector.getBrowserReader(SupportedBrowser::chrome);
    qsizetype read = 0;
    for (const BrowserProfile& profile : reader->getAllProfiles())
        read += reader->getDetailedHistory(profile, rows, 0).size();
    benchmark::DoNotOptimize(read);
    return double(timer.nsecsElapsed()) / 1e6;
}

// A signed-in user's main window over the machine's files, talking to the model server at
// `serverUrl`, 1280x860 and not yet shown.
struct SignedInWindow {
    SignedInWindow(SyncMachine& machine, const BrowserDetector& detector, const QUrl& serverUrl)
    {
        services.defaults = machine.defaults.get();
        services.detector = &detector;
        services.ollamaBaseUrl = serverUrl;
        auth = std::make_unique<SupabaseAuthManager>(*machine.defaults);
        auth->takeOverUser(SupabaseUser{QStringLiteral("u1"), QStringLiteral("ada@example.org"),
                                        QStringLiteral("Ada Lovelace"), std::nullopt, QStringLiteral("google"),
                                        std::nullopt, std::nullopt});
        window = std::make_unique<ui::ModernContentView>(std::nullopt, QList<AdvancedBrowsingEntry>{}, 0, *auth,
                                                         services);
        window->resize(1280, 860);
    }

    MainWindowServices services;
    std::unique_ptr<SupabaseAuthManager> auth;
    std::unique_ptr<ui::ModernContentView> window;
};

struct TickFigures {
    double maxGapMs = 0;
    double readMs = 0;
    double idleMaxGapMs = 0;
};

// Sets the largest figures of the runs as the counters, then closes the window and lets its
// folders go.
void reportAndClose(benchmark::State& state, const std::vector<TickFigures>& runs, SignedInWindow& signedIn)
{
    state.counters["max_gap_ms"] = largest(runs, &TickFigures::maxGapMs);
    state.counters["read_ms"] = largest(runs, &TickFigures::readMs);
    state.counters["idle_max_gap_ms"] = largest(runs, &TickFigures::idleMaxGapMs);
    signedIn.window.reset();
    signedIn.auth.reset();
    platform::Folders::reset();
}

void BM_SyncTick3x600k(benchmark::State& state)
{
    SyncMachine& machine = syncMachine();
    if (!machine.ready) {
        state.SkipWithError("cannot make the user's machine");
        return;
    }
    machine.useFolders();
    ModelServerThread server([](testing::FakeOllamaServer& s) { s.setModelLikeVectors(true); });
    if (!server.isListening()) {
        state.SkipWithError("no server");
        return;
    }
    const BrowserDetector detector;
    SignedInWindow signedIn(machine, detector, server.url());
    std::unique_ptr<ui::ModernContentView>& window = signedIn.window;
    MainWindowModel& model = window->model();
    EmbeddingStore& store = model.embeddingEngine().store();
    BackgroundSync& sync = model.embeddingEngine().backgroundSync();

    // Shown, with the history section's entries loaded, the model server found and the store
    // in memory: the window at rest, as the sync's timer finds it.
    window->show();
    {
        QEventLoop loop;
        bool loaded = false;
        store.whenLoaded(window.get(), [&loaded] { loaded = true; });
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (loaded && model.aiState().ollamaAvailable() && !model.historyState().historyEntries().isEmpty()
                && !model.historyState().selectedBrowserProfiles().isEmpty())
                loop.quit();
        });
        poll.start(50);
        QTimer::singleShot(300000, &loop, &QEventLoop::quit);
        loop.exec();
        if (!loaded || model.historyState().selectedBrowserProfiles().isEmpty()) {
            state.SkipWithError("the window did not settle");
            return;
        }
    }

    GapMeter meter(window.get());
    std::vector<TickFigures> ticks;
    int serial = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const qsizetype before = store.count();
        bool added = true;
        for (const QString& history : machine.histories)
            added = added && addVisits(history, kNewVisitsPerProfile, platform::Clock::current(), ++serial);
        TickFigures figures;
        figures.readMs = readAllProfilesMs(detector);
        state.ResumeTiming();
        if (!added) {
            state.SkipWithError("cannot add the new visits");
            break;
        }

        QEventLoop loop;
        const auto finished = QObject::connect(&sync, &BackgroundSync::tickFinished, &loop, &QEventLoop::quit);
        QTimer::singleShot(300000, &loop, &QEventLoop::quit);
        QElapsedTimer tick;
        tick.start();
        meter.start();
        sync.performBackgroundSync();
        if (sync.isRunning())
            loop.exec();
        meter.stop();
        QObject::disconnect(finished);
        figures.maxGapMs = meter.longestMs();
        const qint64 tickMs = tick.elapsed();

        // The window at rest for as long, for reference.
        state.PauseTiming();
        {
            QEventLoop rest;
            QTimer::singleShot(int(tickMs), &rest, &QEventLoop::quit);
            meter.start();
            rest.exec();
            meter.stop();
            figures.idleMaxGapMs = meter.longestMs();
        }
        state.ResumeTiming();

        state.PauseTiming();
        const bool stored = store.count() == before + kProfiles * kNewVisitsPerProfile;
        state.ResumeTiming();
        if (sync.isRunning() || !stored) {
            state.SkipWithError("the tick did not store the new visits");
            break;
        }
        ticks.push_back(figures);
    }
    reportAndClose(state, ticks, signedIn);
}

// Runs the event loop until `ready` holds (checked every 50 ms) or five minutes have passed.
bool waitUntil(const std::function<bool()>& ready)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (ready())
            loop.quit();
    });
    poll.start(50);
    QTimer::singleShot(300000, &loop, &QEventLoop::quit);
    if (!ready())
        loop.exec();
    return ready();
}

// The window at rest for `ms`, measured.
double idleMaxGapMs(GapMeter& meter, qint64 ms)
{
    QEventLoop rest;
    QTimer::singleShot(int(ms), &rest, &QEventLoop::quit);
    meter.start();
    rest.exec();
    meter.stop();
    return meter.longestMs();
}

void BM_CoverageCheck3x600k(benchmark::State& state)
{
    SyncMachine& machine = syncMachine();
    if (!machine.ready) {
        state.SkipWithError("cannot make the user's machine");
        return;
    }
    machine.useFolders();
    ModelServerThread server;
    if (!server.isListening()) {
        state.SkipWithError("no server");
        return;
    }
    const BrowserDetector detector;
    SignedInWindow signedIn(machine, detector, server.url());
    std::unique_ptr<ui::ModernContentView>& window = signedIn.window;
    MainWindowModel& model = window->model();
    CoverageCheck& check = model.embeddingEngine().coverageCheck();

    // Shown, with the history section's entries loaded, the model server found and the store
    // in memory; then in the Settings section.
    window->show();
    bool loaded = false;
    model.embeddingEngine().store().whenLoaded(window.get(), [&loaded] { loaded = true; });
    bool settled = waitUntil([&] {
        return loaded && model.aiState().ollamaAvailable() && !model.historyState().historyEntries().isEmpty();
    });
    model.frameState().setSelectedSection(AppSection::settings);
    ui::SettingsSidebarBlock* block = nullptr;
    const auto inSettings = [&] {
        block = window->findChild<ui::SettingsSidebarBlock*>();
        return block && !block->quickActions().isEmpty();
    };
    settled = settled && waitUntil(inSettings);
    if (!settled) {
        state.SkipWithError("the window did not settle");
        return;
    }
    ui::QuickActionButton* testOllama = block->quickActions().first();
    if (testOllama->text() != QStringLiteral("Test Ollama")) {
        state.SkipWithError("no Test Ollama button");
        return;
    }

    GapMeter meter(window.get());
    std::vector<TickFigures> checks;
    for (auto _ : state) {
        state.PauseTiming();
        TickFigures figures;
        figures.readMs = readAllProfilesMs(detector, CoverageCheck::kRowsPerProfile);
        // Each press meets the window as the first did: embeddings present, at rest.
        model.aiState().setHasEmbeddings(true);
        idleMaxGapMs(meter, 200);
        state.ResumeTiming();

        QEventLoop loop;
        bool finished = false;
        const auto connection = QObject::connect(&check, &CoverageCheck::finished, &loop, [&] {
            finished = true;
            loop.quit();
        });
        // The scan's total before the check narrows it to the span that is embedded.
        qint64 scanned = 0;
        const auto counting = QObject::connect(&model.aiState(), &AiState::changed, &loop, [&](AiState::Field field) {
            if (field == AiState::Field::totalHistoryCount)
                scanned = std::max(scanned, model.aiState().totalHistoryCount());
        });
        QTimer::singleShot(300000, &loop, &QEventLoop::quit);
        QElapsedTimer span;
        span.start();
        meter.start();
        testOllama->click();
        loop.exec();
        meter.stop();
        QObject::disconnect(connection);
        QObject::disconnect(counting);
        figures.maxGapMs = meter.longestMs();
        const qint64 spanMs = span.elapsed();

        state.PauseTiming();
        figures.idleMaxGapMs = idleMaxGapMs(meter, spanMs);
        const bool counted = scanned == kProfiles * CoverageCheck::kRowsPerProfile;
        state.ResumeTiming();
        if (!finished || !counted) {
            state.SkipWithError("the check did not count the three profiles");
            break;
        }
        checks.push_back(figures);
    }
    reportAndClose(state, checks, signedIn);
}

} // namespace

void registerSyncTickBenchmarks()
{
    benchmark::RegisterBenchmark("BM_SyncTick3x600k", BM_SyncTick3x600k)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3)
        ->UseRealTime();
    benchmark::RegisterBenchmark("BM_CoverageCheck3x600k", BM_CoverageCheck3x600k)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3)
        ->UseRealTime();
}

} // namespace quorvi::bench
