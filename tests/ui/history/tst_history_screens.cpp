// Renders the History section in its layouts and states to PNGs for a look by eye.
// Fails only when a screen cannot be rendered.

#include <QApplication>
#include <QHBoxLayout>
#include <QtTest>

#include "core/platform/Delays.h"
#include "core/state/HistoryBrowsing.h"
#include "core/state/MainWindowModel.h"
#include "fakes/FakeBrowsers.h"
#include "fakes/FakeClock.h"
#include "fakes/SampleHistory.h"
#include "fakes/ScreenCapture.h"
#include "fakes/WaitBounds.h"
#include "ui/history/HistoryContent.h"
#include "ui/history/HistoryEntryView.h"
#include "ui/history/HistorySectionView.h"
#include "ui/history/HistorySidebarBlock.h"

using namespace quorvi;
using namespace quorvi::testing;

namespace {
// Each test builds a MainWindowModel around a FakeBrowserDetector, puts its history state into one
// layout or state, wraps it in a Screen and saves a capture through saveScreen. The state is set
// on the model before the Screen is built, and the views are handed the model's history objects.
// initTestCase makes a FakeClock at kNow that lives until cleanupTestCase, so every test runs with
// it. The same kNow stamps the sample entries and the browser data, so their times line up with
// that clock.
const Timestamp kNow = Timestamp::fromDateTime(QDateTime(QDate(2026, 12, 14), QTime(16, 42), Qt::UTC));

// The section with the History sidebar block beside it, as the window places them.
struct Screen {
    // The root is one row with no margins or spacing: a 250-pixel sidebar holding the
    // HistorySidebarBlock, then the section with stretch 1. The section takes the rest of the
    // width, so at 1280 it is 1030 pixels wide.
    explicit Screen(MainWindowModel& model)
    {
        root.setStyleSheet(QString());
        auto* row = new QHBoxLayout(&root);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        auto* sidebar = new QWidget(&root);
        sidebar->setFixedWidth(250);
        // Without auto-fill the Window colour set below would not be painted behind the block.
        sidebar->setAutoFillBackground(true);
        QPalette pal = sidebar->palette();
        pal.setColor(QPalette::Window, QColor(246, 246, 248));
        sidebar->setPalette(pal);
        auto* column = new QVBoxLayout(sidebar);
        column->setContentsMargins(0, 24, 0, 24);
        column->addWidget(new ui::HistorySidebarBlock(model.historyState(), model.historyBrowsing(), sidebar));
        row->addWidget(sidebar);
        section
            = new ui::HistorySectionView(model.historyState(), model.historyBrowsing(), model.historyLoading(), &root);
        row->addWidget(section, 1);
    }
    QWidget root;
    ui::HistorySectionView* section = nullptr;
};

// Sets two browsers with their own counts, selects both profiles and loads count sample entries.
// The totals are fixed at 1000 entries and 10 pages whatever count is, so the pager shows ten
// pages even when 240 entries are loaded.
void fillWithHistory(MainWindowModel& model, int count)
{
    HistoryState& s = model.historyState();
    s.setAllBrowserData({BrowserHistoryData{SupportedBrowser::chrome, 2, 1800, kNow, true},
                         BrowserHistoryData{SupportedBrowser::edge, 1, 400, kNow, true}});
    s.setSelectedBrowserProfiles({QStringLiteral("Chrome"), QStringLiteral("Edge")});
    QList<AdvancedBrowsingEntry> entries = sampleHistory(count, kNow);
    // Titles in Japanese, Chinese and Korean at the top, to see that they render.
    const QStringList cjkTitles{QStringLiteral("東京の天気 — 日本語"), QStringLiteral("中文标题"),
                                QStringLiteral("한국어 제목")};
    // Bounded by both sizes, so a count below three replaces only the titles that exist.
    for (int i = 0; i < cjkTitles.size() && i < entries.size(); ++i)
        entries[i].title = cjkTitles.at(i);
    s.setHistoryEntries(entries);
    // Called after setHistoryEntries so the categories are worked out from the entries just set.
    model.historyBrowsing().updateCategoriesFromRealData();
    s.setTotalAvailableEntries(1000);
    s.setTotalPages(10);
}
} // namespace

class TestHistoryScreens : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Made once for the whole test case and reset in cleanupTestCase, so every row runs under the
    // same clock.
    void initTestCase() { m_clock = std::make_unique<FakeClock>(kNow); }
    void cleanupTestCase() { m_clock.reset(); }

    void layouts_data()
    {
        QTest::addColumn<HistoryViewMode>("mode");
        QTest::newRow("timeline") << HistoryViewMode::timeline;
        QTest::newRow("grid") << HistoryViewMode::grid;
        QTest::newRow("list") << HistoryViewMode::list;
    }
    void layouts()
    {
        QFETCH(HistoryViewMode, mode);
        FakeBrowserDetector detector;
        MainWindowModel model(std::nullopt, {}, 0, MainWindowServices{&detector});
        fillWithHistory(model, 240);
        model.historyState().setHistoryViewMode(mode);
        Screen screen(model);
        // The pointer rests on the second item, so its hover look shows.
        screen.root.resize(1280, 860);
        screen.root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen.root));
        ui::history::HistoryEntryView* view = screen.section->content()->entryView();
        // The centre of row 1's visual rect puts the pointer over the second item, whatever the
        // layout.
        QTest::mouseMove(view->viewport(), view->visualRect(view->model()->index(1, 0)).center());
        // The hover look is complete once the second item is hovered and, for a grid
        // card, its animation has run to the end.
        QTRY_VERIFY_WITH_TIMEOUT(view->hoveredRow() == 1
                                     && (mode != HistoryViewMode::grid || view->hoverProgress(1) >= 1.0),
                                 kWorkTimeoutMs);
        // One PNG per row, named from the mode's value, for example history_ plus the timeline
        // mode's value.
        QVERIFY(!saveScreen(&screen.root, QStringLiteral("history_") + viewModeValue(mode)).isEmpty());
    }

    void searchedAndFiltered()
    {
        FakeBrowserDetector detector;
        MainWindowModel model(std::nullopt, {}, 0, MainWindowServices{&detector});
        fillWithHistory(model, 240);
        // The search text, the Development category, page 6 and the list mode are combined before
        // the Screen exists, so it is built in that state.
        model.historyState().setHistorySearchText(QStringLiteral("git"));
        model.historyBrowsing().toggleCategory(QStringLiteral("Development"));
        model.historyState().setCurrentPage(6);
        model.historyState().setHistoryViewMode(HistoryViewMode::list);
        Screen screen(model);
        QVERIFY(!saveScreen(&screen.root, QStringLiteral("history_list_filtered")).isEmpty());
    }

    // Every centred state page at the smallest window and at a large one, so the texts
    // can be seen whole and wrapped only at the page's width.
    void states_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("size");
        const QList<QPair<QString, QSize>> sizes
            = {{QStringLiteral("min"), QSize(1200, 800)}, {QStringLiteral("large"), QSize(1920, 1200)}};
        // Five states times two sizes give ten rows, named like history_empty_min or
        // history_page_loading_large.
        for (const QString& state :
             {QStringLiteral("history_loading"), QStringLiteral("history_no_browsers"), QStringLiteral("history_empty"),
              QStringLiteral("history_no_results"), QStringLiteral("history_page_loading")}) {
            for (const auto& [label, size] : sizes) {
                const QString name = state + QLatin1Char('_') + label;
                QTest::newRow(qPrintable(name)) << name << size;
            }
        }
    }
    void states()
    {
        QFETCH(QString, name);
        QFETCH(QSize, size);
        FakeBrowserDetector detector;
        // Only the history_empty rows pass Edge as the model's first argument; the others pass
        // nullopt.
        const bool preferred = name.startsWith(QLatin1String("history_empty"));
        MainWindowModel model(preferred ? std::optional(SupportedBrowser::edge) : std::nullopt, {}, 0,
                              MainWindowServices{&detector});
        HistoryState& s = model.historyState();
        // Matched by prefix, since each name ends in a size label. history_no_browsers sets
        // nothing here and is handled after the Screen is built.
        if (name.startsWith(QLatin1String("history_loading"))) {
            s.setIsLoadingHistory(true);
        } else if (name.startsWith(QLatin1String("history_empty"))) {
            // One Edge profile whose count is 0 and timestamp is empty, next to 250 sample
            // entries.
            s.setAllBrowserData({BrowserHistoryData{SupportedBrowser::edge, 1, 0, std::nullopt, true}});
            s.setHistoryEntries(sampleHistory(250, kNow));
        } else if (name.startsWith(QLatin1String("history_no_results"))) {
            fillWithHistory(model, 120);
            s.setHistorySearchText(QStringLiteral("no such page anywhere"));
        } else if (name.startsWith(QLatin1String("history_page_loading"))) {
            fillWithHistory(model, 120);
            s.setCurrentPage(2);
            s.setIsLoadingPage(true);
        }
        Screen screen(model);
        if (name.startsWith(QLatin1String("history_no_browsers"))) {
            // Shown without data the section loads once; the load finds no browser.
            platform::Delays::set(platform::Delays::uniform(100));
            screen.root.resize(size);
            screen.root.show();
            QTRY_VERIFY_WITH_TIMEOUT(model.historyState().isLoadingHistory(), kWorkTimeoutMs);
            QTRY_VERIFY_WITH_TIMEOUT(!model.historyState().isLoadingHistory(), kWorkTimeoutMs);
            QTRY_VERIFY_WITH_TIMEOUT(screen.section->historyView()->isVisible(), kWorkTimeoutMs);
            platform::Delays::set(platform::Delays::standard());
        }
        // The other rows are captured without being shown first, at the row's size.
        QVERIFY(!saveScreen(&screen.root, name, size).isEmpty());
    }

private:
    std::unique_ptr<FakeClock> m_clock;
};

QTEST_MAIN(TestHistoryScreens)
#include "tst_history_screens.moc"
