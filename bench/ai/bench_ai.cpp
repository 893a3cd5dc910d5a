// The embedding store and the similarity search on generated stores of 768-dimensional
// records with realistic documents. BM_ScanLimit10k is a plain dot-product scan over the same
// vectors on one thread, for comparison; BM_AppendReference is the reference for appends: one
// element-sized block appended to a plain file and synced.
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
// BM_WindowStallCached100k and BM_WindowStallNoCache100k show the main window off screen while
// the 100,000-record store loads, the history loads and a question over the whole store is
// answered, and report the longest stop of its GUI thread (max_gap_ms) beside the memory the
// start needs (rss_peak_MB, rss_loaded_MB as the program leaves it); the same start with no
// store at all is measured beside each (nostore_max_gap_ms, nostore_rss_peak_MB).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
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
#include <QTimer>
#include <QtConcurrent/QtConcurrentMap>
#include <functional>
#include <memory>
#include <random>
#include <unistd.h>

#include "common/GapMeter.h"
#include "common/ProcessMemory.h"
#include "core/ai/AiState.h"
#include "core/ai/EmbeddingCache.h"
#include "core/ai/EmbeddingDocument.h"
#include "core/ai/EmbeddingJson.h"
#include "core/ai/EmbeddingStore.h"
#include "core/ai/EmbeddingThreads.h"
#include "core/ai/SimilaritySearch.h"
#include "core/auth/SupabaseAuthManager.h"
#include "core/history/UrlHelpers.h"
#include "core/platform/Clock.h"
#include "core/platform/LargePages.h"
#include "core/platform/UserDefaults.h"
#include "core/state/ChatAssistant.h"
#include "core/state/EmbeddingEngine.h"
#include "core/state/HistoryState.h"
#include "core/state/MainWindowModel.h"
#include "fakes/FakeBrowsers.h"
#include "fakes/FakeOllamaServer.h"
#include "ui/shell/ModernContentView.h"

using namespace quorvi;
using namespace quorvi::bench;

namespace {

constexpr int kDimension = 768;

// Vectors like a model server's: single-precision values widened to double, around unit length.
QList<double> randomVector(std::mt19937_64& rng)
{
    std::normal_distribution<float> normal(0.0f, 0.036f);
    QList<double> v(kDimension);
    for (double& x : v)
        x = double(normal(rng));
    return v;
}

// The visits of the memory-only stores: fixed times, 97 s apart.
const Timestamp kFixedNewest = Timestamp::fromUnixSeconds(1765000000);
constexpr double kFixedSpacing = 97.0;

// Records of visits in a Chrome profile at `profilePath`, the newest at `newest` and each
// `spacing` seconds before the one after it; `rows`, when given, gets the visits themselves,
// newest first.
QList<EmbeddingData> makeRecords(int count, quint64 seed,
                                 const QString& profilePath = QStringLiteral("/profiles/Default"),
                                 QList<BrowsingEntry>* rows = nullptr, Timestamp newest = kFixedNewest,
                                 double spacing = kFixedSpacing)
{
    static const char* sites[] = {"github.com",       "stackoverflow.com", "www.youtube.com", "news.ycombinator.com",
                                  "en.wikipedia.org", "docs.python.org",   "www.amazon.com",  "medium.com"};
    static const char* words[] = {"rust",  "async", "tutorial", "review", "release", "notes",    "guide",
                                  "video", "music", "python",   "design", "kernel",  "database", "news"};
    std::mt19937_64 rng(seed);
    QList<EmbeddingData> records;
    records.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QString site = QString::fromLatin1(sites[rng() % 8]);
        const QString a = QString::fromLatin1(words[rng() % 14]);
        const QString b = QString::fromLatin1(words[rng() % 14]);
        const QString url = QStringLiteral("https://%1/%2/%3-%4?q=%2+%3").arg(site, a, b).arg(i);
        BrowsingEntry row{url, QStringLiteral("%1 %2 - a page about %1 and %2").arg(a, b),
                          newest.addSeconds(-spacing * i), 1, QStringLiteral("Default")};
        const QString domain = site.startsWith(QLatin1String("www.")) ? site.mid(4) : site;
        const AdvancedBrowsingEntry entry
            = makeEntry(QStringLiteral("Chrome"), profilePath, row, row.title, domain, QStringLiteral("Development"));
        if (rows)
            rows->append(row);
        records.append({entry.idText(), randomVector(rng), EmbeddingDocument::createEnhancedEmbeddingText(entry),
                        entry.visitTime});
    }
    return records;
}

// A user-defaults file with a stored value of `count` records, made once per size. The value
// is written a slice of records at a time, as the store's own appends would leave it, so
// making it never holds the whole store in memory. The records are visits of a Chrome
// profile whose folder (with a "History" file) lies beside; the visits of the first 2,000
// records are kept for a browser that shows them. They are dated back from the time the
// store is made, 2 s apart, so that 100,000 of them lie within the last three days: a
// question about what was read lately searches all of them.
struct StoreOnDisk {
    static constexpr double kSpacing = 2.0;

    QTemporaryDir dir;
    QString iniPath;
    QString profilePath;
    QList<BrowsingEntry> browserRows;
    Timestamp newestVisit;
    Timestamp oldestVisit;
    qint64 bytes = 0;
    int count = 0;

    explicit StoreOnDisk(int records)
        : count(records)
    {
        newestVisit = platform::Clock::current().addSeconds(-60.0);
        oldestVisit = newestVisit.addSeconds(-kSpacing * (count - 1));
        iniPath = dir.path() + QStringLiteral("/defaults.ini");
        profilePath = dir.path() + QStringLiteral("/profiles/Default");
        QDir().mkpath(profilePath);
        QFile history(profilePath + QStringLiteral("/History"));
        if (history.open(QIODevice::WriteOnly))
            history.close();
        platform::UserDefaults defaults(iniPath);
        defaults.setBool(platform::DefaultsKey::embeddingsExist, true);
        defaults.setInteger(platform::DefaultsKey::lastSyncHistoryCount, count);
        defaults.sync();
        const QString path = defaults.dataFilePath(EmbeddingStore::kKey);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return;
        file.write("[");
        constexpr int kSlice = 2000;
        for (int done = 0; done < count; done += kSlice) {
            QByteArray chunk;
            const Timestamp sliceNewest = newestVisit.addSeconds(-kSpacing * done);
            for (const EmbeddingData& d : makeRecords(std::min(kSlice, count - done), 42 + quint64(done), profilePath,
                                                      done ? nullptr : &browserRows, sliceNewest, kSpacing)) {
                if (done || !chunk.isEmpty())
                    chunk.append(',');
                EmbeddingJson::appendElement(chunk, d.id, d.embedding.constData(), d.embedding.size(), d.text,
                                             d.timestamp);
            }
            file.write(chunk);
        }
        file.write("]");
        file.close();
        bytes = QFile(path).size();
        // One read, as the first start after the store was written makes: it leaves the
        // decoded cache beside the value that later starts read. That start comes well after
        // the write, as in use, so the cache's quick check can trust the value's change time.
        QThread::msleep(unsigned(EmbeddingCache::kChangeTimeGrainNs / 1000000));
        EmbeddingStore store(defaults);
        store.elements();
    }

    // A copy in a folder of its own, for benchmarks that change the store.
    QString copy(QTemporaryDir& into) const
    {
        const QString ini = into.path() + QStringLiteral("/defaults.ini");
        platform::UserDefaults source(iniPath);
        platform::UserDefaults target(ini);
        QDir().mkpath(QFileInfo(target.dataFilePath(EmbeddingStore::kKey)).path());
        QFile::copy(source.dataFilePath(EmbeddingStore::kKey), target.dataFilePath(EmbeddingStore::kKey));
        return ini;
    }
};

StoreOnDisk& disk10k()
{
    static StoreOnDisk store(10000);
    return store;
}

StoreOnDisk& disk100k()
{
    static StoreOnDisk store(100000);
    return store;
}

StoredEmbeddings memoryStore(int count)
{
    StoredEmbeddings s;
    s.reserveValues(qsizetype(count) * kDimension);
    std::mt19937_64 rng(7);
    for (const EmbeddingData& d : makeRecords(std::min(count, 2000), 7))
        s.append(d);
    // Past 2,000 records the documents repeat; only the vectors differ.
    const StoredEmbeddings first = s;
    for (int i = s.size(); i < count; ++i) {
        const QList<double> v = randomVector(rng);
        s.append(first.id(i % first.size()), v.constData(), v.size(), first.text(i % first.size()).toUtf8(),
                 first.timestamp(i % first.size()));
    }
    return s;
}

QList<double> questionVector()
{
    std::mt19937_64 rng(99);
    return randomVector(rng);
}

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
        // The decoded cache is written after the answer; the last store waits for it.
        model.reset();
        store.reset();
        defaults.reset();
        dir.reset();
        state.ResumeTiming();
    }
}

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

// One start of the main window of a signed-in user, from the moment it is shown until it has
// settled: the history section's merged load (1 s after the show) has brought its entries
// and, over a store, the first question's search has gone into the prompt sent to the model
// server (a local stand-in). The question is asked 300 ms after the show, as a user would,
// in the chat section. A GapMeter has the whole window painted about 60 times a second, as
// animations would, and finds how long the window stood still.
struct StartFigures {
    bool settled = false;
    bool searched = false; // the question was embedded, so its search ran over the store
    double maxGapMs = 0;
    double peakMb = 0;
    double loadedMb = 0;
    double readMb = 0;
};

StartFigures startWindow(const StoreOnDisk& disk, platform::UserDefaults& defaults, testing::FakeOllamaServer& server,
                         bool withStore)
{
    testing::FakeBrowserDetector detector;
    detector.setInstalled({SupportedBrowser::chrome});
    detector.addProfile(SupportedBrowser::chrome, QStringLiteral("Default"), disk.profilePath, disk.browserRows);
    MainWindowServices services;
    services.defaults = &defaults;
    services.detector = &detector;
    services.ollamaBaseUrl = server.baseUrl();
    auto auth = std::make_unique<SupabaseAuthManager>(defaults);
    auth->takeOverUser(SupabaseUser{QStringLiteral("u1"), QStringLiteral("ada@example.org"),
                                    QStringLiteral("Ada Lovelace"), std::nullopt, QStringLiteral("google"),
                                    std::nullopt, std::nullopt});
    auto window
        = std::make_unique<ui::ModernContentView>(std::nullopt, QList<AdvancedBrowsingEntry>{}, 0, *auth, services);
    window->resize(1280, 860);
    StartFigures figures;
    bool embedded = false;
    bool answered = !withStore;
    QEventLoop loop;
    const auto settled = [&] { return answered && !window->model().historyState().historyEntries().isEmpty(); };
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
                                                   quitWhenSettled();
                                               }
                                           });
    const auto history
        = QObject::connect(&window->model().historyState(), &HistoryState::changed, &loop, quitWhenSettled);
    QTimer::singleShot(300000, &loop, &QEventLoop::quit);
    GapMeter meter(window.get());
    // What earlier benchmarks freed is given back first, as a fresh process would not hold
    // it, and the peak starts from what is resident now.
    ProcessMemory::releaseFreed();
    ProcessMemory::resetPeak();
    const qint64 readBefore = bytesReadSoFar();

    meter.start();
    window->show();
    // The question, once 300 ms have passed and the model server has answered the window's
    // first call (before that the chat answers without a search).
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
    const auto available = QObject::connect(&window->model().aiState(), &AiState::changed, &loop, ask);
    QTimer::singleShot(300, window.get(), [&] {
        waited = true;
        ask();
    });
    loop.exec();
    QObject::disconnect(available);

    meter.stop();
    QObject::disconnect(requests);
    QObject::disconnect(history);
    figures.settled = settled();
    figures.maxGapMs = meter.longestMs();
    figures.peakMb = ProcessMemory::peakMegabytes();
    figures.loadedMb = ProcessMemory::residentMegabytes();
    figures.readMb = double(bytesReadSoFar() - readBefore) / (1024.0 * 1024.0);
    // The decoded cache a start without one writes is finished before the window goes.
    window.reset();
    auth.reset();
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
        first.elements(); // the cache is written before the store goes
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
        const StartFigures start = startWindow(disk, *user.defaults, server, true);
        state.PauseTiming();
        const StartFigures reference = startWindow(disk, *empty.defaults, server, false);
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
    const auto most = [](const std::vector<StartFigures>& all, double StartFigures::*field) {
        double m = 0;
        for (const StartFigures& f : all)
            m = std::max(m, f.*field);
        return m;
    };
    state.counters["max_gap_ms"] = most(starts, &StartFigures::maxGapMs);
    state.counters["rss_peak_MB"] = most(starts, &StartFigures::peakMb);
    state.counters["rss_loaded_MB"] = starts.empty() ? 0 : starts.back().loadedMb;
    state.counters["read_MB"] = most(starts, &StartFigures::readMb);
    state.counters["nostore_max_gap_ms"] = most(references, &StartFigures::maxGapMs);
    state.counters["nostore_rss_peak_MB"] = most(references, &StartFigures::peakMb);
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
BENCHMARK(BM_RestoreOnShow100k)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StoreAppend100k)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_WindowStallCached100k)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_WindowStallNoCache100k)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

int main(int argc, char** argv)
{
    // The main window is drawn off screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
