// Reading a profile's visits against the plain copy every read starts with and, for the
// whole history, against the bare query, on a generated Chromium History of 600,000
// visits over 60,000 URLs.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <sqlite3.h>

#include "HistoryFixtures.h"
#include "core/history/ChromeHistoryReader.h"
#include "core/platform/Console.h"
#include "core/platform/Folders.h"

using namespace quorvi;

namespace {

constexpr int kUrls = 60'000;
constexpr int kVisits = 600'000;

bool check(int rc, sqlite3* db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "generating the History file failed: %s\n", sqlite3_errmsg(db));
        return false;
    }
    return true;
}

// Visits in time order over two years. As in a browser's own file, a URL gets its id on
// its first visit; every tenth visit opens a new URL, the others return to a popular
// page or to one opened lately.
bool generateHistory(const QString& path)
{
    sqlite3* db = nullptr;
    if (!check(sqlite3_open(QFile::encodeName(path).constData(), &db), db))
        return false;
    bool ok = check(sqlite3_exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;", nullptr, nullptr, nullptr), db)
        && check(sqlite3_exec(db, testing::kChromiumHistorySchema, nullptr, nullptr, nullptr), db)
        && check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);

    std::mt19937_64 random(42);
    std::vector<int> visitCounts(kUrls + 1, 0);
    std::vector<qint64> lastVisit(kUrls + 1, 0);
    std::uniform_real_distribution<double> unit(0.0, 1.0);

    sqlite3_stmt* visit = nullptr;
    ok = ok
        && check(sqlite3_prepare_v2(
                     db, "INSERT INTO visits(url, visit_time, transition, visit_duration) VALUES(?, ?, ?, ?)", -1,
                     &visit, nullptr),
                 db);
    const qint64 start = 13'320'000'000'000'000LL; // early 2023
    const qint64 span = 2LL * 365 * 86400 * 1'000'000;
    int opened = 0;
    for (int i = 0; ok && i < kVisits; ++i) {
        int url;
        if (i % (kVisits / kUrls) == 0) {
            url = ++opened;
        } else if (unit(random) < 0.5) {
            url = 1 + int(std::pow(unit(random), 3.0) * opened); // popular pages
        } else {
            url = opened - int(std::pow(unit(random), 2.0) * std::min(opened, 5000)); // recent pages
        }
        url = std::clamp(url, 1, opened);
        const qint64 time = start + span / kVisits * i + qint64(unit(random) * 1e6);
        ++visitCounts[url];
        lastVisit[url] = time;
        sqlite3_bind_int64(visit, 1, url);
        sqlite3_bind_int64(visit, 2, time);
        sqlite3_bind_int64(visit, 3, 805306368 + int(unit(random) * 8));
        sqlite3_bind_int64(visit, 4, qint64(unit(random) * 60e6));
        ok = check(sqlite3_step(visit), db);
        sqlite3_reset(visit);
    }
    sqlite3_finalize(visit);

    sqlite3_stmt* url = nullptr;
    ok = ok
        && check(sqlite3_prepare_v2(db,
                                    "INSERT INTO urls(id, url, title, visit_count, typed_count, last_visit_time)"
                                    " VALUES(?, ?, ?, ?, ?, ?)",
                                    -1, &url, nullptr),
                 db);
    for (int id = 1; ok && id <= kUrls; ++id) {
        const QByteArray text
            = QStringLiteral("https://www.site%1.example.com/articles/%2/reading-about-topic-%3?ref=feed")
                  .arg(id % 4000)
                  .arg(id)
                  .arg(id * 7 % 1000)
                  .toUtf8();
        const QByteArray title
            = QStringLiteral("Article %1 on site %2 - a page title of ordinary length").arg(id).arg(id % 4000).toUtf8();
        sqlite3_bind_int64(url, 1, id);
        sqlite3_bind_text(url, 2, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(url, 3, title.constData(), int(title.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(url, 4, visitCounts[id]);
        sqlite3_bind_int64(url, 5, 0);
        sqlite3_bind_int64(url, 6, lastVisit[id]);
        ok = check(sqlite3_step(url), db);
        sqlite3_reset(url);
    }
    sqlite3_finalize(url);
    ok = ok && check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    sqlite3_close(db);
    return ok;
}

struct Fixture {
    QTemporaryDir dir;
    QString profile;
    QString history;
    bool ready = false;

    Fixture()
    {
        profile = dir.path() + QStringLiteral("/Default");
        history = profile + QStringLiteral("/History");
        QDir().mkpath(profile);
        QDir().mkpath(dir.path() + QStringLiteral("/tmp"));
        platform::Folders::setTemporary(dir.path() + QStringLiteral("/tmp"));
        ready = generateHistory(history);
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void BM_CopyHistoryFile(benchmark::State& state)
{
    Fixture& f = fixture();
    if (!f.ready)
        return state.SkipWithError("no History file");
    const std::filesystem::path source = QFile::encodeName(f.history).toStdString();
    const std::filesystem::path target
        = QFile::encodeName(f.dir.path() + QStringLiteral("/tmp/plain-copy")).toStdString();
    for (auto _ : state) {
        std::filesystem::copy_file(source, target, std::filesystem::copy_options::overwrite_existing);
        std::filesystem::remove(target);
    }
    state.counters["bytes"] = double(std::filesystem::file_size(source));
}

void readWindow(benchmark::State& state, qint64 limit, qint64 offset)
{
    Fixture& f = fixture();
    if (!f.ready)
        return state.SkipWithError("no History file");
    const ChromeHistoryReader reader;
    const ChromeProfile profile{QStringLiteral("Default"), f.profile};
    for (auto _ : state) {
        const QList<BrowsingEntry> entries = reader.getDetailedHistory(profile, limit, offset);
        if (entries.size() != limit)
            return state.SkipWithError("the read came back short");
        benchmark::DoNotOptimize(entries.constData());
    }
}

void BM_ReadNewest2000(benchmark::State& state)
{
    readWindow(state, 2000, 0);
}

void BM_ReadPageAtOffset49900(benchmark::State& state)
{
    readWindow(state, 100, 49'900);
}

// Every visit of the History through the reader: copy, query, and the rows as strings.
void BM_ReadAll600k(benchmark::State& state)
{
    readWindow(state, kVisits, 0);
}

// The floor for BM_ReadAll600k: the reader's query stepped through the sqlite3 C API on
// the file itself, touching every column of every row but building no strings.
void BM_ReadAllReference600k(benchmark::State& state)
{
    Fixture& f = fixture();
    if (!f.ready)
        return state.SkipWithError("no History file");
    const QByteArray path = QFile::encodeName(f.history);
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK
            || sqlite3_prepare_v2(db,
                                  "SELECT urls.url, urls.title, visits.visit_time, urls.visit_count, urls.id"
                                  " FROM urls INNER JOIN visits ON urls.id = visits.url"
                                  " ORDER BY visits.visit_time DESC LIMIT ?1 OFFSET ?2",
                                  -1, &statement, nullptr)
                != SQLITE_OK) {
            sqlite3_close(db);
            return state.SkipWithError("the query could not be prepared");
        }
        sqlite3_bind_int64(statement, 1, kVisits);
        sqlite3_bind_int64(statement, 2, 0);
        qint64 rows = 0;
        qint64 sum = 0;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            benchmark::DoNotOptimize(sqlite3_column_text(statement, 0));
            benchmark::DoNotOptimize(sqlite3_column_text(statement, 1));
            sum += sqlite3_column_bytes(statement, 0) + sqlite3_column_bytes(statement, 1)
                + sqlite3_column_int64(statement, 2) + sqlite3_column_int64(statement, 3)
                + sqlite3_column_int64(statement, 4);
            ++rows;
        }
        sqlite3_finalize(statement);
        sqlite3_close(db);
        if (rows != kVisits)
            return state.SkipWithError("the read came back short");
        benchmark::DoNotOptimize(sum);
    }
}

} // namespace

BENCHMARK(BM_CopyHistoryFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadNewest2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadPageAtOffset49900)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAll600k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAllReference600k)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
