/*
 * Tests the settings section of the main window: the installed-browser grid, the background-sync
 * card and its interval menu, settings writes that fail on a full disk and recover later, the
 * export of settings and reports through save panels, and the chat and data actions. Each test
 * gets a fresh model from the test bed on a fixed clock, and builds its views over that model's
 * states. Settings on disk are read back raw through storedSettings, so values that are still
 * pending in memory never count as written. LayoutSettler flushes queued layout requests wherever
 * a test compares positions on screen.
 */
#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <cstring>

#include "core/ai/BackgroundSync.h"
#include "core/models/WeeklyReport.h"
#include "core/platform/Delays.h"
#include "core/platform/Folders.h"
#include "core/platform/SettingsFormat.h"
#include "core/state/ChatAssistant.h"
#include "core/state/EmbeddingEngine.h"
#include "core/state/HistoryLoading.h"
#include "core/state/MainWindowModel.h"
#include "fakes/FileSizeLimit.h"
#include "fakes/MainWindowTestBed.h"
#include "fakes/SmallScreen.h"
#include "fakes/WaitBounds.h"
#include "ui/components/Dialogs.h"
#include "ui/components/QuickActionButton.h"
#include "ui/components/ToggleSwitch.h"
#include "ui/report/ReportExportAction.h"
#include "ui/settings/SettingsComponents.h"
#include "ui/settings/SettingsSectionView.h"
#include "ui/settings/SettingsSidebarBlock.h"

using namespace quorvi;
using namespace quorvi::testing;

namespace {
// The fixed clock handed to the test bed in every init; the export and refresh tests compare times
// against it.
const Timestamp kNow = Timestamp::fromUnixSeconds(1'741'183'629);

// Runs the layouts that wait, and those they ask for in turn, until none waits: the widgets
// then stand where the user sees them.
class LayoutSettler : public QObject {
public:
    // Each pass zeroes the counter and then delivers the queued layout requests. A layout that
    // runs may post new requests for its parents, so the loop repeats until a whole pass delivers
    // none.
    static void settle()
    {
        LayoutSettler counter;
        // A filter on the application sees the events of every object before they are delivered,
        // so every layout request is counted.
        qApp->installEventFilter(&counter);
        do {
            counter.m_ran = 0;
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        } while (counter.m_ran > 0);
        qApp->removeEventFilter(&counter);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::LayoutRequest)
            ++m_ran;
        // Returning false lets each layout request reach its target; the filter only counts.
        return false;
    }

private:
    // Number of layout requests delivered during the current pass of settle.
    int m_ran = 0;
};

// The values the settings file holds on the disk (not what a settings object has pending).
QSettings::SettingsMap storedSettings(const QString& path)
{
    QFile file(path);
    // A file that is missing or can't be opened gives an empty map. Decoding with the program's
    // own settings format yields the typed strings the tests compare, such as "bool:false".
    return file.open(QIODevice::ReadOnly) ? platform::settingsformat::decode(file.readAll()) : QSettings::SettingsMap{};
}
} // namespace

// The test bed supplies setUp, tearDown, makeModel, the fake browser detector and env, which every
// test below relies on.
class TestSettingsView : public QObject, protected MainWindowTestBed {
    Q_OBJECT

    std::unique_ptr<MainWindowModel> model;

    // Finds a data-management row of the view by its shown title; returns nullptr when no row has
    // that title.
    ui::DataManagementRow* row(ui::SettingsSectionView& view, const QString& title)
    {
        for (auto* r : view.dataRows()) {
            if (r->title() == title)
                return r;
        }
        return nullptr;
    }

private Q_SLOTS:
    void init()
    {
        // Every test starts from a fresh model on the fixed clock. The recorded dialog answers,
        // save requests and warnings are cleared, so each test sets the save answers it needs
        // before clicking.
        setUp(kNow);
        model = makeModel();
        ui::Dialogs::resetTestAnswers();
    }
    void cleanup()
    {
        // The model is dropped before tearDown, so it goes while the environment it was built over
        // still exists.
        model.reset();
        tearDown();
    }

    // Each row gives the browsers the detector reports and the number of cards expected in each
    // grid row. With three columns, eight browsers give rows of 3, 3 and 2, four give 3 and 1, and
    // none give no rows.
    void browserGridFollowsInstalledBrowsers_data()
    {
        QTest::addColumn<QList<SupportedBrowser>>("installed");
        QTest::addColumn<QList<int>>("perRow");
        QTest::newRow("none") << QList<SupportedBrowser>{} << QList<int>{};
        QTest::newRow("all eight") << allSupportedBrowsers() << QList<int>{3, 3, 2};
        QTest::newRow("four") << QList<SupportedBrowser>{SupportedBrowser::chrome, SupportedBrowser::safari,
                                                         SupportedBrowser::arc, SupportedBrowser::vivaldi}
                              << QList<int>{3, 1};
    }
    void browserGridFollowsInstalledBrowsers()
    {
        QFETCH(QList<SupportedBrowser>, installed);
        QFETCH(QList<int>, perRow);
        detector.setInstalled(installed);
        ui::SettingsSectionView view(model->frameState(), model->aiState(), model->historyLoading(),
                                     model->embeddingEngine(), model->chat());
        // The view shows no cards until the refresh button asks the detector.
        QVERIFY(view.browserCards().isEmpty());
        QVERIFY(view.refreshBrowsersButton());

        // One click must run exactly one detection.
        static_cast<QPushButton*>(view.refreshBrowsersButton())->click();
        QCOMPARE(detector.detectCalls, 1);
        const auto cards = view.browserCards();
        QCOMPARE(cards.size(), installed.size());
        QList<int> counts;
        for (int i = 0; i < cards.size(); ++i) {
            // Cards keep the order in which the detector returned the browsers.
            QCOMPARE(cards[i]->browserInfo().type, installed[i]);
            int r, c, rs, cs;
            // Finds the grid row of each card and counts cards per row, growing the list as
            // needed. For example, four browsers placed at rows 0, 0, 0 and 1 give {3, 1}.
            view.browserGrid()->getItemPosition(view.browserGrid()->indexOf(cards[i]), &r, &c, &rs, &cs);
            if (counts.size() <= r)
                counts.resize(r + 1);
            ++counts[r];
        }
        QCOMPARE(counts, perRow);
    }

    void browserCardTable()
    {
        // Each browser type maps to a fixed symbol name.
        QCOMPARE(ui::BrowserCard::symbolName(SupportedBrowser::chrome), "globe.americas.fill");
        QCOMPARE(ui::BrowserCard::symbolName(SupportedBrowser::opera), "circle.hexagongrid.fill");
        QCOMPARE(ui::BrowserCard::symbolName(SupportedBrowser::vivaldi), "music.note");
        // Collects the label texts of an installed Firefox card in child order; labels without
        // text are skipped.
        ui::BrowserCard card(BrowserInfo{SupportedBrowser::firefox, true, {}, {}});
        QStringList texts;
        for (auto* label : card.findChildren<QLabel*>()) {
            if (!label->text().isEmpty())
                texts << label->text();
        }
        QCOMPARE(texts, QStringList({"Firefox", "Installed"}));
    }

    void syncCardShowsItsLines()
    {
        ui::SettingsSectionView view(model->frameState(), model->aiState(), model->historyLoading(),
                                     model->embeddingEngine(), model->chat());
        // The view is shown because isVisible is false for any widget whose window is hidden.
        view.show();
        AiState& s = model->aiState();
        // Defaults: sync is on, the interval is 5 minutes, and the last-check and new-entries rows
        // stay hidden until they have a value.
        QVERIFY(view.syncSwitch()->isChecked());
        QVERIFY(view.syncDetails()->isVisible());
        QCOMPARE(view.intervalMenu()->currentText(), "5 minutes");
        QVERIFY(!view.lastCheckRow()->isVisible());
        QVERIFY(!view.newEntriesRow()->isVisible());

        // The view follows changes to the state directly, with no refresh call.
        s.setLastBackgroundCheck(kNow);
        QVERIFY(view.lastCheckRow()->isVisible());
        s.setNewEntriesSinceLastSync(1);
        QVERIFY(view.newEntriesRow()->isVisible());
        QCOMPARE(view.newEntriesValue()->text(), "1");
        // A count of zero hides the new-entries row again.
        s.setNewEntriesSinceLastSync(0);
        QVERIFY(!view.newEntriesRow()->isVisible());

        s.setIsBackgroundSyncEnabled(false);
        QVERIFY(!view.syncSwitch()->isChecked());
        QVERIFY(!view.syncDetails()->isVisible());
        // Turning sync back on keeps the earlier interval.
        s.setIsBackgroundSyncEnabled(true);
        QCOMPARE(view.intervalMenu()->currentText(), "5 minutes");

        // 3600 seconds selects the "1 hour" entry.
        s.setBackgroundSyncInterval(3600);
        QCOMPARE(view.intervalMenu()->currentText(), "1 hour");
        QStringList texts;
        for (int i = 0; i < view.intervalMenu()->count(); ++i)
            texts << view.intervalMenu()->itemText(i);
        QCOMPARE(texts, QStringList({"2 minutes", "5 minutes", "10 minutes", "30 minutes", "1 hour"}));
        // The item data holds seconds, and it must equal the offered intervals in the same order,
        // so the menu can't drift from the sync options.
        QList<double> seconds;
        for (int i = 0; i < view.intervalMenu()->count(); ++i)
            seconds << view.intervalMenu()->itemData(i).toDouble();
        QCOMPARE(seconds, BackgroundSync::offeredIntervals());
    }

    // At 1280x720 with the page scrolled to its end, turning Auto-sync off hides the rows
    // under the switch; the page keeps its height, so the switch stays under the pointer and
    // a second click at the same spot turns sync on again. Scrolled back up, the page gives
    // the rows' room back.
    void syncSwitchStaysUnderThePointer()
    {
        // Eight detected browsers make the page long enough to scroll inside the test window.
        detector.setInstalled(allSupportedBrowsers());
        model->historyLoading().detectInstalledBrowsers();
        WindowContent content;
        auto* view = new ui::SettingsSectionView(model->frameState(), model->aiState(), model->historyLoading(),
                                                 model->embeddingEngine(), model->chat());
        content.hold(view);
        QVERIFY(QTest::qWaitForWindowExposed(&content));
        // Layouts are settled before the scroll range is read, so the range reflects the final
        // layout.
        LayoutSettler::settle();
        QScrollBar* bar = view->verticalScrollBar();
        QWidget* sw = view->syncSwitch();
        const int fullRange = bar->maximum();
        // The range must exceed the height of the hidden rows, or scrolling to the end would not
        // test the kept height.
        QVERIFY2(fullRange > view->syncDetails()->height(), qPrintable(QString::number(fullRange)));
        bar->setValue(fullRange);
        // The switch centre in content coordinates; every later click goes to this one point.
        const QPoint spot = sw->mapTo(&content, sw->rect().center());
        // Clicks what is under the pointer at the spot; returns what that was.
        const auto clickAtSpot = [&]() -> QWidget* {
            // childAt finds the deepest widget under the spot. If the page had moved, some other
            // widget would be clicked and the comparison with sw would fail.
            QWidget* under = content.childAt(spot);
            if (under)
                QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(&content, spot));
            LayoutSettler::settle();
            return under;
        };

        // The first click turns sync off and hides the details, while the switch stays at the
        // spot.
        QCOMPARE(clickAtSpot(), sw);
        QVERIFY(!model->aiState().isBackgroundSyncEnabled());
        QVERIFY(!view->syncDetails()->isVisible());
        QCOMPARE(sw->mapTo(&content, sw->rect().center()), spot);
        QCOMPARE(clickAtSpot(), sw);
        QVERIFY(model->aiState().isBackgroundSyncEnabled());
        QCOMPARE(sw->mapTo(&content, sw->rect().center()), spot);

        // A third click turns sync off again. After scrolling to the top, the page releases the
        // room it kept, and the scroll range shrinks below its first value.
        QCOMPARE(clickAtSpot(), sw);
        QVERIFY(!model->aiState().isBackgroundSyncEnabled());
        bar->setValue(0);
        LayoutSettler::settle();
        QVERIFY2(bar->maximum() < fullRange, qPrintable(QString::number(bar->maximum())));
    }

    // The inner block destroys the first view before the second model is made.
    void intervalChosenInOneWindowShowsInTheNext()
    {
        {
            ui::SettingsSectionView view(model->frameState(), model->aiState(), model->historyLoading(),
                                         model->embeddingEngine(), model->chat());
            view.show();
            QComboBox* menu = view.intervalMenu();
            // setCurrentIndex alone does not emit activated, so the signal is emitted by hand, as
            // a user's choice would emit it. Index 3 is "30 minutes", which is 1800 seconds.
            menu->setCurrentIndex(3);
            Q_EMIT menu->activated(3);
            QCOMPARE(model->aiState().backgroundSyncInterval(), 1800.0);
        }
        // A second model reads its interval from the stored settings, so the first view's choice
        // has to reach them.
        auto next = makeModel();
        ui::SettingsSectionView view(next->frameState(), next->aiState(), next->historyLoading(),
                                     next->embeddingEngine(), next->chat());
        QCOMPARE(view.intervalMenu()->currentText(), "30 minutes");
    }

    // The switch turned off on a full disk (no room at all, or room for the lock file that
    // the write takes first only): the section tells why under the switch row, the switch
    // stays off and the file keeps what it held. Once there is room, the next change writes
    // both values and the message goes.
    void aChangeThatCannotBeWrittenIsTold_data()
    {
        QTest::addColumn<int>("room"); // bytes a file may grow to
        QTest::newRow("no room") << 0;
        QTest::newRow("room for the lock file") << 512;
    }
    // The sync switch is turned off on a full disk, and the write fails.
    void aChangeThatCannotBeWrittenIsTold()
    {
        QFETCH(int, room);
        platform::UserDefaults& defaults = env->defaults();
        // A long value is stored first, so that rewriting the whole file needs more than either
        // room.
        defaults.setString(platform::DefaultsKey::supabaseAnonKey, QString(1000, u'k')); // more than the room
        // The value is written while there is still no limit, so before holds it.
        QVERIFY(defaults.sync());
        const QSettings::SettingsMap before = storedSettings(defaults.fileName());
        ui::SettingsSectionView view(model->frameState(), model->aiState(), model->historyLoading(),
                                     model->embeddingEngine(), model->chat());
        view.show();
        QVERIFY(!view.writeFailureMessage()->isVisible());
        {
            // The file size limit holds only inside this block, so the click's write meets the
            // limit. Writes past the process file size limit fail with EFBIG.
            const FileSizeLimit limit{rlim_t(room)};
            view.syncSwitch()->click();
        }
        // The off state stays in memory and on the switch, although it was never saved.
        QVERIFY(!model->aiState().isBackgroundSyncEnabled());
        QVERIFY(!view.syncSwitch()->isChecked());
        QVERIFY(view.writeFailureMessage()->isVisible());
        // The message is built from the system text for EFBIG, in the local encoding.
        QCOMPARE(view.writeFailureMessage()->text(),
                 "Failed to save settings: " + QString::fromLocal8Bit(std::strerror(EFBIG)) + ".");
        // The failed write left the file exactly as it was.
        QCOMPARE(storedSettings(defaults.fileName()), before);

        // With room back, choosing an interval writes the pending off state as well as the
        // interval, and the message goes.
        QComboBox* menu = view.intervalMenu();
        menu->setCurrentIndex(3);
        Q_EMIT menu->activated(3);
        QVERIFY(!view.writeFailureMessage()->isVisible());
        const QSettings::SettingsMap after = storedSettings(defaults.fileName());
        // Values are stored as typed strings, for example "double:1800" for a 1800-second
        // interval.
        QCOMPARE(after.value("BackgroundSyncEnabled"), "bool:false");
        QCOMPARE(after.value("BackgroundSyncInterval"), "double:1800");
    }

    // The switch turned off on a full disk, then room made: the change waits for the next
    // write of the settings, whichever part makes it (another window, another part of the
    // program, a value written on a later turn of the event loop, the quit). Once that
    // write succeeds the file holds the change and the message goes.
    void aLaterWriteElsewhereTakesTheMessageAway_data()
    {
        // Names one of four ways a later write of the settings can happen; the test branches on
        // it.
        QTest::addColumn<QString>("write");
        QTest::newRow("another window's interval") << "window";
        QTest::newRow("another part's sync") << "sync";
        QTest::newRow("a value written on a later turn") << "later";
        QTest::newRow("the quit") << "quit";
    }
    void aLaterWriteElsewhereTakesTheMessageAway()
    {
        QFETCH(QString, write);
        platform::UserDefaults& defaults = env->defaults();
        ui::SettingsSectionView view(model->frameState(), model->aiState(), model->historyLoading(),
                                     model->embeddingEngine(), model->chat());
        view.show();
        {
            // A limit of 0 bytes lets no file grow at all.
            const FileSizeLimit limit{0};
            view.syncSwitch()->click();
        }
        QVERIFY(view.writeFailureMessage()->isVisible());
        // Only the value in memory is off; the file does not hold false.
        QVERIFY(storedSettings(defaults.fileName()).value("BackgroundSyncEnabled") != "bool:false");

        std::unique_ptr<MainWindowModel> other;
        // "window" changes the interval through a second model, "sync" writes a date and syncs at
        // once, and "later" writes a date and leaves the sync to a later turn of the event loop.
        if (write == "window") {
            other = makeModel();
            other->embeddingEngine().setBackgroundSyncInterval(1800);
        } else if (write == "sync") {
            defaults.setDate(platform::DefaultsKey::lastBackgroundSync, kNow);
            QVERIFY(defaults.sync());
        } else if (write == "later") {
            defaults.setDate(platform::DefaultsKey::lastBackgroundSync, kNow);
        } else {
            // Emits the application's aboutToQuit signal directly by name, as a quit would,
            // without ending the test's event loop.
            QVERIFY(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection));
        }
        // The wait runs the event loop, so writes left for later turns can take place.
        QTRY_VERIFY_WITH_TIMEOUT(!view.writeFailureMessage()->isVisible(), kWorkTimeoutMs);
        // The failure flag in the state clears together with the message.
        QVERIFY(!model->aiState().settingsWriteFailure());
        QVERIFY(!view.syncSwitch()->isChecked());
        QCOMPARE(storedSettings(defaults.fileName()).value("BackgroundSyncEnabled"), "bool:false");
    }

    // The interval menu's popup keeps its texts clear of its border and gives each entry
    // room, like the rest of the section.
    // The page keeps its width when the scroll bar comes or goes, so nothing shifts sideways.
    void pageKeepsItsWidthWithAndWithoutTheScrollBar()
    {
        ui::SettingsSectionView view(model->frameState(), model->aiState(), model->historyLoading(),
                                     model->embeddingEngine(), model->chat());
        // At this height no scroll bar is needed, yet the page is narrower than the view because
        // room is kept for the bar.
        view.resize(900, 4000);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTRY_VERIFY(!view.verticalScrollBar()->isVisible());
        const int width = view.widget()->width();
        QVERIFY(width < view.width());

        // Once the bar shows, the page and the viewport both keep the earlier width, so the bar
        // fills the room that was kept for it.
        view.resize(900, 300);
        QTRY_VERIFY(view.verticalScrollBar()->isVisible());
        QCOMPARE(view.widget()->width(), width);
        QCOMPARE(view.viewport()->width(), width);

        view.resize(900, 4000);
        QTRY_VERIFY(!view.verticalScrollBar()->isVisible());
        QCOMPARE(view.widget()->width(), width);
    }

    // The popup of the interval menu leaves space around its texts and gives each entry room.
    void intervalPopupIsPadded()
    {
        ui::SettingsSectionView view(model->frameState(), model->aiState(), model->historyLoading(),
                                     model->embeddingEngine(), model->chat());
        view.resize(1000, 900);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QComboBox* menu = view.intervalMenu();
        menu->showPopup();
        // The popup is the top-level window that holds the list view, so the grab covers its
        // frame.
        QWidget* popup = menu->view()->window();
        QTRY_VERIFY(popup->isVisible());
        const QImage image = popup->grab().toImage();
        // The box around every dark (text) pixel of the popup.
        QRect text;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                // Every pixel darker than the threshold counts as text and widens the box around
                // the text.
                if (qGray(image.pixel(x, y)) < 140)
                    text |= QRect(x, y, 1, 1);
            }
        }
        // The box is valid only if at least one dark pixel was found.
        QVERIFY(text.isValid());
        // At least 10 pixels to the left of the text and 8 above it.
        QVERIFY2(text.left() >= 10, qPrintable(QString::number(text.left())));
        QVERIFY2(text.top() >= 8, qPrintable(QString::number(text.top())));
        // Counts the rows below the last text pixel; there must be at least 8.
        QVERIFY2(image.height() - 1 - text.bottom() >= 8, qPrintable(QString::number(text.bottom())));
        const int lineHeight = menu->view()->fontMetrics().height();
        for (int i = 0; i < menu->count(); ++i)
            QVERIFY(menu->view()->visualRect(menu->model()->index(i, 0)).height() >= lineHeight + 10);
        menu->hidePopup();
    }

    // Both the settings row and the sidebar's Reset Chat empty the recent chats and leave the chat
    // input as it was.
    void chatActionsEmptyOnlyTheRecentChats()
    {
        ui::SettingsSectionView view(model->frameState(), model->aiState(), model->historyLoading(),
                                     model->embeddingEngine(), model->chat());
        ui::SettingsSidebarBlock sidebar(model->embeddingEngine(), model->historyLoading(), model->chat());
        QStringList quick;
        for (auto* b : sidebar.quickActions())
            quick << b->text();
        // The quick actions in order: index 1 is Refresh Data and index 2 is Reset Chat.
        QCOMPARE(quick, QStringList({"Test Ollama", "Refresh Data", "Reset Chat"}));

        // A draft in the input shows that clearing the chats does not touch it.
        model->chatState().setChatInput("draft");
        // Pass 0 uses the settings row and pass 1 the sidebar button. Each pass reloads the recent
        // chats first, so each action starts from the loaded list.
        for (int pass = 0; pass < 2; ++pass) {
            model->chat().loadRecentChats();
            if (pass == 0)
                row(view, "Clear Chat History")->executeButton()->click();
            else
                sidebar.quickActions().at(2)->click();
            QVERIFY(model->chatState().recentChats().isEmpty());
            QCOMPARE(model->chatState().chatInput(), "draft");
        }
        // On an empty list nothing changes.
        row(view, "Clear Chat History")->executeButton()->click();
        // Clearing an already empty list leaves it empty.
        QVERIFY(model->chatState().recentChats().isEmpty());

        // Refresh Data stamps the last refresh with the fixed clock.
        sidebar.quickActions().at(1)->click();
        QCOMPARE(model->historyState().lastRefreshTime(), kNow);
    }

    // The file written holds the values from the moment of the press, not the values at the time
    // of writing.
    void exportWritesTheSnapshotTakenAtThePress()
    {
        QTemporaryDir dir;
        ui::SettingsSectionView view(model->frameState(), model->aiState(), model->historyLoading(),
                                     model->embeddingEngine(), model->chat());
        model->aiState().setLastEmbeddingSync(kNow);
        model->aiState().setTotalHistoryCount(10);
        // The answer has no extension, and the test expects mine.json, so the export adds ".json".
        ui::Dialogs::setNextSaveAnswer(dir.filePath("mine"));
        row(view, "Export Settings")->executeButton()->click();
        // Changed while the panel is open: not in the file.
        model->aiState().setLastEmbeddingSync(std::nullopt);
        model->aiState().setTotalHistoryCount(99);

        // Exactly one panel was asked for, with a dated-style name prefix, a .json suffix and a
        // JSON filter.
        const auto requests = ui::Dialogs::saveRequests();
        QCOMPARE(requests.size(), 1);
        QVERIFY(requests.first().proposedName.startsWith("quorvi_settings_"));
        QVERIFY(requests.first().proposedName.endsWith(".json"));
        QVERIFY(requests.first().nameFilter.contains("*.json"));
        // The panel starts in the user's Documents folder, not the working folder.
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        // Falls back to the home folder when there is no Documents folder.
        QCOMPARE(requests.first().folder, QFileInfo(documents).isDir() ? documents : QDir::homePath());

        QFile file(dir.filePath("mine.json"));
        // The file is written after the click returns, so the test waits for it.
        QTRY_VERIFY_WITH_TIMEOUT(file.exists(), kWorkTimeoutMs);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject o = QJsonDocument::fromJson(file.readAll()).object();
        // The sync time is formatted from the fixed clock with its UTC offset.
        QCOMPARE(o.value("lastSync").toString(), "2025-03-05 14:07:09 +0000");
        QCOMPARE(o.value("totalHistoryCount").toInteger(), 10);
        // The exported object has exactly eight keys.
        QCOMPARE(o.keys().size(), 8);
        QVERIFY(ui::Dialogs::warnings().isEmpty());
        // A successful export prints nothing.
        QVERIFY(env->printed().isEmpty());
    }

    // A cancelled panel writes no file, shows no warning and prints nothing.
    void cancelledExportWritesAndPrintsNothing()
    {
        QTemporaryDir dir;
        ui::SettingsSectionView view(model->frameState(), model->aiState(), model->historyLoading(),
                                     model->embeddingEngine(), model->chat());
        // A nullopt answer stands for a cancelled panel, which is still recorded as one request.
        ui::Dialogs::setNextSaveAnswer(std::nullopt);
        row(view, "Export Settings")->executeButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(ui::Dialogs::saveRequests().size(), 1, kWorkTimeoutMs);
        // The temporary folder stays empty.
        QVERIFY(QDir(dir.path()).isEmpty());
        QVERIFY(ui::Dialogs::warnings().isEmpty());
        QVERIFY(env->printed().isEmpty());
    }

    // Each kind of file starts its panel where the last file of that kind went in this
    // run; a cancelled panel moves nothing.
    void savePanelsStartInTheLastFolderOfTheirKind()
    {
        // Settings and reports save to separate folders, and the PDF reports save to a subfolder.
        QTemporaryDir settingsDir, reportDir;
        QVERIFY(QDir(reportDir.path()).mkpath("pdf"));
        ui::SettingsSectionView view(model->frameState(), model->aiState(), model->historyLoading(),
                                     model->embeddingEngine(), model->chat());
        // A default report is enough, since only the folders are checked.
        const WeeklyReport report;
        const QString documents = platform::Folders::documents();
        // The folder of the most recent save request.
        auto lastFolder = [] { return ui::Dialogs::saveRequests().constLast().folder; };

        // The first save of each kind starts in Documents, even right after a file of another kind
        // was saved elsewhere.
        ui::Dialogs::setNextSaveAnswer(settingsDir.filePath("one.json"));
        row(view, "Export Settings")->executeButton()->click();
        QCOMPARE(lastFolder(), documents);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(settingsDir.filePath("one.json")), kWorkTimeoutMs);

        ui::Dialogs::setNextSaveAnswer(reportDir.filePath("week.txt"));
        ui::exportReport(report, &view);
        QCOMPARE(lastFolder(), documents);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(reportDir.filePath("week.txt")), kWorkTimeoutMs);

        ui::Dialogs::setNextSaveAnswer(reportDir.filePath("pdf/week.pdf"));
        ui::exportReportPdf(report, &view);
        QCOMPARE(lastFolder(), documents);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(reportDir.filePath("pdf/week.pdf")), kWorkTimeoutMs);

        // Each kind now starts where its own last file went. Text and PDF reports count as
        // separate kinds, so the PDF panel opens in the subfolder.
        ui::Dialogs::setNextSaveAnswer(std::nullopt);
        row(view, "Export Settings")->executeButton()->click();
        QCOMPARE(lastFolder(), settingsDir.path());
        ui::Dialogs::setNextSaveAnswer(std::nullopt);
        ui::exportReport(report, &view);
        QCOMPARE(lastFolder(), reportDir.path());
        ui::Dialogs::setNextSaveAnswer(std::nullopt);
        ui::exportReportPdf(report, &view);
        QCOMPARE(lastFolder(), reportDir.filePath("pdf"));

        // The cancelled panels changed nothing.
        const int before = ui::Dialogs::saveRequests().size();
        // A cancelled settings panel is still recorded, but the next settings panel starts in the
        // same folder as before.
        ui::Dialogs::setNextSaveAnswer(std::nullopt);
        row(view, "Export Settings")->executeButton()->click();
        QCOMPARE(ui::Dialogs::saveRequests().size(), before + 1);
        QCOMPARE(lastFolder(), settingsDir.path());
    }

    // The save path's parent folders don't exist, so the write fails.
    void failedExportTellsTheUserWhy()
    {
        QTemporaryDir dir;
        ui::SettingsSectionView view(model->frameState(), model->aiState(), model->historyLoading(),
                                     model->embeddingEngine(), model->chat());
        ui::Dialogs::setNextSaveAnswer(dir.filePath("missing/folder/settings.json"));
        row(view, "Export Settings")->executeButton()->click();
        // The warning appears after the click returns, so the test waits for it.
        QTRY_COMPARE_WITH_TIMEOUT(ui::Dialogs::warnings().size(), 1, kWorkTimeoutMs);
        const auto shown = ui::Dialogs::warnings().first();
        QCOMPARE(shown.title, "Export Settings");
        QVERIFY(shown.text.startsWith("The settings could not be saved: "));
        // The text has to be longer than the prefix alone, so a reason follows it.
        QVERIFY(shown.text.size() > QStringLiteral("The settings could not be saved: ").size());
        // Exactly one line is printed about the failure.
        QCOMPARE(env->printed().size(), 1);
        QVERIFY(env->printed().first().startsWith("Failed to export settings: "));
    }
};

// QTEST_MAIN makes the application object and runs every private slot, calling init before each
// test and cleanup after it.
QTEST_MAIN(TestSettingsView)
#include "tst_settings_view.moc"
