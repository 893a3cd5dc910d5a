#pragma once

// The generated data the AI benchmarks run on: vectors like a model server's, records of
// visits with the program's own documents, stores of 10,000 and 100,000 records on disk in a
// user's folder (made once per run) and stores in memory.

#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <random>

#include "core/ai/StoredEmbeddings.h"
#include "core/models/EmbeddingData.h"
#include "core/models/HistoryEntry.h"

namespace quorvi::bench {

constexpr int kDimension = 768;

// Vectors like a model server's: single-precision values widened to double, around unit length.
QList<double> randomVector(std::mt19937_64& rng);

// The visits of the memory-only stores: fixed times, 97 s apart.
extern const Timestamp kFixedNewest;
constexpr double kFixedSpacing = 97.0;

// Records of visits in a Chrome profile at `profilePath`, the newest at `newest` and each
// `spacing` seconds before the one after it; `rows`, when given, gets the visits themselves,
// newest first.
QList<EmbeddingData> makeRecords(int count, quint64 seed,
                                 const QString& profilePath = QStringLiteral("/profiles/Default"),
                                 QList<BrowsingEntry>* rows = nullptr, Timestamp newest = kFixedNewest,
                                 double spacing = kFixedSpacing);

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

    explicit StoreOnDisk(int records);

    // A copy in a folder of its own, for benchmarks that change the store.
    QString copy(QTemporaryDir& into) const;
};

StoreOnDisk& disk10k();
StoreOnDisk& disk100k();

// A store of `count` records in memory; past 2,000 records the documents repeat.
StoredEmbeddings memoryStore(int count);

// The vector of the benchmarks' question.
QList<double> questionVector();

} // namespace quorvi::bench
