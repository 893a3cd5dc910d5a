#pragma once

// Helpers shared by the embedding store's tests.

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <atomic>
#include <utility>
#include <sys/stat.h>

#include "core/ai/EmbeddingStoreLoad.h"
#include "core/ai/EmbeddingStoreWrites.h"
#include "core/ai/EmbeddingThreads.h"
#include "core/models/EmbeddingData.h"
#include "fakes/WaitBounds.h"

namespace quorvi::testing {

inline QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The store read back the plain way, element by element.
inline QList<EmbeddingData> readPlainly(const QByteArray& json)
{
    QList<EmbeddingData> out;
    for (const QJsonValue& v : QJsonDocument::fromJson(json).array())
        out.append(*EmbeddingData::fromJson(v.toObject()));
    return out;
}

inline bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

inline ino_t inodeOf(const QString& path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

inline const QString kKeptLine
    = QStringLiteral("Stored embeddings ended in an unfinished write; kept the %1 complete elements and "
                     "repaired the file");

inline void compareLists(const QList<EmbeddingData>& actual, const QList<EmbeddingData>& expected)
{
    QCOMPARE(actual.size(), expected.size());
    for (qsizetype i = 0; i < actual.size(); ++i) {
        QCOMPARE(actual[i].id, expected[i].id);
        QCOMPARE(actual[i].text, expected[i].text);
        QCOMPARE(actual[i].timestamp, expected[i].timestamp);
        QCOMPARE(actual[i].embedding, expected[i].embedding);
    }
}

// While it lives, every decode of a store that starts on the store's threads is held as it
// begins, until release(). A decode on the GUI thread is only noted (holding it there would
// hold the test). A decode held longer than a test could need is let go and noted, so that a
// call that waits for it fails the test instead of hanging it.
struct HeldDecode {
    QSemaphore running; // one for each decode that began and is held
    QSemaphore gate;
    std::atomic<bool> released{false};
    std::atomic<bool> onGuiThread{false};
    std::atomic<bool> gaveUp{false};

    HeldDecode()
    {
        embeddingstore::setDecodeHook([this] {
            if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
                onGuiThread = true;
                return;
            }
            if (released)
                return;
            running.release();
            if (!gate.tryAcquire(1, kWorkTimeoutMs))
                gaveUp = true;
        });
    }
    ~HeldDecode()
    {
        release();
        EmbeddingThreads::pool()->waitForDone();
        embeddingstore::setDecodeHook({});
    }
    HeldDecode(const HeldDecode&) = delete;
    HeldDecode& operator=(const HeldDecode&) = delete;

    void release()
    {
        if (!released.exchange(true))
            gate.release(1000);
    }
};

// Twenty small elements, "S0" to "S19", as a store holds them.
inline QList<EmbeddingData> twentyStored()
{
    QList<EmbeddingData> stored;
    for (int i = 0; i < 20; ++i)
        stored.append({QStringLiteral("S%1").arg(i), {double(i), 0.5}, "stored", Timestamp::fromUnixSeconds(i)});
    return stored;
}

// While it lives, every thread of the store's pool (EmbeddingThreads::pool()) is held by a
// task of the test, until release(): work handed to the pool waits meanwhile.
struct HeldPool {
    QSemaphore started;
    QSemaphore gate;
    int threads = EmbeddingThreads::count();

    HeldPool()
    {
        for (int i = 0; i < threads; ++i)
            EmbeddingThreads::pool()->start([this] {
                started.release();
                gate.acquire();
            });
        started.acquire(threads);
    }
    ~HeldPool() { release(); }
    HeldPool(const HeldPool&) = delete;
    HeldPool& operator=(const HeldPool&) = delete;

    void release() { gate.release(std::exchange(threads, 0)); }
};

// While it lives, the first write of a change that begins on a store's writer is held as it
// begins, until release() (or until the bound on work has passed, noted then).
// Every write is to have ended before it goes.
struct HeldWrite {
    QSemaphore running; // released as the held write begins
    QSemaphore gate;
    std::atomic<bool> taken{false};
    std::atomic<bool> gaveUp{false};

    HeldWrite()
    {
        embeddingstore::setWriteHook([this] {
            if (taken.exchange(true))
                return;
            running.release();
            if (!gate.tryAcquire(1, kWorkTimeoutMs))
                gaveUp = true;
        });
    }
    ~HeldWrite()
    {
        release();
        embeddingstore::setWriteHook({});
    }
    HeldWrite(const HeldWrite&) = delete;
    HeldWrite& operator=(const HeldWrite&) = delete;

    void release() { gate.release(1); }
};

} // namespace quorvi::testing
