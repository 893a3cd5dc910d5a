/*
 * Checks the main window model's lifecycle: its defaults before it is shown, and what onAppear
 * takes over from onboarding (prepared entries, chosen count, preferred browser, a preselected
 * profile and sample recent chats). It also covers when report generation is triggered by
 * appearing, by section changes and by profile changes, and what the report and quick statistics
 * count. init installs Chrome and Edge with three profiles. GenerationCounter watches ReportState
 * to count generations. Section and profile changes count only between onAppear and onDisappear.
 */
#include <QTest>

#include "core/platform/DateTexts.h"
#include "core/platform/Delays.h"
#include "core/report/ReportGenerator.h"
#include "core/state/ChatAssistant.h"
#include "core/state/HistoryBrowsing.h"
#include "core/state/MainWindowModel.h"
#include "core/state/ReportService.h"
#include "fakes/MainWindowTestBed.h"
#include "fakes/SampleHistory.h"
#include "fakes/WaitBounds.h"

using namespace quorvi;
using namespace quorvi::testing;

namespace {
// Fixed clock handed to setUp, so prepared entries, chat dates and the refresh time compare
// exactly.
const Timestamp kNow = Timestamp::fromUnixSeconds(1'760'000'000);

// `count` Edge entries with the newest at kNow, used as onboarding or loaded history.
QList<AdvancedBrowsingEntry> entries(int count)
{
    return plainHistory({.count = count, .newest = kNow, .browser = QStringLiteral("Edge")});
}

// An onboarding's 1,000 prepared entries of the last few days, newest first, five minutes
// apart: the newest 900 in "Development", the last page's 100 in "Shopping".
QList<AdvancedBrowsingEntry> preparedEntries()
{
    // The first block runs from kNow back to kNow - 899 * 300 seconds.
    QList<AdvancedBrowsingEntry> list = plainHistory({.count = 900,
                                                      .newest = kNow,
                                                      .stepSeconds = 300,
                                                      .browser = QStringLiteral("Edge"),
                                                      .category = "Development"});
    // Starts one step after the first block, at kNow - 270000 seconds, so all 1000 entries keep
    // the 300-second spacing and span under 300000 seconds, which is less than a week.
    list += plainHistory({.count = 100,
                          .newest = kNow.addSeconds(-900 * 300),
                          .stepSeconds = 300,
                          .browser = QStringLiteral("Edge"),
                          .urlPrefix = QStringLiteral("https://shop.example/item"),
                          .category = "Shopping"});
    return list;
}

// Counts report generations: each one switches isLoading on.
class GenerationCounter : public QObject {
public:
    // Counts only switches of isLoading to true, so an on-off pair counts once. With `this` as the
    // connection's context, the connection ends when the counter is destroyed.
    explicit GenerationCounter(ReportState& state)
    {
        connect(&state, &ReportState::changed, this, [this, &state](ReportState::Field f) {
            if (f == ReportState::Field::isLoading && state.isLoading())
                ++count;
        });
    }
    int count = 0;
};
} // namespace

class TestMainWindowLifecycle : public QObject, protected MainWindowTestBed {
    Q_OBJECT

private Q_SLOTS:
    // Three profiles with five rows each: Chrome Default, Edge Default and Edge Work. The paths
    // have no History files.
    void init()
    {
        setUp(kNow);
        detector.setInstalled({SupportedBrowser::chrome, SupportedBrowser::edge});
        detector.addProfile(SupportedBrowser::chrome, "Default", "/c/Default", makeRows(5, kNow));
        detector.addProfile(SupportedBrowser::edge, "Default", "/e/Default", makeRows(5, kNow));
        detector.addProfile(SupportedBrowser::edge, "Work", "/e/Work", makeRows(5, kNow));
    }
    void cleanup() { tearDown(); }

    void newWindowHoldsTheDefaultsUntilShown()
    {
        auto model = makeModel();
        const FrameState& s = model->frameState();
        QCOMPARE(s.preferredBrowser(), std::nullopt);
        QVERIFY(s.preloadedData().isEmpty());
        QCOMPARE(s.totalEntryCount(), 0);
        QCOMPARE(s.selectedSection(), AppSection::history);
        QCOMPARE(model->historyState().currentPage(), 1);
        QCOMPARE(model->historyState().totalPages(), 1);
        // Pages hold 100 entries, which the page arithmetic in the following cases relies on.
        QCOMPARE(model->historyState().entriesPerPage(), 100);
        QVERIFY(model->aiState().isBackgroundSyncEnabled());
        QCOMPARE(model->aiState().backgroundSyncInterval(), 300.0);
        QCOMPARE(model->aiState().embeddingModel(), "nomic-embed-text:latest");
        QCOMPARE(model->aiState().chatModel(), "llama3.2:3b");
        QCOMPARE(model->historyState().lastRefreshTime(), kNow);
        QVERIFY(s.installedBrowsers().isEmpty());
        QVERIFY(model->chatState().recentChats().isEmpty());
        // Nothing has been detected before onAppear.
        QCOMPARE(detector.detectCalls, 0);
    }

    void startUpTakesOverTheOnboardingResult_data()
    {
        QTest::addColumn<std::optional<SupportedBrowser>>("preferred");
        QTest::addColumn<int>("delivered");
        QTest::addColumn<int>("chosen");
        QTest::addColumn<int>("totalPages");
        QTest::addColumn<bool>("summary");

        // totalPages is the chosen count divided by 100, rounded up, and never less than 1: 250
        // gives 3, 100 gives 1, 101 gives 2 and 0 gives 1.
        QTest::newRow("edge, 250 of 250") << std::optional(SupportedBrowser::edge) << 250 << 250 << 3 << true;
        // A chosen count of 0 with 20 delivered entries still shows the entries, but
        // totalAvailableEntries and the summary total are both 0.
        QTest::newRow("chosen count 0") << std::optional(SupportedBrowser::edge) << 20 << 0 << 1 << true;
        QTest::newRow("100 fills one page") << std::optional(SupportedBrowser::edge) << 100 << 100 << 1 << true;
        QTest::newRow("101 needs two") << std::optional(SupportedBrowser::edge) << 101 << 101 << 2 << true;
        // Without a preferred browser no summary or selection is made, though the 30 entries are
        // still shown.
        QTest::newRow("no preferred browser") << std::optional<SupportedBrowser>() << 30 << 30 << 1 << false;
        QTest::newRow("returning user") << std::optional<SupportedBrowser>() << 0 << 0 << 1 << false;
    }
    void startUpTakesOverTheOnboardingResult()
    {
        QFETCH(std::optional<SupportedBrowser>, preferred);
        QFETCH(int, delivered);
        QFETCH(int, chosen);
        QFETCH(int, totalPages);
        QFETCH(bool, summary);

        const auto preloaded = entries(delivered);
        auto model = makeModel(preferred, preloaded, chosen);
        model->onAppear();
        const HistoryState& s = model->historyState();

        // With fewer than 100 delivered entries, mid returns the whole list.
        QCOMPARE(s.historyEntries(), preloaded.mid(0, 100)); // the first page
        QCOMPARE(s.totalPages(), totalPages);
        QCOMPARE(s.currentPage(), 1);
        // The paging total is the chosen count only when something was delivered.
        QCOMPARE(s.totalAvailableEntries(), delivered ? chosen : 0);
        if (summary) {
            QCOMPARE(s.allBrowserData().size(), 1);
            const BrowserHistoryData& d = s.allBrowserData().first();
            QCOMPARE(d.browser, *preferred);
            QCOMPARE(d.profileCount, 1);
            QCOMPARE(d.totalEntries, chosen);
            QCOMPARE(d.lastActivity, std::optional(preloaded.first().visitTime));
            QVERIFY(d.isInstalled);
            QCOMPARE(s.selectedBrowserProfiles(), QSet<QString>{displayName(*preferred)});
        } else {
            QVERIFY(s.allBrowserData().isEmpty());
            QVERIFY(s.selectedBrowserProfiles().isEmpty());
        }
        // Detection is limited to the preferred browser, and a profile is preselected.
        QCOMPARE(model->frameState().installedBrowsers().size(), preferred ? 1 : 2);
        QCOMPARE(model->frameState().availableProfiles().size(), preferred ? 2 : 3);
        QVERIFY(model->frameState().selectedProfile().has_value());
        // The preselected profile is only recorded: the window starts in History.
        QCOMPARE(model->frameState().previousProfileId(), std::optional(model->frameState().selectedProfile()->id));
        QVERIFY(!model->reportState().isLoading());
    }

    void startUpFillsTheSampleRecentChats()
    {
        auto model = makeModel();
        // A draft set before onAppear shows that neither appearing nor clearing the chats touches
        // the input.
        model->chatState().setChatInput("draft");
        model->onAppear();
        const auto& chats = model->chatState().recentChats();
        QCOMPARE(chats.size(), 3);
        const QStringList titles = {chats[0].title, chats[1].title, chats[2].title};
        QCOMPARE(titles, QStringList({"Top websites this week", "Browser comparison", "Browsing patterns"}));
        QCOMPARE(chats[0].preview, "Analyzed your most visited sites");
        QCOMPARE(chats[1].preview, "Chrome vs Safari usage patterns");
        QCOMPARE(chats[2].preview, "Daily browsing activity insights");
        // The sample chats are one hour, two hours and one day older than kNow.
        QCOMPARE(chats[0].date, kNow.addSeconds(-3600));
        QCOMPARE(chats[1].date, kNow.addSeconds(-7200));
        QCOMPARE(chats[2].date, kNow.addSeconds(-86400));
        QVERIFY(chats[0].id != chats[1].id && chats[1].id != chats[2].id);

        // Clearing empties only the list.
        model->chatState().setChatMessages({ChatMessage{newUuid(), "hi", true, kNow, std::nullopt}});
        model->chat().clearRecentChats();
        QVERIFY(model->chatState().recentChats().isEmpty());
        QCOMPARE(model->chatState().chatMessages().size(), 1);
        QCOMPARE(model->chatState().chatInput(), "draft");
        // Clearing an already empty list leaves it empty.
        model->chat().clearRecentChats();
        QVERIFY(model->chatState().recentChats().isEmpty());
    }

    void startUpInTheReportSectionGeneratesTheReport_data()
    {
        QTest::addColumn<AppSection>("section");
        QTest::addColumn<int>("preloaded");
        QTest::addColumn<int>("generations");
        // Generation on appearing needs both the Report section and prepared entries.
        QTest::newRow("report, onboarding entries") << AppSection::report << 10 << 1;
        QTest::newRow("history, onboarding entries") << AppSection::history << 10 << 0;
        QTest::newRow("report, returning user") << AppSection::report << 0 << 0;
    }
    void startUpInTheReportSectionGeneratesTheReport()
    {
        QFETCH(AppSection, section);
        QFETCH(int, preloaded);
        QFETCH(int, generations);
        detector.setInstalled({}); // no profile to preselect, so only the entries count
        auto model = makeModel(SupportedBrowser::edge, entries(preloaded), preloaded);
        model->frameState().setSelectedSection(section);
        GenerationCounter counter(model->reportState());
        model->onAppear();
        QCOMPARE(counter.count, generations);
    }

    void sectionChangeGeneratesAMissingReport_data()
    {
        QTest::addColumn<bool>("withEntries");
        QTest::addColumn<bool>("withReport");
        QTest::addColumn<int>("generations");
        QTest::newRow("entries, no report") << true << false << 1;
        QTest::newRow("entries, report exists") << true << true << 0;
        QTest::newRow("no entries") << false << false << 0;
    }
    void sectionChangeGeneratesAMissingReport()
    {
        QFETCH(bool, withEntries);
        QFETCH(bool, withReport);
        QFETCH(int, generations);
        auto model = makeModel();
        FrameState& s = model->frameState();
        model->onAppear();
        // Entries and the report are set after onAppear, and the counter is attached after them,
        // so only the section change is counted.
        if (withEntries)
            model->historyState().setHistoryEntries(entries(5));
        if (withReport)
            model->reportState().setReport(WeeklyReport{});
        GenerationCounter counter(model->reportState());
        s.setSelectedSection(AppSection::report);
        QCOMPARE(counter.count, generations);
        s.setSelectedSection(AppSection::report); // the same section again: no change
        QCOMPARE(counter.count, generations);
    }

    void sectionChangesBeforeTheWindowIsShownAreIgnored()
    {
        detector.setInstalled({});
        auto model = makeModel();
        model->historyState().setHistoryEntries(entries(5));
        GenerationCounter counter(model->reportState());
        model->frameState().setSelectedSection(AppSection::report);
        QCOMPARE(counter.count, 0);

        model->onAppear();
        model->onDisappear();
        // Switching to Chat first makes the next switch to Report a real change, so it is ignored
        // only because the window is hidden.
        model->frameState().setSelectedSection(AppSection::chat);
        model->frameState().setSelectedSection(AppSection::report);
        QCOMPARE(counter.count, 0);
    }

    void profileChangeRecordsAndRegenerates_data()
    {
        QTest::addColumn<AppSection>("section");
        QTest::addColumn<QString>("newId"); // empty: no profile
        QTest::addColumn<QString>("recorded");
        QTest::addColumn<int>("generations");
        // The window starts with "/c/Default" selected and recorded.
        QTest::newRow("same identifier") << AppSection::report << "/c/Default"
                                         << "/c/Default" << 0;
        QTest::newRow("new identifier outside Report") << AppSection::history << "/e/Work"
                                                       << "/e/Work" << 0;
        QTest::newRow("new identifier in Report") << AppSection::report << "/e/Work"
                                                  << "/e/Work" << 1;
        // Clearing the profile keeps the recorded identifier and triggers nothing.
        QTest::newRow("no profile") << AppSection::report << ""
                                    << "/c/Default" << 0;
    }
    void profileChangeRecordsAndRegenerates()
    {
        QFETCH(AppSection, section);
        QFETCH(QString, newId);
        QFETCH(QString, recorded);
        QFETCH(int, generations);
        auto model = makeModel();
        FrameState& s = model->frameState();
        model->onAppear();
        QCOMPARE(s.previousProfileId(), std::optional<QString>("/c/Default"));
        // A report exists, so the section change itself generates nothing.
        model->reportState().setReport(WeeklyReport{});
        s.setSelectedSection(section);
        // Attached after the section change, so only the profile change is counted.
        GenerationCounter counter(model->reportState());
        if (newId.isEmpty())
            s.setSelectedProfile(std::nullopt);
        else
            s.setSelectedProfile(BrowserProfile{newId, "P", SupportedBrowser::edge, newId});
        QCOMPARE(s.previousProfileId(), std::optional(recorded));
        QCOMPARE(counter.count, generations);
    }

    void profileReselectedAfterNoneIsNotNew()
    {
        auto model = makeModel();
        FrameState& s = model->frameState();
        model->onAppear();
        s.setSelectedSection(AppSection::report);
        model->reportState().setReport(WeeklyReport{});
        GenerationCounter counter(model->reportState());
        const BrowserProfile first = *s.selectedProfile();
        // The recorded identifier is not cleared by selecting no profile, so selecting `first`
        // again matches it and is not new.
        s.setSelectedProfile(std::nullopt);
        s.setSelectedProfile(first);
        QCOMPARE(counter.count, 0);
    }

    // The History section pages through the onboarding's list, one page of it loaded at a
    // time; the report and the quick statistics count the whole list on every page.
    void reportAndQuickStatsCountEveryPreparedEntry_data()
    {
        QTest::addColumn<int>("page");
        QTest::newRow("page 1") << 1;
        QTest::newRow("page 10") << 10;
    }
    void reportAndQuickStatsCountEveryPreparedEntry()
    {
        QFETCH(int, page);
        const QList<AdvancedBrowsingEntry> prepared = preparedEntries();
        // 1000 prepared entries and a chosen count of 1000 make 10 pages of 100.
        auto model = makeModel(SupportedBrowser::edge, prepared, 1000);
        model->onAppear();
        HistoryState& history = model->historyState();
        // Page loading is asynchronous, hence the wait on isLoadingPage.
        model->historyBrowsing().loadPage(page);
        QTRY_VERIFY_WITH_TIMEOUT(!history.isLoadingPage(), kWorkTimeoutMs);
        QCOMPARE(history.currentPage(), page);
        // The list still shows only the page of its range line.
        QCOMPARE(history.historyEntries(), prepared.mid((page - 1) * 100, 100));

        const ReportService& reports = model->reports();
        model->reports().generateWeeklyReport();
        QTRY_VERIFY_WITH_TIMEOUT(model->reportState().report().has_value() && !model->reportState().isLoading(),
                                 kWorkTimeoutMs);
        const WeeklyReport& report = *model->reportState().report();
        QCOMPARE(report.totalVisits, 1000);
        // All 1000 visits belong to Edge, which therefore gets 100 percent.
        QCOMPARE(report.profileBreakdown, (QList<ProfileBreakdown>{{"Edge", 1000, 100.0}}));

        // Today's visits are the report's visits of today's weekday (the list spans less
        // than a week), and the categories are those of the whole list.
        const QDate today = kNow.toLocalDateTime().date();
        // QDate numbers the days Monday 1 to Sunday 7; the modulo moves Sunday to index 0 of the
        // name list.
        const QString weekday = DateTexts::englishWeekdayNames().at(today.dayOfWeek() % 7);
        const auto day = std::find_if(report.dailyPatterns.cbegin(), report.dailyPatterns.cend(),
                                      [&](const DayPattern& d) { return d.dayOfWeek == weekday; });
        QVERIFY(day != report.dailyPatterns.cend());
        QCOMPARE(reports.getTodayVisitCount(), day->visitCount);
        QVERIFY(reports.getTodayVisitCount() >= 1);
        QVERIFY(reports.getActiveHoursToday() >= 1);
        QCOMPARE(reports.getTopCategory(), "Development");
        QCOMPARE(reports.getFocusScore(), 90);
        // The report builds from the whole prepared list, whichever page is shown.
        QCOMPARE(reports.reportEntries(), prepared);
    }

    // Without the onboarding's entries the report and the statistics count the loaded history.
    void withoutPreparedEntriesTheLoadedHistoryCounts()
    {
        auto model = makeModel();
        model->onAppear();
        const QList<AdvancedBrowsingEntry> loaded = entries(40);
        model->historyState().setHistoryEntries(loaded);
        // Without prepared entries the report's source is exactly the shown history.
        QCOMPARE(model->reports().reportEntries(), loaded);
        model->reports().generateWeeklyReport();
        QTRY_VERIFY_WITH_TIMEOUT(model->reportState().report().has_value() && !model->reportState().isLoading(),
                                 kWorkTimeoutMs);
        QCOMPARE(model->reportState().report()->totalVisits, 40);
        QCOMPARE(model->reports().getFocusScore(), 100);
    }

    void reportGenerationNeedsSomethingToBuildFrom()
    {
        auto model = makeModel();
        ReportState& s = model->reportState();
        GenerationCounter counter(model->reportState());
        // Nothing to build from yet: no entries and no installed browsers, so no generation
        // starts.
        model->reports().generateWeeklyReport();
        QCOMPARE(counter.count, 0);

        // Slows the work so isLoading can still be seen right after the call.
        platform::Delays::set(platform::Delays::uniform(30));
        // Sets the installed browsers directly from the fake detector, without a detection run by
        // the model.
        model->frameState().setInstalledBrowsers(detector.detectInstalledBrowsers());
        model->reports().generateWeeklyReport();
        // Installed browsers alone are enough to start a generation, even with no entries.
        QCOMPARE(counter.count, 1);
        QVERIFY(s.isLoading());
        QTRY_VERIFY_WITH_TIMEOUT(!s.isLoading(), kWorkTimeoutMs);
        // Made for the profile: a report over no entries, and the Report section is shown.
        QVERIFY(s.report().has_value());
        QCOMPARE(s.report()->totalVisits, 0);
        QCOMPARE(model->frameState().selectedSection(), AppSection::report);
    }
};

QTEST_GUILESS_MAIN(TestMainWindowLifecycle)
#include "tst_main_window_lifecycle.moc"
