/*
 * Drives the weekly report widgets against a test model: the pane that switches between welcome,
 * loading and dashboard screens, the dashboard with its cards and sections, the single animated
 * cards, the sidebar block, and export to text or PDF. Each test starts from init, which fixes the
 * test bed at kNow, builds a fresh model, clears the canned dialog answers and installs a
 * recording desktop; cleanup undoes these steps. Work is paced by platform::Delays, so tests set
 * it before generating and then poll with QTRY macros until the screen or report settles. Dialog
 * answers are queued before the click that asks for them, and save requests and warnings are read
 * back after it.
 */
#include <QApplication>
#include <QEnterEvent>
#include <QFile>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include "core/platform/Delays.h"
#include "core/report/QuickStats.h"
#include "core/report/ReportGenerator.h"
#include "core/state/HistoryBrowsing.h"
#include "core/state/MainWindowModel.h"
#include "core/state/ReportService.h"
#include "fakes/MainWindowTestBed.h"
#include "fakes/WaitBounds.h"
#include "ui/components/DesktopActions.h"
#include "ui/components/Dialogs.h"
#include "ui/report/AIEnhancedDailyChart.h"
#include "ui/report/AIEnhancedStatCard.h"
#include "ui/report/AIInsightCard.h"
#include "ui/report/CrazyReportSection.h"
#include "ui/report/EnhancedDailyPatternsTab.h"
#include "ui/report/EnhancedTopSitesTab.h"
#include "ui/report/QuickStatCard.h"
#include "ui/report/ReportDashboard.h"
#include "ui/report/ReportExportAction.h"
#include "ui/report/ReportPane.h"
#include "ui/report/ReportSidebarBlock.h"

using namespace quorvi;
using namespace quorvi::testing;
using namespace quorvi::ui::report;

namespace {
// Fixed clock for the test bed and for every generated entry, so date-based counts and report
// periods don't depend on when the tests run.
const Timestamp kNow = Timestamp::fromUnixSeconds(1'741'183'629);

// Stands in for the desktop while init has it installed: links are dropped and each copied text is
// appended to copied in order, so the share action can be checked without the real clipboard.
class RecordingDesktop : public ui::DesktopActions {
public:
    void openUrl(const QUrl&) override { }
    void copyText(const QString& text) override { copied << text; }
    QStringList copied;
};

// A report with small, distinct figures that the dashboard tests read back: 12345 sites shows up
// in the stat card and in the domains insight, the two top domains give bar widths of 80 and 40,
// and the Monday and Friday patterns grow to chart heights of 120 and 60. The two browser shares
// make the Browser Usage section appear, and clearing them removes it.
WeeklyReport sampleReport()
{
    WeeklyReport r;
    r.startDate = kNow.addSeconds(-7 * 86400);
    r.endDate = kNow;
    r.totalVisits = 75;
    r.uniqueDomains = r.uniqueSites = 12345;
    r.topDomains = {{"github.com", 50, kNow, kNow}, {"qt.io", 25, kNow, kNow}};
    r.topDomain = "github.com";
    r.peakDay = "Monday";
    r.dailyPatterns = {{"Monday", 10, 9}, {"Friday", 5, 0}};
    r.profileBreakdown = {{"Chrome", 60, 80.0}, {"Arc", 15, 20.0}};
    return r;
}

// Sends a synthetic enter or leave event straight to the widget; sendEvent is synchronous, so the
// hover state can be checked on the very next line. The enter event uses the same point inside the
// widget for all three of its positions.
void hover(QWidget* w, bool in)
{
    if (in) {
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(w, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(w, &leave);
    }
}

// Builds an entry in which only the time and the category vary and every other field is a fixed
// placeholder, so per-day and per-category counts depend on these two arguments alone.
AdvancedBrowsingEntry entry(Timestamp when, const QString& category)
{
    return AdvancedBrowsingEntry{QUuid(), "t", "https://a.org", "a.org", when, "Chrome", category};
}
} // namespace

class TestReportViews : public QObject, protected MainWindowTestBed {
    Q_OBJECT

    std::unique_ptr<MainWindowModel> model;
    // Lives as long as the test object; init installs it as the desktop instance and empties its
    // record before each test.
    RecordingDesktop desktop;

private Q_SLOTS:
    void init()
    {
        // setUp runs first so that makeModel builds on a test bed fixed at kNow; the canned dialog
        // answers and the copied record are then cleared so nothing carries over from the previous
        // test.
        setUp(kNow);
        model = makeModel();
        ui::Dialogs::resetTestAnswers();
        ui::DesktopActions::setInstance(&desktop);
        desktop.copied.clear();
    }
    void cleanup()
    {
        // The desktop instance is cleared first, then the model is released before tearDown, so
        // the model is destroyed while what setUp prepared is still in place.
        ui::DesktopActions::setInstance(nullptr);
        model.reset();
        tearDown();
    }

    // With an empty history the generate button does nothing and no loading starts. Once one entry
    // exists and delays are 50, a click shows the loading screen at once and the dashboard only
    // when the work finishes, with a total of 1 visit for that single entry.
    void paneFollowsLoadingAndReport()
    {
        ReportPane pane(model->reportState(), model->reports());
        pane.show();
        QCOMPARE(pane.screen(), ReportPane::Screen::welcome);
        // Nothing to build from: the welcome view stays.
        pane.generateButton()->click();
        QCOMPARE(pane.screen(), ReportPane::Screen::welcome);
        QVERIFY(!model->reportState().isLoading());

        platform::Delays::set(platform::Delays::uniform(50));
        model->historyState().setHistoryEntries({entry(kNow.addSeconds(-60), "Other")});
        QVERIFY(pane.generateButton());
        pane.generateButton()->click();
        QCOMPARE(pane.screen(), ReportPane::Screen::loading);
        QTRY_COMPARE_WITH_TIMEOUT(pane.screen(), ReportPane::Screen::dashboard, kWorkTimeoutMs);
        QCOMPARE(model->reportState().report()->totalVisits, 1);

        // A new generation replaces the dashboard by the loading view, then a new page.
        ReportDashboard* first = pane.dashboard();
        // Generating through the service instead of the button still drives the pane, because the
        // pane follows the shared report state; the dashboard is rebuilt rather than reused.
        model->reports().generateWeeklyReport();
        QCOMPARE(pane.screen(), ReportPane::Screen::loading);
        QTRY_COMPARE_WITH_TIMEOUT(pane.screen(), ReportPane::Screen::dashboard, kWorkTimeoutMs);
        QVERIFY(pane.dashboard() != first);
    }

    void dashboardShowsTheReport()
    {
        QList<WeeklyReport> exported;
        // The second argument feeds Time Spent. The expected values here and in
        // paneAndSidebarCountEveryPreparedEntry fit two minutes per visit rounded down to whole
        // hours: 60 gives 120 minutes, shown as 2h, and 1000 gives 2000 minutes, shown as 33h.
        ReportDashboard page(sampleReport(), 60, [&](const WeeklyReport& r) { exported << r; });
        QStringList values;
        for (AIEnhancedStatCard* c : page.statCards())
            values << c->title() + "=" + c->value() + "/" + c->insight();
        QCOMPARE(values,
                 QStringList({"Total Sites=12345/\u2191 12% from last week", "Time Spent=2h/Peak activity detected",
                              "Peak Day=Monday/Most productive day"}));
        QStringList titles;
        for (CrazyReportSection* s : page.sections())
            titles << s->title();
        QCOMPARE(titles,
                 QStringList(
                     {"Top Websites", "Daily Activity Patterns", "Browser Usage", "Smart Insights & Recommendations"}));
        // Four insight cards; the first reads the peak day from the report and the second reads
        // the unique domain count.
        QCOMPARE(page.insightCards().size(), 4);
        QCOMPARE(page.insightCards()[0]->description(),
                 "AI detected that Monday shows 34% higher productivity with focused browsing sessions between 9-11 "
                 "AM.");
        QCOMPARE(page.insightCards()[1]->description(),
                 "You visited 12345 unique domains this week. AI recommends exploring 15% more educational content "
                 "for balanced growth.");
        QCOMPARE(page.insightCards()[3]->badgeText(), "78%");
        QVERIFY(page.periodText().startsWith("Period: "));

        // Each click hands the report to the callback once, with no deduplication, and the
        // callback receives a report equal to the one the page was built from.
        page.exportButton()->click();
        page.exportButton()->click();
        QCOMPARE(exported.size(), 2);
        QCOMPARE(exported.first(), sampleReport());

        // Without browser shares the Browser Usage section is left out, so the insights section
        // moves to index 2; the page can also be built with an empty callback.
        WeeklyReport noBrowsers = sampleReport();
        noBrowsers.profileBreakdown.clear();
        ReportDashboard six(noBrowsers, 0, {});
        QCOMPARE(six.sections().size(), 3);
        QCOMPARE(six.sections()[2]->title(), "Smart Insights & Recommendations");
    }

    // The period in the locale's abbreviated style: the month's short name, not the medium
    // style's numbers.
    void dashboardPeriod_data()
    {
        // Each row pairs a locale with the exact period text, so one test body checks both the
        // English month abbreviation and the German form.
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("period");
        QTest::newRow("en_US") << QLocale(QLocale::English, QLocale::UnitedStates)
                               << "Period: Jul 7, 2025 - Jul 14, 2025";
        QTest::newRow("de_DE") << QLocale(QLocale::German, QLocale::Germany) << "Period: 7. Juli 2025 - 14. Juli 2025";
    }
    void dashboardPeriod()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, period);
        // A default-constructed QLocale copies the current default, which is kept here so it can
        // be restored.
        const QLocale previous;
        QLocale::setDefault(locale);
        WeeklyReport r = sampleReport();
        // Noon UTC: the same date in every zone the tests run in.
        r.endDate = Timestamp::fromUnixSeconds(1'752'494'400); // 14 July 2025
        r.startDate = r.endDate.addSeconds(-7 * 86400);
        ReportDashboard page(r, 0, {});
        // The default locale is restored once the page is built and before the comparison, so a
        // failing comparison can't leave the German locale in place for later tests; the period
        // text keeps the locale it had when the page was constructed.
        QLocale::setDefault(previous);
        QCOMPARE(page.periodText(), period);
    }

    // While the window pages through the onboarding's entries, "Time Spent" and the Quick
    // Stats count the whole list on every page.
    void paneAndSidebarCountEveryPreparedEntry()
    {
        // 1000 entries one minute apart, 900 of them Development and 100 Shopping, so the top
        // category is Development at 900/1000 = 90%.
        QList<AdvancedBrowsingEntry> prepared;
        for (int i = 0; i < 1000; ++i)
            prepared << entry(kNow.addSeconds(-60.0 * i), i < 900 ? "Development" : "Shopping");
        // The model is replaced by one prepared with these entries; onAppear starts it, and zero
        // delays let generation finish quickly.
        model = makeModel(SupportedBrowser::edge, prepared, 1000);
        model->onAppear();
        platform::Delays::set(platform::Delays::uniform(0));
        ReportPane pane(model->reportState(), model->reports());
        ReportSidebarBlock block(model->reportState(), model->reports(), model->historyState(),
                                 model->historyBrowsing(), model->frameState());
        // Only one page, 100 entries, is loaded into the history state. The report below still
        // counts all 1000 prepared entries, and the sidebar computes its figures from the full
        // prepared list.
        model->historyBrowsing().loadPage(10);
        QTRY_VERIFY_WITH_TIMEOUT(!model->historyState().isLoadingPage(), kWorkTimeoutMs);
        QCOMPARE(model->historyState().historyEntries().size(), 100);

        pane.generateButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(pane.screen(), ReportPane::Screen::dashboard, kWorkTimeoutMs);
        QCOMPARE(model->reportState().report()->totalVisits, 1000);
        // 33h matches the full 1000 entries, not the 100 that were loaded.
        QCOMPARE(pane.dashboard()->statCards()[1]->value(), "33h");
        QStringList values;
        for (QuickStatCard* c : block.statCards())
            values << c->value();
        // The sidebar's today figures are checked against QuickStats run on the same list, time
        // and system zone, so the expectation holds in whatever zone the machine uses.
        const QTimeZone zone = QTimeZone::systemTimeZone();
        QCOMPARE(values,
                 QStringList({QString::number(QuickStats::todayVisitCount(prepared, kNow, zone)),
                              QString::number(QuickStats::activeHoursToday(prepared, kNow, zone)) + "h", "Development",
                              "90%"}));
    }

    // percentText keeps one decimal in each case shown (100 gives 100.0%, a third gives 33.3%);
    // shareBarWidth maps a percentage onto 120, so 25% gives 30.
    void dashboardFigures()
    {
        QCOMPARE(ReportDashboard::percentText(62.5), "62.5%");
        QCOMPARE(ReportDashboard::percentText(100), "100.0%");
        QCOMPARE(ReportDashboard::percentText(100.0 / 3), "33.3%");
        QCOMPARE(ReportDashboard::shareBarWidth(25), 30.0);
        QCOMPARE(ReportDashboard::shareBarWidth(100), 120.0);
    }

    void topSitesAndChart()
    {
        const WeeklyReport r = sampleReport();
        EnhancedTopSitesTab sites(r);
        // Rows are numbered from 1 in report order. Bar width is 80 times the count over the
        // largest count, so 25 of 50 gives 40. An empty report gives no rows.
        QCOMPARE(sites.rowTexts(), QStringList({"1 | github.com | 50 visits", "2 | qt.io | 25 visits"}));
        QCOMPARE(EnhancedTopSitesTab::barWidth(50, 50), 80.0);
        QCOMPARE(EnhancedTopSitesTab::barWidth(25, 50), 40.0);
        QCOMPARE(EnhancedTopSitesTab(WeeklyReport{}).rowCount(), 0);

        AIEnhancedDailyChart chart(r);
        // Labels are the first three letters of each day name.
        QCOMPARE(chart.columnLabels(), QStringList({"Mon", "Fri"}));
        // Before the animation starts every column sits at the floor of 20. Once grown, heights
        // scale so the busiest day reaches 120: 10 visits give 120 and 5 give 60. columnHeight(1,
        // 100, 1.0) shows the floor at work, since 120 × 1/100 = 1.2 is raised to 20.
        QCOMPARE(chart.columnHeights(), (QList<qreal>{20, 20}));
        QCOMPARE(chart.insight(), "Peak browsing occurs on Monday with 10 visits");
        chart.show();
        QCOMPARE(chart.animationProgress(), 0.0); // waits its half second before growing
        QTRY_COMPARE_WITH_TIMEOUT(chart.columnHeights(), (QList<qreal>{120, 60}), 3000);
        QCOMPARE(AIEnhancedDailyChart::columnHeight(1, 100, 1.0), 20.0);

        // A report with no patterns still builds its sentence from the peak day text and 0 visits,
        // and it draws no columns.
        WeeklyReport none;
        none.peakDay = "N/A";
        AIEnhancedDailyChart empty(none);
        QCOMPARE(empty.insight(), "Peak browsing occurs on N/A with 0 visits");
        QVERIFY(empty.columnHeights().isEmpty());
    }

    // The Monday pattern with 0 visits is dropped, which leaves three rows. Visits print as plain
    // integers without grouping, the peak hour prints as H:00, and lit dots come from the visit
    // count.
    void dailyPatternRows()
    {
        WeeklyReport r;
        r.dailyPatterns = {{"Sunday", 1, 0}, {"Monday", 0, 3}, {"Tuesday", 49, 9}, {"Friday", 12345, 23}};
        EnhancedDailyPatternsTab tab(r);
        const auto rows = tab.rows();
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0].day, "Sunday");
        QCOMPARE(rows[0].visits, "1 visits");
        QCOMPARE(rows[0].peak, "Peak: 0:00");
        QCOMPARE(rows[0].lit, 0);
        QCOMPARE(rows[1].peak, "Peak: 9:00");
        QCOMPARE(rows[1].lit, 4);
        QCOMPARE(rows[2].visits, "12345 visits");
        QCOMPARE(rows[2].lit, 5);
        // Lit dots are the visit count divided by 10, rounded down and capped at 5: 39 gives 3, 49
        // gives 4, and 50 or more give 5.
        const QList<std::pair<qint64, int>> table = {{9, 0}, {10, 1}, {19, 1}, {20, 2}, {39, 3}, {50, 5}, {5000, 5}};
        for (const auto& [count, lit] : table)
            QCOMPARE(EnhancedDailyPatternsTab::litDots(count), lit);
    }

    void statCardGreetsAndPulses()
    {
        // Before the card is shown it neither animates its value nor fades its ring. Showing it
        // starts the pulse, which turns on the value animation within a second, then fades the
        // ring to 0 at scale 1.2 and grows the value to 1.05.
        AIEnhancedStatCard card("Total Sites", "8", "globe", Qt::blue, "x");
        QVERIFY(!card.animateValue());
        QCOMPARE(card.ringOpacity(), 1.0);
        card.show();
        QVERIFY(card.isPulsing());
        QTRY_VERIFY_WITH_TIMEOUT(card.animateValue(), 1000);
        QTRY_VERIFY_WITH_TIMEOUT(card.ringOpacity() == 0.0 && qFuzzyCompare(card.valueScale(), 1.05), 2000);
        QCOMPARE(card.ringScale(), 1.2);

        // The first pulse grows the icon circle after 3 s; the pointer writes the same state.
        QTRY_VERIFY_WITH_TIMEOUT(card.isHovered(), 4000);
        // While the card is hovered, the icon circle grows to 1.1.
        QTRY_VERIFY_WITH_TIMEOUT(qFuzzyCompare(card.circleScale(), 1.1), 2000);
        // A real leave event clears the hovered state that the pulse set, and the circle eases
        // back to 1.0.
        hover(&card, false);
        QVERIFY(!card.isHovered());
        QTRY_VERIFY_WITH_TIMEOUT(qFuzzyCompare(card.circleScale(), 1.0), 1000);
        // Hiding the card stops its pulse.
        card.hide();
        QVERIFY(!card.isPulsing());
    }

    void insightCardFillsItsBarOnce()
    {
        // A confidence of 94 gives a 94% badge and a bar that fills from 0 to 0.94 after showing;
        // hiding and showing the card again leaves the bar full instead of restarting it.
        AIInsightCard card("target", Qt::blue, "Peak", "A long description", 94);
        QCOMPARE(card.badgeText(), "94%");
        QCOMPARE(card.fillShare(), 0.0);
        card.show();
        QTRY_VERIFY_WITH_TIMEOUT(qFuzzyCompare(card.fillShare(), 0.94), 3000);
        QVERIFY(card.showConfidence());
        card.hide();
        card.show();
        QCOMPARE(card.fillShare(), 0.94);

        // At 0 the confidence still appears, while the bar stays empty.
        AIInsightCard zero("target", Qt::blue, "Zero", "d", 0);
        QCOMPARE(zero.badgeText(), "0%");
        zero.show();
        QTRY_VERIFY(zero.showConfidence());
        QCOMPARE(zero.fillShare(), 0.0);
    }

    void quickStatCardHover()
    {
        // Hovering raises the fill alpha from 0.05 to 0.08 at once and animates the scale to 1.02,
        // and leaving animates the scale back to 1.0. The alpha checks allow for float rounding of
        // the stored color.
        QuickStatCard card("Today's Visits", "1500", "timer", QColor(0, 0, 255));
        card.show();
        QVERIFY(qAbs(card.fillColor().alphaF() - 0.05f) < 0.005f);
        hover(&card, true);
        QVERIFY(card.isHovered());
        QTRY_COMPARE(card.scale(), 1.02);
        QVERIFY(qAbs(card.fillColor().alphaF() - 0.08f) < 0.005f);
        hover(&card, false);
        QTRY_COMPARE(card.scale(), 1.0);
    }

    void sectionCollapsesAndExpands()
    {
        QWidget window;
        // The window owns the section through the layout, so the raw new is released together with
        // the window; the factory builds the content under the parent the section passes in.
        auto* holder = new QVBoxLayout(&window);
        auto& section = *new CrazyReportSection("Top Websites", "star.fill", Qt::blue,
                                                [](QWidget* parent) { return new QLabel("content", parent); });
        holder->addWidget(&section);
        window.show();
        QVERIFY(section.isExpanded());
        QVERIFY(section.content()->isVisible());
        // Collapsing flips isExpanded at once, while the content hides only once its animation
        // ends. Expanding shows the content again with openness 1.0 and turns the chevron back
        // from -90 to 0.
        section.header()->click();
        QVERIFY(!section.isExpanded());
        QTRY_VERIFY(!section.content()->isVisible());
        QCOMPARE(section.header()->chevronAngle(), -90.0);
        section.header()->click();
        QTRY_COMPARE(section.openness(), 1.0);
        QVERIFY(section.content()->isVisible());
        QCOMPARE(section.header()->chevronAngle(), 0.0);
    }

    // The sidebar block scrolls as one: Quick Actions, Quick Stats and Export & Share follow
    // each other 20 apart in the one scrolled column. In the room the sidebar has at the
    // window's default size the statistics are whole, and the export actions are reached
    // by scrolling to the end.
    void sidebarScrollsAsOneBlock()
    {
        // The content owns the block and its scroll area; the fixed 280 × 540 size leaves too
        // little room for the whole column, so a scroll bar appears.
        std::unique_ptr<QWidget> content(makeReportSidebarContent(model->reportState(), model->reports(),
                                                                  model->historyState(), model->historyBrowsing(),
                                                                  model->frameState()));
        content->resize(280, 540);
        content->show();
        QVERIFY(QTest::qWaitForWindowExposed(content.get()));
        auto* block = content->findChild<ReportSidebarBlock*>();
        // The block may be the content widget itself or one of its children, so both are tried.
        if (!block)
            block = qobject_cast<ReportSidebarBlock*>(content.get());
        QVERIFY(block);
        const auto scrolls = content->findChildren<QScrollArea*>();
        // Only one scroll area exists, so the offset below is measured in the single scrolled
        // column.
        QCOMPARE(scrolls.size(), 1);
        QScrollArea* scroll = scrolls[0];
        QWidget* column = scroll->widget();
        QLabel* exportHeading = nullptr;
        for (QLabel* label : column->findChildren<QLabel*>())
            if (label->text() == QStringLiteral("Export & Share"))
                exportHeading = label;
        QVERIFY(exportHeading);
        const QWidget* lastCard = block->statCards().last();
        // The heading's top lies exactly 20 below the bottom of the last stat card, with both
        // points mapped into the column.
        QCOMPARE(exportHeading->mapTo(column, QPoint(0, 0)).y(),
                 lastCard->mapTo(column, QPoint(0, lastCard->height())).y() + 20);

        // Every statistic is laid out whole, none squeezed.
        for (QuickStatCard* card : block->statCards())
            QCOMPARE(card->height(), card->sizeHint().height());

        // Short of room, the bar scrolls the whole column down to the share action.
        QTRY_VERIFY(scroll->verticalScrollBar()->isVisible());
        // Scrolled to the maximum, both export buttons lie wholly inside the viewport and the
        // first quick action has moved above its top, at y < 0.
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        for (QAbstractButton* button : {block->exportPdfButton(), block->shareButton()}) {
            const QRect shown(button->mapTo(scroll->viewport(), QPoint(0, 0)), button->size());
            QVERIFY2(scroll->viewport()->rect().contains(shown), qPrintable(button->text()));
        }
        QVERIFY(block->quickActions().first()->mapTo(scroll->viewport(), QPoint(0, 0)).y() < 0);
    }

    void sidebarStatsActionsAndShare()
    {
        HistoryState& history = model->historyState();
        FrameState& frame = model->frameState();
        ReportState& reports = model->reportState();
        {
            // Built on an empty history, the four stats read 0 visits, 0h, the category Other and
            // 0%.
            ReportSidebarBlock empty(model->reportState(), model->reports(), model->historyState(),
                                     model->historyBrowsing(), model->frameState());
            QStringList values;
            for (QuickStatCard* c : empty.statCards())
                values << c->value();
            QCOMPARE(values, QStringList({"0", "0h", "Other", "0%"}));
        }
        QList<AdvancedBrowsingEntry> entries;
        // 1500 entries one second apart with every third one News: 500 News and 1000 Development,
        // so the top share is 1000/1500 = 66.7%, shown rounded down as 66%.
        for (int i = 0; i < 1500; ++i)
            entries << entry(kNow.addSeconds(-i), i % 3 == 0 ? "News" : "Development");
        history.setHistoryEntries(entries);
        ReportSidebarBlock block(model->reportState(), model->reports(), model->historyState(),
                                 model->historyBrowsing(), model->frameState());
        QCOMPARE(block.statCards()[0]->value(), "1500");
        QCOMPARE(block.statCards()[2]->value(), "Development");
        QCOMPARE(block.statCards()[3]->value(), "66%");
        // The block follows the history state: clearing the entries resets the visit count without
        // rebuilding the block.
        history.setHistoryEntries({});
        QCOMPARE(block.statCards()[0]->value(), "0");

        // Share without a report leaves the clipboard alone.
        block.shareButton()->click();
        QVERIFY(desktop.copied.isEmpty());

        // A quick action selects the Report section and generates.
        platform::Delays::set(platform::Delays::uniform(0));
        history.setHistoryEntries(entries);
        frame.setSelectedSection(AppSection::settings);
        // The second quick action switches the frame to Report and starts generation in the same
        // click, so loading is already true when the click returns.
        block.quickActions()[1]->click();
        QCOMPARE(frame.selectedSection(), AppSection::report);
        QVERIFY(reports.isLoading());
        QTRY_VERIFY_WITH_TIMEOUT(reports.report().has_value(), kWorkTimeoutMs);
        block.shareButton()->click();
        // Share copies exactly the formatted text of the current report, one entry per click.
        QCOMPARE(desktop.copied, QStringList{ReportGenerator().formatReport(*reports.report())});

        // "Export as PDF" saves the report on screen as a PDF document.
        QTemporaryDir dir;
        const QString pdfPath = dir.filePath("week.pdf");
        ui::Dialogs::resetTestAnswers();
        ui::Dialogs::setNextSaveAnswer(pdfPath);
        // Earlier output is drained first, so the next take holds only what the PDF export prints.
        env->takePrinted();
        block.exportPdfButton()->click();
        QCOMPARE(env->takePrinted(), QStringList{"Exporting universal history for 0 browsers"});
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(pdfPath), kWorkTimeoutMs);
        QCOMPARE(ui::Dialogs::saveRequests().size(), 1);
        // The proposed name carries the report prefix and the .pdf suffix, and the written file
        // begins with the PDF header.
        QVERIFY(ui::Dialogs::saveRequests()[0].proposedName.startsWith("Quorvi_Weekly_Report_"));
        QVERIFY(ui::Dialogs::saveRequests()[0].proposedName.endsWith(".pdf"));
        QFile pdf(pdfPath);
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        QVERIFY(pdf.readAll().startsWith("%PDF-"));
        QVERIFY(ui::Dialogs::warnings().isEmpty());
    }

    void exportWritesOrSaysWhy()
    {
        QTemporaryDir dir;
        const WeeklyReport r = sampleReport();
        // The callback routes the dashboard's export to exportReport with the page as dialog
        // parent; the file is written after the click returns, so the test waits for it to appear.
        ReportDashboard page(r, 0, [&](const WeeklyReport& report) { ui::exportReport(report, &page); });
        const QString path = dir.filePath("week.txt");
        ui::Dialogs::setNextSaveAnswer(path);
        page.exportButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(path), kWorkTimeoutMs);
        const auto requests = ui::Dialogs::saveRequests();
        QCOMPARE(requests.size(), 1);
        QVERIFY(requests[0].proposedName.startsWith("Quorvi_Weekly_Report_"));
        QVERIFY(requests[0].proposedName.endsWith(".txt"));
        // The proposed name is a bare file name with no directory part.
        QVERIFY(!requests[0].proposedName.contains('/'));
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        // The saved bytes are the UTF-8 form of the same formatReport text that share copies.
        QCOMPARE(saved.readAll(), ReportGenerator().formatReport(r).toUtf8());
        QVERIFY(ui::Dialogs::warnings().isEmpty());

        // Cancelled: nothing written. Unwritable: the reason is shown.
        ui::Dialogs::setNextSaveAnswer(std::nullopt);
        // Only the failed write warns, one warning in all, so the cancelled save added none; the
        // folder still holds just the first file.
        page.exportButton()->click();
        ui::Dialogs::setNextSaveAnswer(dir.filePath("missing/week.txt"));
        page.exportButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(ui::Dialogs::warnings().size(), 1, kWorkTimeoutMs);
        QCOMPARE(ui::Dialogs::warnings()[0].title, "Export Report");
        QVERIFY(ui::Dialogs::warnings()[0].text.startsWith("The report could not be saved: "));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"week.txt"});
    }
};

// Runs each private slot as a test, with init before it and cleanup after it, under an application
// object.
QTEST_MAIN(TestReportViews)
#include "tst_report_views.moc"
