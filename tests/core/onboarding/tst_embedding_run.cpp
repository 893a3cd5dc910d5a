/*
 * Tests EmbeddingRun, which sends history entries to a local embedding server in batches, keeps
 * the returned vectors through EmbeddingStore and writes status values into the user defaults.
 * Each test gets a fresh TestEnvironment, a FakeClock pinned at kNow and a listening
 * FakeOllamaServer. A test builds a run with makeRun, may seed earlier records, starts generation
 * and then waits for the completed signal or an error message. It then checks the server's request
 * log, the stored records and the defaults. Pure helpers of HistorySizeChoice and EmbeddingRun are
 * checked through data tables, and several failure tests use retry to show that a later run starts
 * again from the first entry.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <cerrno>
#include <cstring>

#include "core/ai/EmbeddingDocument.h"
#include "core/ai/EmbeddingStore.h"
#include "core/onboarding/EmbeddingRun.h"
#include "core/onboarding/HistorySizeChoice.h"
#include "core/platform/SettingsFormat.h"
#include "core/platform/UserDefaults.h"
#include "fakes/FakeClock.h"
#include "fakes/FakeOllamaServer.h"
#include "fakes/FileSizeLimit.h"
#include "fakes/SampleHistory.h"
#include "fakes/TestEnvironment.h"
#include "fakes/WaitBounds.h"

using namespace quorvi;
using namespace quorvi::testing;

namespace {
// One fixed instant serves as the newest visit time and as the clock's time, so stored timestamps
// and LastEmbeddingSync can be compared exactly.
const Timestamp kNow = Timestamp::fromUnixSeconds(1700000000);

// Builds n plain history entries whose newest visit is kNow and whose URLs share one site prefix,
// so each test gets a list it can predict.
QList<AdvancedBrowsingEntry> entries(int n)
{
    return plainHistory({.count = n, .newest = kNow, .urlPrefix = QStringLiteral("https://site.example/")});
}
} // namespace

class TestEmbeddingRun : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnvironment> env;
    // The clock is kept alive for the whole test; the success test expects LastEmbeddingSync to
    // equal kNow, which depends on the run reading this clock.
    std::unique_ptr<FakeClock> clock;
    // Reset first in cleanup, before the clock and the environment, in reverse order of creation.
    std::unique_ptr<FakeOllamaServer> server;

    // Builds a Chrome run against the server's base URL and the environment's defaults, with zero
    // delays so batches follow each other without pauses. With autoStart false the test starts
    // generation itself. A nullopt list makes the run wait for setEntries, as
    // autoStartAndEntriesThatArriveLater shows.
    std::unique_ptr<EmbeddingRun> makeRun(std::optional<QList<AdvancedBrowsingEntry>> list, bool autoStart = false)
    {
        return std::make_unique<EmbeddingRun>(SupportedBrowser::chrome, std::move(list), 0, autoStart,
                                              server->baseUrl(), env->defaults(), platform::Delays::uniform(0));
    }

    // Something stored before the run, to see whether it survives.
    void storeEarlierEmbeddings()
    {
        // Writes one record with the id EARLIER, plus a LastSyncHistoryCount of 7, so the failure
        // tests can check that both survive a failed run.
        EmbeddingStore store(env->defaults());
        store.replaceAll({EmbeddingData{"EARLIER", {1.0, 2.0}, "old", kNow}});
        store.flush();
        env->defaults().setInteger("LastSyncHistoryCount", 7);
    }
    QStringList storedIds()
    {
        // A fresh store over the same defaults, so the ids reflect what was saved, in stored
        // order, and not what some live store holds.
        EmbeddingStore store(env->defaults());
        QStringList ids;
        for (const EmbeddingData& d : store.getStoredEmbeddings())
            ids << d.id;
        return ids;
    }

private Q_SLOTS:
    void init()
    {
        // A new environment per test keeps defaults and data files from one test out of the next.
        env = std::make_unique<TestEnvironment>();
        clock = std::make_unique<FakeClock>(kNow);
        server = std::make_unique<FakeOllamaServer>();
        // If the server cannot listen, the test fails here before any run is built.
        QVERIFY(server->listen());
    }
    void cleanup()
    {
        server.reset();
        clock.reset();
        env.reset();
    }

    void sizeChoiceFigures_data()
    {
        // Each row gives a total and the expected count for each time range in
        // allHistoryTimeRanges order. Ranges above the total are capped at it: for 7,500 the list
        // is 1000, 5000, then 7500 four times.
        QTest::addColumn<qint64>("total");
        QTest::addColumn<QList<qint64>>("counts");
        QTest::newRow("nothing") << qint64(0) << QList<qint64>{0, 0, 0, 0, 0, 0};
        QTest::newRow("7,500") << qint64(7500) << QList<qint64>{1000, 5000, 7500, 7500, 7500, 7500};
        QTest::newRow("250,000") << qint64(250000) << QList<qint64>{1000, 5000, 10000, 50000, 100000, 250000};
    }
    void sizeChoiceFigures()
    {
        QFETCH(qint64, total);
        QFETCH(QList<qint64>, counts);
        const auto got = HistorySizeChoice::calculateTimeRangeCounts(total);
        QList<qint64> ordered;
        for (HistoryTimeRange r : allHistoryTimeRanges())
            ordered << got.value(r, -1);
        QCOMPARE(ordered, counts);
    }

    void timeEstimate_data()
    {
        // The rows show about one minute per thousand entries, rounded down, never below "1
        // minute", switching to hours at 60,000. For example, 7,500 gives 7 minutes, 100,000 gives
        // 100 minutes and prints "1h 40m", and 120,000 is exactly two hours and prints "2 hours".
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << qint64(0) << "1 minute";
        QTest::newRow("999") << qint64(999) << "1 minute";
        QTest::newRow("1,999") << qint64(1999) << "1 minute";
        QTest::newRow("5,000") << qint64(5000) << "5 minutes";
        QTest::newRow("7,500") << qint64(7500) << "7 minutes";
        QTest::newRow("59,999") << qint64(59999) << "59 minutes";
        QTest::newRow("60,000") << qint64(60000) << "1 hour";
        QTest::newRow("100,000") << qint64(100000) << "1h 40m";
        QTest::newRow("120,000") << qint64(120000) << "2 hours";
        QTest::newRow("250,000") << qint64(250000) << "4h 10m";
    }
    void timeEstimate()
    {
        QFETCH(qint64, count);
        QFETCH(QString, text);
        QCOMPARE(HistorySizeChoice::estimatedTime(count), text);
    }

    void numbersAndCardTexts()
    {
        // formatNumber follows the process-wide default locale: commas in US English, dots in
        // German.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QCOMPARE(formatNumber(12345), QStringLiteral("12,345"));
        QCOMPARE(formatNumber(0), QStringLiteral("0"));
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        QCOMPARE(formatNumber(250000), QStringLiteral("250.000"));
        // The locale is set back to US English before descriptionLine, whose texts contain grouped
        // numbers, and it stays that way for the tests that follow.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QCOMPARE(HistorySizeChoice::descriptionLine(HistoryTimeRange::count5k),
                 QStringLiteral("Process 5,000 most recent entries"));
        QCOMPARE(HistorySizeChoice::descriptionLine(HistoryTimeRange::allHistory),
                 QStringLiteral("Process complete browsing history"));
    }

    void batchCount_data()
    {
        // Batches hold 50 entries, rounded up, and there is always at least one batch: 0 gives 1,
        // 50 gives 1, 51 gives 2 and 10,000 gives 200.
        QTest::addColumn<int>("entries");
        QTest::addColumn<int>("batches");
        QTest::newRow("0") << 0 << 1;
        QTest::newRow("50") << 50 << 1;
        QTest::newRow("51") << 51 << 2;
        QTest::newRow("10,000") << 10000 << 200;
    }
    void batchCount()
    {
        QFETCH(int, entries);
        QFETCH(int, batches);
        QCOMPARE(EmbeddingRun::batchCount(entries), batches);
    }

    // 51 entries: two batches, every request in order, one record per entry, the status values.
    void successfulRunStoresEveryRecordAndCompletes()
    {
        // Seeding an earlier record shows that a successful run replaces it: the store ends with
        // exactly 51 records and no EARLIER.
        storeEarlierEmbeddings();
        const auto list = entries(51);
        auto run = makeRun(list);
        // totalBatches is checked after appear; 51 entries need ceil(51 / 50) = 2 batches.
        run->appear();
        QCOMPARE(run->totalBatches(), 2);
        QList<int> batches;
        // Records each new currentBatch value as changed fires; over two batches the expected
        // sequence is 0, 1, 2.
        connect(run.get(), &EmbeddingRun::changed, this, [&] {
            if (batches.isEmpty() || batches.last() != run->currentBatch())
                batches << run->currentBatch();
        });
        QSignalSpy done(run.get(), &EmbeddingRun::completed);
        run->startEmbeddingGeneration();
        // Generation is already under way when startEmbeddingGeneration returns.
        QVERIFY(run->isGeneratingEmbeddings());
        QVERIFY(done.wait(kWorkTimeoutMs));
        QCOMPARE(done.count(), 1);
        // completed carries one boolean argument, true on success.
        QCOMPARE(done.first().first().toBool(), true);

        QCOMPARE(batches, (QList<int>{0, 1, 2}));
        QCOMPARE(run->processedEntries(), 51);
        QCOMPARE(run->embeddingProgress(), 1.0);
        QVERIFY(run->embeddingComplete());
        QVERIFY(!run->isVerifyingSetup());
        QVERIFY(run->ollamaAvailable());
        QCOMPARE(run->modelsInstalled(), std::optional(true));
        QCOMPARE(run->verificationMessage(), QStringLiteral("Setup complete!"));
        // One embedding request per entry. The tags endpoint is requested twice in this successful
        // run, compared with once in verificationNeverFailsTheRun.
        QCOMPARE(server->requestCount("/api/embeddings"), 51);
        QCOMPARE(server->requestCount("/api/tags"), 2);
        // Every embedding request must name the model nomic-embed-text:latest in its JSON body.
        for (const auto& request : server->requests())
            if (request.path == "/api/embeddings")
                QCOMPARE(QJsonDocument::fromJson(request.body).object().value("model").toString(),
                         QStringLiteral("nomic-embed-text:latest"));

        EmbeddingStore store(env->defaults());
        const QList<EmbeddingData> stored = store.getStoredEmbeddings();
        QCOMPARE(stored.size(), 51);
        // Records are stored in list order. Each keeps the entry's idText, its visit time and its
        // enhanced text, and the vector the server derives from that text.
        for (int i = 0; i < 51; ++i) {
            QCOMPARE(stored[i].id, list[i].idText());
            QCOMPARE(stored[i].timestamp, list[i].visitTime);
            QCOMPARE(stored[i].text, EmbeddingDocument::createEnhancedEmbeddingText(list[i]));
            QCOMPARE(stored[i].embedding, FakeOllamaServer::vectorFor(stored[i].text));
        }
        // The three status values after success: EmbeddingsExist true, LastEmbeddingSync at kNow,
        // and LastSyncHistoryCount 51, replacing the seeded 7.
        QCOMPARE(env->defaults().boolValue("EmbeddingsExist"), std::optional(true));
        QCOMPARE(env->defaults().dateValue("LastEmbeddingSync"), std::optional(kNow));
        QCOMPARE(env->defaults().integerValue("LastSyncHistoryCount"), std::optional<qint64>(51));
    }

    // Once the run has completed and gone (the onboarding's screen leaves), the next store
    // made, the main window's, takes over the saved elements instead of reading them back.
    void nextStoreTakesOverTheSavedElements()
    {
        // Declared outside the block so the elements outlive both the run and the store named
        // beside.
        StoredEmbeddings saved;
        {
            // Made before the run: the run's save goes into the copy it shares.
            EmbeddingStore beside(env->defaults());
            auto run = makeRun(entries(51));
            QSignalSpy done(run.get(), &EmbeddingRun::completed);
            run->startEmbeddingGeneration();
            QVERIFY(done.wait(kWorkTimeoutMs));
            // Taken while beside is still alive, right after the run has saved.
            saved = beside.elements();
        }
        QCOMPARE(saved.size(), 51);
        // A store created after the block sees all 51 records without any further save.
        EmbeddingStore next(env->defaults());
        QCOMPARE(next.count(), 51);
        // Index 50 is the last of the 51 records.
        QCOMPARE(next.elements().vector(50), saved.vector(50)); // the same memory: nothing read back
        QCOMPARE(next.getStoredEmbeddings().last().id, saved.id(50));
    }

    void failedRequestStopsTheRunAndStoresNothing()
    {
        storeEarlierEmbeddings();
        // The third embedding request fails, so two entries are processed and exactly three
        // requests are sent.
        server->failEmbeddingAt(3);
        auto run = makeRun(entries(10));
        run->appear();
        QSignalSpy done(run.get(), &EmbeddingRun::completed);
        run->startEmbeddingGeneration();
        // Failure is reported asynchronously and completed never fires, so the test polls the
        // error message.
        QTRY_VERIFY_WITH_TIMEOUT(run->errorMessage().has_value(), kWorkTimeoutMs);
        QCOMPARE(server->requestCount("/api/embeddings"), 3);
        QCOMPARE(run->processedEntries(), 2);
        QVERIFY(!run->isGeneratingEmbeddings());
        QVERIFY(run->errorMessage()->startsWith(QStringLiteral("Failed to generate embeddings: ")));
        QCOMPARE(done.count(), 0);
        // A failed run leaves the earlier record, the count of 7 and the missing EmbeddingsExist
        // key exactly as they were.
        QCOMPARE(storedIds(), QStringList{"EARLIER"});
        QCOMPARE(env->defaults().integerValue("LastSyncHistoryCount"), std::optional<qint64>(7));
        QVERIFY(!env->defaults().contains("EmbeddingsExist"));

        // Try Again starts from the first entry and can succeed.
        run->retry();
        // retry resets progress and clears the error before it returns, and it starts again at the
        // first entry.
        QCOMPARE(run->processedEntries(), 0);
        QVERIFY(!run->errorMessage());
        QVERIFY(done.wait(kWorkTimeoutMs));
        QCOMPARE(done.count(), 1);
        // The failed run sent nothing after its third request: the log holds its three
        // prompts, then the new run's ten from the first entry on.
        QStringList expected;
        for (int i : {0, 1, 2, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9})
            expected << EmbeddingDocument::createEnhancedEmbeddingText(run->historyData()[i]);
        QCOMPARE(server->embeddedPrompts(), expected);
        // The successful retry replaces EARLIER with the ten new records.
        QCOMPARE(storedIds().size(), 10);
    }

    void failuresOfEveryKind_data()
    {
        // Four failures: a 500 status, a body that is not JSON, an embedding that is not an array,
        // and a nullopt status, which the row names as a dropped connection.
        QTest::addColumn<std::optional<int>>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("status 500") << std::optional(500) << QByteArray("{}");
        QTest::newRow("not JSON") << std::optional(200) << QByteArray("nonsense");
        QTest::newRow("no vector") << std::optional(200) << QByteArray("{\"embedding\":\"x\"}");
        QTest::newRow("connection dropped") << std::optional<int>() << QByteArray();
    }
    void failuresOfEveryKind()
    {
        QFETCH(std::optional<int>, status);
        QFETCH(QByteArray, body);
        server->setEmbeddingAnswer(FakeOllamaServer::Answer{status, body});
        auto run = makeRun(entries(3));
        run->startEmbeddingGeneration();
        QTRY_VERIFY_WITH_TIMEOUT(run->errorMessage().has_value(), kWorkTimeoutMs);
        // The message must carry some reason after the fixed prefix, not just the prefix itself.
        QVERIFY(run->errorMessage()->size() > EmbeddingRun::kFailurePrefix.size());
        // The first entry only (the network layer may resend a request whose connection closed).
        QCOMPARE(QSet<QString>(server->embeddedPrompts().cbegin(), server->embeddedPrompts().cend()).size(), 1);
        // No entry counts as processed when the first request fails.
        QCOMPARE(run->processedEntries(), 0);
        QVERIFY(!env->defaults().contains("EmbeddingsExist"));
    }

    void recordsThatCannotBeStoredFailTheRun()
    {
        storeEarlierEmbeddings();
        // A number JSON can carry but a double cannot hold reads as infinity.
        server->setEmbeddingAnswer(FakeOllamaServer::Answer{200, "{\"embedding\":[1e999, 0.5]}"});
        auto run = makeRun(entries(2));
        QSignalSpy done(run.get(), &EmbeddingRun::completed);
        run->startEmbeddingGeneration();
        // Waits for either outcome so that a wrong success ends the wait at once instead of
        // running into the timeout.
        QTRY_VERIFY_WITH_TIMEOUT(run->errorMessage().has_value() || run->embeddingComplete(), kWorkTimeoutMs);
        QVERIFY2(run->errorMessage().has_value(), "the run must not report success");
        QVERIFY(run->errorMessage()->startsWith(EmbeddingRun::kFailurePrefix));
        QVERIFY(!run->embeddingComplete());
        QCOMPARE(storedIds(), QStringList{"EARLIER"});
        QVERIFY(!env->defaults().contains("EmbeddingsExist"));

        // A later good run is the first and only success reported.
        server->setEmbeddingAnswer(std::nullopt);
        run->retry();
        QVERIFY(done.wait(kWorkTimeoutMs));
        // Only one success is ever reported, and the two new records replace EARLIER.
        QCOMPARE(done.count(), 1);
        QCOMPARE(storedIds().size(), 2);
    }

    // The store cannot be written (its folder's name is taken by a file): the run fails with
    // the system's reason, writes no status value and reports no success; once the folder can
    // be made, Try Again stores everything.
    void storeThatCannotBeWrittenFailsTheRun()
    {
        // The folder is the directory that holds the store's data file.
        const QString folder = QFileInfo(env->defaults().dataFilePath(EmbeddingStore::kKey)).absolutePath();
        {
            // A plain file is created at the folder's path so the folder cannot be made; the block
            // closes the file before the run starts.
            QFile blocker(folder);
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        auto run = makeRun(entries(3));
        QSignalSpy done(run.get(), &EmbeddingRun::completed);
        run->startEmbeddingGeneration();
        QTRY_VERIFY_WITH_TIMEOUT(run->errorMessage().has_value() || run->embeddingComplete(), kWorkTimeoutMs);
        // The reason is the system text for ENOTDIR, the error raised when a path component is a
        // file, after the failure prefix.
        QCOMPARE(run->errorMessage(),
                 std::optional(EmbeddingRun::kFailurePrefix + QString::fromLocal8Bit(std::strerror(ENOTDIR))));
        QVERIFY(!run->embeddingComplete());
        QVERIFY(!run->isGeneratingEmbeddings());
        QVERIFY(!env->defaults().contains("EmbeddingsExist"));
        QVERIFY(!env->defaults().contains("LastSyncHistoryCount"));
        QVERIFY(!env->defaults().contains("LastEmbeddingSync"));
        // No tags request follows when the store could not be written.
        QCOMPARE(server->requestCount("/api/tags"), 0);

        // Removing the blocking file lets the retry create the folder.
        QVERIFY(QFile::remove(folder));
        run->retry();
        QVERIFY(done.wait(kWorkTimeoutMs));
        QCOMPARE(done.count(), 1);
        QCOMPARE(storedIds().size(), 3);
        QCOMPARE(env->defaults().boolValue("EmbeddingsExist"), std::optional(true));
        QCOMPARE(env->defaults().integerValue("LastSyncHistoryCount"), std::optional<qint64>(3));
    }

    // The settings file cannot be written (its name is taken by a folder): the stored
    // records alone do not make a success.
    void settingsThatCannotBeWrittenFailTheRun()
    {
        const QString ini = env->root() + QStringLiteral("/blocked.ini");
        // mkpath creates a directory at the settings file's path, so UserDefaults cannot write
        // that file.
        QVERIFY(QDir().mkpath(ini));
        platform::UserDefaults blocked(ini);
        // Built directly, not through makeRun, because it needs the blocked defaults instead of
        // the environment's.
        EmbeddingRun run(SupportedBrowser::chrome, entries(2), 0, false, server->baseUrl(), blocked,
                         platform::Delays::uniform(0));
        QSignalSpy done(&run, &EmbeddingRun::completed);
        run.startEmbeddingGeneration();
        QTRY_VERIFY_WITH_TIMEOUT(run.errorMessage().has_value() || run.embeddingComplete(), kWorkTimeoutMs);
        QCOMPARE(
            run.errorMessage(),
            std::optional(EmbeddingRun::kFailurePrefix + QStringLiteral("The settings file could not be written.")));
        QVERIFY(!run.embeddingComplete());
        // The records are stored, yet no tags request is made and no completion is reported.
        QCOMPARE(server->requestCount("/api/tags"), 0);
        QCOMPARE(done.count(), 0);
    }

    // The disk has room for the store but not for the settings: the run fails with the
    // settings' message. Once room is made, Try Again embeds and stores everything again,
    // writes the settings and completes.
    void settingsWrittenOnceThereIsRoom()
    {
        platform::UserDefaults& defaults = env->defaults();
        // Settings larger than the store of one entry, so that only they find no room.
        defaults.setString(platform::DefaultsKey::supabaseAnonKey, QString(64 * 1024, u'k'));
        // sync writes the large key out, so the file size read next includes it.
        QVERIFY(defaults.sync());
        // room is the settings file's present size, used below as the cap on how far a file may
        // grow.
        const qint64 room = QFileInfo(defaults.fileName()).size();
        auto run = makeRun(entries(1));
        QSignalSpy done(run.get(), &EmbeddingRun::completed);
        {
            // While the limit is in scope, the store of one entry fits under the cap, but the
            // settings file cannot grow past its present size to take the status values. The scope
            // ends before the retry, so the retry writes freely.
            const FileSizeLimit limit{rlim_t(room)};
            run->startEmbeddingGeneration();
            QTRY_VERIFY_WITH_TIMEOUT(run->errorMessage().has_value() || run->embeddingComplete(), kWorkTimeoutMs);
        }
        QCOMPARE(
            run->errorMessage(),
            std::optional(EmbeddingRun::kFailurePrefix + QStringLiteral("The settings file could not be written.")));
        // The record stored by the failed run stays on disk.
        QCOMPARE(storedIds().size(), 1);

        run->retry();
        QVERIFY(done.wait(kWorkTimeoutMs));
        QCOMPARE(done.count(), 1);
        QVERIFY(run->embeddingComplete());
        QCOMPARE(run->errorMessage(), std::nullopt);
        // Two prompts in total: the retry embeds the single entry again.
        QCOMPARE(server->embeddedPrompts().size(), 2);
        // What the file on the disk holds.
        QFile file(defaults.fileName());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Decodes the raw file to check what it holds; settingsformat keeps each value as typed
        // text such as "bool:true" or "int:1".
        const QSettings::SettingsMap stored = platform::settingsformat::decode(file.readAll());
        QCOMPARE(stored.value("EmbeddingsExist"), "bool:true");
        QCOMPARE(stored.value("LastSyncHistoryCount"), "int:1");
    }

    // A browser without history (or the size 0): the run completes without a request. Where
    // no list is stored yet (or an empty one), it stores the empty list and the status values,
    // so the chat and the background sync can start; what else is stored stays, with the
    // status values as they were.
    void runOverNoEntries_data()
    {
        QTest::addColumn<QByteArray>("storedBefore"); // empty: nothing stored
        QTest::addColumn<bool>("stores");
        // An empty storedBefore means nothing is seeded.
        QTest::newRow("first run") << QByteArray() << true;
        QTest::newRow("empty list stored before") << QByteArray("[]") << true;
        QTest::newRow("embeddings stored before") << QByteArray("earlier") << false;
        QTest::newRow("unreadable value stored before") << QByteArray("{\"not\": \"a list\"}") << false;
    }
    void runOverNoEntries()
    {
        QFETCH(QByteArray, storedBefore);
        QFETCH(bool, stores);
        // "earlier" is the marker for storing real records and a count; any other non-empty text
        // is stored raw under the store's key.
        if (storedBefore == "earlier")
            storeEarlierEmbeddings();
        else if (!storedBefore.isEmpty())
            QVERIFY(env->defaults().setDataValue(EmbeddingStore::kKey, storedBefore));
        // Snapshots taken before the run, compared against the defaults afterwards in the rows
        // that must not store.
        const std::optional<QByteArray> before = env->defaults().dataValue(EmbeddingStore::kKey);
        const std::optional<qint64> countBefore = env->defaults().integerValue("LastSyncHistoryCount");

        // An empty list, not nullopt, so the run has its entries and does not wait for more.
        auto run = makeRun(QList<AdvancedBrowsingEntry>{});
        run->appear();
        // batchCount(0) gives one batch even with no entries.
        QCOMPARE(run->totalBatches(), 1);
        QSignalSpy done(run.get(), &EmbeddingRun::completed);
        run->startEmbeddingGeneration();
        QVERIFY(done.wait(kWorkTimeoutMs));
        QCOMPARE(done.count(), 1);
        QCOMPARE(done.first().first().toBool(), true);
        QVERIFY(run->embeddingComplete());
        QVERIFY(!run->errorMessage());
        // With no entries, currentBatch ends at 1 while progress stays at 0.0 rather than 1.0.
        QCOMPARE(run->currentBatch(), 1);
        QCOMPARE(run->embeddingProgress(), 0.0);
        QCOMPARE(server->requestCount("/api/embeddings"), 0);

        if (stores) {
            // A first run, or a run over a stored empty list, stores the text "[]" and all three
            // status values.
            QCOMPARE(env->defaults().dataValue(EmbeddingStore::kKey), std::optional(QByteArray("[]")));
            QCOMPARE(env->defaults().boolValue("EmbeddingsExist"), std::optional(true));
            QCOMPARE(env->defaults().integerValue("LastSyncHistoryCount"), std::optional<qint64>(0));
            QCOMPARE(env->defaults().dateValue("LastEmbeddingSync"), std::optional(kNow));
        } else {
            // Otherwise the stored bytes stay identical and no status value is added or changed.
            QCOMPARE(env->defaults().dataValue(EmbeddingStore::kKey), before);
            QVERIFY(!env->defaults().contains("EmbeddingsExist"));
            QVERIFY(!env->defaults().contains("LastEmbeddingSync"));
            QCOMPARE(env->defaults().integerValue("LastSyncHistoryCount"), countBefore);
        }
    }

    void verificationNeverFailsTheRun()
    {
        // The tags endpoint answers 503. The run still completes, marks the server unavailable and
        // ends on "Setup complete!" without ever showing "Verifying AI models...".
        server->setTagsAnswer(FakeOllamaServer::Answer{503, "down"});
        auto run = makeRun(entries(1));
        QSignalSpy done(run.get(), &EmbeddingRun::completed);
        QStringList messages;
        connect(run.get(), &EmbeddingRun::changed, this, [&] {
            if (messages.isEmpty() || messages.last() != run->verificationMessage())
                messages << run->verificationMessage();
        });
        run->startEmbeddingGeneration();
        QVERIFY(done.wait(kWorkTimeoutMs));
        QVERIFY(!run->ollamaAvailable());
        QVERIFY(!messages.contains(QStringLiteral("Verifying AI models...")));
        QCOMPARE(messages.last(), QStringLiteral("Setup complete!"));
        // A single tags request, compared with two when the server answers normally.
        QCOMPARE(server->requestCount("/api/tags"), 1);
    }

    void autoStartAndEntriesThatArriveLater()
    {
        // autoStart with no list: after appear the run waits for entries instead of sending any
        // request.
        auto run = makeRun(std::nullopt, true);
        run->appear();
        QSignalSpy done(run.get(), &EmbeddingRun::completed);
        QTRY_VERIFY_WITH_TIMEOUT(run->isWaitingForEntries(), kWorkTimeoutMs);
        QVERIFY(!run->isGeneratingEmbeddings());
        QCOMPARE(server->requestCount("/api/embeddings"), 0);
        // setEntries sets the total at once, ends the wait and lets the run start on its own, with
        // no further call from the test.
        run->setEntries(entries(4));
        QCOMPARE(run->totalCount(), 4);
        QVERIFY(!run->isWaitingForEntries());
        QVERIFY(done.wait(kWorkTimeoutMs));
        QCOMPARE(server->requestCount("/api/embeddings"), 4);
    }
};

// Runs without a GUI but with an event loop, which the signal spies and the network requests
// depend on.
QTEST_GUILESS_MAIN(TestEmbeddingRun)
#include "tst_embedding_run.moc"
