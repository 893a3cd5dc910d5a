#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTest>
#include <QThreadPool>
#include <cmath>
#include <fcntl.h>
#include <limits>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "EmbeddingStoreTestSupport.h"
#include "core/ai/EmbeddingCache.h"
#include "core/ai/EmbeddingJson.h"
#include "core/ai/EmbeddingStore.h"
#include "core/ai/EmbeddingThreads.h"
#include "core/platform/DurableFiles.h"
#include "core/platform/PacedWrites.h"
#include "fakes/TestEnvironment.h"
#include "fakes/WaitBounds.h"

using namespace quorvi;
using namespace quorvi::testing;

namespace {

// `count` elements of `dimension` values whose first value is 1000 + their index, with the
// document "<word> <index>" (the index in three digits).
QList<EmbeddingData> numbered(int count, int dimension, const QString& word)
{
    QList<EmbeddingData> list;
    for (int i = 0; i < count; ++i) {
        QList<double> embedding{1000.0 + i};
        for (int k = 1; k < dimension; ++k)
            embedding.append(std::sqrt(double(i * dimension + k + 2)));
        list.append({QStringLiteral("ID-%1").arg(i), embedding,
                     QStringLiteral("%1 %2").arg(word).arg(i, 3, 10, QChar('0')), Timestamp::fromUnixSeconds(1e9 + i)});
    }
    return list;
}

QString storePath(TestEnvironment& env)
{
    return env.defaults().dataFilePath(EmbeddingStore::kKey);
}

// The decoded cache is written on a thread of its own; a store that goes away gives up a
// write still under way.
void waitForCacheWrites()
{
    EmbeddingThreads::pool()->waitForDone();
    EmbeddingThreads::cacheWriter()->waitForDone();
}

// A start that reads the store once and lasts until the decoded cache is written.
void readOnce(TestEnvironment& env)
{
    EmbeddingStore store(env.defaults());
    store.elements();
    waitForCacheWrites();
}

QList<EmbeddingData> readAfresh(TestEnvironment& env)
{
    EmbeddingStore store(env.defaults());
    QList<EmbeddingData> read = store.getStoredEmbeddings();
    waitForCacheWrites();
    return read;
}

// What the cache beside the value gives for it as it is now.
std::optional<EmbeddingCache::Covered> cachedFor(const QString& json)
{
    const int fd = ::open(QFile::encodeName(json).constData(), O_RDONLY);
    if (fd < 0)
        return std::nullopt;
    auto covered = EmbeddingCache::read(EmbeddingCache::pathFor(json), fd, QFileInfo(json).size());
    ::close(fd);
    return covered;
}

EmbeddingCache::Header headerOf(const QString& cache)
{
    EmbeddingCache::Header h{};
    QFile file(cache);
    if (file.open(QIODevice::ReadOnly))
        file.read(reinterpret_cast<char*>(&h), sizeof h);
    return h;
}

// Writes the header with the fingerprint that makes it whole.
bool putHeader(const QString& cache, EmbeddingCache::Header h)
{
    h.headerHash = EmbeddingCache::headerHash(h);
    QFile file(cache);
    return file.open(QIODevice::ReadWrite)
        && file.write(reinterpret_cast<const char*>(&h), sizeof h) == qint64(sizeof h);
}

qint64 changeTime(const QString& path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? platform::changeTimeNs(st) : -1;
}

} // namespace

// The decoded cache beside the stored value is used only where it is right, and a start
// with any cache reads what the value holds.
class TestEmbeddingCache : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A header whose fingerprint matches but whose counts no file of its size can hold is
    // refused before anything is set aside for them; a start with it reads the JSON, answers,
    // and leaves a right cache.
    void countsTheFileCannotHoldAreRefused_data()
    {
        QTest::addColumn<QString>("forged");
        QTest::newRow("2^40 elements") << "count 2^40";
        QTest::newRow("the largest count") << "count max";
        QTest::newRow("one element more than the records hold") << "count past the records";
        QTest::newRow("2^40 values") << "values 2^40";
        QTest::newRow("2^40 bytes of identifiers and documents") << "meta 2^40";
        QTest::newRow("a covered part longer than the value") << "covered past the value";
    }
    void countsTheFileCannotHoldAreRefused()
    {
        QFETCH(QString, forged);
        TestEnvironment env;
        const QString path = storePath(env);
        const QString cache = EmbeddingCache::pathFor(path);
        const QList<EmbeddingData> list = numbered(20, 4, QStringLiteral("text"));
        QVERIFY(env.defaults().setDataValue(EmbeddingStore::kKey, *EmbeddingJson::encode(list)));
        readOnce(env);
        QVERIFY(cachedFor(path).has_value());

        EmbeddingCache::Header h = headerOf(cache);
        if (forged == "count 2^40")
            h.count = qint64(1) << 40;
        else if (forged == "count max")
            h.count = std::numeric_limits<qint64>::max();
        else if (forged == "count past the records")
            h.count = h.metaBytes / (8 + 8 + 8 + 4 + 4) + 1;
        else if (forged == "values 2^40")
            h.valueCount = qint64(1) << 40;
        else if (forged == "meta 2^40")
            h.metaBytes = qint64(1) << 40;
        else if (forged == "covered past the value")
            h.coveredLength = QFileInfo(path).size() + 1;
        QVERIFY(putHeader(cache, h));
        QVERIFY(!cachedFor(path).has_value());

        {
            EmbeddingStore store(env.defaults());
            QObject context;
            bool loaded = false;
            store.whenLoaded(&context, [&loaded] { loaded = true; });
            QTRY_VERIFY_WITH_TIMEOUT(loaded, kWorkTimeoutMs);
            compareLists(store.getStoredEmbeddings(), list);
            waitForCacheWrites();
        } // and the store goes away as usual
        const auto rebuilt = cachedFor(path);
        QVERIFY(rebuilt.has_value());
        compareLists(rebuilt->elements.toList(), list);
        QVERIFY(env.printed().isEmpty());
    }

    // Another program edits an element in the middle of the value in place, keeping its
    // size and its modification time: the next start reads the new text and vector.
    void aSameSizeEditInTheMiddleIsSeen()
    {
        TestEnvironment env;
        const QString path = storePath(env);
        const QList<EmbeddingData> list = numbered(300, 64, QStringLiteral("text"));
        const QByteArray json = *EmbeddingJson::encode(list);
        QVERIFY(env.defaults().setDataValue(EmbeddingStore::kKey, json));
        readOnce(env);
        QVERIFY(cachedFor(path).has_value());

        const QByteArray before = "{\"id\":\"ID-150\",\"embedding\":[1150,";
        const qsizetype at = json.indexOf(before);
        // Far from either end, where comparing the ends alone would not look.
        QVERIFY(at > (qsizetype(64) << 10) && at + (qsizetype(64) << 10) < json.size());
        const QByteArray after = "{\"id\":\"ID-150\",\"embedding\":[1999,";
        const qsizetype textAt = json.indexOf("\"text 150\"", at);
        QVERIFY(textAt > at);
        struct stat was;
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &was), 0);
        const qint64 cachedAt = changeTime(path);
        // Written in place, as an editor that keeps the file might; until the file's change
        // time has moved on from the cache's making (a coarse clock may need a few turns).
        const auto editInPlace = [&] {
            QFile file(path);
            if (!file.open(QIODevice::ReadWrite) || !file.seek(at) || file.write(after) != after.size()
                || !file.seek(textAt) || file.write("\"edit 150\"") != 10)
                return false;
            file.close();
            const struct timespec times[2] = {was.st_atim, was.st_mtim};
            ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
            return changeTime(path) != cachedAt;
        };
        QTRY_VERIFY_WITH_TIMEOUT(editInPlace(), kWorkTimeoutMs);
        QCOMPARE(QFileInfo(path).size(), json.size());

        const QList<EmbeddingData> read = readAfresh(env);
        QCOMPARE(read.at(150).text, QStringLiteral("edit 150"));
        QCOMPARE(read.at(150).embedding.first(), 1999.0);
        compareLists(read, readPlainly(fileBytes(path)));
        compareLists(readAfresh(env), read); // with the cache that read left
    }

    // Another program's same-size edit in the middle, made in the same step of the file
    // system's clock as the change time the cache recorded, leaves that change time as it
    // was (the header below says so). A change time that was not a whole grain old when the
    // cache took it is not trusted: the next start compares every covered byte and reads the
    // edit. One that was is trusted, and only the covered part's ends are compared, as a
    // start normally does (a real edit after such a stamp would have moved it).
    void recentChangeTimesAreCheckedInFull_data()
    {
        QTest::addColumn<qint64>("stampedAfterNs"); // when the cache took its change time, after it
        QTest::addColumn<bool>("fullCheck");
        const qint64 grain = EmbeddingCache::kChangeTimeGrainNs;
        QTest::newRow("in the same instant") << qint64(0) << true;
        QTest::newRow("just short of the grain") << grain - 1 << true;
        QTest::newRow("before it, by a clock behind the file's") << qint64(-1000000000) << true;
        QTest::newRow("a grain later") << grain << false;
    }
    void recentChangeTimesAreCheckedInFull()
    {
        QFETCH(qint64, stampedAfterNs);
        QFETCH(bool, fullCheck);
        TestEnvironment env;
        const QString path = storePath(env);
        const QString cache = EmbeddingCache::pathFor(path);
        const QList<EmbeddingData> list = numbered(300, 64, QStringLiteral("text"));
        const QByteArray json = *EmbeddingJson::encode(list);
        QVERIFY(env.defaults().setDataValue(EmbeddingStore::kKey, json));
        readOnce(env);
        QVERIFY(cachedFor(path).has_value());

        const qsizetype at = json.indexOf("\"text 150\"");
        QVERIFY(at > (qsizetype(64) << 10) && at + (qsizetype(64) << 10) < json.size());
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite) && file.seek(at));
            QCOMPARE(file.write("\"edit 150\""), 10);
        }
        EmbeddingCache::Header h = headerOf(cache);
        h.jsonChangedNs = changeTime(path);
        h.jsonStampedNs = h.jsonChangedNs + stampedAfterNs;
        QVERIFY(putHeader(cache, h));

        const QList<EmbeddingData> read = readAfresh(env);
        QCOMPARE(read.at(150).text, fullCheck ? QStringLiteral("edit 150") : QStringLiteral("text 150"));
        if (fullCheck) {
            compareLists(read, readPlainly(fileBytes(path)));
            compareLists(readAfresh(env), read); // with the cache that read left
        }
    }

    // A change that leaves the covered bytes as they were costs at most one full comparison:
    // afterwards the cache records the file's change time again, so later starts compare
    // only the covered part's ends.
    void changesThatKeepTheCoveredBytesKeepTheCacheCheap_data()
    {
        QTest::addColumn<bool>("ownAppends"); // else the permissions changed elsewhere
        QTest::newRow("the application's own appends") << true;
        QTest::newRow("permissions changed elsewhere") << false;
    }
    void changesThatKeepTheCoveredBytesKeepTheCacheCheap()
    {
        QFETCH(bool, ownAppends);
        TestEnvironment env;
        const QString path = storePath(env);
        const QString cache = EmbeddingCache::pathFor(path);
        QList<EmbeddingData> list = numbered(30, 8, QStringLiteral("text"));
        QVERIFY(env.defaults().setDataValue(EmbeddingStore::kKey, *EmbeddingJson::encode(list)));
        readOnce(env);
        const qint64 cachedAt = changeTime(path);
        QCOMPARE(headerOf(cache).jsonChangedNs, cachedAt);
        if (ownAppends) {
            EmbeddingStore store(env.defaults());
            for (const EmbeddingData& d : numbered(2, 8, QStringLiteral("more"))) {
                store.storeEmbedding(d.embedding, d.text, d.timestamp, d.id);
                list.append(d);
            }
            store.flush();
            QCOMPARE(headerOf(cache).jsonChangedNs, changeTime(path));
        } else {
            const auto toggle = [&] {
                const QByteArray name = QFile::encodeName(path);
                return ::chmod(name.constData(), 0400) == 0 && ::chmod(name.constData(), 0600) == 0
                    && changeTime(path) != cachedAt;
            };
            QTRY_VERIFY_WITH_TIMEOUT(toggle(), kWorkTimeoutMs);
        }
        compareLists(readAfresh(env), list);
        QCOMPARE(headerOf(cache).jsonChangedNs, changeTime(path));
        compareLists(readAfresh(env), list);
    }

    // A value written whole takes the cache of the old one with it, so that a later file
    // given the old one's inode (ext4 hands them out again) is never taken for it; the next
    // start reads the last value written.
    void wholeWritesLeaveNoCacheOfTheOldValue()
    {
        TestEnvironment env;
        const QString path = storePath(env);
        const QString cache = EmbeddingCache::pathFor(path);
        const QList<EmbeddingData> first = numbered(300, 64, QStringLiteral("text"));
        QList<EmbeddingData> last = first; // the same ends, another middle
        last[150].text = QStringLiteral("last 150");
        QVERIFY(env.defaults().setDataValue(EmbeddingStore::kKey, *EmbeddingJson::encode(first)));
        readOnce(env);
        QVERIFY(QFileInfo::exists(cache));
        {
            EmbeddingStore store(env.defaults());
            QObject context;
            for (const QList<EmbeddingData>& list : {numbered(10, 4, QStringLiteral("between")), last}) {
                std::optional<QString> outcome;
                store.replaceAll(list, &context, [&outcome](const QString& error) { outcome = error; });
                QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), kWorkTimeoutMs);
                QCOMPARE(*outcome, QString());
                QVERIFY(!QFileInfo::exists(cache));
            }
            store.storeEmbedding({1, 2}, "appended", Timestamp::fromUnixSeconds(7), "A");
            last.append({"A", {1, 2}, "appended", Timestamp::fromUnixSeconds(7)});
        }
        compareLists(readAfresh(env), last);
        QVERIFY(QFileInfo::exists(cache));
        compareLists(readAfresh(env), last);
    }

    // At quit a cache write under way is given up at its next step: neither the cache nor its
    // temporary file is left (the cache only saves the next start some work).
    void quitGivesUpACacheWriteUnderWay()
    {
        TestEnvironment env;
        const QString path = storePath(env);
        // About 15 MB of vectors: several steps.
        QVERIFY(env.defaults().setDataValue(EmbeddingStore::kKey,
                                            *EmbeddingJson::encode(numbered(2500, 768, QStringLiteral("text")))));
        QSemaphore stepped;
        QSemaphore gate;
        platform::PacedFileWriter::setStepObserver([&stepped, &gate](int, qint64, qint64) {
            stepped.release();
            gate.acquire();
        });
        const auto stopObserving = qScopeGuard([&gate] {
            gate.release(1000);
            waitForCacheWrites();
            platform::PacedFileWriter::setStepObserver(nullptr);
        });
        EmbeddingStore store(env.defaults());
        store.elements();
        QVERIFY(stepped.tryAcquire(1, kWorkTimeoutMs)); // the cache's first step is written
        QVERIFY(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection));
        gate.release(1000);
        waitForCacheWrites();
        QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{EmbeddingStore::kKey});
    }

    // A cache of many megabytes reaches the disk a step at a time: each step is handed over
    // before anything after it is written, and the steps cover the whole file in order. The
    // cache they make is whole.
    // Identifiers and documents of several megabytes, whose records are written a piece at a
    // time and fingerprinted across the pieces: the cache is read back whole.
    void longDocumentsAreCachedAcrossPieces()
    {
        TestEnvironment env;
        const QString path = storePath(env);
        // Documents of 4,000 characters and more, of lengths that end anywhere in a word.
        const QList<EmbeddingData> list = numbered(1000, 4, QString(4001, QChar('d')));
        QVERIFY(env.defaults().setDataValue(EmbeddingStore::kKey, *EmbeddingJson::encode(list)));
        readOnce(env);
        const std::optional<EmbeddingCache::Covered> covered = cachedFor(path);
        QVERIFY(covered.has_value());
        QVERIFY(headerOf(EmbeddingCache::pathFor(path)).metaBytes > 3 * (qint64(1) << 20));
        compareLists(covered->elements.toList(), list);
        QCOMPARE(readAfresh(env).size(), list.size());
    }

    void largeCachesReachTheDiskAStepAtATime()
    {
        struct Step {
            qint64 offset;
            qint64 length;
            qint64 sizeThen; // of the file as the step was handed over
        };
        std::vector<Step> steps;
        platform::PacedFileWriter::setStepObserver([&steps](int fd, qint64 offset, qint64 length) {
            struct stat st;
            steps.push_back({offset, length, ::fstat(fd, &st) == 0 ? qint64(st.st_size) : -1});
        });
        const auto stopObserving = qScopeGuard([] { platform::PacedFileWriter::setStepObserver(nullptr); });
        TestEnvironment env;
        const QString path = storePath(env);
        const QString cache = EmbeddingCache::pathFor(path);
        // About 15 MB of vectors.
        const QList<EmbeddingData> list = numbered(2500, 768, QStringLiteral("text"));
        QVERIFY(env.defaults().setDataValue(EmbeddingStore::kKey, *EmbeddingJson::encode(list)));
        steps.clear();
        readOnce(env);
        QVERIFY(QFileInfo::exists(cache));
        QVERIFY(steps.size() >= 4);
        qint64 next = 0;
        for (const Step& step : steps) {
            QCOMPARE(step.offset, next);
            QVERIFY(step.length > 0 && step.length <= platform::PacedFileWriter::kStepBytes);
            QCOMPARE(step.sizeThen, step.offset + step.length);
            next += step.length;
        }
        QCOMPARE(next, QFileInfo(cache).size());
        const std::optional<EmbeddingCache::Covered> covered = cachedFor(path);
        QVERIFY(covered.has_value());
        QCOMPARE(covered->elements.size(), list.size());
    }
};

QTEST_GUILESS_MAIN(TestEmbeddingCache)
#include "tst_embedding_cache.moc"
