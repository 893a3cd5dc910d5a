/*
 * Checks how the main window model finds browsers and loads their history. A full load counts each
 * browser's rows into per-browser summaries and picks a selection. A merged load then reads the
 * selected browsers' rows on the work thread pool and applies them as entries on a later turn of
 * the event loop. Each case fills the fixture's fake detector with profiles and rows, builds a
 * model and usually calls detectInstalledBrowsers before any load, then checks HistoryState,
 * FrameState or ReportState. GatedReader and GatedDetector wrap the fake readers so reads can be
 * counted, held at a semaphore or made to throw.
 */
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <atomic>
#include <new>

#include "core/history/UrlHelpers.h"
#include "core/platform/AsyncTask.h"
#include "core/platform/Delays.h"
#include "core/state/HistoryBrowsing.h"
#include "core/state/HistoryLoading.h"
#include "core/state/MainWindowModel.h"
#include "fakes/MainWindowTestBed.h"
#include "fakes/SampleHistory.h"
#include "fakes/WaitBounds.h"

using namespace quorvi;
using namespace quorvi::testing;

namespace {
// Fixed clock handed to setUp, so row times from makeRows and the refresh time compare exactly.
const Timestamp kNow = Timestamp::fromUnixSeconds(1'760'000'000);

// A profile folder with a "History" file, so the merged load reads it.
QString profileWithHistory(TestEnvironment& env, const QString& name)
{
    // Only the file's existence matters here: the returned path is the profile folder that holds
    // it, which is what addProfile takes as the profile path.
    env.makeFile(QStringLiteral("profiles/") + name + QStringLiteral("/History"));
    return env.root() + QStringLiteral("/profiles/") + name;
}

// Keeps entry order, so callers can count the entries of one browser with count().
QStringList browsersOf(const QList<AdvancedBrowsingEntry>& entries)
{
    QStringList out;
    for (const auto& e : entries)
        out << e.browser;
    return out;
}

// A reader that counts its reads and, given a gate, lets them through only once the gate
// opens, noting whether they ran on another thread than the GUI thread; told to fail, each
// read throws.
class GatedReader : public BrowserReader {
public:
    // Shared by the detector and every reader it hands out, and atomic because reads run on pool
    // threads while the test reads the values on the GUI thread.
    struct Counters {
        std::atomic<int> reads = 0;
        // Each read overwrites this, so it reflects the most recent read only.
        std::atomic<bool> readOffGuiThread = false;
        std::atomic<bool> fail = false;
    };
    GatedReader(std::unique_ptr<BrowserReader> inner, std::shared_ptr<QSemaphore> gate,
                std::shared_ptr<Counters> counters)
        : m_inner(std::move(inner))
        , m_gate(std::move(gate))
        , m_counters(std::move(counters))
    {
    }
    // Profile listing passes straight through: it is neither counted nor held.
    QList<BrowserProfile> getAllProfiles() const override { return m_inner->getAllProfiles(); }
    HistoryReadResult readHistory(const BrowserProfile& profile, qint64 limit, qint64 offset) const override
    {
        // Counted before the failure check, so reads that throw still add to the count.
        ++m_counters->reads;
        m_counters->readOffGuiThread = QThread::currentThread() != QCoreApplication::instance()->thread();
        // Throws before the gate and before the inner reader, so a failing read never blocks and
        // returns no rows.
        if (m_counters->fail)
            throw std::bad_alloc();
        // With a gate created at zero permits, acquire blocks. Handing the permit straight back
        // means that once the test releases one permit, every held read and every later read
        // passes in turn.
        if (m_gate) {
            m_gate->acquire();
            m_gate->release();
        }
        return m_inner->readHistory(profile, limit, offset);
    }

private:
    std::unique_ptr<BrowserReader> m_inner;
    std::shared_ptr<QSemaphore> m_gate;
    std::shared_ptr<Counters> m_counters;
};

// Hands out counting readers, held at `gate` while one is set.
class GatedDetector : public FakeBrowserDetector {
public:
    // Wraps a fresh fake reader and copies the current gate pointer into it, so clearing `gate`
    // later affects only readers made afterwards. Readers already made keep the semaphore they
    // were given.
    std::unique_ptr<BrowserReader> getBrowserReader(SupportedBrowser browser) const override
    {
        return std::make_unique<GatedReader>(FakeBrowserDetector::getBrowserReader(browser), gate, counters);
    }

    // Empty by default, so reads are not held.
    std::shared_ptr<QSemaphore> gate;
    std::shared_ptr<GatedReader::Counters> counters = std::make_shared<GatedReader::Counters>();
};
} // namespace

// The fixture base supplies detector, env, clock, makeModel, services, setUp and tearDown.
class TestHistoryLoading : public QObject, protected MainWindowTestBed {
    Q_OBJECT

    // Runs the full load to its end.
    void loadAll(MainWindowModel& model)
    {
        model.historyLoading().loadAllBrowserHistory();
        // Waits for the counting phase only; the merge of the selected browsers has not run yet.
        QTRY_VERIFY_WITH_TIMEOUT(!model.historyState().isLoadingHistory(), kWorkTimeoutMs);
        // The merge of the selected browsers starts on the next turn of the event loop, is
        // read on the pool and applied once read.
        QCoreApplication::processEvents();
        // Runs after the first processEvents has started the merge, so the pool already holds its
        // reads; waitForDone then blocks until they finish, and the second processEvents applies
        // their result on the GUI thread.
        platform::workThreads()->waitForDone();
        QCoreApplication::processEvents();
    }

private Q_SLOTS:
    // Every case starts from a fresh fixture at kNow; cleanup tears it down.
    void init() { setUp(kNow); }
    void cleanup() { tearDown(); }

    void selectionFollowsRowsAndPreferredBrowser_data()
    {
        QTest::addColumn<QList<SupportedBrowser>>("installed");
        QTest::addColumn<QList<int>>("rows"); // per installed browser, one profile each
        QTest::addColumn<std::optional<SupportedBrowser>>("preferred");
        QTest::addColumn<QStringList>("summaryOrder");
        QTest::addColumn<QStringList>("selected");

        using B = SupportedBrowser;
        const auto none = std::optional<B>();
        // Edge has no rows, so it still gets a summary but is not selected.
        QTest::newRow("chrome with rows, edge without") << QList<B>{B::chrome, B::edge} << QList<int>{300, 0} << none
                                                        << QStringList{"Chrome", "Edge"} << QStringList{"Chrome"};
        // Summaries are ordered by total, largest first: 500 before 300.
        QTest::newRow("larger total first") << QList<B>{B::chrome, B::edge} << QList<int>{300, 500} << none
                                            << QStringList{"Edge", "Chrome"} << QStringList{"Chrome", "Edge"};
        // Edge leads with 80; Chrome and Brave tie at 50 and keep detection order. The expected
        // selection is alphabetical because the test sorts it.
        QTest::newRow("equal totals keep detection order")
            << QList<B>{B::chrome, B::edge, B::brave} << QList<int>{50, 80, 50} << none
            << QStringList{"Edge", "Chrome", "Brave"} << QStringList{"Brave", "Chrome", "Edge"};
        // A preferred browser that is not installed leaves nothing: no summaries, no selection,
        // and the test also checks there are no installed browsers or profiles.
        QTest::newRow("preferred browser not installed")
            << QList<B>{B::chrome} << QList<int>{300} << std::optional(B::edge) << QStringList{} << QStringList{};
        // The preferred browser limits the summaries to itself even without rows, but a browser
        // without rows is not selected.
        QTest::newRow("preferred browser without rows")
            << QList<B>{B::chrome, B::edge} << QList<int>{300, 0} << std::optional(B::edge) << QStringList{"Edge"}
            << QStringList{};
        // Only the preferred browser is summarised and selected, so Chrome's 300 rows are never
        // merged.
        QTest::newRow("preferred browser with rows")
            << QList<B>{B::chrome, B::edge} << QList<int>{300, 20} << std::optional(B::edge) << QStringList{"Edge"}
            << QStringList{"Edge"};
        QTest::newRow("nothing installed") << QList<B>{} << QList<int>{} << none << QStringList{} << QStringList{};
    }
    void selectionFollowsRowsAndPreferredBrowser()
    {
        QFETCH(QList<SupportedBrowser>, installed);
        QFETCH(QList<int>, rows);
        QFETCH(std::optional<SupportedBrowser>, preferred);
        QFETCH(QStringList, summaryOrder);
        QFETCH(QStringList, selected);

        detector.setInstalled(installed);
        // Each browser gets one "Default" profile. Its newest row is one second older than the
        // previous browser's, and its URLs are built from its display name, so every browser's
        // entries are distinct.
        for (int i = 0; i < installed.size(); ++i) {
            const QString name = displayName(installed[i]);
            detector.addProfile(installed[i], "Default", profileWithHistory(*env, name),
                                makeRows(rows[i], kNow.addSeconds(-i), "https://" + name + ".example/p"));
        }
        auto model = makeModel(preferred);
        model->historyLoading().detectInstalledBrowsers();
        loadAll(*model);

        const HistoryState& s = model->historyState();
        QStringList order;
        for (const auto& summary : s.allBrowserData())
            order << displayName(summary.browser);
        QCOMPARE(order, summaryOrder);
        // The selection is a set; sorting its values makes the comparison independent of hash
        // order.
        QStringList chosen = s.selectedBrowserProfiles().values();
        chosen.sort();
        QCOMPARE(chosen, selected);

        // Only selected browsers' rows become entries: in "larger total first" that is 300 + 500 =
        // 800.
        int expectedEntries = 0;
        for (int i = 0; i < installed.size(); ++i) {
            if (selected.contains(displayName(installed[i])))
                expectedEntries += rows[i];
        }
        QCOMPARE(s.historyEntries().size(), expectedEntries);
        for (const auto& e : s.historyEntries())
            QVERIFY(selected.contains(e.browser));
        if (preferred && !installed.contains(*preferred)) {
            QVERIFY(model->frameState().installedBrowsers().isEmpty());
            QVERIFY(model->frameState().availableProfiles().isEmpty());
        }
        // Categories are checked only when some summary exists.
        if (!summaryOrder.isEmpty()) {
            // A merge of selected browsers ends by rebuilding the list from its entries:
            // the seven names, sorted.
            QStringList categories = categoryNames();
            // With nothing selected no merge runs, so the names stay in categoryNames() order.
            if (!selected.isEmpty())
                categories.sort();
            QCOMPARE(s.historyCategories(), categories);
        }
    }

    void fullLoadMovesThroughItsThreePhases()
    {
        detector.setInstalled({SupportedBrowser::chrome});
        detector.addProfile(SupportedBrowser::chrome, "Default", profileWithHistory(*env, "c"), makeRows(10, kNow));
        auto model = makeModel();
        model->historyLoading().detectInstalledBrowsers();
        // A stale entry is seeded to show that starting the full load clears the entries.
        model->historyState().setHistoryEntries(
            {makeEntry("Chrome", "/x", makeRows(1, kNow).first(), "t", "d", "Other")});

        // Slows the platform work so the load is still in progress when it is checked right after
        // the call.
        platform::Delays::set(platform::Delays::uniform(40));
        model->historyLoading().loadAllBrowserHistory();
        const HistoryState& s = model->historyState();
        QVERIFY(s.isLoadingHistory());
        QVERIFY(s.allBrowserData().isEmpty());
        QVERIFY(s.historyEntries().isEmpty());

        // Counted: summaries and selection in one step, entries still empty.
        qsizetype summaries = -1;
        qsizetype entriesWhenCounted = -1;
        QSet<QString> selection;
        // Takes a snapshot of the state at the moment isLoadingHistory switches off, before the
        // merge can add entries.
        connect(&s, &HistoryState::changed, this, [&](HistoryState::Field f) {
            if (f == HistoryState::Field::isLoadingHistory && !s.isLoadingHistory()) {
                summaries = s.allBrowserData().size();
                selection = s.selectedBrowserProfiles();
                entriesWhenCounted = s.historyEntries().size();
            }
        });
        QTRY_VERIFY_WITH_TIMEOUT(!s.isLoadingHistory(), kWorkTimeoutMs);
        QCOMPARE(summaries, 1);
        QCOMPARE(selection, QSet<QString>{"Chrome"});
        QCOMPARE(entriesWhenCounted, 0);

        // Merged on the next turn.
        QTRY_COMPARE_WITH_TIMEOUT(s.historyEntries().size(), 10, kWorkTimeoutMs);
    }

    void rowsBecomeEntriesOnePerVisit()
    {
        detector.setInstalled({SupportedBrowser::chrome});
        // Four rows: one without a URL and two identical rows that differ only in visit time.
        QList<BrowsingEntry> rows = {
            {"https://www.example.org/a", "", kNow, 1, "Default"},
            {"", "No URL", kNow.addSeconds(-1), 1, "Default"},
            {"https://example.org/b", "B", kNow.addSeconds(-2), 1, "Default"},
            {"https://example.org/b", "B", kNow.addSeconds(-3), 1, "Default"},
        };
        const QString path = profileWithHistory(*env, "c");
        detector.addProfile(SupportedBrowser::chrome, "Default", path, rows);
        auto model = makeModel();
        model->historyLoading().detectInstalledBrowsers();
        loadAll(*model);

        const auto& entries = model->historyState().historyEntries();
        // The empty-URL row gives no entry, while both identical rows are kept: 4 rows, 3 entries.
        QCOMPARE(entries.size(), 3);
        // A row with an empty title takes its domain as the title.
        QCOMPARE(entries[0].title, extractDomain(rows[0].url));
        QCOMPARE(entries[0].domain, extractDomain(rows[0].url));
        QCOMPARE(entries[0].category, categorizeURL(rows[0].url));
        // The id is built from browser name, profile path, URL and visit time. The two "b" rows
        // share all of these except the time, which is why their ids differ.
        QCOMPARE(entries[0].id, entryIdentifier("Chrome", path, rows[0].url, rows[0].visitTime));
        QCOMPARE(entries[1].url, entries[2].url);
        QVERIFY(entries[1].id != entries[2].id);
        // The empty-URL row still counts in the summary.
        QCOMPARE(model->historyState().allBrowserData().first().totalEntries, 4);
        // lastActivity is the newest row's time.
        QCOMPARE(model->historyState().allBrowserData().first().lastActivity, std::optional(kNow));
    }

    void browsersInterleaveNewestFirstWithStableTies()
    {
        detector.setInstalled({SupportedBrowser::chrome, SupportedBrowser::edge});
        // c1 at kNow, e1 at -10 s, c2 and c3 tied at -30 s, e2 at -60 s, so newest first gives c1,
        // e1, c2, c3, e2.
        const Timestamp tie = kNow.addSeconds(-30);
        detector.addProfile(SupportedBrowser::chrome, "Default", profileWithHistory(*env, "c"),
                            {{"https://c.example/1", "c1", kNow, 1, ""},
                             {"https://c.example/2", "c2", tie, 1, ""},
                             {"https://c.example/3", "c3", tie, 1, ""}});
        detector.addProfile(SupportedBrowser::edge, "Default", profileWithHistory(*env, "e"),
                            {{"https://e.example/1", "e1", kNow.addSeconds(-10), 1, ""},
                             {"https://e.example/2", "e2", kNow.addSeconds(-60), 1, ""}});
        auto model = makeModel();
        model->historyLoading().detectInstalledBrowsers();
        loadAll(*model);

        QStringList titles;
        for (const auto& e : model->historyState().historyEntries())
            titles << e.title;
        QCOMPARE(titles.size(), 5);
        QCOMPARE(titles.first(), "c1");
        QCOMPARE(titles.at(1), "e1");
        // Within one browser equal times keep the reader's order.
        QVERIFY(titles.indexOf("c2") < titles.indexOf("c3"));
        QCOMPARE(titles.last(), "e2");
        QCOMPARE(browsersOf(model->historyState().historyEntries()).count("Edge"), 2);
    }

    void rowsPerProfileAreCappedAt2000()
    {
        detector.setInstalled({SupportedBrowser::chrome});
        // 5000 rows are capped at 2000; together with the second profile's 30 that gives 2030 in
        // the summary and in the entries.
        detector.addProfile(SupportedBrowser::chrome, "Default", profileWithHistory(*env, "a"), makeRows(5000, kNow));
        detector.addProfile(SupportedBrowser::chrome, "Profile 1", profileWithHistory(*env, "b"),
                            makeRows(30, kNow, "https://other.example/"));
        auto model = makeModel();
        model->historyLoading().detectInstalledBrowsers();
        loadAll(*model);
        QCOMPARE(model->historyState().allBrowserData().first().totalEntries, 2030);
        QCOMPARE(model->historyState().allBrowserData().first().profileCount, 2);
        QCOMPARE(model->historyState().historyEntries().size(), 2030);

        // The argument lowers the per-profile limit: min(5000, 100) + 30 = 130.
        model->historyLoading().loadBrowserData(100);
        QTRY_COMPARE_WITH_TIMEOUT(model->historyState().allBrowserData().first().totalEntries, 130, kWorkTimeoutMs);
    }

    void profileWithoutHistoryFileIsCountedButGivesNoEntries()
    {
        detector.setInstalled({SupportedBrowser::chrome});
        // A plain folder without a "History" file: its rows are still counted and Chrome is
        // selected, but the merged load gets no entries from it.
        detector.addProfile(SupportedBrowser::chrome, "Default", env->makeDir("profiles/no-history"),
                            makeRows(12, kNow));
        auto model = makeModel();
        model->historyLoading().detectInstalledBrowsers();
        loadAll(*model);
        QCOMPARE(model->historyState().allBrowserData().first().totalEntries, 12);
        QCOMPARE(model->historyState().selectedBrowserProfiles(), QSet<QString>{"Chrome"});
        QVERIFY(model->historyState().historyEntries().isEmpty());
    }

    void mergedLoadGeneratesTheReportOnlyInTheReportSectionWithoutOne_data()
    {
        QTest::addColumn<AppSection>("section");
        QTest::addColumn<bool>("hasReport");
        QTest::addColumn<int>("generations");
        // Only the report section without a report yet triggers a generation.
        QTest::newRow("report section, no report") << AppSection::report << false << 1;
        QTest::newRow("report section, report exists") << AppSection::report << true << 0;
        QTest::newRow("history section") << AppSection::history << false << 0;
    }
    void mergedLoadGeneratesTheReportOnlyInTheReportSectionWithoutOne()
    {
        QFETCH(AppSection, section);
        QFETCH(bool, hasReport);
        QFETCH(int, generations);
        detector.setInstalled({SupportedBrowser::chrome});
        detector.addProfile(SupportedBrowser::chrome, "Default", profileWithHistory(*env, "c"), makeRows(3, kNow));
        auto model = makeModel();
        model->historyLoading().detectInstalledBrowsers();
        model->frameState().setSelectedSection(section);
        if (hasReport)
            model->reportState().setReport(WeeklyReport{});
        // Attached after setReport, so that call's own notification is not counted.
        QSignalSpy spy(&model->reportState(), &ReportState::changed);
        loadAll(*model);
        // Each generation switches isLoading on and off again: two notifications.
        QTRY_VERIFY_WITH_TIMEOUT(!model->reportState().isLoading(), kWorkTimeoutMs);
        int notes = 0;
        // The bool adds 0 or 1 for each isLoading notification.
        for (const auto& args : spy)
            notes += args.at(0).value<ReportState::Field>() == ReportState::Field::isLoading;
        QCOMPARE(notes, generations * 2);
    }

    // "Total Entries" counts what the window's own merged load brought; the range line
    // and the paging stay with the paging total (0 and one page without onboarding data).
    void totalEntriesCountsTheMergedLoad()
    {
        detector.setInstalled({SupportedBrowser::chrome, SupportedBrowser::edge});
        detector.addProfile(SupportedBrowser::chrome, "Default", profileWithHistory(*env, "c"), makeRows(30, kNow));
        detector.addProfile(SupportedBrowser::edge, "Default", profileWithHistory(*env, "e"), makeRows(11, kNow));
        auto model = makeModel();
        HistoryBrowsing& browsing = model->historyBrowsing();
        // Zero before any load has run.
        QCOMPARE(browsing.totalEntriesCount(), 0);
        model->historyLoading().detectInstalledBrowsers();
        loadAll(*model);
        // 30 Chrome rows and 11 Edge rows merged.
        QTRY_COMPARE_WITH_TIMEOUT(model->historyState().historyEntries().size(), 41, kWorkTimeoutMs);
        QCOMPARE(browsing.totalEntriesCount(), 41);
        // Without onboarding data the paging total stays 0, so there is no range line and only one
        // page.
        QCOMPARE(model->historyState().totalAvailableEntries(), 0);
        QCOMPARE(browsing.rangeText(), QString());
        QCOMPARE(model->historyState().totalPages(), 1);

        // One browser less: the merged load runs again and the figure follows it.
        model->historyState().setSelectedBrowserProfiles({"Edge"});
        // Reruns only the merge; the selection set just above decides which browsers are read.
        model->historyLoading().loadUniversalHistory();
        QTRY_COMPARE_WITH_TIMEOUT(browsing.totalEntriesCount(), 11, kWorkTimeoutMs);
        // A search filters what is shown, not the figure.
        model->historyState().setHistorySearchText("nothing matches this");
        QCOMPARE(browsing.totalEntriesCount(), 11);
    }

    void totalEntriesKeepsThePagingTotalWithOnboardingData()
    {
        const QList<AdvancedBrowsingEntry> preloaded = plainHistory({.count = 100,
                                                                     .newest = kNow,
                                                                     .browser = QStringLiteral("Edge"),
                                                                     .profilePath = QStringLiteral("/e"),
                                                                     .domain = QStringLiteral("d")});
        // Passes the preferred browser, 100 prepared entries and a chosen count of 250 as the
        // paging total.
        auto model = makeModel(SupportedBrowser::edge, preloaded, 250);
        QVERIFY(model->historyLoading().takeOverOnboardingEntries());
        // The figure is the chosen count of 250, not the 100 entries held.
        QCOMPARE(model->historyBrowsing().totalEntriesCount(), 250);
        QCOMPARE(model->historyBrowsing().rangeText(), "Showing 1-100 of 250");
        // A page of 50 in place of the first: still the paging total.
        model->historyState().setHistoryEntries(preloaded.mid(0, 50));
        QCOMPARE(model->historyBrowsing().totalEntriesCount(), 250);
    }

    void manualRefreshPutsOnboardingEntriesBack()
    {
        detector.setInstalled({SupportedBrowser::edge});
        detector.addProfile(SupportedBrowser::edge, "Default", profileWithHistory(*env, "e"), makeRows(500, kNow));
        const QList<AdvancedBrowsingEntry> preloaded = plainHistory({.count = 250,
                                                                     .newest = kNow,
                                                                     .browser = QStringLiteral("Edge"),
                                                                     .profilePath = QStringLiteral("/e"),
                                                                     .domain = QStringLiteral("d")});
        auto model = makeModel(SupportedBrowser::edge, preloaded, 250);
        HistoryState& s = model->historyState();
        // Puts the window on page 3 of 3 but shows the wrong page and a pending page load, so the
        // refresh has something to correct.
        s.setCurrentPage(3);
        s.setTotalPages(3);
        s.setHistoryEntries(preloaded.mid(0, 100));
        s.setIsLoadingPage(true);
        // The clock moves 90 seconds, which lastRefreshTime must pick up.
        clock->advance(90);

        model->historyLoading().manualRefresh();
        // With 100 entries per page, page 3 is entries 200 to 249 of the 250 prepared ones.
        QCOMPARE(s.historyEntries(), preloaded.mid(200));
        QCOMPARE(s.totalAvailableEntries(), 250);
        QCOMPARE(s.currentPage(), 3);
        QVERIFY(!s.isLoadingPage());
        QVERIFY(!s.isLoadingHistory());
        QCOMPARE(s.lastRefreshTime(), kNow.addSeconds(90));
        // The refresh detects browsers but runs no full load, so no summaries appear.
        QCOMPARE(model->frameState().installedBrowsers().size(), 1);
        QVERIFY(s.allBrowserData().isEmpty());
    }

    void manualRefreshWithoutOnboardingEntriesReloads()
    {
        detector.setInstalled({SupportedBrowser::chrome});
        detector.addProfile(SupportedBrowser::chrome, "Default", profileWithHistory(*env, "c"), makeRows(7, kNow));
        auto model = makeModel();
        // No prior detection and no onboarding entries: the refresh starts a full load that ends
        // with all 7 rows.
        model->historyLoading().manualRefresh();
        QVERIFY(model->historyState().isLoadingHistory());
        QTRY_COMPARE_WITH_TIMEOUT(model->historyState().historyEntries().size(), 7, kWorkTimeoutMs);
    }

    // The full load reads each profile once, the one without a history file too (it is
    // counted), and merges what it read on the next turn.
    void theFullLoadReadsEachProfileOnce()
    {
        GatedDetector counted;
        counted.setInstalled({SupportedBrowser::chrome});
        // Three profiles with 40, 25 and 7 rows; the third has no History file.
        counted.setProfiles(
            SupportedBrowser::chrome,
            {{{"a", "Default", SupportedBrowser::chrome, profileWithHistory(*env, "a")}, makeRows(40, kNow)},
             {{"b", "Profile 1", SupportedBrowser::chrome, profileWithHistory(*env, "b")},
              makeRows(25, kNow, "https://other.example/")},
             {{"c", "Profile 2", SupportedBrowser::chrome, env->makeDir("profiles/no-history")},
              makeRows(7, kNow, "https://third.example/")}});
        // Copies the fixture's services with only the detector swapped. `counted` is declared
        // first, so it outlives the model that points to it.
        MainWindowServices s = services();
        s.detector = &counted;
        // No preferred browser, no prepared entries and a chosen count of 0.
        MainWindowModel model(std::nullopt, {}, 0, s);
        model.historyLoading().detectInstalledBrowsers();
        loadAll(model);
        // The summary counts all 40 + 25 + 7 = 72 rows, while entries come from the two profiles
        // with a History file: 40 + 25 = 65.
        QCOMPARE(model.historyState().allBrowserData().first().totalEntries, 72);
        QCOMPARE(model.historyState().historyEntries().size(), 65);
        QCOMPARE(counted.counters->reads.load(), 3);
        QVERIFY(counted.counters->readOffGuiThread.load());
    }

    // The rows are read off the GUI thread; of two merges whose reads overlap, the one asked
    // for last is what stays, however long the earlier one's read takes.
    void aSlowerEarlierMergeDoesNotReplaceALaterOne()
    {
        if (platform::workThreads()->maxThreadCount() < 2)
            platform::workThreads()->setMaxThreadCount(2); // the held read takes one
        GatedDetector gated;
        gated.setInstalled({SupportedBrowser::chrome, SupportedBrowser::edge});
        gated.addProfile(SupportedBrowser::chrome, "Default", profileWithHistory(*env, "c"), makeRows(30, kNow));
        gated.addProfile(SupportedBrowser::edge, "Default", profileWithHistory(*env, "e"), makeRows(11, kNow));
        MainWindowServices s = services();
        s.detector = &gated;
        MainWindowModel model(std::nullopt, {}, 0, s);
        model.historyLoading().detectInstalledBrowsers();
        HistoryState& history = model.historyState();

        // Starts with no permits, so every read given this gate blocks until it is released.
        const auto held = std::make_shared<QSemaphore>(0);
        // The first merge's readers are made while the gate is set, so they keep it; clearing it
        // right after the call leaves the next merge's readers free.
        gated.gate = held;
        history.setSelectedBrowserProfiles({"Chrome", "Edge"});
        model.historyLoading().loadUniversalHistory();
        gated.gate.reset();
        // Returns once a held read has started on the pool, so the first merge is still pending
        // when the second one starts.
        QTRY_VERIFY_WITH_TIMEOUT(gated.counters->readOffGuiThread.load(), kWorkTimeoutMs);

        history.setSelectedBrowserProfiles({"Edge"});
        model.historyLoading().loadUniversalHistory();
        // The second merge, Edge only, completes while the first is still held.
        QTRY_COMPARE_WITH_TIMEOUT(history.historyEntries().size(), 11, kWorkTimeoutMs);

        // Lets the held read finish, then waits for it and delivers its result, which must not
        // replace the newer 11 Edge entries.
        held->release();
        platform::workThreads()->waitForDone();
        QCoreApplication::processEvents();
        QCOMPARE(history.historyEntries().size(), 11);
        QCOMPARE(browsersOf(history.historyEntries()).count("Edge"), 11);
    }

    // A read that fails on the pool ends the load as histories that cannot be read do: the
    // load ends with nothing found, and a merge that fails leaves no entries.
    void readsThatFailEndTheLoadWithNothing()
    {
        GatedDetector failing;
        failing.setInstalled({SupportedBrowser::chrome});
        failing.addProfile(SupportedBrowser::chrome, "Default", profileWithHistory(*env, "c"), makeRows(30, kNow));
        MainWindowServices s = services();
        s.detector = &failing;
        MainWindowModel model(std::nullopt, {}, 0, s);
        model.historyLoading().detectInstalledBrowsers();
        HistoryState& history = model.historyState();
        loadAll(model);
        // Reads still succeed here, so the full load brings all 30 rows.
        QCOMPARE(history.historyEntries().size(), 30);

        // From now on every read throws.
        failing.counters->fail = true;
        model.historyLoading().loadUniversalHistory();
        // The failed merge clears the previously merged entries.
        QTRY_VERIFY_WITH_TIMEOUT(history.historyEntries().isEmpty(), kWorkTimeoutMs);

        model.historyLoading().loadAllBrowserHistory();
        QTRY_VERIFY_WITH_TIMEOUT(!history.isLoadingHistory(), kWorkTimeoutMs);
        QVERIFY(history.allBrowserData().isEmpty());
        QVERIFY(history.historyEntries().isEmpty());
    }

    void profilesKeepAnExistingSelection()
    {
        detector.setInstalled({SupportedBrowser::chrome, SupportedBrowser::edge});
        // No rows and no History files are needed, since only detection and profile listing run.
        detector.addProfile(SupportedBrowser::chrome, "Default", "/c/Default", {});
        detector.addProfile(SupportedBrowser::chrome, "Profile 1", "/c/Profile 1", {});
        detector.addProfile(SupportedBrowser::edge, "Default", "/e/Default", {});
        auto model = makeModel();
        FrameState& s = model->frameState();
        model->historyLoading().detectInstalledBrowsers();
        // Profiles are listed across browsers in detection order, and the first one is
        // preselected.
        QCOMPARE(s.availableProfiles().size(), 3);
        QCOMPARE(s.availableProfiles().at(2).path, "/e/Default");
        QCOMPARE(s.selectedProfile()->path, "/c/Default");

        // A profile that detection never reported.
        const BrowserProfile gone{"gone", "Gone", SupportedBrowser::arc, "/gone"};
        s.setSelectedProfile(gone);
        model->historyLoading().loadBrowserProfiles();
        // Reloading profiles keeps the selection even though it is not among the available
        // profiles.
        QCOMPARE(s.selectedProfile()->id, "gone");
    }
};

// A core application without GUI provides the event loop that processEvents and the QTRY waits
// drive.
QTEST_GUILESS_MAIN(TestHistoryLoading)
#include "tst_history_loading.moc"
