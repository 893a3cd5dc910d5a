// The embedding store and the similarity search on generated stores of 768-dimensional
// records with realistic documents (GeneratedStores). BM_ScanLimit10k is a plain dot-product
// scan over the same vectors on one thread, for comparison; BM_AppendReference is the
// reference for appends: one element-sized block appended to a plain file and synced.
// BM_DecodeQJsonDocument10k is the reference of the store's strict reader
// (BM_DecodeStrict10k): Qt's general JSON parser reading the same 10,000-record value into
// the same elements.
//
// References measured in the same run, so that targets are ratios on any machine:
// BM_ReadCacheFileReference100k (a plain read of the decoded cache file into fresh memory)
// for BM_CountReady100k and BM_SearchCold100k; BM_DecodeStrictInMemory100k (the strict
// reader alone, from memory, on the store's threads in the load's windows and slices) for
// BM_FirstQuestionNoCache100k; BM_ScanBandwidth10k/100k (a sum over the same vectors in the
// search's slices on the store's threads, with eight running totals each, bound by memory
// bandwidth) for BM_SearchWarm10k/100k.
//
// After these come the main window's starts on the 100,000-record store, each beside a start
// with no store (WindowStarts.cpp), then a tick of the background sync over three large
// Chrome profiles and Test Ollama's coverage check over the same (SyncTicks.cpp), and last
// the onboarding's embedding run and store over 100,000 entries of a Chrome History, each in
// a fresh process, beside the same onboarding with nothing to store (OnboardingSave.cpp).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentMap>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <unistd.h>

#include "GeneratedStores.h"
#include "OnboardingSave.h"
#include "SyncTicks.h"
#include "WindowStarts.h"
#include "common/ProcessMemory.h"
#include "core/ai/EmbeddingCache.h"
#include "core/ai/EmbeddingJson.h"
#include "core/ai/EmbeddingStore.h"
#include "core/ai/EmbeddingStoreLoad.h"
#include "core/ai/EmbeddingThreads.h"
#include "core/ai/SimilaritySearch.h"
#include "core/platform/AsyncTask.h"
#include "core/platform/LargePages.h"
#include "core/platform/UserDefaults.h"
#include "core/state/EmbeddingEngine.h"
#include "core/state/MainWindowModel.h"

using namespace quorvi;
using namespace quorvi::bench;

namespace {

void BM_ScanLimit10k(benchmark::State& state)
{
    const StoredEmbeddings store = memoryStore(10000);
    const QList<double> q = questionVector();
    std::vector<double> scores(size_t(store.size()));
    for (auto _ : state) {
        for (qsizetype i = 0; i < store.size(); ++i) {
            const double* v = store.vector(i);
            double dot = 0.0;
            for (int k = 0; k < kDimension; ++k)
                dot += q[k] * v[k];
            scores[size_t(i)] = dot;
        }
        benchmark::DoNotOptimize(scores.data());
    }
    state.SetBytesProcessed(state.iterations() * store.vectorBytes());
}

// One question against a store of `count` vectors already in memory.
void searchWarm(benchmark::State& state, int count)
{
    const StoredEmbeddings store = memoryStore(count);
    const QList<double> q = questionVector();
    const Timestamp now = Timestamp::fromUnixSeconds(1765000000);
    for (auto _ : state)
        benchmark::DoNotOptimize(SimilaritySearch::search(store, q, QStringLiteral("what did I read about rust"), now));
    state.SetBytesProcessed(state.iterations() * store.vectorBytes());
}

void BM_SearchWarm10k(benchmark::State& state)
{
    searchWarm(state, 10000);
}

void BM_SearchWarm100k(benchmark::State& state)
{
    searchWarm(state, 100000);
}

// A fresh load of the store from disk, then one question. Peak resident memory is measured
// from before the load.
void searchCold(benchmark::State& state, StoreOnDisk& disk)
{
    const QList<double> q = questionVector();
    const Timestamp now = Timestamp::fromUnixSeconds(1765000000);
    double rss = 0;
    double peak = 0;
    double vectorMb = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ProcessMemory::releaseFreed();
        ProcessMemory::resetPeak();
        state.ResumeTiming();
        platform::UserDefaults defaults(disk.iniPath);
        EmbeddingStore store(defaults); // a fresh copy: nothing of the file is in memory yet
        benchmark::DoNotOptimize(SimilaritySearch::search(store.elements(), q, QStringLiteral("rust"), now));
        state.PauseTiming();
        if (store.elements().size() != disk.count)
            state.SkipWithError("wrong count");
        rss = ProcessMemory::residentMegabytes();
        peak = std::max(peak, ProcessMemory::peakMegabytes());
        vectorMb = double(store.elements().vectorBytes()) / (1024.0 * 1024.0);
        state.ResumeTiming();
    }
    state.counters["file_MB"] = double(disk.bytes) / (1024.0 * 1024.0);
    state.counters["vectors_MB"] = vectorMb;
    state.counters["rss_loaded_MB"] = rss;
    state.counters["rss_peak_MB"] = peak;
}

void BM_SearchCold10k(benchmark::State& state)
{
    searchCold(state, disk10k());
}

void BM_SearchCold100k(benchmark::State& state)
{
    searchCold(state, disk100k());
}

// One element-sized block appended to a plain file and synced: what an append costs at best.
void BM_AppendReference(benchmark::State& state)
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("plain")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    QByteArray block;
    const EmbeddingData d = makeRecords(1, 5).first();
    EmbeddingJson::appendElement(block, d.id, d.embedding.constData(), d.embedding.size(), d.text, d.timestamp);
    file.write(QByteArray(16 << 20, ' ')); // not an empty file
    file.flush();
    ::fdatasync(int(file.handle()));
    for (auto _ : state) {
        file.write(block);
        file.flush();
        ::fdatasync(int(file.handle()));
    }
    state.counters["block_KB"] = double(block.size()) / 1024.0;
}

// One element appended to a loaded store until it is durable on disk.
void storeAppend(benchmark::State& state, StoreOnDisk& disk)
{
    // A copy of the store, so the other benchmarks keep theirs.
    QTemporaryDir dir;
    const QString ini = disk.copy(dir);
    platform::UserDefaults defaults(ini);
    EmbeddingStore store(defaults);
    benchmark::DoNotOptimize(store.count());
    store.elements(); // loaded, as after the first search or sync step
    std::mt19937_64 rng(5);
    const QList<EmbeddingData> extra = makeRecords(1, 5);
    double guiNs = 0;
    for (auto _ : state) {
        QElapsedTimer gui;
        gui.start();
        store.storeEmbedding(randomVector(rng), extra.first().text, extra.first().timestamp, extra.first().id);
        guiNs += double(gui.nsecsElapsed());
        store.flush(); // durable on disk
    }
    state.counters["gui_ms"] = guiNs / double(state.iterations()) / 1e6;
    state.counters["records"] = double(store.count());
}

void BM_StoreAppend10k(benchmark::State& state)
{
    storeAppend(state, disk10k());
}

void BM_StoreAppend100k(benchmark::State& state)
{
    storeAppend(state, disk100k());
}

// The GUI-thread part of the window-show step (the restore), for a fresh window each time;
// the count it starts arrives later.
void restoreOnShow(benchmark::State& state, StoreOnDisk& disk)
{
    platform::UserDefaults defaults(disk.iniPath);
    MainWindowServices services;
    services.defaults = &defaults;
    for (auto _ : state) {
        state.PauseTiming();
        auto model = std::make_unique<MainWindowModel>(std::nullopt, QList<AdvancedBrowsingEntry>{}, 0, services);
        state.ResumeTiming();
        model->embeddingEngine().checkForOnboardingEmbeddings();
        state.PauseTiming();
        QElapsedTimer waited;
        waited.start();
        while (model->aiState().embeddedHistoryCount() != disk.count && waited.elapsed() < 120000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        if (model->aiState().embeddedHistoryCount() != disk.count)
            state.SkipWithError("wrong count");
        model.reset();
        state.ResumeTiming();
    }
}

QByteArray storedValue10k()
{
    QFile file(platform::UserDefaults(disk10k().iniPath).dataFilePath(EmbeddingStore::kKey));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void BM_DecodeStrict10k(benchmark::State& state)
{
    const QByteArray json = storedValue10k();
    for (auto _ : state) {
        const std::optional<StoredEmbeddings> decoded = EmbeddingJson::decode(json);
        if (!decoded || decoded->size() != 10000)
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(decoded);
    }
    state.SetBytesProcessed(state.iterations() * json.size());
}

// The reference: the same value through QJsonDocument into the same contiguous elements,
// checking the same keys and types.
void BM_DecodeQJsonDocument10k(benchmark::State& state)
{
    const QByteArray json = storedValue10k();
    for (auto _ : state) {
        const QJsonDocument doc = QJsonDocument::fromJson(json);
        const QJsonArray array = doc.array();
        StoredEmbeddings decoded;
        decoded.reserveValues(array.size() * kDimension);
        std::vector<double> vector;
        bool ok = doc.isArray();
        for (const QJsonValue& value : array) {
            const QJsonObject o = value.toObject();
            const QJsonValue id = o.value(QLatin1String("id"));
            const QJsonValue embedding = o.value(QLatin1String("embedding"));
            const QJsonValue text = o.value(QLatin1String("text"));
            const QJsonValue timestamp = o.value(QLatin1String("timestamp"));
            if (!id.isString() || !embedding.isArray() || !text.isString() || !timestamp.isDouble()) {
                ok = false;
                break;
            }
            vector.clear();
            for (const QJsonValue& x : embedding.toArray())
                vector.push_back(x.toDouble());
            decoded.append(id.toString(), vector.data(), qsizetype(vector.size()), text.toString().toUtf8(),
                           Timestamp::fromReferenceSeconds(timestamp.toDouble()));
        }
        if (!ok || decoded.size() != 10000)
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(decoded);
    }
    state.SetBytesProcessed(state.iterations() * json.size());
}

void BM_RestoreOnShow10k(benchmark::State& state)
{
    restoreOnShow(state, disk10k());
}

void BM_RestoreOnShow100k(benchmark::State& state)
{
    restoreOnShow(state, disk100k());
}

// From the window-show step until the exact count has arrived on the GUI thread.
void BM_CountReady100k(benchmark::State& state)
{
    StoreOnDisk& disk = disk100k();
    platform::UserDefaults defaults(disk.iniPath);
    MainWindowServices services;
    services.defaults = &defaults;
    for (auto _ : state) {
        state.PauseTiming();
        auto model = std::make_unique<MainWindowModel>(std::nullopt, QList<AdvancedBrowsingEntry>{}, 0, services);
        state.ResumeTiming();
        model->embeddingEngine().checkForOnboardingEmbeddings();
        while (model->aiState().embeddedHistoryCount() != disk.count)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        state.PauseTiming();
        model.reset();
        state.ResumeTiming();
    }
}

// A plain read of the decoded cache file into fresh memory: what a cached start costs at best.
void BM_ReadCacheFileReference100k(benchmark::State& state)
{
    const QString json = platform::UserDefaults(disk100k().iniPath).dataFilePath(EmbeddingStore::kKey);
    const QByteArray cache = QFile::encodeName(EmbeddingCache::pathFor(json));
    for (auto _ : state) {
        QFile file(QString::fromLocal8Bit(cache));
        if (!file.open(QIODevice::ReadOnly)) {
            state.SkipWithError("no cache");
            break;
        }
        const qint64 size = file.size();
        std::unique_ptr<char[]> bytes(new char[size_t(size)]);
        if (file.read(bytes.get(), size) != size)
            state.SkipWithError("short read");
        benchmark::DoNotOptimize(bytes.get());
    }
}

// The strict reader alone on the 100,000-record value, already in memory (in huge pages, as
// the load's windows are), run as the load runs it: on one of the store's threads, a window
// at a time, each window's slices on the others.
void BM_DecodeStrictInMemory100k(benchmark::State& state)
{
    QFile file(platform::UserDefaults(disk100k().iniPath).dataFilePath(EmbeddingStore::kKey));
    if (!file.open(QIODevice::ReadOnly))
        return;
    const size_t size = size_t(file.size());
    void* mapped = platform::mapLargePages(size);
    if (!mapped) {
        state.SkipWithError("no memory in huge pages");
        return;
    }
    const std::unique_ptr<void, std::function<void(void*)>> unmap(
        mapped, [size](void* p) { platform::unmapLargePages(p, size); });
    char* json = static_cast<char*>(mapped);
    if (file.read(json, qint64(size)) != qint64(size)) {
        state.SkipWithError("short read");
        return;
    }
    for (auto _ : state) {
        std::optional<StoredEmbeddings> decoded;
        QSemaphore done;
        EmbeddingThreads::pool()->start([&] {
            decoded = EmbeddingJson::decode(json, qsizetype(size));
            done.release();
        });
        done.acquire();
        if (!decoded || decoded->size() != 100000)
            state.SkipWithError("decode failed");
        state.PauseTiming();
        decoded.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * qint64(size));
}

// A sum over the same vectors as the search's, cut into the same slices and run on the same
// threads, each slice added into eight running totals so that no add waits for the one
// before: the memory bandwidth a scan of the store can reach.
void scanBandwidth(benchmark::State& state, int count)
{
    const StoredEmbeddings store = memoryStore(count);
    const qsizetype total = store.size();
    const qsizetype slices = SimilaritySearch::sliceCount(total * kDimension);
    const qsizetype perSlice = (total + slices - 1) / slices;
    std::vector<qsizetype> starts;
    for (qsizetype begin = 0; begin < total; begin += perSlice)
        starts.push_back(begin);
    std::vector<double> sums(starts.size());
    const auto sumSlice = [&](qsizetype begin) {
        double s[8] = {};
        const qsizetype end = std::min(total, begin + perSlice);
        for (qsizetype i = begin; i < end; ++i) {
            const double* v = store.vector(i);
            const qsizetype n = store.dimension(i);
            qsizetype k = 0;
            for (; k + 8 <= n; k += 8) {
                for (int j = 0; j < 8; ++j)
                    s[j] += v[k + j];
            }
            for (; k < n; ++k)
                s[0] += v[k];
        }
        sums[size_t(begin / perSlice)] = ((s[0] + s[1]) + (s[2] + s[3])) + ((s[4] + s[5]) + (s[6] + s[7]));
    };
    for (auto _ : state) {
        if (starts.size() < 2)
            sumSlice(0);
        else
            QtConcurrent::blockingMap(EmbeddingThreads::pool(), starts, sumSlice);
        benchmark::DoNotOptimize(sums.data());
    }
    state.SetBytesProcessed(state.iterations() * store.vectorBytes());
}

void BM_ScanBandwidth10k(benchmark::State& state)
{
    scanBandwidth(state, 10000);
}

void BM_ScanBandwidth100k(benchmark::State& state)
{
    scanBandwidth(state, 100000);
}

// From the window-show step, on a store without its decoded cache, until the first
// question's results are there (its vector taken as already known).
void BM_FirstQuestionNoCache100k(benchmark::State& state)
{
    StoreOnDisk& disk = disk100k();
    const QList<double> q = questionVector();
    const Timestamp now = Timestamp::fromUnixSeconds(1765000000);
    for (auto _ : state) {
        state.PauseTiming();
        auto dir = std::make_unique<QTemporaryDir>();
        const QString ini = disk.copy(*dir); // the value alone, without a cache
        ::sync();                            // at rest on disk, as a value written long before a start is
        auto defaults = std::make_unique<platform::UserDefaults>(ini);
        MainWindowServices services;
        services.defaults = defaults.get();
        auto model = std::make_unique<MainWindowModel>(std::nullopt, QList<AdvancedBrowsingEntry>{}, 0, services);
        QObject context;
        bool answered = false;
        // Waits without spinning: the decode has every core.
        QEventLoop loop;
        QTimer::singleShot(300000, &loop, &QEventLoop::quit);
        state.ResumeTiming();
        model->embeddingEngine().checkForOnboardingEmbeddings();
        auto store = std::make_unique<EmbeddingStore>(*defaults);
        store->whenLoaded(&context, [&] {
            const QList<EmbeddingData> results = SimilaritySearch::search(store->elements(), q, "rust", now);
            benchmark::DoNotOptimize(results);
            answered = store->elements().size() == disk.count;
            loop.quit();
        });
        loop.exec();
        state.PauseTiming();
        if (!answered)
            state.SkipWithError("no answer");
        // The decoded cache is written after the answer; the last store gives it up, which
        // ends at its next step.
        model.reset();
        store.reset();
        EmbeddingThreads::pool()->waitForDone();
        defaults.reset();
        dir.reset();
        state.ResumeTiming();
    }
}

// A quit 50 ms into the first decode of the 100,000-record store without its decoded cache
// (the application's aboutToQuit, then the last store gone) until the program's pools are
// idle, which the application object's end waits for before the process ends (quit_ms);
// beside it a whole decode of the same value on the same threads (decode_ms), run just
// before. quit_ratio is the largest quit_ms over its decode_ms: a quit waits for at most a
// step of the decode, so it is meant to stay at 0.2 at most, and quit_ms at 500 at most.
void BM_QuitDuringDecode100k(benchmark::State& state)
{
    StoreOnDisk& disk = disk100k();
    QTemporaryDir dir;
    const QString ini = disk.copy(dir); // the value alone, without a cache
    platform::UserDefaults defaults(ini);
    const QString path = defaults.dataFilePath(EmbeddingStore::kKey);
    double quitMs = 0;
    double decodeMs = 0;
    double ratio = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        std::optional<embeddingstore::LoadResult> whole
            = QtConcurrent::run(EmbeddingThreads::pool(), [path] { return embeddingstore::loadForUse(path); })
                  .result();
        const double decoded = double(clock.nsecsElapsed()) / 1e6;
        if (whole->elements.size() != disk.count) {
            state.SkipWithError("decode failed");
            break;
        }
        whole.reset();
        auto store = std::make_unique<EmbeddingStore>(defaults);
        store->preload();
        QThread::msleep(50);
        clock.restart();
        QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection);
        store.reset();
        EmbeddingThreads::pool()->waitForDone();
        platform::workThreads()->waitForDone();
        const double quit = double(clock.nsecsElapsed()) / 1e6;
        state.SetIterationTime(quit / 1e3);
        quitMs = std::max(quitMs, quit);
        decodeMs = std::max(decodeMs, decoded);
        ratio = std::max(ratio, quit / decoded);
        if (QFileInfo::exists(EmbeddingCache::pathFor(path)))
            QFile::remove(EmbeddingCache::pathFor(path)); // each quit meets a first decode
    }
    state.counters["quit_ms"] = quitMs;
    state.counters["decode_ms"] = decodeMs;
    state.counters["quit_ratio"] = ratio;
}

} // namespace

// Each reference runs just before the benchmarks measured against it, so that both meet the
// machine in the same state.
BENCHMARK(BM_ScanBandwidth10k)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SearchWarm10k)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScanBandwidth100k)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SearchWarm100k)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScanLimit10k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeStrict10k)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodeQJsonDocument10k)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SearchCold10k)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_AppendReference)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_StoreAppend10k)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_RestoreOnShow10k)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ReadCacheFileReference100k)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CountReady100k)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SearchCold100k)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DecodeStrictInMemory100k)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_FirstQuestionNoCache100k)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_QuitDuringDecode100k)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK(BM_RestoreOnShow100k)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StoreAppend100k)->Unit(benchmark::kMillisecond)->Iterations(20);

int main(int argc, char** argv)
{
    // The main window is drawn off screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // A process this program started for one onboarding runs only that.
    if (const std::optional<int> exitCode = runOnboardingChild(app.arguments()))
        return *exitCode;
    // The window's starts and the onboarding run last, in that order: each meets the machine
    // after the store's benchmarks.
    registerWindowStartBenchmarks();
    registerSyncTickBenchmarks();
    registerOnboardingSaveBenchmarks();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
