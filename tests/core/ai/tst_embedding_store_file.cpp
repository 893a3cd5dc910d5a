#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <new>
#include <optional>
#include <sys/wait.h>
#include <unistd.h>

#include "EmbeddingStoreTestSupport.h"
#include "core/ai/EmbeddingCache.h"
#include "core/ai/EmbeddingJson.h"
#include "core/ai/EmbeddingStore.h"
#include "core/ai/EmbeddingThreads.h"
#include "fakes/FileSizeLimit.h"
#include "fakes/TestEnvironment.h"
#include "fakes/WaitBounds.h"

using namespace quorvi;
using namespace quorvi::testing;

namespace {

// Elements whose texts need every kind of escape, some of them of many values.
QList<EmbeddingData> mixedElements(int count)
{
    QList<EmbeddingData> list;
    for (int i = 0; i < count; ++i)
        list.append({QStringLiteral("ID-%1").arg(i), QList<double>(i % 5 == 0 ? 300 : 3, 1.0 / (i + 3) - 0.1),
                     QStringLiteral("é€😀 \"q\" \\ \u0001\n %1 },{").arg(i),
                     Timestamp::fromUnixSeconds(1e9 + i * 0.25)});
    return list;
}

} // namespace

// Values read from their file a window at a time, what whole writes leave, and what
// interrupted writes leave.
class TestEmbeddingStoreFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Read a window at a time, however small, a value reads like the plain reading; an
    // element larger than the window is still read whole.
    void readingInWindowsLikeThePlainReading()
    {
        QList<EmbeddingData> list;
        for (int i = 0; i < 40; ++i)
            list.append({QStringLiteral("ID-%1").arg(i), QList<double>(i == 7 ? 3000 : 4, 0.125 * i),
                         QStringLiteral("doc },{\"id\": %1").arg(i), Timestamp::fromUnixSeconds(i)});
        const QByteArray json = *EmbeddingJson::encode(list);
        QTemporaryDir dir;
        const QString path = dir.filePath("value");
        for (const QByteArray& bytes : {json, json.chopped(40), QByteArray("  [ ]  "), QByteArray("[")}) {
            QVERIFY(writeBytes(path, bytes));
            const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
            QVERIFY(fd >= 0);
            const auto whole = EmbeddingJson::readFile(fd, bytes.size(), true, bytes.size() + 1);
            for (const qsizetype window : {64, 1000, 4096}) {
                const auto read = EmbeddingJson::readFile(fd, bytes.size(), true, window);
                QCOMPARE(read.status, whole.status);
                QCOMPARE(read.count, whole.count);
                QCOMPARE(read.intactLength, whole.intactLength);
                compareLists(read.elements.toList(), whole.elements.toList());
                QCOMPARE(EmbeddingJson::readFile(fd, bytes.size(), false, window).count, whole.count);
            }
            ::close(fd);
            if (bytes == json) {
                QCOMPARE(whole.status, EmbeddingJson::FileReading::Whole);
                compareLists(whole.elements.toList(), list);
            } else {
                QVERIFY(whole.status != EmbeddingJson::FileReading::Unreadable);
            }
        }
    }

    // The fingerprint worked out while a large value is read in windows is the one of the
    // bytes it covers (up to the closing bracket, or to the last complete element of a cut
    // value), whatever the windows.
    void readingInWindowsFingerprintsWhatItCovers()
    {
        QList<EmbeddingData> list;
        for (int i = 0; i < 2000; ++i)
            list.append({QStringLiteral("ID-%1").arg(i), QList<double>(8, 0.5 * i), QString(10000, QChar('a' + i % 26)),
                         Timestamp::fromUnixSeconds(i)});
        const QByteArray json = *EmbeddingJson::encode(list);
        QVERIFY(json.size() > (qsizetype(16) << 20));
        QTemporaryDir dir;
        const QString path = dir.filePath("value");
        for (const QByteArray& bytes : {json, json.chopped(5000)}) {
            QVERIFY(writeBytes(path, bytes));
            const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
            QVERIFY(fd >= 0);
            for (const qsizetype window : {(qsizetype(5) << 20) + 1, qsizetype(9) << 20, bytes.size() + 1}) {
                const auto read = EmbeddingJson::readFile(fd, bytes.size(), true, window);
                const bool whole = read.status == EmbeddingJson::FileReading::Whole;
                QCOMPARE(whole, bytes == json);
                QVERIFY(read.fingerprint.has_value());
                QCOMPARE(*read.fingerprint, *EmbeddingCache::fingerprint(fd, whole ? read.closeAt : read.intactLength));
            }
            ::close(fd);
        }
    }

    // A whole-value write killed midway leaves its temporary file beside the value: the next
    // start removes those of processes that no longer run, and leaves other files alone.
    // A whole value is encoded in slices as it is written: the file holds exactly the compact
    // array of the list, with appends made before the write's end in their place, whatever
    // the number of slices.
    void wholeValueWrittenInSlicesIsTheCompactArray_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("empty") << 0;
        QTest::newRow("one") << 1;
        QTest::newRow("one slice less one") << 127;
        QTest::newRow("one slice") << 128;
        QTest::newRow("one slice and one") << 129;
        QTest::newRow("many slices") << 2000;
    }
    void wholeValueWrittenInSlicesIsTheCompactArray()
    {
        QFETCH(int, count);
        TestEnvironment env;
        const QString path = env.defaults().dataFilePath(EmbeddingStore::kKey);
        QList<EmbeddingData> list = mixedElements(count);
        EmbeddingStore store(env.defaults());
        QObject context;
        std::optional<QString> outcome;
        store.replaceAll(StoredEmbeddings::fromList(list), &context,
                         [&outcome](const QString& error) { outcome = error; });
        const EmbeddingData added{
            QStringLiteral("ADDED"), {0.5}, QStringLiteral("added"), Timestamp::fromUnixSeconds(1)};
        store.storeEmbedding(added.embedding, added.text, added.timestamp, added.id);
        list.append(added);
        QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), kWorkTimeoutMs);
        QCOMPARE(*outcome, QString());
        store.flush();
        QCOMPARE(fileBytes(path), *EmbeddingJson::encode(list));
        compareLists(EmbeddingStore(env.defaults()).getStoredEmbeddings(), list);
    }

    // Vector values that cannot be written as JSON are found before anything changes; large
    // finite values whose sum of squares is not finite are written as they are.
    void onlyFiniteValuesAreWritten_data()
    {
        QTest::addColumn<QList<double>>("vector");
        QTest::addColumn<bool>("writable");
        QTest::newRow("finite") << QList<double>{0.5, -2.0} << true;
        QTest::newRow("squares past the largest double") << QList<double>{1e200, -1e300} << true;
        QTest::newRow("not a number") << QList<double>{0.5, std::nan("")} << false;
        QTest::newRow("infinite") << QList<double>{1e300, HUGE_VAL} << false;
        QTest::newRow("minus infinite") << QList<double>{-HUGE_VAL} << false;
    }
    void onlyFiniteValuesAreWritten()
    {
        QFETCH(QList<double>, vector);
        QFETCH(bool, writable);
        TestEnvironment env;
        const QString path = env.defaults().dataFilePath(EmbeddingStore::kKey);
        QList<EmbeddingData> list = mixedElements(200);
        EmbeddingStore store(env.defaults());
        QVERIFY(store.replaceAll(list));
        store.flush();
        const QByteArray before = fileBytes(path);
        list.insert(150, {QStringLiteral("X"), vector, QStringLiteral("x"), Timestamp::fromUnixSeconds(1)});
        QCOMPARE(store.replaceAll(list), writable);
        store.flush();
        if (writable) {
            QCOMPARE(fileBytes(path), *EmbeddingJson::encode(list));
        } else {
            QCOMPARE(fileBytes(path), before);
            QCOMPARE(store.count(), qsizetype(200));
        }
    }

    // A disk that fills midway through a whole value of many slices: the old value stays,
    // no part of the new one is left behind, and the store reads what its file holds.
    void wholeValueCutOffMidwayLeavesTheOldOne()
    {
        TestEnvironment env;
        const QString path = env.defaults().dataFilePath(EmbeddingStore::kKey);
        const QList<EmbeddingData> before = mixedElements(3);
        const QList<EmbeddingData> after = mixedElements(3000);
        EmbeddingStore store(env.defaults());
        QVERIFY(store.replaceAll(before));
        store.flush();
        QObject context;
        std::optional<QString> outcome;
        {
            const FileSizeLimit limit(rlim_t(EmbeddingJson::encode(after)->size() / 2));
            store.replaceAll(StoredEmbeddings::fromList(after), &context,
                             [&outcome](const QString& error) { outcome = error; });
            QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), kWorkTimeoutMs);
        }
        QCOMPARE(*outcome, QString::fromLocal8Bit(std::strerror(EFBIG)));
        QCOMPARE(fileBytes(path), *EmbeddingJson::encode(before));
        compareLists(store.getStoredEmbeddings(), before);
        QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files), QStringList{EmbeddingStore::kKey});
    }

    // Memory runs out while a slice of a whole value is encoded, on whichever thread: the old
    // value stays, no temporary file is left, the failure is told, and the next write works.
    void aSliceThatCannotBeEncodedKeepsTheOldValue_data()
    {
        QTest::addColumn<int>("failing"); // the item that fails, counted from 1; 0 for every one
        QTest::newRow("the first slice") << 1;
        QTest::newRow("a later slice") << 7;
        QTest::newRow("the last slice") << 24;
        QTest::newRow("every slice") << 0;
    }
    void aSliceThatCannotBeEncodedKeepsTheOldValue()
    {
        QFETCH(int, failing);
        TestEnvironment env;
        const QString path = env.defaults().dataFilePath(EmbeddingStore::kKey);
        const QList<EmbeddingData> before = mixedElements(3);
        const QList<EmbeddingData> after = mixedElements(24 * 128);
        EmbeddingStore store(env.defaults());
        QVERIFY(store.replaceAll(before));
        store.flush();
        QObject context;
        std::optional<QString> outcome;
        {
            std::atomic<int> items{0};
            EmbeddingThreads::setItemFault([&items, failing](qsizetype) {
                if (const int n = ++items; failing == 0 || n == failing)
                    throw std::bad_alloc();
            });
            const auto noFault = qScopeGuard([] { EmbeddingThreads::setItemFault({}); });
            store.replaceAll(StoredEmbeddings::fromList(after), &context,
                             [&outcome](const QString& error) { outcome = error; });
            QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), kWorkTimeoutMs);
            QVERIFY(items.load() >= std::max(failing, 1));
        }
        QCOMPARE(*outcome, QString::fromLocal8Bit(std::strerror(ENOMEM)));
        QCOMPARE(fileBytes(path), *EmbeddingJson::encode(before));
        QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files), QStringList{EmbeddingStore::kKey});
        compareLists(store.getStoredEmbeddings(), before);

        outcome.reset();
        store.replaceAll(StoredEmbeddings::fromList(after), &context,
                         [&outcome](const QString& error) { outcome = error; });
        QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), kWorkTimeoutMs);
        QCOMPARE(*outcome, QString());
        store.flush();
        QCOMPARE(fileBytes(path), *EmbeddingJson::encode(after));
    }

    // Memory runs out while a value larger than a window is read, in every item on the store's
    // threads: the read is reported as failed, the value stays as it is, and the file is let go.
    void aReadThatRunsOutOfMemoryIsReportedAndClosesTheFile()
    {
        TestEnvironment env;
        const QString path = env.defaults().dataFilePath(EmbeddingStore::kKey);
        QList<EmbeddingData> list;
        for (int i = 0; i < 40; ++i)
            list.append({QStringLiteral("ID-%1").arg(i), QList<double>(8, 0.5 * i), QString(1 << 20, QChar('a' + i)),
                         Timestamp::fromUnixSeconds(i)});
        const QByteArray json = *EmbeddingJson::encode(list);
        QVERIFY(json.size() > EmbeddingJson::kWindowBytes);
        QVERIFY(env.defaults().setDataValue(EmbeddingStore::kKey, json));
        // How often this process has the value's file open.
        const auto timesOpen = [path] {
            const QDir fds(QStringLiteral("/proc/self/fd"));
            int n = 0;
            for (const QString& fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
                n += QFileInfo(fds.filePath(fd)).symLinkTarget() == QFileInfo(path).canonicalFilePath();
            return n;
        };
        EmbeddingStore store(env.defaults());
        {
            EmbeddingThreads::setItemFault([](qsizetype) { throw std::bad_alloc(); });
            const auto noFault = qScopeGuard([] { EmbeddingThreads::setItemFault({}); });
            QCOMPARE(store.getStoredEmbeddings().size(), 0);
        }
        QCOMPARE(env.takePrinted(),
                 QStringList{"Stored embeddings could not be read (std::bad_alloc); they were "
                             "left as they were"});
        QCOMPARE(timesOpen(), 0);
        QCOMPARE(fileBytes(path), json);
    }

    void leftoverTemporaryFilesGoAtTheNextStart()
    {
        TestEnvironment env;
        const QString path = env.defaults().dataFilePath(EmbeddingStore::kKey);
        QVERIFY(env.defaults().setDataValue(EmbeddingStore::kKey, "[]"));
        const pid_t ended = ::fork();
        if (ended == 0)
            ::_exit(0);
        QVERIFY(ended > 0);
        QCOMPARE(::waitpid(ended, nullptr, 0), ended);
        const QString prefix = path + QStringLiteral(".tmp");
        // The decoded cache beside the value is written the same way.
        const QString cachePrefix = EmbeddingCache::pathFor(path) + QStringLiteral(".tmp");
        const QStringList gone{prefix + QString::number(ended) + "-0", prefix + QString::number(ended) + "-17",
                               prefix + QString::number(::getpid()) + "-3",
                               cachePrefix + QString::number(ended) + "-0"};
        const QStringList kept{prefix + QString::number(::getppid()) + "-0", // a process that runs
                               prefix + QString::number(ended) + "-0.part",
                               prefix + "x" + QString::number(ended) + "-0", path + QStringLiteral(".unreadable"),
                               path + QStringLiteral("2.tmp") + QString::number(ended) + "-0"};
        for (const QString& file : gone + kept)
            QVERIFY(writeBytes(file, QByteArray(4096, 'x')));

        EmbeddingStore store(env.defaults());
        for (const QString& file : gone)
            QVERIFY2(!QFileInfo::exists(file), qPrintable(file));
        for (const QString& file : kept)
            QVERIFY2(QFileInfo::exists(file), qPrintable(file));
        QCOMPARE(store.count(), 0);
    }
};

QTEST_GUILESS_MAIN(TestEmbeddingStoreFile)
#include "tst_embedding_store_file.moc"
