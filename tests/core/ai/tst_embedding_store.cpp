#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QRegularExpression>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimeZone>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "core/ai/EmbeddingCache.h"
#include "core/ai/EmbeddingJson.h"
#include "core/ai/EmbeddingStore.h"
#include "core/ai/EmbeddingThreads.h"
#include "fakes/FileSizeLimit.h"
#include "fakes/TestEnvironment.h"
#include "fakes/WaitBounds.h"

#include "EmbeddingStoreTestSupport.h"

using namespace quorvi;
using namespace quorvi::testing;

namespace {

// A stored value of `count` elements of 768 numbers each, written as a model's vectors are
// (single-precision values widened to double), with a document of a few hundred bytes.
QByteArray largeValue(int count)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(-0.1f, 0.1f);
    QList<double> vector(768);
    for (double& x : vector)
        x = double(unit(random));
    const QString text = QStringLiteral("Page title: notes on a garden. Website: example.org. ").repeated(6);
    QByteArray one;
    EmbeddingJson::appendElement(one, QStringLiteral("#"), vector.constData(), vector.size(), text,
                                 Timestamp::fromUnixSeconds(1700000000));
    const qsizetype id = one.indexOf("\"#\"");
    const QByteArray before = one.left(id + 1);
    const QByteArray after = one.mid(id + 2);
    QByteArray value;
    value.reserve((one.size() + 8) * count + 2);
    value.append('[');
    for (int i = 0; i < count; ++i) {
        if (i)
            value.append(',');
        value.append(before).append("E" + QByteArray::number(i)).append(after);
    }
    value.append(']');
    return value;
}

} // namespace

class TestEmbeddingStore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void absentKeyReadsEmptyAndFirstStoreWritesOneElement()
    {
        TestEnvironment env;
        {
            EmbeddingStore store(env.defaults());
            QVERIFY(store.getStoredEmbeddings().isEmpty());
            QCOMPARE(store.count(), 0);
            store.storeEmbedding({0.5, -1.0, 2.25, 1e-7}, QStringLiteral("doc \"q\"\n/ü"),
                                 Timestamp::fromReferenceSeconds(0), QStringLiteral("ID-1"));
        } // the last store over the file finishes its write
        QCOMPARE(fileBytes(env.defaults().dataFilePath(EmbeddingStore::kKey)),
                 QByteArray("[{\"id\":\"ID-1\",\"embedding\":[0.5,-1,2.25,1e-07],\"text\":\"doc "
                            "\\\"q\\\"\\n/ü\",\"timestamp\":0}]"));
        // The value lives beside the settings file, not in it.
        QVERIFY(env.defaults().contains(EmbeddingStore::kKey));
        env.defaults().sync();
        QVERIFY(!fileBytes(env.defaults().fileName()).contains("ID-1"));

        EmbeddingStore again(env.defaults());
        const QList<EmbeddingData> read = again.getStoredEmbeddings();
        QCOMPARE(read.size(), 1);
        QCOMPARE(read[0].timestamp.toDateTime(), QDateTime(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc()));
        QCOMPARE(read[0].text, QStringLiteral("doc \"q\"\n/ü"));
        QCOMPARE(read[0].embedding, QList<double>({0.5, -1.0, 2.25, 1e-7}));
        QVERIFY(env.printed().isEmpty());
    }

    void elementsKeepStoredOrderAndDuplicates()
    {
        TestEnvironment env;
        EmbeddingStore store(env.defaults());
        store.storeEmbedding({1}, "a", Timestamp::fromUnixSeconds(3), "X");
        store.storeEmbedding({2}, "b", Timestamp::fromUnixSeconds(2), "Y");
        store.storeEmbedding({3}, "c", Timestamp::fromUnixSeconds(1), "X");
        QStringList ids;
        for (const EmbeddingData& d : store.getStoredEmbeddings())
            ids << d.id + d.text;
        QCOMPARE(ids, QStringList({"Xa", "Yb", "Xc"}));
        QCOMPARE(store.storedIds(), QSet<QString>({"X", "Y"}));
        store.flush();
        QStringList onDisk;
        for (const EmbeddingData& d : readPlainly(fileBytes(env.defaults().dataFilePath(EmbeddingStore::kKey))))
            onDisk << d.id + d.text;
        QCOMPARE(onDisk, ids);
        // Unrelated settings never rewrite the value.
        const QDateTime modified = QFileInfo(env.defaults().dataFilePath(EmbeddingStore::kKey)).lastModified();
        env.defaults().setBool("BackgroundSyncEnabled", false);
        env.defaults().sync();
        QCOMPARE(QFileInfo(env.defaults().dataFilePath(EmbeddingStore::kKey)).lastModified(), modified);
    }

    // A value written elsewhere with much white space around its brackets stays valid JSON
    // when an element is appended to it on disk.
    void appendsToAValueWithMuchWhiteSpace_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("count");
        const QByteArray spaces(5000, ' ');
        QTest::newRow("empty array") << QByteArray("[" + spaces + "]" + QByteArray(5000, '\n')) << 0;
        QTest::newRow("one element") << QByteArray("[{\"id\":\"a\",\"embedding\":[1],\"text\":\"t\",\"timestamp\":1}"
                                                   + spaces + "\n]\r\n" + spaces)
                                     << 1;
    }
    void appendsToAValueWithMuchWhiteSpace()
    {
        QFETCH(QByteArray, json);
        QFETCH(int, count);
        TestEnvironment env;
        QVERIFY(env.defaults().setDataValue(EmbeddingStore::kKey, json));
        {
            EmbeddingStore store(env.defaults());
            QCOMPARE(store.count(), qsizetype(count));
            store.storeEmbedding({2}, "new", Timestamp(), "B");
        }
        const auto decoded = EmbeddingJson::decode(*env.defaults().dataValue(EmbeddingStore::kKey));
        QVERIFY(decoded.has_value());
        QCOMPARE(decoded->size(), qsizetype(count + 1));
        QCOMPARE(decoded->id(count), QStringLiteral("B"));
        QVERIFY(env.printed().isEmpty());
    }

    // Appends go to the end of the file in place, and the file is byte for byte the compact
    // array a rewrite of the whole list gives.
    void appendsWriteInPlaceTheSameBytesAsAWholeRewrite()
    {
        TestEnvironment env;
        const QString path = env.defaults().dataFilePath(EmbeddingStore::kKey);
        QList<EmbeddingData> expected{
            {"A", {0.1, -2.5e-8}, QStringLiteral("first \"é\"\n"), Timestamp::fromUnixSeconds(1.5)},
            {"B", {3, 4}, "second", Timestamp::fromReferenceSeconds(-7.25)}};
        EmbeddingStore store(env.defaults());
        QVERIFY(store.replaceAll(expected));
        store.flush();
        const ino_t inode = inodeOf(path);
        for (int i = 0; i < 5; ++i) {
            const EmbeddingData d{QStringLiteral("N%1").arg(i),
                                  {double(i) / 3, 1e300},
                                  QStringLiteral("n\u0001 %1").arg(i),
                                  Timestamp::fromUnixMicros(1700000000123456 + i)};
            store.storeEmbedding(d.embedding, d.text, d.timestamp, d.id);
            expected.append(d);
            if (i % 2)
                store.flush(); // some appends alone, some joined with the next
        }
        store.flush();
        QCOMPARE(fileBytes(path), *EmbeddingJson::encode(expected));
        QCOMPARE(inodeOf(path), inode); // the same file, not a copy renamed into place
        // A value written as a whole before reads the same after appends to it.
        compareLists(EmbeddingStore(env.defaults()).getStoredEmbeddings(), expected);
    }

    // An append cut off after any of its bytes (a crash, a power cut, a full disk) costs no
    // element stored before it: the next read keeps every complete element, says so in one
    // line and mends the file into the array those elements make.
    void appendCutOffAtEveryByteKeepsTheCompleteElements_data()
    {
        QTest::addColumn<int>("storedBefore");
        QTest::addColumn<int>("zeros"); // unwritten blocks after the cut read as zero bytes
        QTest::newRow("into an empty array") << 0 << 0;
        QTest::newRow("after two elements") << 2 << 0;
        QTest::newRow("after two elements, zeros after the cut") << 2 << 4096;
    }
    void appendCutOffAtEveryByteKeepsTheCompleteElements()
    {
        QFETCH(int, storedBefore);
        QFETCH(int, zeros);
        TestEnvironment env;
        const QString path = env.defaults().dataFilePath(EmbeddingStore::kKey);
        QList<EmbeddingData> list;
        for (int i = 0; i < storedBefore; ++i)
            list.append({QStringLiteral("ID-%1").arg(i),
                         {1.0 / (i + 3), -2e-7},
                         QStringLiteral("doc %1").arg(i),
                         Timestamp::fromUnixSeconds(1e9 + i)});
        const EmbeddingData added{QStringLiteral("NEW"),
                                  {0.5, -1e-300, 12345.678},
                                  QStringLiteral("é€😀 \"q\" \\ \u0001 },{\"id\":1]"),
                                  Timestamp::fromUnixSeconds(2e9 + 0.25)};
        QByteArray before;
        QByteArray after;
        {
            EmbeddingStore store(env.defaults());
            QVERIFY(store.replaceAll(list));
            store.flush();
            before = fileBytes(path);
            store.storeEmbedding(added.embedding, added.text, added.timestamp, added.id);
            store.flush();
            after = fileBytes(path);
        }
        QVERIFY(after.startsWith(before.chopped(1)));
        const QList<EmbeddingData> withAdded = list + QList<EmbeddingData>{added};
        QCOMPARE(after, *EmbeddingJson::encode(withAdded));
        const QByteArray appended = after.mid(before.size() - 1);
        for (qsizetype cut = 0; cut < appended.size(); ++cut) {
            QVERIFY(writeBytes(path, before.chopped(1) + appended.left(cut) + QByteArray(zeros, '\0')));
            // The new element counts once it is complete, even without the closing bracket.
            const bool complete = cut == appended.size() - 1;
            const QList<EmbeddingData>& kept = complete ? withAdded : list;
            {
                EmbeddingStore store(env.defaults());
                const QList<EmbeddingData> read = store.getStoredEmbeddings();
                compareLists(read, kept);
                if (QTest::currentTestFailed())
                    qWarning() << "cut after" << cut << "bytes";
                QCOMPARE(env.takePrinted(), QStringList{kKeptLine.arg(kept.size())});
                QCOMPARE(fileBytes(path), complete ? after : before);
            }
            QVERIFY(env.printed().isEmpty());
        }
        // After a mended cut, appends go on as usual.
        QVERIFY(writeBytes(path, before.chopped(1) + appended.left(appended.size() / 2)));
        {
            EmbeddingStore store(env.defaults());
            store.storeEmbedding(added.embedding, added.text, added.timestamp, added.id);
        }
        QCOMPARE(fileBytes(path), after);
        QCOMPARE(env.takePrinted().size(), 1);
    }

    // Damage that an interrupted append cannot leave is not mended: the value is unreadable
    // as before, and set aside at the next store.
    void damageOtherThanACutOffAppendIsNotMended_data()
    {
        QTest::addColumn<QByteArray>("json");
        const QByteArray a = "{\"id\":\"a\",\"embedding\":[1],\"text\":\"t\",\"timestamp\":1}";
        QTest::newRow("bytes after the closing bracket") << QByteArray("[" + a + "]x");
        QTest::newRow("a whole but invalid last element") << QByteArray("[" + a + ",{\"id\":\"b\"}");
        QTest::newRow("a damaged element before the cut")
            << QByteArray("[" + a + ",{\"id\":2," + a.mid(1) + ",{\"id\":\"c");
        QTest::newRow("something other than an element") << QByteArray("[" + a + ",x");
        QTest::newRow("no opening bracket") << a;
        // A stray quote in an element before the last: the rest of the file is no cut-off
        // append, however its quotes pair up.
        const auto withStrayQuote = [](int count, int damaged) {
            QByteArray json = "[";
            for (int i = 1; i <= count; ++i) {
                if (i > 1)
                    json += ',';
                json += "{\"id\":\"e" + QByteArray::number(i) + "\",\"embedding\":[" + QByteArray::number(i)
                    + "],\"text\":\"text " + (i == damaged ? "\"" : "") + QByteArray::number(i)
                    + "\",\"timestamp\":" + QByteArray::number(i) + "}";
            }
            return json + "]";
        };
        QTest::newRow("a stray quote in the 2nd of 3 elements") << withStrayQuote(3, 2);
        QTest::newRow("a stray quote in the 3rd of 6 elements") << withStrayQuote(6, 3);
        QTest::newRow("a stray quote in the last element") << withStrayQuote(3, 3);
    }
    void damageOtherThanACutOffAppendIsNotMended()
    {
        QFETCH(QByteArray, json);
        TestEnvironment env;
        QVERIFY(env.defaults().setDataValue(EmbeddingStore::kKey, json));
        {
            EmbeddingStore store(env.defaults());
            QVERIFY(store.getStoredEmbeddings().isEmpty());
            QCOMPARE(store.count(), 0);
            QVERIFY(env.printed().isEmpty());
            QCOMPARE(env.defaults().dataValue(EmbeddingStore::kKey), std::optional(json));
            store.storeEmbedding({1}, "new", Timestamp(), "N");
        }
        QCOMPARE(env.defaults().dataValue(EmbeddingStore::kUnreadableKey), std::optional(json));
        QCOMPARE(readPlainly(*env.defaults().dataValue(EmbeddingStore::kKey)).size(), 1);
    }

    // The decoded cache beside the value only ever saves work: whatever happened to the value
    // or to the cache since it was made, a read gives what the value holds.
    void decodedCacheNeverChangesWhatIsRead_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("expected"); // elements read afterwards
        QTest::newRow("nothing") << "nothing" << 3;
        QTest::newRow("cache deleted") << "delete cache" << 3;
        QTest::newRow("cache of another value") << "other cache" << 3;
        QTest::newRow("cache damaged") << "damage cache" << 3;
        QTest::newRow("value rewritten, same size and time") << "edit value" << 3;
        QTest::newRow("value replaced") << "replace value" << 2;
        QTest::newRow("elements appended") << "append" << 5;
        QTest::newRow("torn append after the cached part") << "torn append" << 3;
    }

    void decodedCacheNeverChangesWhatIsRead()
    {
        QFETCH(QString, change);
        QFETCH(int, expected);
        const QList<EmbeddingData> first{{"A", {0.5, -1}, "a", Timestamp::fromUnixSeconds(1)},
                                         {"B", {2, 3}, "b", Timestamp::fromUnixSeconds(2)},
                                         {"C", {4, 5}, "c", Timestamp::fromUnixSeconds(3)}};
        const QList<EmbeddingData> other{{"X", {7, 8}, "x", Timestamp::fromUnixSeconds(4)},
                                         {"Y", {9, 1}, "y", Timestamp::fromUnixSeconds(5)}};
        TestEnvironment env;
        TestEnvironment elsewhere;
        const QString path = env.defaults().dataFilePath(EmbeddingStore::kKey);
        const QString cache = EmbeddingCache::pathFor(path);
        const auto readAfresh = [&](TestEnvironment& e) {
            EmbeddingStore store(e.defaults());
            QList<EmbeddingData> read = store.getStoredEmbeddings();
            EmbeddingThreads::cacheWriter()->waitForDone(); // the cache that read writes
            return read;
        };
        QVERIFY(env.defaults().setDataValue(EmbeddingStore::kKey, *EmbeddingJson::encode(first)));
        QVERIFY(elsewhere.defaults().setDataValue(EmbeddingStore::kKey, *EmbeddingJson::encode(other)));
        compareLists(readAfresh(env), first);
        readAfresh(elsewhere);
        QVERIFY(QFileInfo::exists(cache));

        if (change == "delete cache") {
            QVERIFY(QFile::remove(cache));
        } else if (change == "other cache") {
            QVERIFY(QFile::remove(cache));
            QVERIFY(
                QFile::copy(EmbeddingCache::pathFor(elsewhere.defaults().dataFilePath(EmbeddingStore::kKey)), cache));
        } else if (change == "damage cache") {
            QByteArray bytes = fileBytes(cache);
            bytes[bytes.size() - 3] = char(bytes[bytes.size() - 3] ^ 0x40); // inside the last vector
            QVERIFY(writeBytes(cache, bytes));
        } else if (change == "edit value") {
            struct stat before;
            QCOMPARE(::stat(QFile::encodeName(path).constData(), &before), 0);
            QByteArray bytes = fileBytes(path);
            bytes.replace("0.5,-1", "0.7,-1");
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QCOMPARE(f.write(bytes), bytes.size()); // in place: same file, same size
            f.close();
            const struct timespec times[2] = {before.st_atim, before.st_mtim};
            QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
        } else if (change == "replace value") {
            QVERIFY(env.defaults().setDataValue(EmbeddingStore::kKey, *EmbeddingJson::encode(other)));
        } else if (change == "append") {
            EmbeddingStore store(env.defaults());
            store.storeEmbedding({6, 6}, "d", Timestamp::fromUnixSeconds(6), "D");
            store.storeEmbedding({7, 7}, "e", Timestamp::fromUnixSeconds(7), "E");
            store.flush();
        } else if (change == "torn append") {
            QByteArray bytes = fileBytes(path);
            bytes.chop(1);
            bytes.append(",{\"id\":\"D\",\"embedding\":[6,");
            QVERIFY(writeBytes(path, bytes));
        }

        const QList<EmbeddingData> read = readAfresh(env);
        QCOMPARE(read.size(), expected);
        compareLists(read, readPlainly(fileBytes(path)));
        // The next read, with whatever cache the last one left, gives the same.
        compareLists(readAfresh(env), read);
        if (change == "torn append")
            QCOMPARE(env.printed().size() + elsewhere.printed().size(), 1); // whichever catches the lines
    }

    // The count and the decoded copy arrive later on the GUI thread; calls made meanwhile
    // wait for the same decode, and nothing runs for a context that is gone.
    void countAndDecodeArriveLater()
    {
        TestEnvironment env;
        QVERIFY(env.defaults().setDataValue(
            EmbeddingStore::kKey,
            *EmbeddingJson::encode(
                {{"A", {1}, "a", Timestamp()}, {"B", {2}, "b", Timestamp()}, {"C", {3}, "c", Timestamp()}})));
        EmbeddingStore store(env.defaults());
        qsizetype counted = -1;
        int loaded = 0;
        QObject context;
        auto gone = std::make_unique<QObject>();
        store.countLater(&context, [&](qsizetype n) { counted = n; });
        store.whenLoaded(&context, [&] { ++loaded; });
        store.whenLoaded(gone.get(), [&] { loaded += 100; });
        gone.reset();
        QCOMPARE(counted, -1); // never at once
        QTRY_COMPARE_WITH_TIMEOUT(counted, 3, kWorkTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(loaded, 1, kWorkTimeoutMs);
        store.storeEmbedding({4}, "d", Timestamp(), "D");
        store.countLater(&context, [&](qsizetype n) { counted = n; });
        QTRY_COMPARE_WITH_TIMEOUT(counted, 4, kWorkTimeoutMs);
        QCOMPARE(loaded, 1);
    }

    void textsThatAreNotValidUnicodeStillReadBack()
    {
        TestEnvironment env;
        EmbeddingStore store(env.defaults());
        const QString text = QStringLiteral("broken ") + QChar(0xD800) + QStringLiteral(" pair");
        store.storeEmbedding({1}, text, Timestamp(), "A");
        store.flush();
        const auto decoded = EmbeddingJson::decode(*env.defaults().dataValue(EmbeddingStore::kKey));
        QVERIFY(decoded.has_value());
        QCOMPARE(decoded->size(), 1);
    }

    void unreadableValueIsSetAsideBeforeTheNextStore()
    {
        TestEnvironment env;
        const QByteArray broken = "[{\"id\":\"a\",\"embedding\":[1],\"timestamp\":1}]";
        env.defaults().setDataValue(EmbeddingStore::kKey, broken);
        {
            EmbeddingStore store(env.defaults());
            QVERIFY(store.getStoredEmbeddings().isEmpty());
            store.storeEmbedding({1, 2}, "new", Timestamp::fromReferenceSeconds(1), "N");
            store.storeEmbedding({3, 4}, "newer", Timestamp::fromReferenceSeconds(2), "M");
            QCOMPARE(store.count(), 2);
        }
        QCOMPARE(
            env.printed(),
            QStringList{"Stored embeddings could not be read; they were set aside under ChatEmbeddings.unreadable"});
        QCOMPARE(env.defaults().dataValue(EmbeddingStore::kUnreadableKey), std::optional(broken));
        const QList<EmbeddingData> now = readPlainly(*env.defaults().dataValue(EmbeddingStore::kKey));
        QCOMPARE(now.size(), 2);
        QCOMPARE(now[0].id, QStringLiteral("N"));
    }

    void valueThatIsNotFiniteIsNotStored()
    {
        TestEnvironment env;
        EmbeddingStore store(env.defaults());
        store.storeEmbedding({1}, "kept", Timestamp(), "A");
        store.storeEmbedding({1, std::nan("")}, "dropped", Timestamp(), "B");
        store.storeEmbedding({INFINITY}, "dropped", Timestamp(), "C");
        QCOMPARE(store.count(), 1);
        store.flush();
        QCOMPARE(readPlainly(*env.defaults().dataValue(EmbeddingStore::kKey)).size(), 1);
    }

    void replaceAllAndWritesFromElsewhereAreSeen()
    {
        TestEnvironment env;
        EmbeddingStore store(env.defaults());
        QVERIFY(store.replaceAll({{"A", {1, 2}, "one", Timestamp::fromUnixSeconds(1)},
                                  {"B", {3, 4}, "two", Timestamp::fromUnixSeconds(2)}}));
        store.storeEmbedding({5, 6}, "three", Timestamp::fromUnixSeconds(3), "C");
        QCOMPARE(store.count(), 3);
        store.flush();
        QCOMPARE(readPlainly(*env.defaults().dataValue(EmbeddingStore::kKey)).size(), 3);
        // Another writer replaces the value: the next read sees it.
        QVERIFY(env.defaults().setDataValue(EmbeddingStore::kKey,
                                            "[{\"id\":\"Z\",\"embedding\":[9],\"text\":\"other\",\"timestamp\":0}]"));
        QCOMPARE(store.count(), 1);
        QCOMPARE(store.getStoredEmbeddings().first().id, QStringLiteral("Z"));
        env.defaults().remove(EmbeddingStore::kKey);
        QVERIFY(!env.defaults().contains(EmbeddingStore::kKey));
        QCOMPARE(store.count(), 0);
    }

    // A durable replacement reports once the new value is on disk, and otherwise reports the
    // system's reason and leaves the store as it was.
    void durableReplaceReportsItsOutcome()
    {
        TestEnvironment env;
        const QString path = env.defaults().dataFilePath(EmbeddingStore::kKey);
        const QList<EmbeddingData> before{{"A", {1, 2}, "one", Timestamp::fromUnixSeconds(1)}};
        QList<EmbeddingData> after;
        for (int i = 0; i < 20; ++i)
            after.append({QStringLiteral("N%1").arg(i), {double(i), 0.25}, "new", Timestamp::fromUnixSeconds(i)});
        QObject context;
        EmbeddingStore store(env.defaults());
        std::optional<QString> outcome;
        const auto replace = [&](const QList<EmbeddingData>& list) {
            outcome.reset();
            store.replaceAll(list, &context, [&outcome](const QString& error) { outcome = error; });
            QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), kWorkTimeoutMs);
        };

        replace(before);
        QCOMPARE(*outcome, QString());
        QCOMPARE(fileBytes(path), *EmbeddingJson::encode(before)); // on disk before `done` runs

        // The file cannot grow past a few bytes: the write fails, the old value stays.
        {
            const FileSizeLimit limit(64);
            replace(after);
        }
        QCOMPARE(*outcome, QString::fromLocal8Bit(std::strerror(EFBIG)));
        QCOMPARE(fileBytes(path), *EmbeddingJson::encode(before));
        compareLists(store.getStoredEmbeddings(), before);
        QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files), QStringList{EmbeddingStore::kKey});

        // A list that cannot be written as JSON.
        replace({{"X", {std::nan("")}, "bad", Timestamp::fromUnixSeconds(1)}});
        QVERIFY(!outcome->isEmpty());
        compareLists(store.getStoredEmbeddings(), before);

        // A folder that cannot be made: its name is taken by a file.
        TestEnvironment blocked;
        const QString blockedPath = blocked.defaults().dataFilePath(EmbeddingStore::kKey);
        QVERIFY(writeBytes(QFileInfo(blockedPath).absolutePath(), "file"));
        EmbeddingStore blockedStore(blocked.defaults());
        outcome.reset();
        blockedStore.replaceAll(after, &context, [&outcome](const QString& error) { outcome = error; });
        QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), kWorkTimeoutMs);
        QCOMPARE(*outcome, QString::fromLocal8Bit(std::strerror(ENOTDIR)));
        QCOMPARE(blockedStore.count(), 0);

        // Nothing runs once the context is gone.
        bool ran = false;
        {
            QObject gone;
            store.replaceAll(after, &gone, [&ran](const QString&) { ran = true; });
        }
        store.flush();
        QCOMPARE(fileBytes(path), *EmbeddingJson::encode(after));
        QCoreApplication::processEvents();
        QVERIFY(!ran);
    }

    // Appends the disk has no room for are reported and dropped: the store never claims
    // elements its file does not hold, and later appends go on as usual.
    void appendsThatCannotBeWrittenAreReported()
    {
        TestEnvironment env;
        const QString path = env.defaults().dataFilePath(EmbeddingStore::kKey);
        QList<EmbeddingData> stored = twentyStored();
        EmbeddingStore store(env.defaults());
        QVERIFY(store.replaceAll(stored));
        store.flush();
        const QByteArray before = fileBytes(path);
        {
            const FileSizeLimit limit(rlim_t(before.size()));
            for (int i = 0; i < 10; ++i)
                store.storeEmbedding({1, 2}, "new", Timestamp::fromUnixSeconds(100 + i), QStringLiteral("N%1").arg(i));
            store.flush();
        }
        const QString reason = QString::fromLocal8Bit(std::strerror(EFBIG));
        QCOMPARE(store.lastWriteError(), reason);
        // One line per write that failed (appends close together are written together).
        const QRegularExpression line(QStringLiteral("Stored embeddings could not be written \\(%1\\); "
                                                     "(1 new element was|(\\d+) new elements were) not stored")
                                          .arg(QRegularExpression::escape(reason)));
        int lost = 0;
        for (const QString& printed : env.takePrinted()) {
            const QRegularExpressionMatch match = line.match(printed);
            QVERIFY2(match.hasMatch(), qPrintable(printed));
            lost += match.captured(2).isEmpty() ? 1 : match.captured(2).toInt();
        }
        QCOMPARE(lost, 10);
        QCOMPARE(fileBytes(path), before);
        QCOMPARE(store.count(), 20);
        compareLists(store.getStoredEmbeddings(), stored);
        QVERIFY(!store.storedIds().contains("N0"));
        QCOMPARE(EmbeddingStore(env.defaults()).count(), 20);

        store.storeEmbedding({3, 4}, "later", Timestamp::fromUnixSeconds(200), "L");
        store.flush();
        QCOMPARE(store.lastWriteError(), QString());
        QCOMPARE(store.count(), 21);
        QCOMPARE(readPlainly(fileBytes(path)).size(), 21);
        QVERIFY(env.printed().isEmpty());
    }

    // An append to a decoded copy that is no longer current (a write failed, or the file was
    // changed from elsewhere) never decodes the store on the caller's thread: the elements
    // wait, in the order they came, for a decode on the store's threads, and each is told its
    // outcome once written.
    void appendsWaitForADecodeOffTheCallersThread_data()
    {
        QTest::addColumn<bool>("failedWrite");
        QTest::newRow("changed elsewhere") << false;
        QTest::newRow("after a failed write") << true;
    }
    void appendsWaitForADecodeOffTheCallersThread()
    {
        QFETCH(bool, failedWrite);
        TestEnvironment env;
        const QString path = env.defaults().dataFilePath(EmbeddingStore::kKey);
        QList<EmbeddingData> stored = twentyStored();
        EmbeddingStore store(env.defaults());
        QVERIFY(store.replaceAll(stored));
        store.flush();
        QCOMPARE(store.count(), 20);
        QObject context;
        if (failedWrite) {
            const FileSizeLimit limit(rlim_t(fileBytes(path).size()));
            std::optional<QString> lost;
            store.storeEmbedding({1, 2}, "lost", Timestamp::fromUnixSeconds(60), "N", &context,
                                 [&lost](const QString& error) { lost = error; });
            QTRY_VERIFY_WITH_TIMEOUT(lost.has_value(), kWorkTimeoutMs);
            QVERIFY(!lost->isEmpty());
        } else {
            stored = {{"Z", {9, 9}, "other", Timestamp::fromUnixSeconds(50)}};
            QVERIFY(env.defaults().setDataValue(EmbeddingStore::kKey, *EmbeddingJson::encode(stored)));
        }

        // Every thread of the store is held: a decode there waits until they are let go.
        HeldPool held;
        QStringList told;
        const QList<EmbeddingData> added{{"A", {3, 4}, "first", Timestamp::fromUnixSeconds(70)},
                                         {"B", {5, 6}, "second", Timestamp::fromUnixSeconds(71)}};
        for (const EmbeddingData& d : added)
            store.storeEmbedding(d.embedding, d.text, d.timestamp, d.id, &context,
                                 [&told, id = d.id](const QString& error) { told << id + ':' + error; });
        bool loaded = false;
        store.whenLoaded(&context, [&loaded] { loaded = true; });
        QCoreApplication::processEvents();
        QVERIFY2(!loaded, "the store was decoded on the caller's thread");
        QVERIFY(told.isEmpty());

        held.release();
        QTRY_VERIFY_WITH_TIMEOUT(loaded, kWorkTimeoutMs);
        stored.append(added);
        compareLists(store.getStoredEmbeddings(), stored);
        QTRY_COMPARE_WITH_TIMEOUT(told, QStringList({"A:", "B:"}), kWorkTimeoutMs);
        store.flush();
        compareLists(readPlainly(fileBytes(path)), stored);
    }

    // A decode running on the store's threads is never waited for: a count answers from the
    // file and the elements that wait for the decode, a replacement lets the decode go, and at
    // quit, or as the last store goes, the elements that wait for it are written without it.
    // The store is never decoded on the caller's thread.
    void aRunningDecodeIsNeverWaitedFor_data()
    {
        QTest::addColumn<QString>("call");
        QTest::newRow("count") << "count";
        QTest::newRow("replacement") << "replacement";
        QTest::newRow("quit") << "quit";
        QTest::newRow("last store gone") << "last store gone";
    }
    void aRunningDecodeIsNeverWaitedFor()
    {
        QFETCH(QString, call);
        TestEnvironment env;
        const QString path = env.defaults().dataFilePath(EmbeddingStore::kKey);
        QList<EmbeddingData> stored = twentyStored();
        const QList<EmbeddingData> added{{"A", {3, 4}, "first", Timestamp::fromUnixSeconds(70)},
                                         {"B", {5, 6}, "second", Timestamp::fromUnixSeconds(71)}};
        const QList<EmbeddingData> replacement{{"R", {7, 8}, "new", Timestamp::fromUnixSeconds(80)}};
        QVERIFY(env.defaults().setDataValue(EmbeddingStore::kKey, *EmbeddingJson::encode(stored)));

        HeldDecode held;
        auto store = std::make_unique<EmbeddingStore>(env.defaults());
        store->preload();
        QVERIFY(held.running.tryAcquire(1, kWorkTimeoutMs));
        QObject context;
        QStringList told;
        for (const EmbeddingData& d : added)
            store->storeEmbedding(d.embedding, d.text, d.timestamp, d.id, &context,
                                  [&told, id = d.id](const QString& error) { told << id + ':' + error; });
        if (call == "count") {
            QCOMPARE(store->count(), stored.size() + added.size());
        } else if (call == "replacement") {
            QVERIFY(store->replaceAll(replacement));
        } else if (call == "quit") {
            QVERIFY(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection));
        } else {
            store.reset();
        }
        QVERIFY2(!held.gaveUp, "the call waited for the decode");
        if (call == "quit" || call == "last store gone") // on disk, the decode still held
            compareLists(readPlainly(fileBytes(path)), stored + added);

        held.release();
        const QList<EmbeddingData> expected = call == "replacement" ? replacement : stored + added;
        if (store) {
            const QString replaced
                = QStringLiteral("The stored embeddings were replaced before the element was written");
            QTRY_COMPARE_WITH_TIMEOUT(told,
                                      call == "replacement" ? QStringList({"A:" + replaced, "B:" + replaced})
                                                            : QStringList({"A:", "B:"}),
                                      kWorkTimeoutMs);
            bool loaded = false;
            store->whenLoaded(&context, [&loaded] { loaded = true; });
            QTRY_VERIFY_WITH_TIMEOUT(loaded, kWorkTimeoutMs);
            compareLists(store->getStoredEmbeddings(), expected);
            store->flush();
        }
        compareLists(readPlainly(fileBytes(path)), expected);
        QVERIFY2(!held.onGuiThread, "the store was decoded on the caller's thread");
        QVERIFY(!held.gaveUp);
    }

    // Appends written without the decoded copy (a flush or a quit while the decode runs, the
    // last store going) go onto a value judged by what it holds, as a store with the decoded
    // copy does: one that does not read is set aside and the key holds the new element; one
    // whose end an append cut off (even right after an inner "]") is mended first.
    void appendsWithoutTheDecodedCopyJudgeTheStoredValue_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("appendFirst"); // else the decode is begun first
        QTest::addColumn<QStringList>("expected"); // identifiers read afterwards
        QTest::addColumn<QString>("printed");
        const QString setAside
            = QStringLiteral("Stored embeddings could not be read; they were set aside under ChatEmbeddings.unreadable");
        const QByteArray fieldless = "[{\"id\":\"X\"}]";
        const QByteArray a = "{\"id\":\"a\",\"embedding\":[1],\"text\":\"t\",\"timestamp\":1}";
        const QByteArray cut = "[" + a + ",{\"id\":\"b\",\"embedding\":[1,2]";
        QTest::newRow("append at once") << fieldless << true << QStringList{"N"} << setAside;
        QTest::newRow("append after the decode") << fieldless << false << QStringList{"N"} << setAside;
        QTest::newRow("end cut right after an inner ]") << cut << true << QStringList{"a", "N"} << kKeptLine.arg(1);
    }
    void appendsWithoutTheDecodedCopyJudgeTheStoredValue()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, appendFirst);
        QFETCH(QStringList, expected);
        QFETCH(QString, printed);
        const bool cut = expected.size() > 1;
        TestEnvironment env;
        QVERIFY(env.defaults().setDataValue(EmbeddingStore::kKey, json));
        {
            // The decode is held as it begins; for a cut end (whose mend waits for a read under
            // way) it is kept from beginning instead.
            HeldDecode held;
            std::optional<HeldPool> threads;
            if (cut)
                threads.emplace();
            EmbeddingStore store(env.defaults());
            QObject context;
            if (!appendFirst) {
                store.preload();
                QVERIFY(held.running.tryAcquire(1, 15000));
            }
            std::optional<QString> told;
            store.storeEmbedding({1, 2}, "new", Timestamp::fromUnixSeconds(5), "N", &context,
                                 [&told](const QString& error) { told = error; });
            if (appendFirst && !cut) // the append began the decode
                QVERIFY(held.running.tryAcquire(1, 15000));
            store.flush();
            QVERIFY2(!held.gaveUp, "the flush waited for the decode");
            QTRY_VERIFY_WITH_TIMEOUT(told.has_value(), kWorkTimeoutMs);
            QCOMPARE(*told, QString());
            threads.reset();
            held.release();
        }
        QStringList ids;
        for (const EmbeddingData& d : EmbeddingStore(env.defaults()).getStoredEmbeddings())
            ids << d.id;
        QCOMPARE(ids, expected);
        QCOMPARE(env.defaults().dataValue(EmbeddingStore::kUnreadableKey), cut ? std::nullopt : std::optional(json));
        QCOMPARE(env.takePrinted(), QStringList{printed});
    }

    // Elements stored once that wait for a decode keep the rule when a quit writes them
    // without it: none whose identifier the file holds, none twice, whichever window's
    // store asked.
    void storedOnceAlsoWhenWrittenWithoutTheDecodedCopy_data()
    {
        QTest::addColumn<bool>("askStored"); // also for an identifier the file holds
        QTest::newRow("one stored, one new twice") << true;
        QTest::newRow("one new twice") << false;
    }
    void storedOnceAlsoWhenWrittenWithoutTheDecodedCopy()
    {
        QFETCH(bool, askStored);
        TestEnvironment env;
        const QString path = env.defaults().dataFilePath(EmbeddingStore::kKey);
        QList<EmbeddingData> stored = twentyStored();
        QVERIFY(env.defaults().setDataValue(EmbeddingStore::kKey, *EmbeddingJson::encode(stored)));

        HeldDecode held;
        EmbeddingStore first(env.defaults());
        EmbeddingStore second(env.defaults());
        first.preload();
        QVERIFY(held.running.tryAcquire(1, 15000));
        QObject context;
        QStringList told;
        const auto storeOnce = [&](EmbeddingStore& store, const QString& id) {
            store.storeEmbeddingOnce({1, 2}, "once", Timestamp::fromUnixSeconds(90), id, &context,
                                     [&told, id](const QString& error) { told << id + ':' + error; });
        };
        if (askStored)
            storeOnce(first, "S3");
        storeOnce(first, "N");
        storeOnce(second, "N");
        QVERIFY(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection));
        QVERIFY2(!held.gaveUp, "the quit waited for the decode");
        QStringList ids;
        for (const EmbeddingData& d : readPlainly(fileBytes(path)))
            ids << d.id;
        QCOMPARE(ids.count("S3"), 1);
        QCOMPARE(ids.count("N"), 1);
        QCOMPARE(ids.size(), stored.size() + 1);
        QTRY_COMPARE_WITH_TIMEOUT(told.size(), askStored ? 3 : 2, kWorkTimeoutMs);
        told.sort();
        QCOMPARE(told, askStored ? QStringList({"N:", "N:", "S3:"}) : QStringList({"N:", "N:"}));
        held.release();
    }

    // A caller whose element is left out because a write still under way holds its identifier
    // is told how that write ends, not how the write after it does.
    void storedOnceIsToldTheOutcomeOfTheWriteThatHoldsIt_data()
    {
        QTest::addColumn<bool>("firstFails");
        QTest::newRow("the write that holds it fails") << true;
        QTest::newRow("the write after it fails") << false;
    }
    void storedOnceIsToldTheOutcomeOfTheWriteThatHoldsIt()
    {
        QFETCH(bool, firstFails);
        TestEnvironment env;
        const QString path = env.defaults().dataFilePath(EmbeddingStore::kKey);
        QList<EmbeddingData> stored = twentyStored();
        EmbeddingStore store(env.defaults());
        QVERIFY(store.replaceAll(stored));
        store.flush();
        const QList<double> small{1, 2};
        const QList<double> large(4000, 0.123456789); // far more than the room left below
        QObject context;
        QStringList told;
        const auto ask = [&](const QString& label, const QString& id, const QList<double>& vector, bool once) {
            const auto done = [&told, label](const QString& error) { told << label + ':' + error; };
            if (once)
                store.storeEmbeddingOnce(vector, "text", Timestamp::fromUnixSeconds(90), id, &context, done);
            else
                store.storeEmbedding(vector, "text", Timestamp::fromUnixSeconds(90), id, &context, done);
        };
        {
            const FileSizeLimit limit(rlim_t(fileBytes(path).size() + 2000)); // room for a small element
            HeldWrite held;
            ask("X1", "X", firstFails ? large : small, true);
            QVERIFY(held.running.tryAcquire(1, 15000)); // its write has begun
            ask("X2", "X", small, true);
            ask("Y", "Y", firstFails ? small : large, false);
            held.release();
            store.flush();
            QVERIFY(!held.gaveUp);
        }
        const QString tooLarge = QString::fromLocal8Bit(std::strerror(EFBIG));
        const QString xOutcome = firstFails ? tooLarge : QString();
        QTRY_COMPARE_WITH_TIMEOUT(told.size(), 3, kWorkTimeoutMs);
        QCOMPARE(told, QStringList({"X1:" + xOutcome, "X2:" + xOutcome, "Y:" + (firstFails ? QString() : tooLarge)}));
        QStringList ids;
        for (const EmbeddingData& d : readPlainly(fileBytes(path)))
            ids << d.id;
        QCOMPARE(ids.count("X"), firstFails ? 0 : 1);
        QCOMPARE(ids.count("Y"), firstFails ? 1 : 0);
    }

    // A decode given up stops at its next step, well before a whole decode of the same value
    // (10,000 elements of 768 numbers, no decoded cache) on the same threads would end: as a
    // replacement takes its place, at quit, and as the last store goes. At a quit over a value
    // whose last append was cut off, the elements that waited for the decode are written
    // after the cut end is mended, which the decode under way lets happen at its next step.
    // That quit is not timed: the writer's own reads of the value (a count that finds the cut
    // end, and the count that mends it) and its syncs cost more than a decode of this size.
    void aDecodeGivenUpStopsAtItsNextStep_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<qsizetype>("left");
        QTest::newRow("replacement") << "replacement" << qsizetype(1);
        QTest::newRow("quit") << "quit" << qsizetype(10000);
        QTest::newRow("last store gone") << "last store gone" << qsizetype(10000);
        QTest::newRow("quit over a cut end") << "quit over a cut end" << qsizetype(10001);
    }
    void aDecodeGivenUpStopsAtItsNextStep()
    {
        QFETCH(QString, call);
        QFETCH(qsizetype, left);
        TestEnvironment env;
        const QString path = env.defaults().dataFilePath(EmbeddingStore::kKey);
        constexpr int kElements = 10000;
        const QByteArray value = largeValue(kElements);
        QVERIFY(env.defaults().setDataValue(EmbeddingStore::kKey, value));

        QElapsedTimer clock;
        clock.start();
        const embeddingstore::LoadResult whole
            = QtConcurrent::run(EmbeddingThreads::pool(), [path] { return embeddingstore::loadForUse(path); })
                  .result();
        const qint64 wholeNs = clock.nsecsElapsed();
        QCOMPARE(whole.elements.size(), kElements);
        QVERIFY(!QFileInfo::exists(EmbeddingCache::pathFor(path)));
        clock.restart();
        const qsizetype counted
            = QtConcurrent::run(EmbeddingThreads::pool(), [path] { return embeddingstore::load(path, false).count; })
                  .result();
        const qint64 countNs = clock.nsecsElapsed();
        QCOMPARE(counted, kElements);

        const bool cut = call == "quit over a cut end";
        if (cut) {
            QVERIFY(writeBytes(path, value.left(value.size() - 1) + R"(,{"id":"cut","embedding":[0.5,)"));
            // On the disk, as a value cut off by a crash is: the mend then writes only its end.
            const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
            QVERIFY(fd >= 0 && ::fsync(fd) == 0);
            ::close(fd);
        }
        HeldDecode held;
        auto store = std::make_unique<EmbeddingStore>(env.defaults());
        store->preload();
        QVERIFY(held.running.tryAcquire(1, kWorkTimeoutMs));
        const auto giveUp = [&] {
            if (call == "replacement")
                QVERIFY(store->replaceAll({{"R", {7, 8}, "new", Timestamp::fromUnixSeconds(80)}}));
            else if (call == "last store gone")
                store.reset();
            else
                QVERIFY(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection));
        };
        clock.restart();
        if (cut) {
            // Waits for the decode, which then runs.
            store->storeEmbedding({1, 2}, "added", Timestamp::fromUnixSeconds(90), "A");
            held.release();
            giveUp();
        } else {
            giveUp();
            held.release();
        }
        EmbeddingThreads::pool()->waitForDone();
        const qint64 stoppedNs = clock.nsecsElapsed();
        QVERIFY2(cut || stoppedNs * 5 < wholeNs,
                 qPrintable(QStringLiteral("ended %1 ms after it was given up; a whole decode took %2 ms, a count %3 ms")
                                .arg(double(stoppedNs) / 1e6)
                                .arg(double(wholeNs) / 1e6)
                                .arg(double(countNs) / 1e6)));
        QVERIFY(!held.gaveUp);
        store.reset();
        QCOMPARE(EmbeddingStore(env.defaults()).count(), left);
    }

    // The documents are history: the value and its decoded cache are private to the user.
    void storedFilesArePrivate()
    {
        TestEnvironment env;
        const QString path = env.defaults().dataFilePath(EmbeddingStore::kKey);
        const mode_t oldMask = ::umask(022);
        {
            EmbeddingStore store(env.defaults());
            store.storeEmbedding({1, 2}, "first", Timestamp::fromUnixSeconds(1), "A");
        }
        {
            EmbeddingStore store(env.defaults());
            QCOMPARE(store.getStoredEmbeddings().size(), 1); // writes the cache
            EmbeddingThreads::cacheWriter()->waitForDone();
        }
        QVERIFY(QFileInfo::exists(EmbeddingCache::pathFor(path)));
        ::umask(oldMask);
        for (const QString& file : {path, EmbeddingCache::pathFor(path)}) {
            struct stat st;
            QCOMPARE(::stat(QFile::encodeName(file).constData(), &st), 0);
            QCOMPARE(int(st.st_mode & 0777), 0600);
        }
    }

    // A copy of the decoded elements shares their vectors: what either appends afterwards
    // never shows in the other.
    void copiesOfTheElementsStayAsTheyWere()
    {
        StoredEmbeddings original;
        original.reserveValues(100); // room left in the block the copy shares
        const double a[] = {1, 2}, b[] = {3, 4}, c[] = {5, 6};
        original.append("A", a, 2, "a", Timestamp::fromUnixSeconds(1));
        StoredEmbeddings copy = original;
        original.append("B", b, 2, "b", Timestamp::fromUnixSeconds(2));
        copy.append("C", c, 2, "c", Timestamp::fromUnixSeconds(3));
        QCOMPARE(original.size(), 2);
        QCOMPARE(copy.size(), 2);
        QCOMPARE(original.at(1).embedding, QList<double>({3, 4}));
        QCOMPARE(copy.at(1).embedding, QList<double>({5, 6}));
        QCOMPARE(copy.at(0).embedding, QList<double>({1, 2}));
        original.clear();
        QCOMPARE(copy.at(0).embedding, QList<double>({1, 2})); // still held by the copy
        QCOMPARE(copy.id(1), QStringLiteral("C"));
    }

    // The same for large stores, whose elements lie in several chunks: a copy taken in the
    // middle of a chunk, read on another thread while both go on appending, sees what was
    // there when it was taken and its own appends.
    void largeCopiesStayAsTheyWere()
    {
        const auto element = [](StoredEmbeddings& s, int i) {
            const double v[] = {double(i), -double(i), 0.5};
            s.append(QStringLiteral("E%1").arg(i), v, 3, QByteArray::number(i), Timestamp::fromUnixSeconds(i));
        };
        StoredEmbeddings original;
        for (int i = 0; i < 5000; ++i)
            element(original, i);
        const StoredEmbeddings copy = original;
        QFuture<bool> read = QtConcurrent::run([copy] {
            for (int i = 0; i < 5000; ++i) {
                if (copy.id(i) != QStringLiteral("E%1").arg(i) || copy.vector(i)[1] != -double(i)
                    || copy.text(i) != QString::number(i))
                    return false;
            }
            return copy.size() == 5000;
        });
        for (int i = 5000; i < 9000; ++i)
            element(original, i);
        StoredEmbeddings second = copy;
        for (int i = 0; i < 3; ++i)
            element(second, -1 - i);
        QVERIFY(read.result());
        QCOMPARE(copy.size(), 5000);
        QCOMPARE(second.size(), 5003);
        QCOMPARE(second.id(5000), QStringLiteral("E-1"));
        QCOMPARE(second.at(5002).embedding, QList<double>({-3, 3, 0.5}));
        QCOMPARE(original.size(), 9000);
        QCOMPARE(original.id(5000), QStringLiteral("E5000"));
        QCOMPARE(original.timestamp(8999), Timestamp::fromUnixSeconds(8999));
    }

    // The fingerprint worked out while the bytes are read in pieces is the one of the file,
    // whether the whole slices are hashed as they come or later, in any order.
    void fingerprintWhileReadingIsTheFilesFingerprint()
    {
        constexpr qint64 kSlice = qint64(4) << 20; // the fingerprint's slices
        QByteArray bytes(int(3 * kSlice + 1000), Qt::Uninitialized);
        for (qsizetype i = 0; i < bytes.size(); ++i)
            bytes[i] = char((i * 7919) >> 5);
        QTemporaryDir dir;
        const QString path = dir.filePath("value");
        QVERIFY(writeBytes(path, bytes));
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
        QVERIFY(fd >= 0);
        for (const bool deferred : {false, true}) {
            for (const qint64 piece : {qint64(1) << 20, qint64(3000001), 2 * kSlice + 5, qint64(bytes.size())}) {
                EmbeddingCache::Fingerprinter fingerprinter;
                std::vector<EmbeddingCache::Fingerprinter::Pending> later;
                for (qint64 at = 0; at < bytes.size(); at += piece) {
                    fingerprinter.feed(bytes.constData() + at, std::min<qint64>(piece, bytes.size() - at),
                                       deferred ? &later : nullptr);
                }
                QCOMPARE(later.empty(), !deferred || piece < kSlice);
                std::for_each(later.rbegin(), later.rend(), [](const auto& slice) { slice.run(); });
                for (const qint64 length : {qint64(0), qint64(1), kSlice - 1, kSlice, kSlice + 1, 2 * kSlice + 999,
                                            3 * kSlice + 1, qint64(bytes.size())}) {
                    const std::optional<quint64> fed = fingerprinter.finish(length, fd);
                    QVERIFY(fed.has_value());
                    QCOMPARE(*fed, *EmbeddingCache::fingerprint(fd, length));
                }
                QVERIFY(!fingerprinter.finish(bytes.size() + 1, fd));
            }
        }
        ::close(fd);
    }

    void storesOverTheSameDefaultsShareOneCopy()
    {
        TestEnvironment env;
        EmbeddingStore first(env.defaults());
        EmbeddingStore second(env.defaults());
        first.storeEmbedding({1, 2}, "a", Timestamp(), "A");
        QCOMPARE(second.count(), 1); // before the write is durable
        second.storeEmbedding({3, 4}, "b", Timestamp(), "B");
        first.flush();
        QCOMPARE(readPlainly(*env.defaults().dataValue(EmbeddingStore::kKey)).size(), 2);
    }

    // A store handed over leaves its decoded copy to the next store made, which reads nothing
    // back and writes the decoded cache a read would have written. A copy the file no longer
    // holds (its last write failed, or the file changed since) is not taken over: the next
    // store reads the file.
    void nextStoreTakesOverAHandedOverCopy_data()
    {
        QTest::addColumn<QString>("since");
        QTest::newRow("file unchanged") << "nothing";
        QTest::newRow("last write failed") << "failed write";
        QTest::newRow("file changed elsewhere") << "changed elsewhere";
    }
    void nextStoreTakesOverAHandedOverCopy()
    {
        QFETCH(QString, since);
        TestEnvironment env;
        const QString path = env.defaults().dataFilePath(EmbeddingStore::kKey);
        const QString cache = EmbeddingCache::pathFor(path);
        QList<EmbeddingData> saved;
        QList<EmbeddingData> other;
        for (int i = 0; i < 20; ++i) {
            saved.append({QStringLiteral("S%1").arg(i), {double(i), 0.5}, "saved", Timestamp::fromUnixSeconds(i)});
            other.append({QStringLiteral("O%1").arg(i), {0.25, double(i)}, "other", Timestamp::fromUnixSeconds(i)});
        }
        QObject context;
        std::optional<QString> outcome;
        // Shares the handed-over copy's memory, so that no read lands where it lies.
        StoredEmbeddings kept;
        {
            EmbeddingStore store(env.defaults());
            const auto replace = [&](const QList<EmbeddingData>& list) {
                outcome.reset();
                store.replaceAll(list, &context, [&outcome](const QString& error) { outcome = error; });
                QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), kWorkTimeoutMs);
            };
            replace(saved);
            QCOMPARE(*outcome, QString());
            kept = store.elements();
            if (since == "failed write") {
                const FileSizeLimit limit(64);
                replace(other); // the decoded copy holds it, the file does not
                QCOMPARE(*outcome, QString::fromLocal8Bit(std::strerror(EFBIG)));
            }
            store.handOver();
        }
        if (since == "changed elsewhere")
            QVERIFY(env.defaults().setDataValue(EmbeddingStore::kKey, *EmbeddingJson::encode(other)));

        EmbeddingStore next(env.defaults());
        if (since == "changed elsewhere") {
            compareLists(next.getStoredEmbeddings(), other);
            return;
        }
        QCOMPARE(next.count(), 20);
        compareLists(next.getStoredEmbeddings(), saved);
        if (since == "failed write")
            return;
        QCOMPARE(next.elements().vector(0), kept.vector(0)); // the same memory: nothing was read
        // The cache, renamed into place once written whole, covers the whole value.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(cache), kWorkTimeoutMs);
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(fd >= 0);
        const qint64 size = QFileInfo(path).size();
        const std::optional<EmbeddingCache::Covered> covered = EmbeddingCache::read(cache, fd, size);
        ::close(fd);
        QVERIFY(covered.has_value());
        QCOMPARE(covered->coveredLength, size - 1);
        compareLists(covered->elements.toList(), saved);
    }

    // The decoded cache, written after a read or after a hand-over, takes none of the store's
    // threads, which a search or a decode needs at once: it is written while all of them are
    // busy.
    void cacheIsWrittenWhileTheStoresThreadsAreBusy_data()
    {
        QTest::addColumn<bool>("handedOver");
        QTest::newRow("after a read") << false;
        QTest::newRow("after a hand-over") << true;
    }
    void cacheIsWrittenWhileTheStoresThreadsAreBusy()
    {
        QFETCH(bool, handedOver);
        TestEnvironment env;
        const QString path = env.defaults().dataFilePath(EmbeddingStore::kKey);
        const QString cache = EmbeddingCache::pathFor(path);
        QList<EmbeddingData> stored = twentyStored();
        if (handedOver) {
            EmbeddingStore first(env.defaults());
            QVERIFY(first.replaceAll(stored));
            first.flush();
            first.handOver();
        } else {
            QVERIFY(env.defaults().setDataValue(EmbeddingStore::kKey, *EmbeddingJson::encode(stored)));
        }
        QVERIFY(!QFileInfo::exists(cache));

        HeldPool busy;
        EmbeddingStore store(env.defaults());
        QCOMPARE(store.elements().size(), stored.size());
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(cache), 30000);
        busy.release();
        compareLists(store.getStoredEmbeddings(), stored);
    }

    void dataValuesStayInTheirFolder()
    {
        TestEnvironment env;
        const QString folder = QFileInfo(env.defaults().dataFilePath(EmbeddingStore::kKey)).absolutePath();
        for (const QString& key : {QStringLiteral(".."), QStringLiteral("../x"), QStringLiteral("a/b"), QString()}) {
            const QFileInfo file(env.defaults().dataFilePath(key));
            QCOMPARE(file.absolutePath(), folder);
            QVERIFY(file.fileName() != QStringLiteral("..") && !file.fileName().isEmpty());
        }
        QVERIFY(env.defaults().setDataValue("../x", "one"));
        QCOMPARE(env.defaults().dataValue("../x"), std::optional(QByteArray("one")));
        QVERIFY(env.defaults().contains("../x"));
        env.defaults().remove("../x");
        QVERIFY(!env.defaults().dataValue("../x").has_value());
    }
};

QTEST_GUILESS_MAIN(TestEmbeddingStore)
#include "tst_embedding_store.moc"
