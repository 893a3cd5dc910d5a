/*
 * Tests that OnboardingFlow moves through four pages in one direction only: browser choice,
 * history load, size choice and embedding. Some tests stand in for the pages by calling the flow's
 * report methods directly. Others let the real load and run work against a FakeBrowserDetector and
 * a FakeOllamaServer. Each test gets fresh fakes from init() and builds its flow with makeFlow().
 * The tests check that repeated or late reports change nothing and that `completed` carries the
 * browser, the prepared entries and their count. cleanup() waits for the shared work pool before
 * it destroys the fakes that background tasks may still use.
 */
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include "core/ai/EmbeddingStore.h"
#include "core/onboarding/EmbeddingRun.h"
#include "core/onboarding/HistoryLoad.h"
#include "core/onboarding/OnboardingFlow.h"
#include "core/platform/AsyncTask.h"
#include "fakes/FakeBrowsers.h"
#include "fakes/FakeClock.h"
#include "fakes/FakeOllamaServer.h"
#include "fakes/SampleHistory.h"
#include "fakes/TestEnvironment.h"
#include "fakes/WaitBounds.h"

using namespace quorvi;
using namespace quorvi::testing;
using Page = OnboardingFlow::Page;

namespace {
// Fixed instant that is both the newest history time and the fake clock's now, so generated rows
// are the same on every run.
const Timestamp kNow = Timestamp::fromUnixSeconds(1700000000);

// Builds n entries one second apart, ending at kNow, all on one domain; the size-choice test
// compares the run's data with a fresh call and expects the same n to give the same list.
QList<AdvancedBrowsingEntry> entries(int n)
{
    return plainHistory({.count = n,
                         .newest = kNow,
                         .stepSeconds = 1,
                         .urlPrefix = QStringLiteral("https://e.example/"),
                         .domain = QStringLiteral("e.example"),
                         .title = QStringLiteral("t")});
}
} // namespace

class TestOnboardingFlow : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnvironment> env;
    // Recreated in init() for every test function and released in cleanup().
    std::unique_ptr<FakeClock> clock;
    std::unique_ptr<FakeOllamaServer> server;
    std::unique_ptr<FakeBrowserDetector> detector;

    // Every browser passed in is reported in its BrowserInfo; delays are set uniformly to 0 and
    // the flow talks to the local fake server's base URL.
    std::unique_ptr<OnboardingFlow> makeFlow(const QList<SupportedBrowser>& browsers)
    {
        QList<BrowserInfo> infos;
        for (SupportedBrowser b : browsers)
            infos.append(BrowserInfo{b, true, {}, {}});
        OnboardingServices services;
        services.detector = detector.get();
        services.defaults = &env->defaults();
        services.ollamaBaseUrl = server->baseUrl();
        services.delays = platform::Delays::uniform(0);
        return std::make_unique<OnboardingFlow>(infos, services);
    }

    void addProfile(SupportedBrowser browser, const QString& name, int rows, const QString& file)
    {
        const QString dir = QStringLiteral("profiles/%1/%2").arg(displayName(browser), name);
        env->makeFile(dir + QLatin1Char('/') + file);
        detector->addProfile(browser, name, env->root() + QLatin1Char('/') + dir,
                             makeRows(rows, kNow, QStringLiteral("https://%1.example/").arg(name)));
    }

private Q_SLOTS:
    void init()
    {
        env = std::make_unique<TestEnvironment>();
        clock = std::make_unique<FakeClock>(kNow);
        server = std::make_unique<FakeOllamaServer>();
        // If the fake server cannot listen, the test fails here rather than timing out later on
        // embedding requests.
        QVERIFY(server->listen());
        detector = std::make_unique<FakeBrowserDetector>();
    }
    void cleanup()
    {
        // Background load and embedding tasks run on this pool and use the server, detector and
        // environment, so they must finish before those are destroyed.
        platform::workThreads()->waitForDone();
        server.reset();
        detector.reset();
        clock.reset();
        env.reset();
    }

    void pagesOnlyMoveForward()
    {
        auto flow = makeFlow({SupportedBrowser::chrome, SupportedBrowser::safari});
        QCOMPARE(flow->currentPage(), Page::browserChoice);
        QVERIFY(!flow->selectedBrowser());
        // With no browser selected, proceeding is ignored.
        flow->proceedWithSelection(); // nothing chosen: stays
        QCOMPARE(flow->currentPage(), Page::browserChoice);
        flow->selectBrowser(SupportedBrowser::safari);
        // A later selection replaces the earlier one.
        flow->selectBrowser(SupportedBrowser::chrome);
        QCOMPARE(flow->selectedBrowser(), std::optional(SupportedBrowser::chrome));

        // The spy starts before proceeding, so it counts the moves to historyLoad, sizeChoice and
        // embedding: 3 in all.
        QSignalSpy pages(flow.get(), &OnboardingFlow::pageChanged);
        flow->proceedWithSelection();
        QCOMPARE(flow->currentPage(), Page::historyLoad);
        QVERIFY(flow->historyLoad());
        // The history load page starts with a selected count of 10000.
        QCOMPARE(flow->historyLoad()->selectedHistoryCount(), 10000);
        QCOMPARE(flow->historyLoad()->selectedBrowser(), std::optional(SupportedBrowser::chrome));
        flow->selectBrowser(SupportedBrowser::safari); // too late
        QCOMPARE(flow->selectedBrowser(), std::optional(SupportedBrowser::chrome));

        flow->historyLoadFinished(entries(1500), 42000);
        QCOMPARE(flow->currentPage(), Page::sizeChoice);
        QCOMPARE(flow->totalHistoryCount(), 42000);
        QCOMPARE(flow->loadedHistoryData().size(), 1500);
        // The first report already moved the flow to sizeChoice, so this empty report must leave
        // the total at 42000.
        flow->historyLoadFinished({}, 0); // a second report changes nothing
        QCOMPARE(flow->totalHistoryCount(), 42000);

        flow->historySizeChosen(1000);
        QCOMPARE(flow->currentPage(), Page::embedding);
        // A size of 1000 takes the first 1000 of the 1500 loaded entries.
        QCOMPARE(flow->embeddingRun()->historyData(), entries(1500).mid(0, 1000));
        QCOMPARE(flow->embeddingRun()->totalCount(), 1000);
        QCOMPARE(pages.count(), 3);
    }

    void failureKeepsTheFlowAndALaterSuccessCompletesOnce()
    {
        auto flow = makeFlow({SupportedBrowser::edge});
        flow->selectBrowser(SupportedBrowser::edge);
        flow->proceedWithSelection();
        flow->historyLoadFinished(entries(5), 5);
        flow->historySizeChosen(5);
        QSignalSpy done(flow.get(), &OnboardingFlow::completed);
        // A failed run keeps the flow on the embedding page and emits nothing, so the user can try
        // again.
        flow->embeddingFinished(false);
        QCOMPARE(done.count(), 0);
        QCOMPARE(flow->currentPage(), Page::embedding);
        flow->embeddingFinished(true);
        // The duplicate success report must not emit `completed` a second time.
        flow->embeddingFinished(true);
        QCOMPARE(done.count(), 1);
        // Argument 2 of `completed` is the prepared count.
        QCOMPARE(done.first().at(2).toLongLong(), 5);
    }

    // The whole first run over a Firefox profile: load, size choice, run, completion.
    void wholeRunOverAFirefoxProfile()
    {
        addProfile(SupportedBrowser::firefox, "abc.default", 120, "places.sqlite");
        auto flow = makeFlow({SupportedBrowser::firefox});
        flow->selectBrowser(SupportedBrowser::firefox);
        flow->proceedWithSelection();
        QSignalSpy done(flow.get(), &OnboardingFlow::completed);
        flow->historyLoad()->startAnalyticsLoading();
        // The load runs on work threads, so the page change is polled for within the bound.
        QTRY_COMPARE_WITH_TIMEOUT(flow->currentPage(), Page::sizeChoice, kWorkTimeoutMs);
        QCOMPARE(flow->totalHistoryCount(), 120);
        flow->historySizeChosen(100);
        // Each test that waits for completion calls appear() on the run first.
        flow->embeddingRun()->appear();
        QVERIFY(done.wait(kWorkTimeoutMs));
        const auto prepared = done.first().at(1).value<QList<AdvancedBrowsingEntry>>();
        QCOMPARE(prepared.size(), 100);
        QCOMPARE(done.first().at(2).toLongLong(), 100);
        QCOMPARE(prepared.first().browser, QStringLiteral("Firefox"));
        // A new store over the same defaults reads back what the run persisted: 100 embeddings
        // whose ids match the prepared entries.
        EmbeddingStore store(env->defaults());
        QCOMPARE(store.count(), 100);
        QCOMPARE(store.getStoredEmbeddings().first().id, prepared.first().idText());
    }

    // A choice above what the load read: the missing entries are read before the run, and the
    // numbers handed on are those prepared.
    void choosingMoreThanWasLoadedReadsTheRest()
    {
        addProfile(SupportedBrowser::chrome, "Default", 16, "History");
        // Two Chrome profiles give 16 + 8 = 24 rows in total.
        addProfile(SupportedBrowser::chrome, "Work", 8, "History");
        auto flow = makeFlow({SupportedBrowser::chrome});
        flow->selectBrowser(SupportedBrowser::chrome);
        flow->proceedWithSelection();
        // As if the load had read only the first 6.
        const auto reader = detector->getBrowserReader(SupportedBrowser::chrome);
        // Only 6 entries are handed over, but the reported total is 24, so a size of 24 leaves 18
        // still to read.
        flow->historyLoadFinished(HistoryLoadPlan::readEntries(*reader, SupportedBrowser::chrome, 6), 24);
        QCOMPARE(flow->loadedHistoryData().size(), 6);

        QSignalSpy done(flow.get(), &OnboardingFlow::completed);
        flow->historySizeChosen(24); // "All History"
        // The extra read may already have finished by the time this check runs, so either state is
        // accepted.
        QVERIFY(flow->isReadingMoreHistory() || flow->embeddingRun()->hasEntries());
        flow->embeddingRun()->appear();
        QVERIFY(done.wait(kWorkTimeoutMs));
        QCOMPARE(done.first().at(1).value<QList<AdvancedBrowsingEntry>>().size(), 24);
        QCOMPARE(done.first().at(2).toLongLong(), 24);
        // One embedding request is made per prepared entry: 24.
        QCOMPARE(server->requestCount("/api/embeddings"), 24);
    }

    void choosingMoreThanTheHistoryHoldsPreparesWhatThereIs()
    {
        auto flow = makeFlow({SupportedBrowser::chrome});
        flow->selectBrowser(SupportedBrowser::chrome);
        flow->proceedWithSelection();
        flow->historyLoadFinished(entries(20), 20);
        QSignalSpy done(flow.get(), &OnboardingFlow::completed);
        // 10000 is more than the 20 entries in the history; all 20 are already loaded, so nothing
        // more is read and the run's total becomes 20.
        flow->historySizeChosen(10000);
        QVERIFY(!flow->isReadingMoreHistory());
        QCOMPARE(flow->embeddingRun()->totalCount(), 20);
        flow->embeddingRun()->appear();
        QVERIFY(done.wait(kWorkTimeoutMs));
        QCOMPARE(done.first().at(2).toLongLong(), 20);
    }

    // A browser without history reaches the end of the flow: the load finds nothing, the size
    // is 0 and the run completes with an empty store that counts as prepared.
    void browserWithoutHistoryCompletesTheFlow()
    {
        // No profile is registered, so the detector has no history for Chrome.
        auto flow = makeFlow({SupportedBrowser::chrome});
        flow->selectBrowser(SupportedBrowser::chrome);
        flow->proceedWithSelection();
        QSignalSpy done(flow.get(), &OnboardingFlow::completed);
        flow->historyLoad()->startAnalyticsLoading();
        QTRY_COMPARE_WITH_TIMEOUT(flow->currentPage(), Page::sizeChoice, kWorkTimeoutMs);
        QCOMPARE(flow->totalHistoryCount(), 0);
        QVERIFY(flow->loadedHistoryData().isEmpty());
        flow->historySizeChosen(0);
        QVERIFY(!flow->isReadingMoreHistory());
        QVERIFY(flow->embeddingRun()->historyData().isEmpty());
        flow->embeddingRun()->appear();
        QVERIFY(done.wait(kWorkTimeoutMs));
        QCOMPARE(done.count(), 1);
        QCOMPARE(done.first().at(0).value<std::optional<SupportedBrowser>>(), std::optional(SupportedBrowser::chrome));
        QVERIFY(done.first().at(1).value<QList<AdvancedBrowsingEntry>>().isEmpty());
        QCOMPARE(done.first().at(2).toLongLong(), 0);
        QVERIFY(!flow->embeddingRun()->errorMessage());
        QCOMPARE(server->requestCount("/api/embeddings"), 0);
        // An empty run still records that embeddings exist, a last sync count of 0 and the store's
        // key.
        QCOMPARE(env->defaults().boolValue("EmbeddingsExist"), std::optional(true));
        QCOMPARE(env->defaults().integerValue("LastSyncHistoryCount"), std::optional<qint64>(0));
        QVERIFY(env->defaults().contains(EmbeddingStore::kKey));
        QCOMPARE(EmbeddingStore(env->defaults()).count(), 0);
    }
};

QTEST_GUILESS_MAIN(TestOnboardingFlow)
#include "tst_onboarding_flow.moc"
