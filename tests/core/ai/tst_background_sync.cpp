/*
 * Tests the background sync of embeddings: starting, stopping and toggling its timer, storing and
 * reading its interval, and what one tick does with the visits made since the last embedding
 * stamp. Most tests build an EngineFixture, pin time with a FakeClock at kNow, prepare the model
 * with setUp and run one tick through tick(), which waits for tickFinished. Each test then checks
 * four things: the printed lines, the values left in the fixture's defaults, the store's elements
 * in memory and on disk, and how many requests reached the fake model server. A visit counts as
 * new only when it is strictly later than the stamp, and the stamp moves only after a run has
 * stored every new visit.
 */
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "AiTestSupport.h"
#include "EmbeddingStoreTestSupport.h"
#include "core/ai/BackgroundSync.h"
#include "core/ai/EmbeddingDocument.h"
#include "core/ai/EmbeddingJson.h"
#include "core/ai/EmbeddingStore.h"
#include "core/history/UrlHelpers.h"
#include "core/state/HistoryLoading.h"
#include "fakes/FakeClock.h"
#include "fakes/FileSizeLimit.h"
#include "fakes/WaitBounds.h"

using namespace quorvi;
using namespace quorvi::testing;

namespace {
// A fixed instant for every FakeClock, so the stamps a run writes can be compared for equality.
const Timestamp kNow = Timestamp::fromUnixSeconds(1.8e9);
// One hour before kNow; rows made a minute before kNow are therefore new, and rows at or before
// this instant are not.
const Timestamp kLastRun = kNow.addSeconds(-3600);

// A reader that counts its history reads and notes any made on the GUI thread.
class CountingReader : public BrowserReader {
public:
    // Kept by the detector and shared with every reader it hands out, so the totals outlive each
    // short-lived reader; atomic because reads happen on pool threads.
    struct Counters {
        std::atomic<int> reads = 0;
        std::atomic<bool> readOnGuiThread = false;
    };
    CountingReader(std::unique_ptr<BrowserReader> inner, std::shared_ptr<Counters> counters)
        : m_inner(std::move(inner))
        , m_counters(std::move(counters))
    {
    }
    // Listing profiles is forwarded unchanged and not counted; only history reads are.
    QList<BrowserProfile> getAllProfiles() const override { return m_inner->getAllProfiles(); }
    HistoryReadResult readHistory(const BrowserProfile& profile, qint64 limit, qint64 offset) const override
    {
        // Counted before forwarding, so a read is counted whatever the inner reader returns.
        ++m_counters->reads;
        // The application object's thread stands for the GUI thread; a test asserts this flag
        // stays false.
        if (QThread::currentThread() == QCoreApplication::instance()->thread())
            m_counters->readOnGuiThread = true;
        return m_inner->readHistory(profile, limit, offset);
    }

private:
    std::unique_ptr<BrowserReader> m_inner;
    std::shared_ptr<Counters> m_counters;
};

// A detector whose readers all wrap the fake detector's readers and add to the one shared set of
// counters.
class CountingDetector : public FakeBrowserDetector {
public:
    std::unique_ptr<BrowserReader> getBrowserReader(SupportedBrowser browser) const override
    {
        return std::make_unique<CountingReader>(FakeBrowserDetector::getBrowserReader(browser), counters);
    }
    std::shared_ptr<CountingReader::Counters> counters = std::make_shared<CountingReader::Counters>();
};

// The identifiers of the stored elements, each as often as it is stored.
QStringList storedIds(EmbeddingStore& store)
{
    // Duplicates are kept on purpose: a visit stored twice makes the list longer than the set of
    // its identifiers.
    QStringList ids;
    for (const EmbeddingData& d : store.getStoredEmbeddings())
        ids << d.id;
    return ids;
}
} // namespace

class TestBackgroundSync : public QObject {
    Q_OBJECT
private:
    // Chrome (selected) with `rows` in one profile and Edge (not selected) with more; the
    // model server tested and embeddings present.
    static MainWindowModel& setUp(EngineFixture& f, const QList<BrowsingEntry>& rows)
    {
        // Rows given here are the only ones a tick may embed.
        f.detector.addProfile(SupportedBrowser::chrome, "Default", "/p/chrome/Default", rows);
        // Five Edge rows at kNow would be new if read, so a result of three stored elements shows
        // that the unselected browser was skipped.
        f.detector.addProfile(SupportedBrowser::edge, "Default", "/p/edge/Default", makeRows(5, kNow, "https://edge/"));
        MainWindowModel& m = f.makeModel();
        // Both browsers are known to the history state, while the selection below names only
        // Chrome.
        m.historyState().setAllBrowserData({BrowserHistoryData{SupportedBrowser::chrome, 1, 0, {}, true},
                                            BrowserHistoryData{SupportedBrowser::edge, 1, 0, {}, true}});
        m.historyState().setSelectedBrowserProfiles({"Chrome"});
        // Embeddings present and the server available are the two guards a tick needs; without
        // either it returns without doing anything.
        m.aiState().setHasEmbeddings(true);
        m.aiState().setOllamaAvailable(true);
        // The stamp that decides which visits are new.
        m.aiState().setLastEmbeddingSync(kLastRun);
        return m;
    }

    // Waits for one whole tick, however long the run takes.
    static void tick(EngineFixture& f)
    {
        // The spy exists before the call because a tick can finish inside performBackgroundSync;
        // then the signal is already recorded and no wait is needed.
        QSignalSpy done(&f.engine().backgroundSync(), &BackgroundSync::tickFinished);
        f.engine().backgroundSync().performBackgroundSync();
        // A failed wait returns from this helper only; the calling test records the failure and
        // goes on.
        if (done.isEmpty())
            QVERIFY(done.wait(kWorkTimeoutMs));
    }

    // Three visits after the last run, one exactly at it, one before.
    static QList<BrowsingEntry> threeNewRows()
    {
        // Three visits a minute before kNow: later than the stamp, so new.
        QList<BrowsingEntry> rows = makeRows(3, kNow.addSeconds(-60), "https://docs.example/guide/");
        // Exactly at the stamp: not new, since only later visits count.
        rows.append(BrowsingEntry{"https://at.example/", "At", kLastRun, 1, "Default"});
        // One second before the stamp: not new.
        rows.append(BrowsingEntry{"https://old.example/", "Old", kLastRun.addSeconds(-1), 1, "Default"});
        return rows;
    }

private Q_SLOTS:
    // A fixed time zone and language keep the printed texts and dates the same on every machine.
    void initTestCase() { useBerlinTimeAndEnglish(); }

    void startStopAndSwitch()
    {
        EngineFixture f;
        FakeClock clock(kNow);
        MainWindowModel& m = f.makeModel();
        EmbeddingEngine& engine = m.embeddingEngine();
        // Seconds: 120 becomes a timer of 120000 ms, printed as 2 minutes.
        m.aiState().setBackgroundSyncInterval(120);
        engine.startBackgroundSync();
        QVERIFY(m.aiState().backgroundSyncTimer());
        QCOMPARE(m.aiState().backgroundSyncTimer()->interval(), 120000);
        QVERIFY(m.aiState().backgroundSyncTimer()->isActive());
        // Starting stamps the last check with the clock's time.
        QCOMPARE(m.aiState().lastBackgroundCheck(), std::optional(kNow));
        QPointer<QTimer> first = m.aiState().backgroundSyncTimer();

        // The timer kept by the QPointer is compared below, and the last check is still kNow
        // although the clock moved by 5 seconds.
        clock.advance(5); // a second start changes nothing
        engine.startBackgroundSync();
        QCOMPARE(m.aiState().backgroundSyncTimer(), first);
        QCOMPARE(m.aiState().lastBackgroundCheck(), std::optional(kNow));

        engine.stopBackgroundSync();
        QVERIFY(!m.aiState().backgroundSyncTimer());
        QCOMPARE(f.env.takePrinted(),
                 QStringList({"Background sync started - will check for new history every 2 minutes",
                              "Background sync stopped"}));

        // Switch on while no embeddings exist: stopped, and stored.
        m.aiState().setIsBackgroundSyncEnabled(false);
        // The switch is stored and turned on, but with no embeddings no timer is started.
        engine.toggleBackgroundSync();
        QVERIFY(m.aiState().isBackgroundSyncEnabled());
        QVERIFY(!m.aiState().backgroundSyncTimer());
        QCOMPARE(f.env.defaults().boolValue("BackgroundSyncEnabled"), std::optional(true));
        m.aiState().setHasEmbeddings(true);
        // Now that embeddings exist, switching off stores false.
        engine.toggleBackgroundSync(); // off
        QCOMPARE(f.env.defaults().boolValue("BackgroundSyncEnabled"), std::optional(false));
        // Starting is refused while the stored switch is off.
        engine.startBackgroundSync(); // the switch is off
        QVERIFY(!m.aiState().backgroundSyncTimer());
        engine.toggleBackgroundSync(); // on, with embeddings
        QVERIFY(m.aiState().backgroundSyncTimer());
        QCOMPARE(f.env.takePrinted(),
                 QStringList({"Background sync stopped", "Background sync stopped",
                              "Background sync started - will check for new history every 2 minutes"}));
    }

    // The interval is stored even when no timer runs, and changing it while a timer runs restarts
    // the timer.
    void intervalChange()
    {
        EngineFixture f;
        FakeClock clock(kNow);
        MainWindowModel& m = f.makeModel();
        EmbeddingEngine& engine = m.embeddingEngine();
        // No printed line, since no timer was stopped or started.
        engine.setBackgroundSyncInterval(90); // no timer: only stored
        QCOMPARE(f.env.defaults().doubleValue("BackgroundSyncInterval"), std::optional(90.0));
        QVERIFY(f.env.printed().isEmpty());
        m.aiState().setHasEmbeddings(true);
        // The stored 90 seconds is printed as 1 minute: 90 / 60 is 1.5, shown as 1.
        engine.startBackgroundSync();
        clock.advance(30);
        // A running timer is stopped and started again at 1800 s (1800000 ms, 30 minutes), and the
        // last check is stamped again at kNow + 30.
        engine.setBackgroundSyncInterval(1800);
        QCOMPARE(m.aiState().backgroundSyncTimer()->interval(), 1800000);
        QCOMPARE(m.aiState().lastBackgroundCheck(), std::optional(kNow.addSeconds(30)));
        QCOMPARE(f.env.takePrinted(),
                 QStringList({"Background sync started - will check for new history every 1 minutes",
                              "Background sync stopped",
                              "Background sync started - will check for new history every 30 minutes"}));
        // The restart checks for embeddings again; without them only the stop happens.
        m.aiState().setHasEmbeddings(false); // a running timer is stopped but not started again
        engine.setBackgroundSyncInterval(600);
        QVERIFY(!m.aiState().backgroundSyncTimer());
        QCOMPARE(f.env.takePrinted(), QStringList({"Background sync stopped"}));
    }

    // A window starts with the interval the user chose last; anything stored that is not
    // one of the offered intervals gives the default of 5 minutes.
    void storedIntervalIsReadAtStart_data()
    {
        // The value put in the defaults before the window is made, and the interval the window
        // should then hold.
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<double>("interval");
        QTest::newRow("nothing stored") << QVariant() << 300.0;
        QTest::newRow("2 minutes") << QVariant(120.0) << 120.0;
        QTest::newRow("1 hour") << QVariant(3600.0) << 3600.0;
        // Even a text holding an offered number is not taken: the reader wants a number.
        QTest::newRow("as text") << QVariant(QStringLiteral("1800")) << 300.0; // another kind reads as absent
        // A positive number is still refused unless it is one of the offered intervals.
        QTest::newRow("not offered") << QVariant(90.0) << 300.0;
        QTest::newRow("zero") << QVariant(0.0) << 300.0;
        QTest::newRow("negative") << QVariant(-600.0) << 300.0;
        QTest::newRow("not a number") << QVariant(QStringLiteral("soon")) << 300.0;
        QTest::newRow("wrong kind") << QVariant(true) << 300.0;
    }
    void storedIntervalIsReadAtStart()
    {
        QFETCH(QVariant, stored);
        QFETCH(double, interval);
        EngineFixture f;
        // Each kind is stored with its own typed setter; an invalid QVariant stores nothing, which
        // is the "nothing stored" row.
        if (stored.typeId() == QMetaType::Double)
            f.env.defaults().setDouble("BackgroundSyncInterval", stored.toDouble());
        else if (stored.typeId() == QMetaType::QString)
            f.env.defaults().setString("BackgroundSyncInterval", stored.toString());
        else if (stored.typeId() == QMetaType::Bool)
            f.env.defaults().setBool("BackgroundSyncInterval", stored.toBool());
        MainWindowModel& m = f.makeModel();
        QCOMPARE(m.aiState().backgroundSyncInterval(), interval);
        // The stored value is left as it is.
        QCOMPARE(f.env.defaults().contains("BackgroundSyncInterval"), stored.isValid());
    }

    // The interval chosen in one window is written to the defaults that every later window reads.
    void chosenIntervalReachesTheNextWindow()
    {
        EngineFixture f;
        f.makeModel().embeddingEngine().setBackgroundSyncInterval(1800);
        // A new window beside the first one.
        MainWindowModel other(std::nullopt, {}, 0, fakeServices(f.detector, f.env));
        QCOMPARE(other.aiState().backgroundSyncInterval(), 1800.0);
        // The next launch (the first window gone), whose timer runs at the chosen interval.
        MainWindowModel& next = f.makeModel();
        QCOMPARE(next.aiState().backgroundSyncInterval(), 1800.0);
        next.aiState().setHasEmbeddings(true);
        next.embeddingEngine().startBackgroundSync();
        QCOMPARE(next.aiState().backgroundSyncTimer()->interval(), 1800000);
        // Stopped so that no timer outlives the test.
        next.embeddingEngine().stopBackgroundSync();
    }

    // Sync switched off stays off in the next window (and is not started there).
    void switchedOffSyncStaysOff()
    {
        // Sync starts out enabled. Switching it off is stored, the next window reads it and
        // refuses to start, and switching back on is stored for the window after that.
        EngineFixture f;
        MainWindowModel& first = f.makeModel();
        QVERIFY(first.aiState().isBackgroundSyncEnabled());
        first.embeddingEngine().toggleBackgroundSync();
        MainWindowModel& next = f.makeModel();
        QVERIFY(!next.aiState().isBackgroundSyncEnabled());
        next.aiState().setHasEmbeddings(true);
        next.embeddingEngine().startBackgroundSync();
        QVERIFY(!next.aiState().backgroundSyncTimer());
        next.embeddingEngine().toggleBackgroundSync();
        QVERIFY(f.makeModel().aiState().isBackgroundSyncEnabled());
    }

    void tickGuardLeavesNoTrace()
    {
        // Each guard is tried alone: first without embeddings, then without the server.
        for (int variant = 0; variant < 2; ++variant) {
            EngineFixture f;
            MainWindowModel& m = setUp(f, threeNewRows());
            if (variant == 0)
                m.aiState().setHasEmbeddings(false);
            else
                m.aiState().setOllamaAvailable(false);
            // Called directly rather than through tick(): a tick stopped by a guard is not
            // expected to report an end, so nothing would be waited for.
            m.embeddingEngine().backgroundSync().performBackgroundSync();
            // Lets any queued work run before checking that nothing happened.
            QCoreApplication::processEvents();
            QVERIFY(f.env.printed().isEmpty());
            // The guard returns before the last check is stamped, before the defaults are touched
            // and before any reader is asked for.
            QVERIFY(!m.aiState().lastBackgroundCheck());
            QVERIFY(!f.env.defaults().contains("LastBackgroundSync"));
            QCOMPARE(f.detector.readerCalls, 0);
        }
    }

    // Without an embedding stamp no visit counts as new, yet the run still completes and stamps
    // the background check.
    void tickWithoutALastRunFindsNothing()
    {
        EngineFixture f;
        FakeClock clock(kNow);
        MainWindowModel& m = setUp(f, threeNewRows());
        m.aiState().setLastEmbeddingSync(std::nullopt);
        tick(f);
        QCOMPARE(f.env.printed(),
                 QStringList({"Starting background sync check...", "Background sync completed - found 0 new entries"}));
        QCOMPARE(m.aiState().newEntriesSinceLastSync(), 0);
        QCOMPARE(f.env.defaults().dateValue("LastBackgroundSync"), std::optional(kNow));
        QCOMPARE(m.aiState().lastBackgroundCheck(), std::optional(kNow));
        // Nothing new means no request reaches the model server.
        QCOMPARE(f.server.requestCount("/api/embeddings"), 0);
    }

    void tickEmbedsTheNewVisitsOfSelectedBrowsers()
    {
        EngineFixture f;
        FakeClock clock(kNow);
        MainWindowModel& m = setUp(f, threeNewRows());
        // Time passes while the model server works.
        connect(&f.server, &FakeOllamaServer::requestReceived, this, [&clock] { clock.advance(20); });
        tick(f);
        QCOMPARE(f.env.printed(),
                 QStringList({"Starting background sync check...", "Generating embeddings for 3 new entries...",
                              "Successfully generated embeddings for 3 new entries",
                              "Background sync completed - found 3 new entries"}));
        // Stamped with the time the run read the histories, so later visits are found next time.
        QCOMPARE(m.aiState().lastEmbeddingSync(), std::optional(kNow));
        QCOMPARE(f.env.defaults().dateValue("LastEmbeddingSync"), std::optional(kNow));
        QCOMPARE(f.env.defaults().dateValue("LastBackgroundSync"), std::optional(kNow));
        QCOMPARE(m.aiState().newEntriesSinceLastSync(), 3);

        // Elements are stored in the order of the rows, so index i of the store matches index i of
        // the rows.
        const QList<EmbeddingData> stored = m.embeddingEngine().store().getStoredEmbeddings();
        QCOMPARE(stored.size(), 3);
        const QList<BrowsingEntry> rows = threeNewRows();
        for (int i = 0; i < 3; ++i) {
            // The identifier is built the way the sync builds it: browser name, profile path, row,
            // title, domain and category.
            const QString domain = extractDomain(rows[i].url);
            const AdvancedBrowsingEntry e
                = makeEntry("Chrome", "/p/chrome/Default", rows[i], rows[i].title, domain, categorizeURL(rows[i].url));
            QCOMPARE(stored[i].id, e.idText());
            QCOMPARE(stored[i].timestamp, rows[i].visitTime);
            // The stored text is exactly the prompt sent to the server for that visit, in the same
            // order.
            QCOMPARE(stored[i].text, f.server.embeddedPrompts()[i]);
            QVERIFY(stored[i].text.endsWith(QStringLiteral("Full URL: ") + rows[i].url + QLatin1Char('.')));
            QVERIFY(stored[i].text.contains(QStringLiteral("Browser: Chrome.")));
        }
    }

    void failedRequestEndsTheRunWithoutTheStamp()
    {
        EngineFixture f;
        FakeClock clock(kNow);
        MainWindowModel& m = setUp(f, threeNewRows());
        // The second request fails: the first visit is stored, and the run stops before a third
        // request.
        f.server.failEmbeddingAt(2);
        tick(f);
        QCOMPARE(
            f.env.printed(),
            QStringList({"Starting background sync check...", "Generating embeddings for 3 new entries...",
                         "Failed to generate embeddings for new entries: The model server answered with status 500",
                         "Background sync completed - found 3 new entries"}));
        QCOMPARE(m.embeddingEngine().store().count(), 1);
        // The stamp stays at kLastRun, so the next tick reads all three visits again.
        QCOMPARE(m.aiState().lastEmbeddingSync(), std::optional(kLastRun));
        QVERIFY(!f.env.defaults().contains("LastEmbeddingSync"));
        QCOMPARE(f.env.defaults().dateValue("LastBackgroundSync"), std::optional(kNow));
        QCOMPARE(f.server.requestCount("/api/embeddings"), 2);

        // The next tick embeds the visits that were not stored; the one that was is not stored again.
        f.env.takePrinted();
        tick(f);
        // Three, not four: the visit stored before the failure is recognised and skipped.
        QCOMPARE(m.embeddingEngine().store().count(), 3);
        QCOMPARE(m.aiState().lastEmbeddingSync(), std::optional(kNow));
    }

    // The disk has room for the settings but not for another element: the run ends as a
    // failed request does, the visits stay new, and the next tick with room stores them.
    void visitsTheStoreCouldNotWriteStayNew()
    {
        EngineFixture f;
        FakeClock clock(kNow);
        MainWindowModel& m = setUp(f, threeNewRows());
        EmbeddingStore& store = m.embeddingEngine().store();
        // One element written and flushed gives the file a known size.
        QVERIFY(store.replaceAll({{"OLD", FakeOllamaServer::vectorFor("old"), "old", kLastRun.addSeconds(-60)}}));
        store.flush();
        {
            // The limit is the file's current size, so any write that grows the store fails with
            // EFBIG; it is lifted when the scope ends.
            const FileSizeLimit limit(rlim_t(QFileInfo(f.env.defaults().dataFilePath(EmbeddingStore::kKey)).size()));
            tick(f);
        }
        // The reason text is the system's message for EFBIG, as the store prints it.
        const QString reason = QString::fromLocal8Bit(std::strerror(EFBIG));
        QCOMPARE(
            f.env.takePrinted(),
            QStringList({"Starting background sync check...", "Generating embeddings for 3 new entries...",
                         "Stored embeddings could not be written (" + reason + "); 1 new element was not stored",
                         "Failed to generate embeddings for new entries: The embedding could not be stored: " + reason,
                         "Background sync completed - found 3 new entries"}));
        // The first element could not be stored, which ends the run after one request.
        QCOMPARE(f.server.requestCount("/api/embeddings"), 1);
        // The element that could not be written is not kept in memory either.
        QCOMPARE(store.count(), 1);
        QCOMPARE(m.aiState().lastEmbeddingSync(), std::optional(kLastRun));
        QVERIFY(!f.env.defaults().contains("LastEmbeddingSync"));
        QCOMPARE(f.env.defaults().dateValue("LastBackgroundSync"), std::optional(kNow));

        // With no limit in place the three visits are still new: 1 old + 3 = 4 elements.
        tick(f);
        QVERIFY(f.env.printed().contains("Successfully generated embeddings for 3 new entries"));
        QCOMPARE(store.count(), 4);
        store.flush();
        // The file, read back element by element, holds the same 4.
        QCOMPARE(readPlainly(fileBytes(f.env.defaults().dataFilePath(EmbeddingStore::kKey))).size(), 4);
        QCOMPARE(m.aiState().lastEmbeddingSync(), std::optional(kNow));
        QCOMPARE(f.env.defaults().dateValue("LastEmbeddingSync"), std::optional(kNow));
    }

    // A tick that ends midway (here the model server fails) leaves the stamp where it was;
    // the ticks after it store the rest, and no visit twice.
    void visitsStoredBeforeAFailureAreNotStoredAgain()
    {
        EngineFixture f;
        FakeClock clock(kNow);
        // Thirty new visits; the eleventh request fails, so ten are stored.
        MainWindowModel& m = setUp(f, makeRows(30, kNow.addSeconds(-60)));
        EmbeddingStore& store = m.embeddingEngine().store();
        f.server.failEmbeddingAt(11);
        tick(f);
        QCOMPARE(store.count(), 10);
        QCOMPARE(m.aiState().lastEmbeddingSync(), std::optional(kLastRun));

        // The clock moves so that the next stamp can be told apart from kNow.
        clock.advance(300);
        tick(f);
        QCOMPARE(m.aiState().newEntriesSinceLastSync(), 30); // every visit since the stamp is read
        // Only 20 requests are made: the 10 stored visits are skipped before asking the server.
        QVERIFY(f.env.printed().contains("Successfully generated embeddings for 20 new entries"));
        QCOMPARE(m.aiState().lastEmbeddingSync(), std::optional(kNow.addSeconds(300)));
        tick(f); // nothing new
        // 11 requests in the first tick (the failed one included) + 20 in the second = 31; the
        // third tick makes none.
        QCOMPARE(f.server.requestCount("/api/embeddings"), 31);

        QSet<QString> expected;
        for (const BrowsingEntry& row : makeRows(30, kNow.addSeconds(-60))) {
            const QString domain = extractDomain(row.url);
            expected
                << makeEntry("Chrome", "/p/chrome/Default", row, row.title, domain, categorizeURL(row.url)).idText();
        }
        store.flush();
        const QStringList onDisk = [&] {
            QStringList ids;
            for (const EmbeddingData& d : readPlainly(fileBytes(f.env.defaults().dataFilePath(EmbeddingStore::kKey))))
                ids << d.id;
            return ids;
        }();
        // In memory and on disk alike: 30 identifiers forming the set of 30 expected ones means no
        // visit was stored twice.
        for (const QStringList& ids : {storedIds(store), onDisk}) {
            QCOMPARE(ids.size(), 30);
            QCOMPARE(QSet<QString>(ids.cbegin(), ids.cend()), expected);
        }
    }

    // Each window (File > New Window) runs a sync of its own over the one store. Two ticks
    // that both find the same three visits new (here both read the store's elements from
    // the same decode) store each visit once, and both windows take the visits for done.
    void twoWindowsSyncingAtOnceStoreEachVisitOnce()
    {
        EngineFixture f;
        FakeClock clock(kNow);
        const QString path = f.env.defaults().dataFilePath(EmbeddingStore::kKey);
        const EmbeddingData old{"OLD", FakeOllamaServer::vectorFor("old"), "old", kLastRun.addSeconds(-60)};
        // The file is seeded before any window loads it, so both windows start from the same
        // single element.
        QVERIFY(f.env.defaults().setDataValue(EmbeddingStore::kKey, *EmbeddingJson::encode({old})));
        // Created before the windows, so the store's decode on a pool thread is held until
        // release(), and both ticks read their elements from that one decode.
        HeldDecode held;
        MainWindowModel& first = setUp(f, threeNewRows());
        MainWindowServices services = fakeServices(f.detector, f.env);
        // Both windows talk to the same fake server.
        services.ollamaBaseUrl = f.server.baseUrl();
        MainWindowModel second(std::nullopt, {}, 0, services);
        // The second window sees Chrome only, which is enough for the same three visits.
        second.historyState().setAllBrowserData({BrowserHistoryData{SupportedBrowser::chrome, 1, 0, {}, true}});
        second.historyState().setSelectedBrowserProfiles({"Chrome"});
        second.aiState().setHasEmbeddings(true);
        second.aiState().setOllamaAvailable(true);
        second.aiState().setLastEmbeddingSync(kLastRun);

        QSignalSpy firstDone(&first.embeddingEngine().backgroundSync(), &BackgroundSync::tickFinished);
        QSignalSpy secondDone(&second.embeddingEngine().backgroundSync(), &BackgroundSync::tickFinished);
        first.embeddingEngine().backgroundSync().performBackgroundSync();
        second.embeddingEngine().backgroundSync().performBackgroundSync();
        // Both ticks have decided on the same three visits before either could store one.
        QTRY_COMPARE_WITH_TIMEOUT(f.env.printed().count("Generating embeddings for 3 new entries..."), 2,
                                  kWorkTimeoutMs);
        // The held decode ends, and both runs go on to store.
        held.release();
        QTRY_COMPARE_WITH_TIMEOUT(firstDone.size() + secondDone.size(), 2, kWorkTimeoutMs);
        QCOMPARE(f.env.printed().count("Successfully generated embeddings for 3 new entries"), 2);

        // The seeded element first, then each new visit exactly once.
        QStringList expected{old.id};
        for (const BrowsingEntry& row : threeNewRows().first(3)) {
            const QString domain = extractDomain(row.url);
            expected
                << makeEntry("Chrome", "/p/chrome/Default", row, row.title, domain, categorizeURL(row.url)).idText();
        }
        // Flushing through the second window's store writes the one file both windows share.
        second.embeddingEngine().store().flush();
        QStringList onDisk;
        for (const EmbeddingData& d : readPlainly(fileBytes(path)))
            onDisk << d.id;
        QCOMPARE(onDisk, expected);
        // The first window's store shows the same list, so neither store holds its own copy.
        QCOMPARE(storedIds(first.embeddingEngine().store()), expected);
        for (MainWindowModel* m : {&first, &second})
            QCOMPARE(m->aiState().lastEmbeddingSync(), std::optional(kNow));
        QCOMPARE(f.env.defaults().dateValue("LastEmbeddingSync"), std::optional(kNow));
        // The decode was let go by the test, not by the time bound.
        QVERIFY(!held.gaveUp);
    }

    // Each profile's history is copied and read once a tick, off the GUI thread.
    void aTickReadsEachProfileOnceOffTheGuiThread()
    {
        EngineFixture f;
        FakeClock clock(kNow);
        // Replaces the fixture's detector, so the model is built by hand below.
        CountingDetector detector;
        detector.addProfile(SupportedBrowser::chrome, "Default", "/p/chrome/Default", threeNewRows());
        // Two Chrome profiles: three new visits + two at kNow = 5.
        detector.addProfile(SupportedBrowser::chrome, "Profile 1", "/p/chrome/Profile 1",
                            makeRows(2, kNow, "https://work.example/"));
        MainWindowServices services = fakeServices(detector, f.env);
        services.ollamaBaseUrl = f.server.baseUrl();
        f.model = std::make_unique<MainWindowModel>(std::nullopt, QList<AdvancedBrowsingEntry>{}, 0, services);
        MainWindowModel& m = *f.model;
        // Two profiles are recorded for Chrome.
        m.historyState().setAllBrowserData({BrowserHistoryData{SupportedBrowser::chrome, 2, 0, {}, true}});
        m.historyState().setSelectedBrowserProfiles({"Chrome"});
        m.aiState().setHasEmbeddings(true);
        m.aiState().setOllamaAvailable(true);
        m.aiState().setLastEmbeddingSync(kLastRun);
        tick(f);
        QCOMPARE(m.aiState().newEntriesSinceLastSync(), 5);
        QCOMPARE(m.embeddingEngine().store().count(), 5);
        // Two reads for two profiles: one each.
        QCOMPARE(detector.counters->reads.load(), 2);
        QVERIFY(!detector.counters->readOnGuiThread.load());
    }

    // After an onboarding over a browser whose history was empty, no browser is selected (a
    // browser is selected for its rows); the sync reads the browser chosen at the onboarding,
    // so a visit made after it is stored by the next tick. Other browsers stay unread.
    void aVisitAfterAnEmptyOnboardingIsStored()
    {
        EngineFixture f;
        FakeClock clock(kNow);
        // Chrome's history is empty; Edge has three new visits that must stay unread.
        f.detector.setInstalled({SupportedBrowser::chrome, SupportedBrowser::edge});
        f.detector.addProfile(SupportedBrowser::chrome, "Default", "/p/chrome/Default", {});
        f.detector.addProfile(SupportedBrowser::edge, "Default", "/p/edge/Default", threeNewRows());
        // What the onboarding's run over no entries left.
        f.env.defaults().setBool("EmbeddingsExist", true);
        f.env.defaults().setDate("LastEmbeddingSync", kLastRun);
        f.env.defaults().setInteger("LastSyncHistoryCount", 0);
        MainWindowServices services = fakeServices(f.detector, f.env);
        services.ollamaBaseUrl = f.server.baseUrl();
        // Chrome is passed as the browser chosen at the onboarding.
        f.model
            = std::make_unique<MainWindowModel>(SupportedBrowser::chrome, QList<AdvancedBrowsingEntry>{}, 0, services);
        MainWindowModel& m = *f.model;
        // Starts the timer, since the defaults say embeddings exist, and checks the server.
        m.onAppear();
        QVERIFY(m.aiState().backgroundSyncTimer());
        QTRY_VERIFY_WITH_TIMEOUT(m.aiState().ollamaAvailable(), kWorkTimeoutMs);
        // The history section's load finds no rows and selects nothing.
        m.historyLoading().loadAllBrowserHistory();
        QTRY_VERIFY_WITH_TIMEOUT(!m.historyState().isLoadingHistory(), kWorkTimeoutMs);
        QVERIFY(m.historyState().selectedBrowserProfiles().isEmpty());
        // Nothing new: Chrome is empty, and Edge's three would have counted if it had been read.
        tick(f);
        QCOMPARE(m.aiState().newEntriesSinceLastSync(), 0);

        // A visit in the chosen browser.
        const BrowsingEntry visit{"https://news.example/today", "Today", kNow.addSeconds(-30), 1, "Default"};
        // Chrome's default profile now holds one visit thirty seconds before kNow.
        f.detector.setProfiles(
            SupportedBrowser::chrome,
            {{{"/p/chrome/Default", "Default", SupportedBrowser::chrome, "/p/chrome/Default"}, {visit}}});
        // Moves the clock so that the new stamp differs from the old one.
        clock.advance(120);
        tick(f);
        // Only the Chrome visit: Edge still goes unread.
        QCOMPARE(m.aiState().newEntriesSinceLastSync(), 1);
        const AdvancedBrowsingEntry entry = makeEntry("Chrome", "/p/chrome/Default", visit, visit.title,
                                                      extractDomain(visit.url), categorizeURL(visit.url));
        QCOMPARE(storedIds(m.embeddingEngine().store()), QStringList{entry.idText()});
        QCOMPARE(m.aiState().lastEmbeddingSync(), std::optional(kNow.addSeconds(120)));
        // Paired with onAppear above.
        m.onDisappear();
    }

    void repliesWithoutAVectorStillAdvanceTheStamp()
    {
        EngineFixture f;
        FakeClock clock(kNow);
        MainWindowModel& m = setUp(f, threeNewRows());
        // A success reply with no vector: nothing is stored, yet the run counts as complete and
        // moves the stamp.
        f.server.setEmbeddingAnswer(FakeOllamaServer::Answer{200, "{}"});
        tick(f);
        QCOMPARE(m.embeddingEngine().store().count(), 0);
        QCOMPARE(m.aiState().lastEmbeddingSync(), std::optional(kNow));
        QVERIFY(f.env.printed().contains("Successfully generated embeddings for 3 new entries"));
    }

    // With no profile selected no reader is asked for, so nothing is found.
    void unselectedBrowsersAreNeverRead()
    {
        EngineFixture f;
        FakeClock clock(kNow);
        MainWindowModel& m = setUp(f, threeNewRows());
        m.historyState().setSelectedBrowserProfiles({});
        tick(f);
        QCOMPARE(f.detector.readerCalls, 0);
        QCOMPARE(m.aiState().newEntriesSinceLastSync(), 0);
    }

    void onlyTheNewest1000PerProfileAreTaken()
    {
        EngineFixture f;
        FakeClock clock(kNow);
        // 1005 rows at kNow, and a stamp far back so that all of them are new.
        MainWindowModel& m = setUp(f, makeRows(1005, kNow));
        m.aiState().setLastEmbeddingSync(kNow.addSeconds(-1e7));
        // Replies without a vector finish at once and store nothing.
        f.server.setEmbeddingAnswer(FakeOllamaServer::Answer{200, "{}"}); // quick replies
        m.embeddingEngine().backgroundSync().performBackgroundSync();
        // Counting stops at 1000 for the one profile, not 1005.
        QTRY_COMPARE_WITH_TIMEOUT(m.aiState().newEntriesSinceLastSync(), 1000, kWorkTimeoutMs);
        // Stop waiting for the whole run: dropping the window cancels it.
        f.model.reset();
    }

    void overlappingTickReturnsAtOnce()
    {
        EngineFixture f;
        FakeClock clock(kNow);
        MainWindowModel& m = setUp(f, threeNewRows());
        // Each reply is delayed, so the first run is still going when the second call arrives.
        f.server.setEmbeddingDelay(50);
        QSignalSpy done(&m.embeddingEngine().backgroundSync(), &BackgroundSync::tickFinished);
        m.embeddingEngine().backgroundSync().performBackgroundSync();
        // The run goes on after performBackgroundSync returns.
        QVERIFY(m.embeddingEngine().backgroundSync().isRunning());
        m.embeddingEngine().backgroundSync().performBackgroundSync();
        QVERIFY(done.wait(kWorkTimeoutMs));
        // Lets a second tickFinished arrive, if one were queued, before counting.
        QCoreApplication::processEvents();
        QCOMPARE(done.count(), 1);
        QCOMPARE(f.env.printed().count("Starting background sync check..."), 1);
        // Three elements, not six: the second call started no run.
        QCOMPARE(m.embeddingEngine().store().count(), 3);
    }

    void timerTicksRunTheSync()
    {
        EngineFixture f;
        MainWindowModel& m = setUp(f, threeNewRows());
        // No stamp, so nothing is embedded; only the timer's firing is tested.
        m.aiState().setLastEmbeddingSync(std::nullopt);
        // 0.05 seconds gives a 50 ms timer, so a tick comes quickly.
        m.embeddingEngine().setBackgroundSyncInterval(0.05);
        m.embeddingEngine().startBackgroundSync();
        // The timer cannot fire before the event loop runs, so the spy made after starting still
        // catches the first tick.
        QSignalSpy done(&m.embeddingEngine().backgroundSync(), &BackgroundSync::tickFinished);
        QVERIFY(done.wait(kWorkTimeoutMs));
        m.embeddingEngine().stopBackgroundSync();
        QVERIFY(f.env.printed().contains("Starting background sync check..."));
    }
};

// A QCoreApplication without a GUI; its thread is the one the tests treat as the GUI thread.
QTEST_GUILESS_MAIN(TestBackgroundSync)
#include "tst_background_sync.moc"
