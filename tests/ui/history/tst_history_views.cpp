/*
 * Qt Test suite that drives the history section widgets against a real MainWindowModel wired to a
 * fake browser detector. Each test builds a Window, puts entries, selections, pages or loading
 * flags into its HistoryState, and builds a HistorySectionView or HistorySidebarBlock on that
 * state. It shows the widget at a fixed size, then changes the state or sends mouse and key
 * events, and checks label texts, widget visibility and state fields. RecordingDesktop captures
 * what the views send to the desktop. Pixel checks use darkRuns on a grabbed viewport to find
 * where items are really drawn.
 */
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QtTest>

#include "core/platform/DateTexts.h"
#include "core/platform/Delays.h"
#include "core/state/HistoryBrowsing.h"
#include "core/state/HistoryLoading.h"
#include "core/state/MainWindowModel.h"
#include "fakes/FakeBrowsers.h"
#include "fakes/FakeClock.h"
#include "fakes/SampleHistory.h"
#include "fakes/WaitBounds.h"
#include "ui/components/DesktopActions.h"
#include "ui/components/FilledButton.h"
#include "ui/components/SymbolIcons.h"
#include "ui/components/Theme.h"
#include "ui/history/FilterOption.h"
#include "ui/history/FilterSection.h"
#include "ui/history/GridCardDelegate.h"
#include "ui/history/HistoryContent.h"
#include "ui/history/HistoryEntryModel.h"
#include "ui/history/HistoryEntryView.h"
#include "ui/history/HistoryFilterBar.h"
#include "ui/history/HistorySectionView.h"
#include "ui/history/HistorySidebarBlock.h"
#include "ui/history/HistoryStatsBar.h"
#include "ui/history/HistoryStyle.h"
#include "ui/history/PaginationControls.h"
#include "ui/history/StatPill.h"

using namespace quorvi;
using namespace quorvi::testing;
using namespace quorvi::ui::history;
using quorvi::ui::HistorySectionView;
using quorvi::ui::HistorySidebarBlock;

namespace {
// Fixed reference time in UTC. Sample visit times and the fake clock's start are derived from it,
// so relative texts and time comparisons do not depend on when the suite runs.
const Timestamp kNow = Timestamp::fromDateTime(QDateTime(QDate(2026, 12, 14), QTime(16, 42), Qt::UTC));

// Records what the views hand to the desktop.
class RecordingDesktop : public ui::DesktopActions {
public:
    // Installs this recorder as the process-wide DesktopActions instance, so views that call
    // instance() reach it. The destructor passes nullptr, so the recorder must outlive every click
    // in a test that reaches the desktop.
    RecordingDesktop() { setInstance(this); }
    ~RecordingDesktop() override { setInstance(nullptr); }
    // Every call is appended in order, and tests compare whole lists, so an extra or repeated call
    // would make them fail.
    void openUrl(const QUrl& url) override { opened << url; }
    void copyText(const QString& text) override { copied << text; }
    QList<QUrl> opened;
    QStringList copied;
};

// Bundles the fake detector and the model built on it. The detector is declared before the model,
// so it is constructed first and its address is valid when the constructor hands it over in
// MainWindowServices. In reverse, the model is destroyed first.
struct Window {
    // Passes no onboarding entries and a zero total, so the model starts with no preloaded data.
    // Any data the tests need comes from fill or from the section's own load.
    explicit Window(std::optional<SupportedBrowser> preferred = std::nullopt)
        : model(preferred, {}, 0, MainWindowServices{&detector})
    {
    }
    HistoryState& state() { return model.historyState(); }
    // Puts the state into the "data and a selection" case: one per-browser record whose count is
    // the entry count, a matching selected profile, then the entries. Categories are rebuilt last
    // because they are derived from the entries just set.
    void fill(const QList<AdvancedBrowsingEntry>& entries)
    {
        state().setAllBrowserData({BrowserHistoryData{SupportedBrowser::chrome, 1, entries.size(), kNow, true}});
        state().setSelectedBrowserProfiles({"Chrome"});
        state().setHistoryEntries(entries);
        model.historyBrowsing().updateCategoriesFromRealData();
    }
    FakeBrowserDetector detector;
    MainWindowModel model;
};

// The texts a user can see in the widget.
QStringList visibleTexts(QWidget* root)
{
    // Collects only QLabel texts, so button captions and line-edit contents are never included.
    // The order follows findChildren, and two tests compare that order exactly.
    QStringList texts;
    for (QLabel* label : root->findChildren<QLabel*>()) {
        // isVisibleTo(root) judges visibility relative to root, so texts count even before root
        // itself is exposed. Labels inside hidden pages are excluded.
        if (label->isVisibleTo(root) && !label->text().isEmpty())
            texts << label->text();
    }
    return texts;
}

// Resizes before showing, so the first layout already uses the final size. Waits for exposure,
// then runs pending events so queued layout and state reactions have run. On failure QVERIFY
// returns only from this helper, and the calling test carries on.
void showSized(QWidget* widget, QSize size = QSize(1100, 800))
{
    widget->resize(size);
    widget->show();
    QVERIFY(QTest::qWaitForWindowExposed(widget));
    QCoreApplication::processEvents();
}

// Three entries one minute apart, newest first. The middle one has an empty title and a
// javascript: URL, which exercises the untitled text and the URL that cannot be opened. Only the
// third matches the search "QTB".
QList<AdvancedBrowsingEntry> fewEntries()
{
    return {
        sampleEntry("Lo-fi beats", "https://www.youtube.com/watch?v=1", "youtube.com", "Entertainment", kNow),
        sampleEntry("", "javascript:void(0)", "javascript", "Other", kNow.addSeconds(-60)),
        sampleEntry("qtbase", "https://github.com/qt/qtbase", "github.com", "Development", kNow.addSeconds(-120)),
    };
}

// Points inside an item of the entry view, in viewport coordinates.
QPoint centreOf(const QRect& rect)
{
    return rect.center();
}

// The runs of columns, right to left from fromX, that hold a dark pixel between top and
// bottom: what is drawn there (icons, text), found on the rendered picture alone.
QList<QRect> darkRuns(const QImage& image, int top, int bottom, int fromX)
{
    // Scans columns from fromX leftwards, with fromX clamped to the last column and top and bottom
    // clamped to the image. The first run returned is therefore the rightmost drawing.
    QList<QRect> runs;
    // Counts blank columns since the last dark one. The first dark column always opens a run
    // through runs.isEmpty(), whatever gap holds.
    int gap = 0;
    for (int x = qMin(fromX, image.width() - 1); x >= 0; --x) {
        int first = -1;
        int last = -1;
        for (int y = qMax(0, top); y <= qMin(bottom, image.height() - 1); ++y) {
            // A pixel counts as dark when its gray level is below 170, which keeps light
            // backgrounds and hover tints out of the runs.
            if (qGray(image.pixel(x, y)) < 170) {
                if (first < 0)
                    first = y;
                last = y;
            }
        }
        if (first < 0) {
            ++gap;
            continue;
        }
        // Two blank columns or fewer keep a run going; three or more start a new one. Example:
        // dark at x=100..95, blank at 94..93, dark at 92 gives one run 92..100. If 94..92 are
        // blank and 91 is dark, 91 opens a second run. Each run's height spans the dark pixels of
        // all its columns.
        if (runs.isEmpty() || gap > 2)
            runs.append(QRect(x, first, 1, last - first + 1));
        else
            runs.last() = runs.last().united(QRect(x, first, 1, last - first + 1));
        gap = 0;
    }
    return runs;
}
} // namespace

class TestHistoryViews : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Pins US English before every test so AM/PM times and English month names compare exactly.
    // cleanup sets the C locale back, which also undoes the German default that entryTexts
    // switches to.
    void init() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    // ---- section states -------------------------------------------------------------------

    void showsTheScreenOfTheState()
    {
        // Long enough that a busy machine still sees the loading view before the load ends.
        platform::Delays::set(platform::Delays::uniform(500));
        // A preferred browser is given so that the not-found banner can name it. The fake detector
        // reports no installed browser, so the merged load ends without data.
        Window w(SupportedBrowser::edge);
        HistorySectionView section(w.model.historyState(), w.model.historyBrowsing(), w.model.historyLoading());
        showSized(&section);

        // Shown without per-browser data, the section starts the merged load.
        QTRY_VERIFY_WITH_TIMEOUT(section.fullLoadingView()->isVisible(), kWorkTimeoutMs);
        QCOMPARE(visibleTexts(&section), QStringList({"Loading History...", "Scanning browser databases"}));

        // The load finds no browser: the banner above the loading state, and no further
        // load however long the section stays on screen.
        QTRY_VERIFY_WITH_TIMEOUT(section.historyView()->isVisible(), kWorkTimeoutMs);
        QVERIFY(section.banner()->isVisible());
        QVERIFY(section.loadingState()->isVisible());
        QStringList texts = visibleTexts(&section);
        QVERIFY(texts.contains("Edge Not Found"));
        QVERIFY(texts.contains("Please make sure Edge is installed and has browsing history."));
        QVERIFY(texts.contains("Loading browser history..."));
        QVERIFY(texts.contains("Scanning installed browsers and profiles"));
        // The on-appear rule runs on the turn after the history view came back and would
        // start a load right there; a call queued behind it marks that turn as done.
        QSignalSpy loads(&w.state(), &HistoryState::changed);
        bool ruleHasRun = false;
        // The outer timer fires on the next event-loop turn and queues the inner one a turn later.
        // By the time ruleHasRun is true, the turn on which the rule would have started a load has
        // passed.
        QTimer::singleShot(0, &section, [&] { QTimer::singleShot(0, &section, [&] { ruleHasRun = true; }); });
        QTRY_VERIFY_WITH_TIMEOUT(ruleHasRun, kWorkTimeoutMs);
        for (const QList<QVariant>& change : loads)
            QVERIFY(change.at(0).value<HistoryState::Field>() != HistoryState::Field::isLoadingHistory);

        // Coming on screen again allows one more load.
        section.hide();
        section.show();
        QTRY_VERIFY_WITH_TIMEOUT(section.fullLoadingView()->isVisible(), kWorkTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(section.historyView()->isVisible(), kWorkTimeoutMs);
        platform::Delays::set(platform::Delays::standard());

        // A merged load under way: the full loading view alone, whatever else is there.
        w.fill(sampleHistory(20, kNow));
        w.state().setIsLoadingHistory(true);
        QVERIFY(section.fullLoadingView()->isVisible());
        QVERIFY(!section.historyView()->isVisible());
        texts = visibleTexts(&section);
        QCOMPARE(texts, QStringList({"Loading History...", "Scanning browser databases"}));

        // Data, nothing selected, entries loaded: the empty state with its diagnostic block.
        w.state().setIsLoadingHistory(false);
        // Clearing the selection gives the empty state. The debug lines reflect the state field by
        // field: 20 entries filled, no selected profiles, one per-browser record, and the
        // preferred browser's name.
        w.state().setSelectedBrowserProfiles({});
        QVERIFY(section.emptyState()->isVisible());
        QVERIFY(!section.banner()->isVisible());
        texts = visibleTexts(&section);
        for (const char* text :
             {"No browser history available", "Select browsers above to view their browsing history",
              "Debug Info:", "History entries: 20", "Browser profiles: 0", "Browser data: 1", "Preferred: Edge"})
            QVERIFY2(texts.contains(text), text);

        // Data and a selection: the working stack.
        w.state().setSelectedBrowserProfiles({"Edge"});
        QVERIFY(section.historyStack()->isVisible());
        QVERIFY(section.content()->entryView()->isVisible());
    }

    // Every centred state page shows its texts whole: each label gets the height its
    // lines need, and a text wraps only where the page itself is too narrow for it.
    void stateTextsShowWhole_data()
    {
        // Five states times two sizes give ten rows, named from the state and the width, for
        // example "empty 950".
        QTest::addColumn<QString>("state");
        QTest::addColumn<QSize>("size");
        // The section's area in the smallest window, and in a large one.
        for (const QSize size : {QSize(950, 690), QSize(1670, 1100)}) {
            for (const char* state : {"full loading", "no browsers", "empty", "no results", "page loading"}) {
                const QByteArray name = QByteArray(state) + ' ' + QByteArray::number(size.width());
                QTest::newRow(name.constData()) << QString::fromLatin1(state) << size;
            }
        }
    }
    void stateTextsShowWhole()
    {
        QFETCH(QString, state);
        QFETCH(QSize, size);
        // Zero delays let the automatic load in the "no browsers" case end quickly. Standard
        // delays are set back once the states are reached.
        platform::Delays::set(platform::Delays::uniform(0));
        Window w(SupportedBrowser::edge);
        // Each state is set up before the section exists. "Full loading" only raises the flag. "No
        // browsers" leaves the state empty, so the section's own load finds nothing. The rest fill
        // 20 entries over four pages; then "empty" drops the selection and "no results" sets a
        // search that matches no entry.
        if (state == "full loading") {
            w.state().setIsLoadingHistory(true);
        } else if (state != "no browsers") {
            w.fill(sampleHistory(20, kNow));
            w.state().setTotalPages(4);
        }
        if (state == "empty")
            w.state().setSelectedBrowserProfiles({});
        else if (state == "no results")
            w.state().setHistorySearchText("Try adjusting nothing at all");
        HistorySectionView section(w.model.historyState(), w.model.historyBrowsing(), w.model.historyLoading());
        showSized(&section, size);
        if (state == "no browsers")
            QTRY_VERIFY_WITH_TIMEOUT(section.banner()->isVisible() && section.loadingState()->isVisible(),
                                     kWorkTimeoutMs);
        // Page loading is raised after showing, for page 2 of the four set earlier.
        if (state == "page loading") {
            w.state().setCurrentPage(2);
            w.state().setIsLoadingPage(true);
        }
        platform::Delays::set(platform::Delays::standard());
        // Three event-loop turns let deferred layout and word-wrap height changes settle before
        // sizes are measured.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();

        int checked = 0;
        for (QLabel* label : section.findChildren<QLabel*>()) {
            // Skips hidden labels, empty labels and labels that show a pixmap (icons), because
            // only text can be cut off.
            if (!label->isVisibleTo(&section) || label->text().isEmpty() || !label->pixmap().isNull())
                continue;
            ++checked;
            const QString what = state + ": " + label->text();
            // Width of the text on one unbroken line, in the label's own font.
            const int textWidth = label->fontMetrics().horizontalAdvance(label->text());
            if (label->wordWrap()) {
                // A wrapping label must be at least as tall as its text needs at its current
                // width. When the text plus 40 units of margin on each side fits in the page, it
                // must also fit on one line, meaning under two line spacings. Example: text 800
                // wide in a 950 page needs 880, which is at most 950, so one line is required.
                QVERIFY2(label->height() >= label->heightForWidth(label->width()), qPrintable(what));
                // One line whenever the page, less its margins, is wide enough for it.
                if (textWidth + 2 * 40 <= size.width())
                    QVERIFY2(label->heightForWidth(label->width()) < 2 * label->fontMetrics().lineSpacing(),
                             qPrintable(what));
            } else {
                // A non-wrapping label must get its full hinted height and at least the text's
                // width, so nothing is clipped.
                QVERIFY2(label->height() >= label->sizeHint().height(), qPrintable(what));
                QVERIFY2(label->width() >= textWidth, qPrintable(what));
            }
        }
        // Guards against the loop passing with nothing checked when a state shows no text labels.
        QVERIFY(checked >= 1);
    }

    void noPreferredLineWithoutPreferredBrowser()
    {
        // No preferred browser and one default per-browser record. The debug block counts the
        // record but must print no "Preferred:" line at all.
        Window w;
        w.state().setAllBrowserData({BrowserHistoryData{}});
        HistorySectionView section(w.model.historyState(), w.model.historyBrowsing(), w.model.historyLoading());
        showSized(&section);
        const QStringList texts = visibleTexts(&section);
        QVERIFY(texts.contains("Browser data: 1"));
        for (const QString& t : texts)
            QVERIFY(!t.startsWith("Preferred: "));
    }

    void refreshButtonRefreshes()
    {
        // The clock starts at the reference time and advances an hour before the click.
        // lastRefreshTime must then equal the reference time plus 3600, which shows the refresh
        // reads the clock when clicked.
        FakeClock clock(kNow);
        Window w;
        w.state().setAllBrowserData({BrowserHistoryData{}});
        HistorySectionView section(w.model.historyState(), w.model.historyBrowsing(), w.model.historyLoading());
        showSized(&section);
        // Per-browser data is present, so showing starts no automatic load and the empty state is
        // already up before the refresh.
        QVERIFY(section.emptyState()->isVisible());
        clock.advance(3600);
        QTest::mouseClick(section.refreshButton(), Qt::LeftButton);
        QCOMPARE(w.state().lastRefreshTime(), kNow.addSeconds(3600));
        QVERIFY(w.state().isLoadingHistory());
        QVERIFY(section.fullLoadingView()->isVisible());
    }

    void showingTheSectionAllowsOneAutomaticLoad()
    {
        Window w;
        HistorySectionView section(w.model.historyState(), w.model.historyBrowsing(), w.model.historyLoading());
        // Showing the section ran its on-appear rule and spent this showing's one automatic load.
        showSized(&section);
        QCoreApplication::processEvents();
        // The section ran its on-appear rule on coming on screen and used this showing's
        // one automatic load, so a load that ends without browsers starts no other.
        w.state().setIsLoadingHistory(false);
        // Clearing the loading flag mimics a load that ended without browsers. The rule, called
        // directly, must then start nothing.
        QCOMPARE(w.model.historyBrowsing().runOnAppearRule(), HistoryBrowsing::AutoLoad::none);
        // Shown again: the rule may load once more.
        section.hide();
        section.show();
        QCoreApplication::processEvents();
        w.state().setIsLoadingHistory(false);
        // The new showing has already run the rule and spent its fresh allowance, so a direct call
        // again returns none.
        QCOMPARE(w.model.historyBrowsing().runOnAppearRule(), HistoryBrowsing::AutoLoad::none);
    }

    // ---- stats bar and filter bar -------------------------------------------------------------

    void statsBarShowsFiguresAndRange()
    {
        Window w;
        w.fill(sampleHistory(30, kNow));
        HistorySectionView section(w.model.historyState(), w.model.historyBrowsing(), w.model.historyLoading());
        showSized(&section);
        HistoryStatsBar* bar = section.statsBar();
        // Pills are addressed by position. Pill 0 is the total, pill 1 the browser count, pill 2
        // the page in "current of total" form and pill 3 a count the sample yields.
        QCOMPARE(bar->pill(0)->title(), QStringLiteral("Total Entries"));
        // Without onboarding data the window's own merged load gives the figure; the
        // range line stays with the paging total, 0 here.
        QCOMPARE(bar->pill(0)->value(), QStringLiteral("30"));
        QCOMPARE(bar->pill(1)->value(), QStringLiteral("1"));
        QCOMPARE(bar->pill(2)->value(), QStringLiteral("1 of 1"));
        QCOMPARE(bar->pill(3)->value(), QStringLiteral("7"));
        // The range line depends on the paging total, which is 0 in this model, so it stays
        // hidden.
        QVERIFY(!bar->rangeLabel()->isVisible());
        w.state().setHistoryEntries(sampleHistory(41, kNow));
        QCOMPARE(bar->pill(0)->value(), QStringLiteral("41"));
        w.state().setHistorySearchText("nothing like this");
        // The total follows the stored entries, not the filtered view: a search that matches
        // nothing leaves it at 41.
        QCOMPARE(bar->pill(0)->value(), QStringLiteral("41"));

        // A window paging through the onboarding's entries shows the paging total.
        QList<AdvancedBrowsingEntry> preloaded = sampleHistory(100, kNow);
        for (AdvancedBrowsingEntry& e : preloaded)
            e.browser = QStringLiteral("Chrome");
        // A second model holds 100 preloaded entries and a paging total of 250. All entries carry
        // the preferred browser's name before the takeover, which must succeed.
        MainWindowModel paged(SupportedBrowser::chrome, preloaded, 250, MainWindowServices{&w.detector});
        QVERIFY(paged.historyLoading().takeOverOnboardingEntries());
        paged.historyState().setCurrentPage(3);
        HistorySectionView pagedSection(paged.historyState(), paged.historyBrowsing(), paged.historyLoading());
        showSized(&pagedSection);
        HistoryStatsBar* pagedBar = pagedSection.statsBar();
        QVERIFY(pagedBar->rangeLabel()->isVisible());
        // The text implies pages of 100. Page 3 starts at (3-1)*100+1 = 201 and ends at the total,
        // 250. There are ceil(250/100) = 3 pages, hence "3 of 3".
        QCOMPARE(pagedBar->rangeLabel()->text(), QStringLiteral("Showing 201-250 of 250"));
        QCOMPARE(pagedBar->pill(0)->value(), QStringLiteral("250"));
        QCOMPARE(pagedBar->pill(2)->value(), QStringLiteral("3 of 3"));
    }

    void searchFieldAndClearButton()
    {
        // The fake clock fixes the time behind the "Updated" label.
        FakeClock clock(kNow);
        Window w;
        w.fill(fewEntries());
        HistorySectionView section(w.model.historyState(), w.model.historyBrowsing(), w.model.historyLoading());
        showSized(&section);
        HistoryFilterBar* bar = section.filterBar();
        QCOMPARE(bar->searchField()->placeholderText(), QStringLiteral("Search across all browsers..."));
        QVERIFY(!bar->clearButton()->isVisible());
        QVERIFY(bar->updatedLabel()->text().startsWith("Updated "));

        // keyClicks types one character at a time, and the state follows the field. "QTB" leaves
        // one row out of three, although that entry is spelled in lower case, so matching ignores
        // case.
        QTest::keyClicks(bar->searchField(), "QTB");
        QCOMPARE(w.state().historySearchText(), QStringLiteral("QTB"));
        QVERIFY(bar->clearButton()->isVisible());
        QCOMPARE(section.content()->entryModel()->rowCount(), 1);

        // One click on clear empties both the state and the field, hides the button and restores
        // all three rows.
        QTest::mouseClick(bar->clearButton(), Qt::LeftButton);
        QVERIFY(w.state().historySearchText().isEmpty());
        QVERIFY(bar->searchField()->text().isEmpty());
        QVERIFY(!bar->clearButton()->isVisible());
        QCOMPARE(section.content()->entryModel()->rowCount(), 3);
    }

    void layoutSwitch()
    {
        Window w;
        w.fill(sampleHistory(12, kNow));
        HistorySectionView section(w.model.historyState(), w.model.historyBrowsing(), w.model.historyLoading());
        showSized(&section);
        HistoryFilterBar* bar = section.filterBar();
        HistoryEntryView* view = section.content()->entryView();
        QCOMPARE(view->mode(), HistoryViewMode::timeline);
        // The selected layout button has a black background. Timeline is button 0 and the default
        // mode.
        QCOMPARE(bar->layoutButton(0)->background(), QColor(Qt::black));

        // The grid button is found by the enum's integer value. It is the button at index 1, as
        // the checks that follow show.
        QTest::mouseClick(bar->layoutButton(int(HistoryViewMode::grid)), Qt::LeftButton);
        QCOMPARE(w.state().historyViewMode(), HistoryViewMode::grid);
        QCOMPARE(view->mode(), HistoryViewMode::grid);
        QCOMPARE(bar->layoutButton(1)->background(), QColor(Qt::black));
        QCOMPARE(bar->layoutButton(1)->foreground(), QColor(Qt::white));
        for (int other : {0, 2}) {
            // Unselected buttons have a fully transparent background and black text at 60%
            // opacity.
            QCOMPARE(bar->layoutButton(other)->background().alpha(), 0);
            QCOMPARE(bar->layoutButton(other)->foreground(), ui::Theme::black(0.6));
        }
        // Three cards to a row, 20 units from the sides.
        QCoreApplication::processEvents();
        // In grid mode the layout delegate is a GridCardDelegate; the static_cast relies on that.
        auto* grid = static_cast<GridCardDelegate*>(view->layoutDelegate());
        const QRect first = grid->cardRect(view->visualRect(view->model()->index(0, 0)));
        const QRect third = grid->cardRect(view->visualRect(view->model()->index(2, 0)));
        const QRect fourth = grid->cardRect(view->visualRect(view->model()->index(3, 0)));
        QCOMPARE(first.left(), 20);
        QCOMPARE(first.top(), third.top());
        // QRect::right() is left+width-1, so +1 gives the pixel after the card. That pixel must be
        // within one unit of a 20-unit right margin.
        QVERIFY(qAbs(view->viewport()->width() - 20 - (third.right() + 1)) <= 1);
        QCOMPARE(fourth.left(), 20);
        // The fourth card wraps to the left margin, 16 units below the first row's bottom edge.
        QCOMPARE(fourth.top() - (first.bottom() + 1), 16);
    }

    // ---- content states and paging ------------------------------------------------------------

    // Whatever replaces the shown entries (a search, a category, a layout, a page) shows
    // them from the top, not at the offset the old list was scrolled to.
    void newEntriesStartAtTheTop_data()
    {
        // Each row number selects one kind of change in the switch below.
        QTest::addColumn<int>("change");
        QTest::newRow("search") << 0;
        QTest::newRow("category") << 1;
        QTest::newRow("layout") << 2;
        QTest::newRow("page") << 3;
    }
    void newEntriesStartAtTheTop()
    {
        QFETCH(int, change);
        QList<AdvancedBrowsingEntry> prepared = sampleHistory(200, kNow);
        for (AdvancedBrowsingEntry& e : prepared)
            e.browser = QStringLiteral("Edge");
        FakeBrowserDetector detector;
        // 200 preloaded entries with an equal total, taken over as onboarding data, so the list
        // spans several screens.
        MainWindowModel model(SupportedBrowser::edge, prepared, prepared.size(), MainWindowServices{&detector});
        QVERIFY(model.historyLoading().takeOverOnboardingEntries());
        HistorySectionView section(model.historyState(), model.historyBrowsing(), model.historyLoading());
        // The window is 700 units high, so the list scrolls.
        showSized(&section, QSize(1100, 700));
        HistoryEntryView* view = section.content()->entryView();
        QScrollBar* bar = view->verticalScrollBar();
        // Waits until the list can scroll at all, then moves to the very bottom, so a later offset
        // of 0 proves a reset.
        QTRY_VERIFY_WITH_TIMEOUT(bar->maximum() > 0, kWorkTimeoutMs);
        bar->setValue(bar->maximum());
        QCOMPARE(bar->value(), bar->maximum());

        switch (change) {
        case 0: QTest::keyClicks(section.filterBar()->searchField(), "www"); break;
        case 1: model.historyBrowsing().toggleCategory("Development"); break;
        case 2: model.historyState().setHistoryViewMode(HistoryViewMode::list); break;
        case 3:
            // Paging changes the entries only when the load ends, so the test waits for the
            // loading flag to drop.
            QTest::mouseClick(section.content()->pagination()->nextButton(), Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(!model.historyState().isLoadingPage(), kWorkTimeoutMs);
            break;
        }
        // The expected top entry is taken after the change, from the same filtered list the view
        // shows.
        const QList<AdvancedBrowsingEntry> shown = model.historyBrowsing().filteredUniversalHistory();
        // More than a screen, so the list could have stayed scrolled.
        QTRY_VERIFY_WITH_TIMEOUT(view->isVisible() && bar->maximum() > 0, kWorkTimeoutMs);
        QCOMPARE(bar->value(), 0);
        // The item two units below the viewport top must be row 0 and carry the first filtered
        // URL.
        const QModelIndex top = view->indexAt(QPoint(view->viewport()->width() / 2, 2));
        QVERIFY(top.isValid());
        QCOMPARE(top.row(), 0);
        QCOMPARE(view->model()->data(top, HistoryEntryModel::UrlRole).toString(), shown.first().url);
    }

    void contentBlocks()
    {
        Window w;
        w.fill(fewEntries());
        HistorySectionView section(w.model.historyState(), w.model.historyBrowsing(), w.model.historyLoading());
        showSized(&section);
        HistoryContent* content = section.content();
        // shownBlock is whichever of the content's blocks is on screen: entry view, no results or
        // page loading.
        QCOMPARE(content->shownBlock(), content->entryView());

        w.state().setHistorySearchText("nothing like this");
        QCOMPARE(content->shownBlock(), content->noResultsBlock());
        const QStringList texts = visibleTexts(content);
        QVERIFY(texts.contains("No History Found"));
        QVERIFY(texts.contains("Try adjusting your filters or go to a different page"));

        // The page-loading block wins in every layout, even over an empty result.
        w.state().setTotalPages(4);
        w.state().setCurrentPage(2);
        w.state().setIsLoadingPage(true);
        for (HistoryViewMode mode : allHistoryViewModes()) {
            w.state().setHistoryViewMode(mode);
            QCOMPARE(content->shownBlock(), content->pageLoadingBlock());
        }
        QVERIFY(visibleTexts(content).contains("Loading page 2..."));
        w.state().setIsLoadingPage(false);
        // Once page loading ends, the empty search result shows again.
        QCOMPARE(content->shownBlock(), content->noResultsBlock());
    }

    void pagingRow()
    {
        Window w(SupportedBrowser::chrome);
        w.fill(fewEntries());
        HistorySectionView section(w.model.historyState(), w.model.historyBrowsing(), w.model.historyLoading());
        showSized(&section);
        PaginationControls* paging = section.content()->pagination();
        // With no page total set, there is nothing to page, so the controls stay hidden.
        QVERIFY(!paging->isVisible());

        w.state().setTotalPages(20);
        w.state().setCurrentPage(16);
        QVERIFY(paging->isVisible());
        QStringList items;
        // Page items mix labels (the ellipses) and FilledButtons (page numbers). Anything that is
        // not a label is cast as a button.
        for (QWidget* item : paging->pageItems()) {
            if (auto* label = qobject_cast<QLabel*>(item))
                items << label->text();
            else
                items << static_cast<ui::FilledButton*>(item)->text();
        }
        // For page 16 of 20 the row shows the first page, the current page with one neighbour on
        // each side, the last page, and an ellipsis for each gap.
        QCOMPARE(items, QStringList({"1", "...", "15", "16", "17", "...", "20"}));
        QVERIFY(paging->previousButton()->isEnabled());
        QVERIFY(paging->nextButton()->isEnabled());

        // Without the browser among the installed ones a page load only ends; the page
        // number moves at once.
        QTest::mouseClick(static_cast<ui::FilledButton*>(paging->pageItems().at(2)), Qt::LeftButton);
        // Item 2 is the button "15". The page number changes at once, and the load that follows
        // only has to end.
        QCOMPARE(w.state().currentPage(), 15);
        QTRY_VERIFY_WITH_TIMEOUT(!w.state().isLoadingPage(), kWorkTimeoutMs);
        QTest::mouseClick(paging->previousButton(), Qt::LeftButton);
        QCOMPARE(w.state().currentPage(), 14);
        QTRY_VERIFY_WITH_TIMEOUT(!w.state().isLoadingPage(), kWorkTimeoutMs);

        w.state().setCurrentPage(1);
        // On page 1 previous is disabled, and on page 20 next is disabled; the clicks between
        // those checks move by one page.
        QVERIFY(!paging->previousButton()->isEnabled());
        QTest::mouseClick(paging->nextButton(), Qt::LeftButton);
        QCOMPARE(w.state().currentPage(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(!w.state().isLoadingPage(), kWorkTimeoutMs);
        w.state().setCurrentPage(20);
        QVERIFY(!paging->nextButton()->isEnabled());
    }

    // ---- rows, cards and their actions ---------------------------------------------------------

    void rowButtonsCopyAndOpen_data()
    {
        QTest::addColumn<HistoryViewMode>("mode");
        QTest::newRow("timeline") << HistoryViewMode::timeline;
        QTest::newRow("list") << HistoryViewMode::list;
    }
    void rowButtonsCopyAndOpen()
    {
        QFETCH(HistoryViewMode, mode);
        RecordingDesktop desktop;
        Window w;
        w.fill(fewEntries());
        w.state().setHistoryViewMode(mode);
        HistorySectionView section(w.model.historyState(), w.model.historyBrowsing(), w.model.historyLoading());
        showSized(&section);
        HistoryEntryView* view = section.content()->entryView();
        QWidget* viewport = view->viewport();
        const QRect row0 = view->visualRect(view->model()->index(0, 0));
        // A valid visual rect means row 0 is laid out in the viewport before any pointer events
        // are sent.
        QVERIFY(row0.isValid());

        // Hover state follows the pointer and starts with none.
        QCOMPARE(view->hoveredRow(), -1);
        QTest::mouseMove(viewport, centreOf(row0));
        // QTRY is needed because hover is updated from the delivered mouse-move event.
        QTRY_COMPARE(view->hoveredRow(), 0);

        // Button rects come from the delegate for the row's visual rect, so the clicks land on the
        // areas the delegate reports.
        const QRect copy = view->layoutDelegate()->copyButtonRect(row0);
        const QRect open = view->layoutDelegate()->openButtonRect(row0);
        QTest::mouseClick(viewport, Qt::LeftButton, {}, copy.center());
        QCOMPARE(desktop.copied, QStringList{"https://www.youtube.com/watch?v=1"});
        QTest::mouseClick(viewport, Qt::LeftButton, {}, open.center());
        QCOMPARE(desktop.opened, QList<QUrl>{QUrl("https://www.youtube.com/watch?v=1")});

        // A click elsewhere on the row does nothing.
        QTest::mouseClick(viewport, Qt::LeftButton, {}, row0.topLeft() + QPoint(30, 10));
        // A click at (30, 10) inside the row misses both buttons, so neither list grows.
        QCOMPARE(desktop.opened.size(), 1);
        QCOMPARE(desktop.copied.size(), 1);

        // A javascript: entry copies its text but opens nothing.
        const QRect row1 = view->visualRect(view->model()->index(1, 0));
        // The pointer moves to row 1 before its buttons are clicked, mirroring how a user reaches
        // them.
        QTest::mouseMove(viewport, centreOf(row1));
        QTRY_COMPARE(view->hoveredRow(), 1);
        QTest::mouseClick(viewport, Qt::LeftButton, {}, view->layoutDelegate()->openButtonRect(row1).center());
        // The open button of the javascript: row opens nothing, so the opened list stays at one
        // entry.
        QCOMPARE(desktop.opened.size(), 1);
        QTest::mouseClick(viewport, Qt::LeftButton, {}, view->layoutDelegate()->copyButtonRect(row1).center());
        QCOMPARE(desktop.copied.last(), QStringLiteral("javascript:void(0)"));

        // New entries come without hover.
        w.state().setHistorySearchText("qt");
        // Filtered entries replace the model, and hover resets to -1 although the pointer did not
        // move.
        QCOMPARE(view->hoveredRow(), -1);
    }

    // The buttons and cards take clicks where they are drawn, also when the scroll bar
    // appears or goes after the items were first laid out (the viewport narrows or widens).
    void clicksLandWhereItemsAreDrawn_data()
    {
        QTest::addColumn<HistoryViewMode>("mode");
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("after");
        // Two rows per mode: 2 entries growing to 60 and 60 shrinking to 2, so the scroll bar
        // appears or goes after the first layout.
        for (HistoryViewMode mode : allHistoryViewModes()) {
            const QByteArray name = viewModeValue(mode).toLatin1();
            QTest::newRow(name + ", scroll bar appears") << mode << 2 << 60;
            QTest::newRow(name + ", scroll bar goes") << mode << 60 << 2;
        }
    }
    void clicksLandWhereItemsAreDrawn()
    {
        QFETCH(HistoryViewMode, mode);
        QFETCH(int, before);
        QFETCH(int, after);
        RecordingDesktop desktop;
        Window w;
        w.state().setHistoryViewMode(mode);
        w.fill(sampleHistory(before, kNow));
        HistorySectionView section(w.model.historyState(), w.model.historyBrowsing(), w.model.historyLoading());
        showSized(&section);
        HistoryEntryView* view = section.content()->entryView();
        QWidget* viewport = view->viewport();
        // At this size the scroll bar shows exactly when there are more than 10 entries, which the
        // comparison with before > 10 relies on.
        QTRY_COMPARE_WITH_TIMEOUT(view->verticalScrollBar()->isVisible(), before > 10, kWorkTimeoutMs);
        w.fill(sampleHistory(after, kNow));
        QTRY_COMPARE_WITH_TIMEOUT(view->verticalScrollBar()->isVisible(), after > 10, kWorkTimeoutMs);
        // Five event-loop turns let the relayout after the width change finish before rects and
        // pixels are read.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        const QString url = w.model.historyBrowsing().filteredUniversalHistory().at(0).url;
        const QRect item0 = view->visualRect(view->model()->index(0, 0));

        if (mode == HistoryViewMode::grid) {
            // The first card's time sits 16 units inside its right edge; the click area
            // ends where the drawn card ends.
            const QImage image = viewport->grab().toImage();
            const QRect card = static_cast<GridCardDelegate*>(view->layoutDelegate())->cardRect(item0);
            // Estimated row of the first card's time text: 16 units of card padding plus 20 below
            // the card's top.
            const int timeLine = card.top() + 16 + 20;
            // Scanning leftwards from a third of the viewport width keeps to the first card
            // column, so the first run is that card's time text.
            const QList<QRect> runs = darkRuns(image, timeLine - 4, timeLine + 4, viewport->width() / 3);
            QVERIFY(!runs.isEmpty());
            // The time's right edge plus the 16-unit inset gives the card's drawn right edge. A
            // click 3 units inside must open; one 4 units outside must not.
            const int drawnRight = runs.first().right() + 16;
            QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(drawnRight - 3, timeLine + 20));
            QCOMPARE(desktop.opened, QList<QUrl>{QUrl(url)});
            QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(drawnRight + 4, timeLine + 20));
            QCOMPARE(desktop.opened.size(), 1);
            return;
        }

        // Hover the first row so its buttons show, then find them on the picture.
        // (Two moves: a move to where the pointer already is sends nothing.)
        QTest::mouseMove(viewport, QPoint(30, item0.center().y()));
        // Two moves are needed because a move to the pointer's current spot sends no event and
        // would leave hover unset.
        QTest::mouseMove(viewport, QPoint(40, item0.center().y()));
        QTRY_COMPARE(view->hoveredRow(), 0);
        const QImage image = viewport->grab().toImage();
        // Scanning from the viewport's right edge across the hovered row, the first run is the
        // open button and the second is the copy button.
        const QList<QRect> runs = darkRuns(image, item0.top(), item0.bottom(), viewport->width() - 1);
        QVERIFY(runs.size() >= 2);
        const QRect open = runs.at(0);
        const QRect copy = runs.at(1);
        // Each button's drawing is at most 16 wide. A wider run means the scan reached text rather
        // than icons.
        QVERIFY2(open.width() <= 16 && copy.width() <= 16, "the two rightmost drawings are the buttons");
        QTest::mouseClick(viewport, Qt::LeftButton, {}, open.center());
        QCOMPARE(desktop.opened, QList<QUrl>{QUrl(url)});
        QTest::mouseClick(viewport, Qt::LeftButton, {}, copy.center());
        QCOMPARE(desktop.copied, QStringList{url});
    }

    void gridCardOpensOnClickAndNeverCopies()
    {
        RecordingDesktop desktop;
        Window w;
        w.fill(fewEntries());
        w.state().setHistoryViewMode(HistoryViewMode::grid);
        HistorySectionView section(w.model.historyState(), w.model.historyBrowsing(), w.model.historyLoading());
        showSized(&section);
        HistoryEntryView* view = section.content()->entryView();
        QWidget* viewport = view->viewport();
        QCoreApplication::processEvents();
        auto* grid = static_cast<GridCardDelegate*>(view->layoutDelegate());
        const QRect cell2 = view->visualRect(view->model()->index(2, 0));
        const QRect card2 = grid->cardRect(cell2);
        // Grid cards have no copy button, so the delegate reports a null rect for it.
        QVERIFY(grid->copyButtonRect(cell2).isNull());

        // Points 5 units inside opposite corners both open, so the whole card is the click area.
        QTest::mouseClick(viewport, Qt::LeftButton, {}, card2.topLeft() + QPoint(5, 5));
        QCOMPARE(desktop.opened, QList<QUrl>{QUrl("https://github.com/qt/qtbase")});
        QTest::mouseClick(viewport, Qt::LeftButton, {}, card2.bottomRight() - QPoint(5, 5));
        QCOMPARE(desktop.opened.size(), 2);
        // The gutter between cards is not a card.
        QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(card2.left() - 8, card2.center().y()));
        QCOMPARE(desktop.opened.size(), 2);
        // The javascript: card opens nothing.
        const QRect card1 = grid->cardRect(view->visualRect(view->model()->index(1, 0)));
        QTest::mouseClick(viewport, Qt::LeftButton, {}, card1.center());
        QCOMPARE(desktop.opened.size(), 2);
        // Opening a card never copies anything.
        QVERIFY(desktop.copied.isEmpty());
    }

    void actionsUseTheStoredText()
    {
        // The real desktop seam: copying replaces whatever the clipboard held.
        ui::DesktopActions::instance().copyText(QStringLiteral("first"));
        ui::DesktopActions::instance().copyText(QStringLiteral(" https://a.example/ "));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral(" https://a.example/ "));
    }

    // ---- look-ups and texts ------------------------------------------------------------------

    void lookUps_data()
    {
        QTest::addColumn<QString>("browser");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QColor>("color");
        // Each row pairs a browser name with the symbol and colour expected from the lookups.
        QTest::newRow("Chrome") << "Chrome"
                                << "globe" << QColor::fromRgbF(0.26f, 0.52f, 0.96f);
        // An upper-case spelling gets the same symbol and colour as the plain one, so matching
        // ignores case.
        QTest::newRow("CHROME") << "CHROME"
                                << "globe" << QColor::fromRgbF(0.26f, 0.52f, 0.96f);
        // A longer name that contains a known one is not matched: it gets the default globe symbol
        // and gray.
        QTest::newRow("Google Chrome") << "Google Chrome"
                                       << "globe" << ui::Theme::gray();
        QTest::newRow("Arc") << "Arc"
                             << "arc.max" << QColor::fromRgbF(0.45f, 0.0f, 1.0f);
        QTest::newRow("vivaldi") << "vivaldi"
                                 << "v.circle" << QColor::fromRgbF(0.93f, 0.26f, 0.35f);
    }
    void lookUps()
    {
        QFETCH(QString, browser);
        QFETCH(QString, symbol);
        QFETCH(QColor, color);
        QCOMPARE(getBrowserIcon(browser), symbol);
        QCOMPARE(getBrowserColor(browser), color);
        // The expected symbol must exist in the icon set, so a lookup can never name a symbol that
        // cannot be drawn.
        QVERIFY(ui::hasSymbol(symbol));
    }

    void categoryColours()
    {
        QCOMPARE(categoryColor("News"), ui::Theme::systemRed());
        // Category colours match case-sensitively: a lower-case name falls back to the same gray
        // as "Other".
        QCOMPARE(categoryColor("news"), ui::Theme::gray());
        QCOMPARE(categoryColor("Other"), ui::Theme::gray());
        QCOMPARE(categoryColor("Social Media"), ui::Theme::systemPink());
    }

    void entryTexts()
    {
        QCOMPARE(titleText(""), QStringLiteral("Untitled"));
        // Only the empty title becomes "Untitled"; a lone space is kept, not trimmed.
        QCOMPARE(titleText(" "), QStringLiteral(" "));
        // The time is built in local time, so the texts do not shift with the machine's time zone.
        const QDateTime local(QDate(2025, 1, 5), QTime(15, 45, 30));
        const Timestamp visit = Timestamp::fromDateTime(local);
        QCOMPARE(DateTexts::shortTime(visit), QStringLiteral("3:45 PM"));
        QCOMPARE(DateTexts::abbreviatedDate(visit), QStringLiteral("Jan 5, 2025"));
        // Same minute on another day: the same time, another date.
        const Timestamp later = Timestamp::fromDateTime(local.addDays(3));
        QCOMPARE(DateTexts::shortTime(later), DateTexts::shortTime(visit));
        QVERIFY(DateTexts::abbreviatedDate(later) != DateTexts::abbreviatedDate(visit));
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        // Switching the default locale to German gives a 24-hour time. cleanup restores the locale
        // afterwards.
        QCOMPARE(DateTexts::shortTime(visit), QStringLiteral("15:45"));
    }

    // ---- sidebar block --------------------------------------------------------------------------

    void sidebarOffersFiveCategories()
    {
        Window w;
        // No entries are loaded, yet the derived list holds seven names. The block shows five of
        // them in the order checked and counts the other two in the more label.
        w.model.historyBrowsing().updateCategoriesFromRealData();
        HistorySidebarBlock block(w.model.historyState(), w.model.historyBrowsing());
        showSized(&block, QSize(260, 500));
        QStringList titles;
        for (FilterOption* option : block.options())
            titles << option->text();
        QCOMPARE(titles, QStringList({"Development", "Entertainment", "News", "Other", "Search"}));
        QVERIFY(block.moreLabel()->isVisible());
        QCOMPARE(block.moreLabel()->text(), QStringLiteral("+ 2 more"));

        // Clicking an option toggles its category: the first click selects only "News" and the
        // second clears the selection.
        QTest::mouseClick(block.options().at(2), Qt::LeftButton);
        QCOMPARE(w.state().selectedHistoryCategories(), QSet<QString>{"News"});
        QTRY_VERIFY(block.options().at(2)->isSelected());
        QTest::mouseClick(block.options().at(2), Qt::LeftButton);
        QVERIFY(w.state().selectedHistoryCategories().isEmpty());

        // Exactly five categories leave nothing to count, so the more label hides.
        w.state().setHistoryCategories({"A", "B", "C", "D", "E"});
        QCOMPARE(block.options().size(), 5);
        QVERIFY(!block.moreLabel()->isVisible());
    }

    void categoriesPanelCollapses()
    {
        Window w;
        w.model.historyBrowsing().updateCategoriesFromRealData();
        HistorySidebarBlock block(w.model.historyState(), w.model.historyBrowsing());
        showSized(&block, QSize(260, 500));
        FilterSection* section = block.categoriesSection();
        QCOMPARE(section->chevronSymbol(), QStringLiteral("chevron.up"));
        // Clicking the header flips the expanded flag and the chevron symbol. QTRY waits for the
        // options to hide or show, which may happen later.
        QTest::mouseClick(section->header(), Qt::LeftButton);
        QVERIFY(!section->isExpanded());
        QCOMPARE(section->chevronSymbol(), QStringLiteral("chevron.down"));
        QTRY_VERIFY(!block.options().first()->isVisible());
        QTest::mouseClick(section->header(), Qt::LeftButton);
        QTRY_VERIFY(block.options().first()->isVisible());
    }
};

// QTEST_MAIN supplies main and runs the private slots as tests. The moc include follows because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestHistoryViews)
#include "tst_history_views.moc"
