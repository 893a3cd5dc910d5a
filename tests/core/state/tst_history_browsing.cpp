#include <QSemaphore>
#include <QtTest>
#include <numeric>

#include "core/history/UrlHelpers.h"
#include "core/platform/AsyncTask.h"
#include "core/platform/DateTexts.h"
#include "core/state/HistoryBrowsing.h"
#include "core/state/HistoryLoading.h"
#include "core/state/MainWindowModel.h"
#include "fakes/FakeBrowsers.h"
#include "fakes/FakeClock.h"
#include "fakes/SampleHistory.h"
#include "fakes/TestEnvironment.h"
#include "fakes/WaitBounds.h"

using namespace quorvi;
using namespace quorvi::testing;

namespace {
const Timestamp kNow = Timestamp::fromUnixSeconds(1'790'000'000);

Timestamp minutesAgo(int minutes)
{
    return kNow.addSeconds(-60.0 * minutes);
}

// Five entries, deliberately not in time order, two of them at the same time.
QList<AdvancedBrowsingEntry> filterFixture()
{
    return {
        sampleEntry("Rust ownership", "https://doc.rust-lang.org/book/ch04", "doc.rust-lang.org", "Development",
                    minutesAgo(30)),
        sampleEntry("Weekly news digest", "https://news.example.com/digest", "news.example.com", "News", minutesAgo(5)),
        sampleEntry("Cat videos", "https://www.youtube.com/watch?v=kitten", "youtube.com", "Entertainment",
                    minutesAgo(10)),
        sampleEntry("Café menu", "https://cafe.example.org/menu?lang=EN", "cafe.example.org", "Other", minutesAgo(10)),
        sampleEntry("Trailer", "https://www.youtube.com/watch?v=trailer", "youtube.com", "Entertainment",
                    minutesAgo(1)),
    };
}

QStringList titles(const QList<AdvancedBrowsingEntry>& entries)
{
    QStringList out;
    for (const AdvancedBrowsingEntry& e : entries)
        out << e.title;
    return out;
}

struct Window {
    explicit Window(std::optional<SupportedBrowser> preferred = std::nullopt)
        : model(preferred, {}, 0, MainWindowServices{&detector})
    {
    }
    HistoryState& state() { return model.historyState(); }
    HistoryBrowsing& browsing() { return model.historyBrowsing(); }
    // Optionally: one Chrome profile's loaded data, a selection of it, a few entries.
    void arrange(bool data, bool selection, bool entries)
    {
        if (data)
            state().setAllBrowserData({BrowserHistoryData{SupportedBrowser::chrome, 1, 10, std::nullopt, true}});
        if (selection)
            state().setSelectedBrowserProfiles({"Chrome"});
        if (entries)
            state().setHistoryEntries(sampleHistory(3, kNow));
    }
    FakeBrowserDetector detector;
    MainWindowModel model;
};

// A detector whose readers block the reads of one limit until the test lets them go.
class GatedDetector : public FakeBrowserDetector {
public:
    QSemaphore gate;
    qint64 gatedLimit = -1;

    std::unique_ptr<BrowserReader> getBrowserReader(SupportedBrowser browser) const override
    {
        struct Reader : BrowserReader {
            std::unique_ptr<BrowserReader> inner;
            const GatedDetector* owner;
            QList<BrowserProfile> getAllProfiles() const override { return inner->getAllProfiles(); }
            HistoryReadResult readHistory(const BrowserProfile& p, qint64 limit, qint64 offset) const override
            {
                if (limit == owner->gatedLimit)
                    const_cast<GatedDetector*>(owner)->gate.acquire();
                return inner->readHistory(p, limit, offset);
            }
        };
        auto reader = std::make_unique<Reader>();
        reader->inner = FakeBrowserDetector::getBrowserReader(browser);
        reader->owner = this;
        return reader;
    }
};
} // namespace

class TestHistoryBrowsing : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    // ---- search and category filters ------------------------------------------------

    void filtersSearchAndCategories_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("categories");
        QTest::addColumn<QStringList>("expected");
        const QStringList all{"Trailer", "Weekly news digest", "Cat videos", "Café menu", "Rust ownership"};
        QTest::newRow("nothing set: all, newest first, ties in loaded order") << "" << QStringList() << all;
        QTest::newRow("upper case finds lower case") << "RUST" << QStringList() << QStringList{"Rust ownership"};
        QTest::newRow("only in the URL") << "kitten" << QStringList() << QStringList{"Cat videos"};
        QTest::newRow("only in the domain") << "youtube.com" << QStringList() << QStringList{"Trailer", "Cat videos"};
        QTest::newRow("query text in URL, other case") << "lang=en" << QStringList() << QStringList{"Café menu"};
        QTest::newRow("one space is searched as is")
            << " " << QStringList() << QStringList{"Weekly news digest", "Cat videos", "Café menu", "Rust ownership"};
        QTest::newRow("no trimming") << " videos " << QStringList() << QStringList();
        QTest::newRow("diacritics are not folded") << "cafe menu" << QStringList() << QStringList();
        QTest::newRow("accented letter matches") << "CAFÉ" << QStringList() << QStringList{"Café menu"};
        QTest::newRow("decomposed accent matches composed")
            << QString::fromUtf8("cafe\u0301") << QStringList() << QStringList{"Café menu"};
        QTest::newRow("two categories are alternatives")
            << "" << QStringList{"News", "Development"} << QStringList{"Weekly news digest", "Rust ownership"};
        QTest::newRow("category and search both apply")
            << "trailer" << QStringList{"Entertainment"} << QStringList{"Trailer"};
        QTest::newRow("search outside the category") << "rust" << QStringList{"Entertainment"} << QStringList();
        QTest::newRow("category nobody has") << "" << QStringList{"Shopping"} << QStringList();
        QTest::newRow("category compared exactly") << "" << QStringList{"news"} << QStringList();
    }
    void filtersSearchAndCategories()
    {
        QFETCH(QString, search);
        QFETCH(QStringList, categories);
        QFETCH(QStringList, expected);
        Window w;
        w.state().setHistoryEntries(filterFixture());
        w.state().setHistorySearchText(search);
        for (const QString& c : categories)
            w.browsing().toggleCategory(c);
        QCOMPARE(titles(w.browsing().filteredUniversalHistory()), expected);
    }

    void noEntriesFilterToNothing()
    {
        Window w;
        w.state().setHistorySearchText("a");
        w.browsing().toggleCategory("Other");
        QVERIFY(w.browsing().filteredUniversalHistory().isEmpty());
        w.state().setHistorySearchText(QString());
        w.browsing().toggleCategory("Other");
        QVERIFY(w.browsing().filteredUniversalHistory().isEmpty());
    }

    void searchFollowsTheUsersLocale()
    {
        // Turkish pairs dotted and dotless i differently from other languages.
        const QList<AdvancedBrowsingEntry> entries{
            sampleEntry("Istanbul guide", "https://a.example/", "a.example", "Other", minutesAgo(1)),
            sampleEntry("ılık su", "https://b.example/", "b.example", "Other", minutesAgo(2)),
        };
        QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
        QCOMPARE(titles(HistoryBrowsing::filterEntries(entries, "ILIK", {})), QStringList{"ılık su"});
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QCOMPARE(titles(HistoryBrowsing::filterEntries(entries, "ISTANBUL", {})), QStringList{"Istanbul guide"});
        QCOMPARE(titles(HistoryBrowsing::filterEntries(entries, "ILIK", {})), QStringList());
    }

    void categoriesAreTheSortedUnionWithTheDefaults_data()
    {
        QTest::addColumn<QStringList>("entryCategories");
        QTest::addColumn<QStringList>("expected");
        const QStringList defaults{"Development", "Entertainment", "News",        "Other",
                                   "Search",      "Shopping",      "Social Media"};
        QTest::newRow("no entries") << QStringList() << defaults;
        QTest::newRow("all Other") << QStringList{"Other", "Other", "Other"} << defaults;
        QTest::newRow("unknown names join, upper case first")
            << QStringList{"recipes", "Zoo", "News"}
            << QStringList{"Development", "Entertainment", "News", "Other",  "Search",
                           "Shopping",    "Social Media",  "Zoo",  "recipes"};
    }
    void categoriesAreTheSortedUnionWithTheDefaults()
    {
        QFETCH(QStringList, entryCategories);
        QFETCH(QStringList, expected);
        Window w;
        QList<AdvancedBrowsingEntry> entries;
        for (int i = 0; i < entryCategories.size(); ++i)
            entries << sampleEntry("t", QStringLiteral("https://x.example/%1").arg(i), "x.example",
                                   entryCategories.at(i), minutesAgo(i));
        w.state().setHistoryEntries(entries);
        w.browsing().toggleCategory("News");
        w.browsing().updateCategoriesFromRealData();
        QCOMPARE(w.state().historyCategories(), expected);
        QCOMPARE(w.state().selectedHistoryCategories(), QSet<QString>{"News"});
    }

    void toggleTwiceRestores()
    {
        Window w;
        w.browsing().toggleCategory("News");
        QCOMPARE(w.state().selectedHistoryCategories(), QSet<QString>{"News"});
        w.browsing().toggleCategory("News");
        QVERIFY(w.state().selectedHistoryCategories().isEmpty());
    }

    void statisticsCounters_data()
    {
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<QList<qint64>>("summaryTotals");
        QTest::addColumn<int>("browsers");
        QTest::addColumn<int>("categories");
        QTest::newRow("nothing known") << QStringList() << QList<qint64>() << 0 << 0;
        QTest::newRow("summaries, none selected") << QStringList() << QList<qint64>{0, 300, 5} << 2 << 7;
        QTest::newRow("one empty summary") << QStringList() << QList<qint64>{0} << 0 << 7;
        QTest::newRow("selection decides") << QStringList{"Chrome", "Edge"} << QList<qint64>{300} << 2 << 9;
    }
    void statisticsCounters()
    {
        QFETCH(QStringList, selected);
        QFETCH(QList<qint64>, summaryTotals);
        QFETCH(int, browsers);
        QFETCH(int, categories);
        Window w;
        QList<BrowserHistoryData> data;
        for (qint64 total : summaryTotals)
            data << BrowserHistoryData{SupportedBrowser::chrome, 1, total, std::nullopt, true};
        w.state().setAllBrowserData(data);
        w.state().setSelectedBrowserProfiles(QSet<QString>(selected.begin(), selected.end()));
        w.state().setHistoryCategories({"A", "B", "C", "D", "E", "F", "G", "H", "I"});
        QCOMPARE(w.browsing().getSelectedBrowserCount(), browsers);
        QCOMPARE(w.browsing().getCategoriesCount(), categories);
    }

    void exportWritesOneLine()
    {
        TestEnvironment env;
        Window w;
        w.state().setSelectedBrowserProfiles({"Chrome", "Edge"});
        w.browsing().exportUniversalHistory();
        QCOMPARE(env.takePrinted(), QStringList{"Exporting universal history for 2 browsers"});
    }

    // ---- section states ----------------------------------------------------------------

    void screenFollowsTheState_data()
    {
        QTest::addColumn<bool>("loading");
        QTest::addColumn<bool>("data");
        QTest::addColumn<bool>("selection");
        QTest::addColumn<bool>("entries");
        QTest::addColumn<bool>("fullLoading");
        QTest::addColumn<bool>("banner");
        QTest::addColumn<int>("body");
        using B = HistoryScreen::Body;
        QTest::newRow("loading, even with entries")
            << true << true << true << true << true << false << int(B::loadingState);
        QTest::newRow("no data: banner over loading")
            << false << false << true << false << false << true << int(B::loadingState);
        QTest::newRow("data, nothing selected, entries")
            << false << true << false << true << false << false << int(B::emptyState);
        QTest::newRow("data, selection, no entries")
            << false << true << true << false << false << false << int(B::historyStack);
        QTest::newRow("data, selection, entries")
            << false << true << true << true << false << false << int(B::historyStack);
    }
    void screenFollowsTheState()
    {
        QFETCH(bool, loading);
        QFETCH(bool, data);
        QFETCH(bool, selection);
        QFETCH(bool, entries);
        QFETCH(bool, fullLoading);
        QFETCH(bool, banner);
        QFETCH(int, body);
        Window w;
        w.state().setIsLoadingHistory(loading);
        w.arrange(data, selection, entries);
        const HistoryScreen screen = w.browsing().currentScreen();
        QCOMPARE(screen.fullLoading, fullLoading);
        if (!fullLoading) {
            QCOMPARE(screen.banner, banner);
            QCOMPARE(int(screen.body), body);
        }
    }

    void stateTexts()
    {
        Window plain;
        QCOMPARE(plain.browsing().bannerTitle(), QStringLiteral("No Browsers Detected"));
        QCOMPARE(plain.browsing().bannerMessage(),
                 QStringLiteral("Install browsers like Chrome, Safari, Firefox, or others to see their history here."));
        plain.state().setHistoryEntries(sampleHistory(250, kNow));
        plain.state().setAllBrowserData({BrowserHistoryData{}, BrowserHistoryData{}});
        QCOMPARE(plain.browsing().debugInfoLines(),
                 QStringList({"History entries: 250", "Browser profiles: 0", "Browser data: 2"}));

        Window edge(SupportedBrowser::edge);
        QCOMPARE(edge.browsing().bannerTitle(), QStringLiteral("Edge Not Found"));
        QCOMPARE(edge.browsing().bannerMessage(),
                 QStringLiteral("Please make sure Edge is installed and has browsing history."));
        QCOMPARE(edge.browsing().debugInfoLines().last(), QStringLiteral("Preferred: Edge"));
    }

    void onAppearRule_data()
    {
        QTest::addColumn<bool>("data");
        QTest::addColumn<bool>("selection");
        QTest::addColumn<bool>("entries");
        QTest::addColumn<int>("started");
        using L = HistoryBrowsing::AutoLoad;
        QTest::newRow("no data: full load") << false << false << false << int(L::allBrowserHistory);
        QTest::newRow("no data, stale selection: full load") << false << true << true << int(L::allBrowserHistory);
        QTest::newRow("data, selection, no entries: merge") << true << true << false << int(L::universalHistory);
        QTest::newRow("data, no selection: nothing") << true << false << false << int(L::none);
        QTest::newRow("everything there: nothing") << true << true << true << int(L::none);
    }
    void onAppearRule()
    {
        QFETCH(bool, data);
        QFETCH(bool, selection);
        QFETCH(bool, entries);
        QFETCH(int, started);
        Window w;
        w.arrange(data, selection, entries);
        QCOMPARE(int(w.browsing().sectionShown()), started);
    }

    void autoLoadsAtMostOncePerShowing()
    {
        Window w;
        // Nothing runs while the full loading view is up.
        w.state().setIsLoadingHistory(true);
        QCOMPARE(w.browsing().sectionShown(), HistoryBrowsing::AutoLoad::none);
        // The load ends without browsers: the one automatic load of this showing.
        w.state().setIsLoadingHistory(false);
        QCOMPARE(w.browsing().runOnAppearRule(), HistoryBrowsing::AutoLoad::allBrowserHistory);
        // It ends again without browsers: no further load until the section is shown anew.
        w.state().setIsLoadingHistory(true);
        w.state().setIsLoadingHistory(false);
        QCOMPARE(w.browsing().runOnAppearRule(), HistoryBrowsing::AutoLoad::none);
        QCOMPARE(w.browsing().runOnAppearRule(), HistoryBrowsing::AutoLoad::none);
        QCOMPARE(w.browsing().sectionShown(), HistoryBrowsing::AutoLoad::allBrowserHistory);
    }

    // ---- statistics and filter bar texts -----------------------------------------------

    void rangeText_data()
    {
        QTest::addColumn<qint64>("total");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no total: no line") << qint64(0) << 1 << QString();
        QTest::newRow("first page") << qint64(250) << 1 << "Showing 1-100 of 250";
        QTest::newRow("last, short page") << qint64(250) << 3 << "Showing 201-250 of 250";
        QTest::newRow("fewer than a page") << qint64(50) << 1 << "Showing 1-50 of 50";
        QTest::newRow("no grouping") << qint64(12345) << 100 << "Showing 9901-10000 of 12345";
    }
    void rangeText()
    {
        QFETCH(qint64, total);
        QFETCH(int, page);
        QFETCH(QString, expected);
        Window w;
        w.state().setTotalAvailableEntries(total);
        w.state().setTotalPages(200);
        w.state().setCurrentPage(page);
        // The search does not move the range.
        w.state().setHistorySearchText("nothing matches this");
        QCOMPARE(w.browsing().rangeText(), expected);
    }

    void barTexts()
    {
        FakeClock clock(kNow);
        Window w;
        QCOMPARE(w.browsing().pageText(), QStringLiteral("1 of 1"));
        QCOMPARE(w.browsing().updatedText(), QStringLiteral("Updated ") + DateTexts::timeAgo(kNow));
        w.state().setTotalPages(4);
        w.state().setCurrentPage(3);
        QCOMPARE(w.browsing().pageText(), QStringLiteral("3 of 4"));
        QCOMPARE(w.browsing().pageLoadingText(), QStringLiteral("Loading page 3..."));
    }

    // ---- paging -------------------------------------------------------------------------

    void pageNumberWindow_data()
    {
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("current");
        QTest::addColumn<QList<int>>("expected");
        QTest::newRow("one page") << 1 << 1 << QList<int>{1};
        QTest::newRow("5/3") << 5 << 3 << QList<int>{1, 2, 3, 4, 5};
        QTest::newRow("7/7 all, no gap") << 7 << 7 << QList<int>{1, 2, 3, 4, 5, 6, 7};
        QTest::newRow("8/4") << 8 << 4 << QList<int>{1, 2, 3, 4, 5, -1, 8};
        QTest::newRow("8/5") << 8 << 5 << QList<int>{1, -1, 4, 5, 6, 7, 8};
        QTest::newRow("9/5") << 9 << 5 << QList<int>{1, -1, 4, 5, 6, -1, 9};
        QTest::newRow("20/1") << 20 << 1 << QList<int>{1, 2, 3, 4, 5, -1, 20};
        QTest::newRow("20/16") << 20 << 16 << QList<int>{1, -1, 15, 16, 17, -1, 20};
        QTest::newRow("20/17") << 20 << 17 << QList<int>{1, -1, 16, 17, 18, 19, 20};
        QTest::newRow("20/20") << 20 << 20 << QList<int>{1, -1, 16, 17, 18, 19, 20};
    }
    void pageNumberWindow()
    {
        QFETCH(int, total);
        QFETCH(int, current);
        QFETCH(QList<int>, expected);
        Window w;
        w.state().setTotalPages(total);
        w.state().setCurrentPage(current);
        QCOMPARE(w.browsing().getPageNumbers(), expected);
    }

    void ignoredPageRequests_data()
    {
        QTest::addColumn<bool>("preferred");
        QTest::addColumn<int>("page");
        QTest::newRow("page 0") << true << 0;
        QTest::newRow("past the last page") << true << 6;
        QTest::newRow("the current page") << true << 2;
        QTest::newRow("no preferred browser") << false << 3;
    }
    void ignoredPageRequests()
    {
        QFETCH(bool, preferred);
        QFETCH(int, page);
        Window w(preferred ? std::optional(SupportedBrowser::chrome) : std::nullopt);
        w.detector.setInstalled({SupportedBrowser::chrome});
        w.detector.addProfile(SupportedBrowser::chrome, "Default", "/p/Default", makeRows(50, kNow));
        w.model.frameState().setInstalledBrowsers(w.detector.detectInstalledBrowsers());
        w.state().setTotalPages(5);
        w.state().setCurrentPage(2);
        QSignalSpy changes(&w.state(), &HistoryState::changed);
        w.browsing().loadPage(page);
        QCOMPARE(changes.count(), 0);
        QCOMPARE(w.state().currentPage(), 2);
        QVERIFY(!w.state().isLoadingPage());
    }

    // Three profiles of different sizes, the third's visits at the same times as some of
    // the first's. Every page holds the next ranks of the merged, newest-first list.
    void pagesOfTheMergedProfiles_data()
    {
        QTest::addColumn<qint64>("total");
        QTest::addColumn<int>("pages");
        QTest::addColumn<QList<int>>("sizes");
        QTest::newRow("no entry total") << qint64(0) << 7 << QList<int>{100, 100, 100, 100, 100, 100, 30};
        QTest::newRow("a total of 275") << qint64(275) << 3 << QList<int>{100, 100, 75};
    }
    void pagesOfTheMergedProfiles()
    {
        QFETCH(qint64, total);
        QFETCH(int, pages);
        QFETCH(QList<int>, sizes);
        Window w(SupportedBrowser::chrome);
        QList<BrowsingEntry> first = makeRows(350, kNow, "https://one.example/p");
        QList<BrowsingEntry> second = makeRows(250, kNow.addSeconds(-30), "https://two.example/p");
        QList<BrowsingEntry> third = makeRows(30, kNow.addSeconds(-600), "https://three.example/p");
        first[60].title.clear();
        w.detector.setInstalled({SupportedBrowser::chrome});
        w.detector.addProfile(SupportedBrowser::chrome, "Default", "/p/Default", first);
        w.detector.addProfile(SupportedBrowser::chrome, "Profile 1", "/p/Profile 1", second);
        w.detector.addProfile(SupportedBrowser::chrome, "Profile 2", "/p/Profile 2", third);
        w.model.frameState().setInstalledBrowsers(w.detector.detectInstalledBrowsers());
        w.state().setTotalPages(pages);
        w.state().setTotalAvailableEntries(total);
        w.state().setHistoryEntries(sampleHistory(10, kNow));
        w.browsing().toggleCategory("Other");

        // The merged list: newest first, equal times in the profiles' listing order.
        QList<std::pair<QString, BrowsingEntry>> merged;
        for (const auto& [path, rows] :
             {std::pair{"/p/Default", first}, std::pair{"/p/Profile 1", second}, std::pair{"/p/Profile 2", third}}) {
            for (const BrowsingEntry& row : rows)
                merged.append({path, row});
        }
        std::stable_sort(merged.begin(), merged.end(),
                         [](const auto& a, const auto& b) { return a.second.visitTime > b.second.visitTime; });

        QSet<QUuid> seen;
        qint64 rank = 0;
        for (int page : QList<int>{2, 3, 1, 4, 5, 6, 7}) {
            if (page > pages)
                continue;
            w.browsing().loadPage(page);
            QVERIFY(w.state().isLoadingPage());
            QCOMPARE(w.state().currentPage(), page);
            QTRY_VERIFY_WITH_TIMEOUT(!w.state().isLoadingPage(), kWorkTimeoutMs);

            const QList<AdvancedBrowsingEntry>& shown = w.state().historyEntries();
            QCOMPARE(shown.size(), sizes.at(page - 1));
            rank = qint64(page - 1) * 100;
            for (const AdvancedBrowsingEntry& e : shown) {
                const auto& [path, row] = merged.at(rank++);
                QCOMPARE(e.url, row.url);
                QCOMPARE(e.id, entryIdentifier("Chrome", path, row.url, row.visitTime));
                QVERIFY2(!seen.contains(e.id), qPrintable(e.url));
                seen.insert(e.id);
            }
            if (total >= 1)
                QCOMPARE(w.browsing().rangeText(),
                         QStringLiteral("Showing %1-%2 of %3").arg((page - 1) * 100 + 1).arg(rank).arg(total));
        }
        QCOMPARE(seen.size(), std::accumulate(sizes.cbegin(), sizes.cend(), 0));

        // A page's entries are made like every other entry.
        w.browsing().loadPage(2);
        QTRY_VERIFY_WITH_TIMEOUT(!w.state().isLoadingPage(), kWorkTimeoutMs);
        const QList<AdvancedBrowsingEntry>& page = w.state().historyEntries();
        const auto untitled = std::find_if(page.cbegin(), page.cend(), [](const AdvancedBrowsingEntry& e) {
            return e.url == QLatin1String("https://one.example/p60");
        });
        QVERIFY(untitled != page.cend());
        QCOMPARE(untitled->title, extractDomain(untitled->url));
        QCOMPARE(untitled->browser, QStringLiteral("Chrome"));
        QCOMPARE(untitled->category, categorizeURL(untitled->url));

        // The category list follows the page; the ticked category still filters it.
        QVERIFY(w.state().historyCategories().contains("Other"));
        QCOMPARE(w.state().selectedHistoryCategories(), QSet<QString>{"Other"});
        for (const AdvancedBrowsingEntry& e : w.browsing().filteredUniversalHistory())
            QCOMPARE(e.category, QStringLiteral("Other"));
    }

    // The window took over the onboarding's 275 merged entries: each page is cut from that
    // list, also after the browser gained newer visits, and says what it holds.
    void pagesOfTheOnboardingEntries()
    {
        QList<AdvancedBrowsingEntry> prepared;
        QList<BrowsingEntry> rows = makeRows(200, kNow, "https://one.example/p");
        rows.append(makeRows(75, kNow.addSeconds(-30), "https://two.example/p"));
        for (const BrowsingEntry& row : rows)
            prepared << makeEntry("Edge", row.url.contains("one") ? "/p/Default" : "/p/Profile 1", row, row.title,
                                  extractDomain(row.url), categorizeURL(row.url));
        std::stable_sort(prepared.begin(), prepared.end(),
                         [](const auto& a, const auto& b) { return a.visitTime > b.visitTime; });

        FakeBrowserDetector detector;
        detector.setInstalled({SupportedBrowser::edge});
        detector.addProfile(SupportedBrowser::edge, "Default", "/p/Default",
                            makeRows(400, kNow.addSeconds(3600), "https://newer.example/p"));
        detector.addProfile(SupportedBrowser::edge, "Profile 1", "/p/Profile 1", makeRows(120, kNow));
        MainWindowModel model(SupportedBrowser::edge, prepared, prepared.size(), MainWindowServices{&detector});
        QVERIFY(model.historyLoading().takeOverOnboardingEntries());
        HistoryState& s = model.historyState();
        HistoryBrowsing& browsing = model.historyBrowsing();

        const QStringList ranges{"Showing 1-100 of 275", "Showing 101-200 of 275", "Showing 201-275 of 275"};
        QSet<QUuid> seen;
        for (int page = 1; page <= 3; ++page) {
            if (page > 1) {
                browsing.goToNextPage();
                QTRY_VERIFY_WITH_TIMEOUT(!s.isLoadingPage(), kWorkTimeoutMs);
            }
            QCOMPARE(browsing.pageText(), QStringLiteral("%1 of 3").arg(page));
            QCOMPARE(browsing.rangeText(), ranges.at(page - 1));
            QCOMPARE(s.historyEntries(), prepared.mid((page - 1) * 100, 100));
            for (const AdvancedBrowsingEntry& e : s.historyEntries())
                seen.insert(e.id);
        }
        QCOMPARE(s.historyEntries().size(), 75);
        QCOMPARE(seen.size(), 275);

        // Back to the first page, and a refresh keeps to the page shown.
        browsing.loadPage(1);
        QTRY_VERIFY_WITH_TIMEOUT(!s.isLoadingPage(), kWorkTimeoutMs);
        QCOMPARE(s.historyEntries(), prepared.mid(0, 100));
        browsing.loadPage(2);
        QTRY_VERIFY_WITH_TIMEOUT(!s.isLoadingPage(), kWorkTimeoutMs);
        model.historyLoading().manualRefresh();
        QCOMPARE(s.historyEntries(), prepared.mid(100, 100));
    }

    // Fewer onboarding entries than the paging total: the pages past them come from the
    // merged profiles and still hold their own ranks.
    void pagesPastTheOnboardingEntriesComeFromTheProfiles()
    {
        QList<AdvancedBrowsingEntry> prepared;
        const QList<BrowsingEntry> rows = makeRows(250, kNow);
        for (const BrowsingEntry& row : rows.mid(0, 100))
            prepared << makeEntry("Edge", "/p/Default", row, row.title, extractDomain(row.url), categorizeURL(row.url));
        FakeBrowserDetector detector;
        detector.setInstalled({SupportedBrowser::edge});
        detector.addProfile(SupportedBrowser::edge, "Default", "/p/Default", rows);
        MainWindowModel model(SupportedBrowser::edge, prepared, 250, MainWindowServices{&detector});
        model.historyLoading().detectInstalledBrowsers();
        QVERIFY(model.historyLoading().takeOverOnboardingEntries());
        HistoryState& s = model.historyState();

        model.historyBrowsing().loadPage(3);
        QTRY_VERIFY_WITH_TIMEOUT(!s.isLoadingPage(), kWorkTimeoutMs);
        QCOMPARE(s.historyEntries().size(), 50);
        QCOMPARE(s.historyEntries().first().url, QStringLiteral("https://site.example/page200"));
        QCOMPARE(s.historyEntries().last().url, QStringLiteral("https://site.example/page249"));
    }

    void pageOfMissingBrowserOnlyEndsTheLoad()
    {
        Window w(SupportedBrowser::edge);
        w.detector.setInstalled({SupportedBrowser::chrome});
        w.model.frameState().setInstalledBrowsers(w.detector.detectInstalledBrowsers());
        w.state().setTotalPages(3);
        const QList<AdvancedBrowsingEntry> shown = sampleHistory(5, kNow);
        w.state().setHistoryEntries(shown);

        w.browsing().goToNextPage();
        QCOMPARE(w.state().currentPage(), 2);
        QVERIFY(w.state().isLoadingPage());
        QTRY_VERIFY_WITH_TIMEOUT(!w.state().isLoadingPage(), kWorkTimeoutMs);
        QCOMPARE(w.state().currentPage(), 2);
        QCOMPARE(w.state().historyEntries(), shown);
    }

    void nextOnTheLastPageDoesNothing()
    {
        Window w(SupportedBrowser::chrome);
        w.state().setTotalPages(3);
        w.state().setCurrentPage(3);
        w.browsing().goToNextPage();
        QCOMPARE(w.state().currentPage(), 3);
        QVERIFY(!w.state().isLoadingPage());
    }

    void onlyTheNewestPageRequestIsApplied()
    {
        GatedDetector detector;
        MainWindowModel model(SupportedBrowser::chrome, {}, 0, MainWindowServices{&detector});
        detector.setInstalled({SupportedBrowser::chrome});
        detector.addProfile(SupportedBrowser::chrome, "Default", "/p/Default", makeRows(500, kNow));
        model.frameState().setInstalledBrowsers(detector.detectInstalledBrowsers());
        model.historyState().setTotalPages(5);
        detector.gatedLimit = 200; // page 2 hangs until released

        model.historyBrowsing().loadPage(2);
        model.historyBrowsing().loadPage(4);
        QCOMPARE(model.historyState().currentPage(), 4);
        QTRY_VERIFY_WITH_TIMEOUT(!model.historyState().isLoadingPage(), kWorkTimeoutMs);
        QCOMPARE(model.historyState().historyEntries().first().url, QStringLiteral("https://site.example/page300"));

        // The slow, older page arrives late and is dropped.
        QSignalSpy changes(&model.historyState(), &HistoryState::changed);
        detector.gate.release();
        platform::workThreads()->waitForDone();
        QCoreApplication::processEvents();
        QCOMPARE(changes.count(), 0);
        QCOMPARE(model.historyState().currentPage(), 4);
        QCOMPARE(model.historyState().historyEntries().first().url, QStringLiteral("https://site.example/page300"));
        QVERIFY(!model.historyState().isLoadingPage());
    }

    // ---- entry actions ------------------------------------------------------------------

    void opensOnlyWebAddresses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("opens");
        QTest::newRow("https") << "https://github.com/qt/qtbase?tab=readme#top" << true;
        QTest::newRow("http") << "http://localhost:8080/" << true;
        QTest::newRow("scheme in capitals") << "HTTPS://Example.com/" << true;
        QTest::newRow("file") << "file:///home/user/run.desktop" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("data") << "data:text/html,<b>hi</b>" << false;
        QTest::newRow("own scheme") << "quorvi://auth?code=1" << false;
        QTest::newRow("browser page") << "chrome://settings/" << false;
        QTest::newRow("no scheme") << "www.example.com/page" << false;
        QTest::newRow("no host") << "https://" << false;
        QTest::newRow("not a URL") << "http://exa mple.com/" << false;
        QTest::newRow("empty") << "" << false;
    }
    void opensOnlyWebAddresses()
    {
        QFETCH(QString, text);
        QFETCH(bool, opens);
        QCOMPARE(HistoryBrowsing::webUrlForOpening(text).has_value(), opens);
    }

    void hostShownOnListRows_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("keeps www and case") << "https://www.Example.com/path?q=1"
                                            << "www.Example.com";
        QTest::newRow("drops port and user") << "https://me:pw@host.example:8443/x"
                                             << "host.example";
        QTest::newRow("browser page") << "chrome://settings/"
                                      << "settings";
        QTest::newRow("no host: the text") << "/bare/path"
                                           << "/bare/path";
        QTest::newRow("not a URL: the text") << "not a url at all"
                                             << "not a url at all";
        QTest::newRow("address literal") << "http://[::1]:8080/"
                                         << "::1";
        QTest::newRow("letters beyond ASCII") << "https://Bücher.Example/Straße"
                                              << "Bücher.Example";
    }
    void hostShownOnListRows()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(HistoryBrowsing::hostForDisplay(text), expected);
    }
};

QTEST_GUILESS_MAIN(TestHistoryBrowsing)
#include "tst_history_browsing.moc"
