/*
 * Builds the embedding records the AI benchmarks run on from seeded generators, so the same seed
 * always gives the same records. makeRecords turns seeded picks of a site and two words into a
 * visit, its document and a vector from randomVector. StoreOnDisk writes those records slice by
 * slice as one JSON array, as the value of a temporary user-defaults file, and then reads it once
 * so its decoded cache exists. memoryStore fills a StoredEmbeddings in memory, repeating the first
 * 2,000 documents with fresh vectors.
 */
#include "GeneratedStores.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QThreadPool>
#include <algorithm>

#include "core/ai/EmbeddingCache.h"
#include "core/ai/EmbeddingDocument.h"
#include "core/ai/EmbeddingJson.h"
#include "core/ai/EmbeddingStore.h"
#include "core/ai/EmbeddingThreads.h"
#include "core/platform/Clock.h"
#include "core/platform/UserDefaults.h"

namespace quorvi::bench {

// Fixed rather than read from the clock, so the memory-only stores hold the same times on every
// run.
const Timestamp kFixedNewest = Timestamp::fromUnixSeconds(1765000000);

QList<double> randomVector(std::mt19937_64& rng)
{
    // Each of the 768 values has variance 0.036² ≈ 0.0013, so the squared length is about 768 ×
    // 0.0013 ≈ 0.995 and the vector lies near unit length.
    std::normal_distribution<float> normal(0.0f, 0.036f);
    QList<double> v(kDimension);
    for (double& x : v)
        x = double(normal(rng));
    return v;
}

QList<EmbeddingData> makeRecords(int count, quint64 seed, const QString& profilePath, QList<BrowsingEntry>* rows,
                                 Timestamp newest, double spacing)
{
    static const char* sites[] = {"github.com",       "stackoverflow.com", "www.youtube.com", "news.ycombinator.com",
                                  "en.wikipedia.org", "docs.python.org",   "www.amazon.com",  "medium.com"};
    static const char* words[] = {"rust",  "async", "tutorial", "review", "release", "notes",    "guide",
                                  "video", "music", "python",   "design", "kernel",  "database", "news"};
    std::mt19937_64 rng(seed);
    QList<EmbeddingData> records;
    records.reserve(count);
    for (int i = 0; i < count; ++i) {
        // Each record draws three values (the site, then two words) before randomVector draws its
        // 768, so changing the order of draws changes every later record.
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

StoreOnDisk::StoreOnDisk(int records)
    : count(records)
{
    newestVisit = platform::Clock::current().addSeconds(-60.0);
    // With 2 s spacing and 100,000 records, oldestVisit lies 199,998 s (about 2.3 days) before
    // newestVisit.
    oldestVisit = newestVisit.addSeconds(-kSpacing * (count - 1));
    iniPath = dir.path() + QStringLiteral("/defaults.ini");
    profilePath = dir.path() + QStringLiteral("/profiles/Default");
    QDir().mkpath(profilePath);
    QFile history(profilePath + QStringLiteral("/History"));
    // The History file is only created empty, and nothing is written into it.
    if (history.open(QIODevice::WriteOnly))
        history.close();
    platform::UserDefaults defaults(iniPath);
    defaults.setBool(platform::DefaultsKey::embeddingsExist, true);
    defaults.setInteger(platform::DefaultsKey::lastSyncHistoryCount, count);
    defaults.sync();
    const QString path = defaults.dataFilePath(EmbeddingStore::kKey);
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // When the value's file cannot be opened, the constructor returns here, leaving bytes at 0 and
    // making no read.
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write("[");
    constexpr int kSlice = 2000;
    for (int done = 0; done < count; done += kSlice) {
        QByteArray chunk;
        // Each slice continues the spacing of the one before: the slice at done = 2000 starts
        // 4,000 s before newestVisit, so the records stay 2 s apart across slices.
        const Timestamp sliceNewest = newestVisit.addSeconds(-kSpacing * done);
        // Each slice gets its own seed (42 + done) so the slices differ. Only the first slice
        // fills browserRows, which keeps them to the newest 2,000 visits.
        for (const EmbeddingData& d : makeRecords(std::min(kSlice, count - done), 42 + quint64(done), profilePath,
                                                  done ? nullptr : &browserRows, sliceNewest, kSpacing)) {
            // A comma goes before every element except the first of the whole array: in later
            // slices always, and in the first slice once chunk already holds an element.
            if (done || !chunk.isEmpty())
                chunk.append(',');
            EmbeddingJson::appendElement(chunk, d.id, d.embedding.constData(), d.embedding.size(), d.text, d.timestamp);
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
    EmbeddingThreads::cacheWriter()->waitForDone(); // the cache is written while the store lasts
}

QString StoreOnDisk::copy(QTemporaryDir& into) const
{
    const QString ini = into.path() + QStringLiteral("/defaults.ini");
    platform::UserDefaults source(iniPath);
    platform::UserDefaults target(ini);
    // QFile::copy does not create folders, so the target's data folder is made first. Only the
    // stored value's file is copied.
    QDir().mkpath(QFileInfo(target.dataFilePath(EmbeddingStore::kKey)).path());
    QFile::copy(source.dataFilePath(EmbeddingStore::kKey), target.dataFilePath(EmbeddingStore::kKey));
    return ini;
}

StoreOnDisk& disk10k()
{
    // Built on the first call and kept until the program exits, so each size is written at most
    // once per run.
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
    // Room for every value is reserved up front: for 100,000 records that is 76,800,000 doubles.
    s.reserveValues(qsizetype(count) * kDimension);
    std::mt19937_64 rng(7);
    for (const EmbeddingData& d : makeRecords(std::min(count, 2000), 7))
        s.append(d);
    // Past 2,000 records the documents repeat; only the vectors differ.
    const StoredEmbeddings first = s;
    // Record i reuses the id, text and time of record i mod 2000 with a new vector: for count =
    // 5,000, record 4,500 repeats record 500.
    for (int i = s.size(); i < count; ++i) {
        const QList<double> v = randomVector(rng);
        s.append(first.id(i % first.size()), v.constData(), v.size(), first.text(i % first.size()).toUtf8(),
                 first.timestamp(i % first.size()));
    }
    return s;
}

QList<double> questionVector()
{
    // The fixed seed gives the same question vector on every call.
    std::mt19937_64 rng(99);
    return randomVector(rng);
}

} // namespace quorvi::bench
