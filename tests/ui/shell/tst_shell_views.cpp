#include <QEnterEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "core/auth/SupabaseAuthManager.h"
#include "core/platform/Delays.h"
#include "core/state/ChatAssistant.h"
#include "core/state/HistoryLoading.h"
#include "fakes/MainWindowTestBed.h"
#include "fakes/SampleHistory.h"
#include "fakes/SmallScreen.h"
#include "fakes/WaitBounds.h"
#include "ui/chat/ChatInputArea.h"
#include "ui/chat/ChatScreen.h"
#include "ui/chat/ChatSidebarBlock.h"
#include "ui/components/FilledButton.h"
#include "ui/components/QuickActionButton.h"
#include "ui/components/Theme.h"
#include "ui/history/HistoryContent.h"
#include "ui/history/HistorySectionView.h"
#include "ui/history/HistorySidebarBlock.h"
#include "ui/history/PaginationControls.h"
#include "ui/report/ReportPane.h"
#include "ui/report/ReportSidebarBlock.h"
#include "ui/settings/SettingsSectionView.h"
#include "ui/settings/SettingsSidebarBlock.h"
#include "ui/shell/ModernContentView.h"
#include "ui/shell/SectionButton.h"
#include "ui/shell/SectionRegistry.h"
#include "ui/shell/SectionSidebar.h"
#include "ui/shell/SidebarColumn.h"
#include "ui/shell/TopNavigationBar.h"

using namespace quorvi;
using namespace quorvi::testing;

namespace {
const Timestamp kNow = Timestamp::fromUnixSeconds(1'760'000'000);

void hover(QWidget* w, bool inside)
{
    if (inside) {
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QApplication::sendEvent(w, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(w, &leave);
    }
}
} // namespace

class TestShellViews : public QObject, protected MainWindowTestBed {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        setUp(kNow);
        detector.setInstalled({SupportedBrowser::chrome});
        detector.addProfile(SupportedBrowser::chrome, "Default", "/c/Default", {});
        detector.addProfile(SupportedBrowser::chrome, "Work", "/c/Work", {});
    }
    void cleanup() { tearDown(); }

    void sectionButtonLooks()
    {
        int selects = 0;
        ui::SectionButton selected(AppSection::report, true, [&] { ++selects; });
        QCOMPARE(selected.text(), "Report");
        QCOMPARE(selected.background(), ui::Theme::black(0.05));
        hover(&selected, true);
        QVERIFY(selected.isHovered());
        QCOMPARE(selected.background(), ui::Theme::black(0.05));
        // Clicking the selected button selects it again.
        selected.click();
        QCOMPARE(selects, 1);

        ui::SectionButton other(AppSection::chat, false, [] {});
        QVERIFY(!other.isHovered());
        QCOMPARE(other.background(), QColor(Qt::transparent));
        hover(&other, true);
        QCOMPARE(other.background(), ui::Theme::black(0.02));
        hover(&other, false);
        QCOMPARE(other.background(), QColor(Qt::transparent));

        QCOMPARE(ui::SectionButton::symbolName(AppSection::chat), "message");
        QCOMPARE(ui::SectionButton::symbolName(AppSection::history), "clock.arrow.circlepath");
        QCOMPARE(ui::SectionButton::symbolName(AppSection::report), "doc.text");
        QCOMPARE(ui::SectionButton::symbolName(AppSection::settings), "gear");
    }

    void everySectionHasOneRegistryEntryInSidebarOrder()
    {
        QList<AppSection> registered;
        for (const ui::SectionEntry& entry : ui::sectionRegistry()) {
            registered << entry.section;
            QVERIFY(entry.mainView && entry.sidebarBlock);
            QVERIFY(!entry.symbol.isEmpty());
        }
        QCOMPARE(registered, allAppSections());
    }

    void quickActionButtonDeepensOnHover()
    {
        int runs = 0;
        ui::QuickActionButton button("network", "Test Ollama", [&] { ++runs; });
        QCOMPARE(button.background(), ui::Theme::black(0.02));
        QCOMPARE(button.foreground(), ui::Theme::black(0.6));
        hover(&button, true);
        QCOMPARE(button.background(), ui::Theme::black(0.05));
        QCOMPARE(button.foreground(), ui::Theme::black());
        hover(&button, false);
        QCOMPARE(button.background(), ui::Theme::black(0.02));
        button.click();
        QCOMPARE(runs, 1);
    }

    void profileCountText_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0 << "0 profiles";
        QTest::newRow("1") << 1 << "1 profile";
        QTest::newRow("2") << 2 << "2 profiles";
        QTest::newRow("11") << 11 << "11 profiles";
    }
    void profileCountText()
    {
        QFETCH(int, count);
        QFETCH(QString, text);
        QCOMPARE(ui::SectionSidebar::profileCountText(count), text);
    }

    void sidebarSelectsSectionsAndFollowsProfiles()
    {
        MainWindowModel model(std::nullopt, {}, 0, services());
        ui::SectionSidebar sidebar(model.frameState(), model.historyLoading(), ui::sidebarBlockBuilder(model));
        const auto buttons = sidebar.sectionButtons();
        QCOMPARE(buttons.size(), 4);
        QStringList labels;
        for (auto* b : buttons)
            labels << b->text();
        QCOMPARE(labels, QStringList({"Chat", "History", "Report", "Settings"}));
        QVERIFY(buttons[1]->isSelected());
        QVERIFY(qobject_cast<ui::HistorySidebarBlock*>(sidebar.sectionBlock()));
        QCOMPARE(sidebar.profileCountLabel()->text(), "0 profiles");

        buttons[3]->click();
        QCOMPARE(model.frameState().selectedSection(), AppSection::settings);
        QVERIFY(buttons[3]->isSelected());
        QVERIFY(!buttons[1]->isSelected());
        QVERIFY(qobject_cast<ui::SettingsSidebarBlock*>(sidebar.sectionBlock()));
        buttons[0]->click();
        QVERIFY(qobject_cast<ui::ChatSidebarBlock*>(sidebar.sectionBlock()));

        model.historyLoading().detectInstalledBrowsers();
        QCOMPARE(sidebar.profileCountLabel()->text(), "2 profiles");

        // The footer's refresh runs the manual refresh.
        clock->advance(60);
        sidebar.refreshButton()->click();
        QCOMPARE(model.historyState().lastRefreshTime(), kNow.addSeconds(60));
    }

    void topBarShowsTheUser_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<std::optional<QString>>("name");
        QTest::addColumn<QString>("firstLine");
        QTest::newRow("nobody") << false << std::optional<QString>() << "";
        QTest::newRow("name absent") << true << std::optional<QString>() << "User";
        QTest::newRow("empty name") << true << std::optional<QString>("") << "";
        QTest::newRow("named") << true << std::optional<QString>("Ada Lovelace") << "Ada Lovelace";
    }
    void topBarShowsTheUser()
    {
        QFETCH(bool, signedIn);
        QFETCH(std::optional<QString>, name);
        QFETCH(QString, firstLine);
        SupabaseAuthManager auth(env->defaults());
        if (signedIn)
            auth.takeOverUser(
                SupabaseUser{"u", "ada@example.org", name, std::nullopt, "google", std::nullopt, std::nullopt});
        MainWindowModel model(std::nullopt, {}, 0, services());
        ui::TopNavigationBar bar(model.frameState(), auth);
        bar.show();
        QCOMPARE(bar.userBlock()->isVisible(), signedIn);
        QVERIFY(bar.signOutButton()->isVisible());
        QCOMPARE(bar.signOutButton()->text(), "Sign Out");
        if (signedIn) {
            QCOMPARE(bar.userNameLabel()->text(), firstLine);
            QCOMPARE(bar.userEmailLabel()->text(), "ada@example.org");
        }
    }

    void topBarTogglesTheSidebarAndSignsOut()
    {
        SupabaseAuthManager auth(env->defaults());
        auth.takeOverUser(
            SupabaseUser{"u", "a@example.org", std::nullopt, std::nullopt, "google", std::nullopt, std::nullopt});
        MainWindowModel model(std::nullopt, {}, 0, services());
        ui::TopNavigationBar bar(model.frameState(), auth);
        bar.sidebarToggle()->click();
        QVERIFY(!model.frameState().sidebarVisible());
        bar.sidebarToggle()->click();
        QVERIFY(model.frameState().sidebarVisible());

        bar.signOutButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!auth.isSignedIn(), kWorkTimeoutMs);
        QTRY_VERIFY(!bar.userBlock()->isVisibleTo(&bar));
    }

    void frameRunsStartUpAndCleanUp()
    {
        SupabaseAuthManager auth(env->defaults());
        ui::ModernContentView view(std::nullopt, {}, 0, auth, services());
        QVERIFY(!view.model().isOnScreen());
        QVERIFY(view.model().frameState().installedBrowsers().isEmpty());
        view.resize(1200, 800);
        view.show();
        QVERIFY(view.model().isOnScreen());
        QCOMPARE(view.model().frameState().installedBrowsers().size(), 1);
        QCOMPARE(view.model().chatState().recentChats().size(), 3);
        view.hide();
        QVERIFY(!view.model().isOnScreen());
    }

    void sectionViewsFindTheStartedState()
    {
        const QList<AdvancedBrowsingEntry> entries
            = plainHistory({.count = 30, .newest = kNow, .profilePath = QStringLiteral("/c/Default")});
        SupabaseAuthManager auth(env->defaults());
        ui::ModernContentView view(SupportedBrowser::chrome, entries, 30, auth, services());
        view.resize(1200, 800);

        // What the History section sees when it comes on screen.
        struct Probe : QObject {
            const HistoryState* state = nullptr;
            qsizetype entries = -1;
            qsizetype summaries = -1;
            bool eventFilter(QObject*, QEvent* e) override
            {
                if (e->type() == QEvent::Show && entries < 0) {
                    entries = state->historyEntries().size();
                    summaries = state->allBrowserData().size();
                }
                return false;
            }
        } probe;
        probe.state = &view.model().historyState();
        view.sectionView()->installEventFilter(&probe);
        view.show();
        QCOMPARE(probe.entries, 30);
        QCOMPARE(probe.summaries, 1);
    }

    void sectionSwitchShowsTheSelectedSection()
    {
        SupabaseAuthManager auth(env->defaults());
        ui::ModernContentView view(std::nullopt, {}, 0, auth, services());
        view.resize(1200, 800);
        view.show();
        QVERIFY(qobject_cast<ui::HistorySectionView*>(view.sectionView()));
        view.model().frameState().setSelectedSection(AppSection::settings);
        QVERIFY(qobject_cast<ui::SettingsSectionView*>(view.sectionView()));
        QVERIFY(view.sectionView()->isVisible());
        view.model().frameState().setSelectedSection(AppSection::chat);
        QVERIFY(qobject_cast<ui::ChatScreen*>(view.sectionView()));
        view.model().frameState().setSelectedSection(AppSection::report);
        QVERIFY(qobject_cast<ui::report::ReportPane*>(view.sectionView()));
    }

    void sidebarSlidesOutAndComesBackNew()
    {
        SupabaseAuthManager auth(env->defaults());
        ui::ModernContentView view(std::nullopt, {}, 0, auth, services());
        view.resize(1200, 800);
        view.show();
        QTRY_COMPARE(view.mainArea()->width(), 1200 - 280);
        QPointer<ui::SectionSidebar> first = view.sidebarColumn()->sidebar();
        QVERIFY(first);

        view.model().frameState().setSidebarVisible(false);
        QVERIFY(view.sidebarColumn()->isSliding());
        QTRY_VERIFY(!view.sidebarColumn()->isVisible());
        QTRY_VERIFY(first.isNull());
        QTRY_COMPARE(view.mainArea()->width(), 1200);
        QCOMPARE(view.model().frameState().selectedSection(), AppSection::history);
        // The top bar keeps the toggle.
        QVERIFY(view.topBar()->sidebarToggle()->isVisible());

        view.topBar()->sidebarToggle()->click();
        QVERIFY(view.sidebarColumn()->sidebar());
        QTRY_VERIFY(!view.sidebarColumn()->isSliding());
        QCOMPARE(view.sidebarColumn()->width(), 280);
        QTRY_COMPARE(view.mainArea()->width(), 1200 - 280);
    }

    // On a 1280x720 screen the window gives its content less than its usual least height;
    // every control at the foot of a section stays where the user can reach it.
    void bottomControlsReachableOnASmallScreen_data()
    {
        QTest::addColumn<AppSection>("section");
        QTest::addColumn<bool>("conversation");
        QTest::newRow("chat, welcome") << AppSection::chat << false;
        QTest::newRow("chat, conversation") << AppSection::chat << true;
        QTest::newRow("history") << AppSection::history << false;
        QTest::newRow("report") << AppSection::report << false;
    }
    void bottomControlsReachableOnASmallScreen()
    {
        QFETCH(AppSection, section);
        QFETCH(bool, conversation);
        const QList<AdvancedBrowsingEntry> entries
            = plainHistory({.count = 250, .newest = kNow, .profilePath = QStringLiteral("/c/Default")});
        SupabaseAuthManager auth(env->defaults());
        auth.takeOverUser(SupabaseUser{"u", "ada@example.org", QStringLiteral("Ada Lovelace"), std::nullopt, "google",
                                       std::nullopt, std::nullopt});
        WindowContent content;
        ui::ModernContentView view(SupportedBrowser::chrome, entries, entries.size(), auth, services());
        MainWindowModel& model = view.model();
        model.aiState().setHasEmbeddings(true);
        model.frameState().setSelectedSection(section);
        content.hold(&view);
        QVERIFY(QTest::qWaitForWindowExposed(&content));

        QList<std::pair<QString, QWidget*>> controls;
        if (section == AppSection::chat) {
            if (conversation) {
                const QString answer = QStringLiteral("You read the reference pages on layouts and painting.\n");
                model.chatState().setChatMessages({
                    ChatMessage{QUuid::createUuid(), QStringLiteral("What did I read?"), true, kNow, std::nullopt},
                    ChatMessage{QUuid::createUuid(), answer.repeated(40), false, kNow, std::nullopt},
                });
            }
            model.chatState().setChatInput(QStringLiteral("And yesterday?"));
            auto* screen = qobject_cast<ui::ChatScreen*>(view.sectionView());
            QVERIFY(screen);
            QCOMPARE(screen->showsWelcome(), !conversation);
            controls = {{"question field", screen->inputArea()->field()},
                        {"send button", screen->inputArea()->sendButton()}};
        } else if (section == AppSection::history) {
            auto* history = qobject_cast<ui::HistorySectionView*>(view.sectionView());
            QVERIFY(history);
            QTRY_VERIFY_WITH_TIMEOUT(model.historyState().totalPages() >= 2
                                         && history->content()->pagination()->isVisible(),
                                     kWorkTimeoutMs);
            controls = {{"Previous", history->content()->pagination()->previousButton()},
                        {"Next", history->content()->pagination()->nextButton()}};
        } else {
            auto* block
                = qobject_cast<ui::report::ReportSidebarBlock*>(view.sidebarColumn()->sidebar()->sectionBlock());
            QVERIFY(block);
            controls = {{"Export as PDF", block->exportPdfButton()}, {"Share Report", block->shareButton()}};
        }
        QCoreApplication::processEvents();
        for (const auto& [name, control] : controls) {
            const QString why = unreachable(control, &content);
            QVERIFY2(why.isEmpty(), qPrintable(name + ": " + why));
        }
    }
};

QTEST_MAIN(TestShellViews)
#include "tst_shell_views.moc"
