// The embedding store and the similarity search on generated stores of 768-dimensional
// records with realistic documents. BM_ScanLimit10k is the reference for the search: a plain
// dot-product scan over the same vectors, bounded by memory bandwidth; BM_AppendReference the
// one for appends: one element-sized block appended to a plain file and synced.
// BM_DecodeQJsonDocument10k is the reference of the store's strict reader
// (BM_DecodeStrict10k): Qt's general JSON parser reading the same 10,000-record value into
// the same elements.
//
// References measured in the same run, so that targets are ratios on any machine:
// BM_ReadCacheFileReference100k (a plain read of the decoded cache file into fresh memory)
// for BM_CountReady100k and BM_SearchCold100k; BM_DecodeStrictInMemory100k (the strict
// reader alone, from memory) for BM_FirstQuestionNoCache100k; BM_ScanBandwidth10k/100k (a
// sum over the same vectors on every thread) for BM_SearchWarm10k/100k.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtConcurrent/QtConcurrentMap>
#include <malloc.h>
#include <memory>
#include <random>
#include <unistd.h>

#include "core/ai/EmbeddingCache.h"
#include "core/ai/EmbeddingDocument.h"
#include "core/ai/EmbeddingJson.h"
#include "core/ai/EmbeddingStore.h"
#include "core/ai/SimilaritySearch.h"
#include "core/history/UrlHelpers.h"
#include "core/platform/UserDefaults.h"
#include "core/state/EmbeddingEngine.h"
#include "core/state/MainWindowModel.h"

using namespace quorvi;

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

QList<EmbeddingData> makeRecords(int count, quint64 seed)
{
    static const char* sites[] = {"github.com",       "stackoverflow.com", "www.youtube.com", "news.ycombinator.com",
                                  "en.wikipedia.org", "docs.python.org",   "www.amazon.com",  "medium.com"};
    static const char* words[] = {"rust",  "async", "tutorial", "review", "release", "notes",    "guide",
                                  "video", "music", "python",   "design", "kernel",  "database", "news"};
    std::mt19937_64 rng(seed);
    const Timestamp newest = Timestamp::fromUnixSeconds(1765000000);
    QList<EmbeddingData> records;
    records.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QString site = QString::fromLatin1(sites[rng() % 8]);
        const QString a = QString::fromLatin1(words[rng() % 14]);
        const QString b = QString::fromLatin1(words[rng() % 14]);
        const QString url = QStringLiteral("https://%1/%2/%3-%4?q=%2+%3").arg(site, a, b).arg(i);
        BrowsingEntry row{url, QStringLiteral("%1 %2 - a page about %1 and %2").arg(a, b), newest.addSeconds(-97.0 * i),
                          1, QStringLiteral("Default")};
        const QString domain = site.startsWith(QLatin1String("www.")) ? site.mid(4) : site;
        const AdvancedBrowsingEntry entry = makeEntry(QStringLiteral("Chrome"), QStringLiteral("/profiles/Default"),
                                                      row, row.title, domain, QStringLiteral("Development"));
        records.append({entry.idText(), randomVector(rng), EmbeddingDocument::createEnhancedEmbeddingText(entry),
                        entry.visitTime});
    }
    return records;
}

// A user-defaults file with a stored value of `count` records, made once per size. The value
// is written a slice of records at a time, as the store's own appends would leave it, so
// making it never holds the whole store in memory.
struct StoreOnDisk {
    QTemporaryDir dir;
    QString iniPath;
    qint64 bytes = 0;
    int count = 0;

    explicit StoreOnDisk(int records)
        : count(records)
    {
        iniPath = dir.path() + QStringLiteral("/defaults.ini");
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
            for (const EmbeddingData& d : makeRecords(std::min(kSlice, count - done), 42 + quint64(done))) {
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
        // decoded cache beside the value that later starts read.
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

// The most memory the process has held since the last reset.
double peakResidentMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

void resetPeakResident()
{
    malloc_trim(0);
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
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

double residentMegabytes()
{
    malloc_trim(0); // freed memory of earlier benchmarks is not the store's
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return double(fields.value(1).toLongLong()) * 4096.0 / (1024.0 * 1024.0);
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
        resetPeakResident();
        state.ResumeTiming();
        platform::UserDefaults defaults(disk.iniPath);
        EmbeddingStore store(defaults); // a fresh copy: nothing of the file is in memory yet
        benchmark::DoNotOptimize(SimilaritySearch::search(store.elements(), q, QStringLiteral("rust"), now));
        state.PauseTiming();
        if (store.elements().size() != disk.count)
            state.SkipWithError("wrong count");
        rss = residentMegabytes();
        peak = std::max(peak, peakResidentMegabytes());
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

// The strict reader alone on the 100,000-record value, already in memory.
void BM_DecodeStrictInMemory100k(benchmark::State& state)
{
    QFile file(platform::UserDefaults(disk100k().iniPath).dataFilePath(EmbeddingStore::kKey));
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray json = file.readAll();
    for (auto _ : state) {
        std::optional<StoredEmbeddings> decoded = EmbeddingJson::decode(json);
        if (!decoded || decoded->size() != 100000)
            state.SkipWithError("decode failed");
        state.PauseTiming();
        decoded.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * json.size());
}

// A sum over the same vectors as the search's, one run of elements per thread: the memory
// bandwidth a scan of the store can reach.
void scanBandwidth(benchmark::State& state, int count)
{
    const StoredEmbeddings store = memoryStore(count);
    const qsizetype threads = std::max(1, QThread::idealThreadCount());
    std::vector<qsizetype> starts;
    const qsizetype perThread = (store.size() + threads - 1) / threads;
    for (qsizetype begin = 0; begin < store.size(); begin += perThread)
        starts.push_back(begin);
    std::vector<double> sums(starts.size());
    for (auto _ : state) {
        QtConcurrent::blockingMap(starts, [&](qsizetype begin) {
            double sum = 0.0;
            const qsizetype end = std::min(store.size(), begin + perThread);
            for (qsizetype i = begin; i < end; ++i) {
                const double* v = store.vector(i);
                for (qsizetype k = 0; k < store.dimension(i); ++k)
                    sum += v[k];
            }
            sums[size_t(begin / perThread)] = sum;
        });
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

} // namespace

BENCHMARK(BM_ReadCacheFileReference100k)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DecodeStrictInMemory100k)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ScanBandwidth10k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanBandwidth100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstQuestionNoCache100k)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DecodeStrict10k)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodeQJsonDocument10k)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScanLimit10k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchWarm10k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchCold10k)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SearchWarm100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AppendReference)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_StoreAppend10k)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_RestoreOnShow10k)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_SearchCold100k)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RestoreOnShow100k)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CountReady100k)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StoreAppend100k)->Unit(benchmark::kMillisecond)->Iterations(20);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
