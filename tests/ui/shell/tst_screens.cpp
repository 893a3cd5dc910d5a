/*
 * Qt test cases build the splash, sign-in, onboarding, main window, report, chat and root-flow
 * screens against a fake browser detector and a temporary environment, then write each one to an
 * image and check it. initTestCase must run first: it sets every delay to zero and registers fake
 * browser profiles whose history rows feed every main window, and cleanupTestCase puts the
 * standard delays back. Each test makes its own auth manager, may sign a fixture user in, drives
 * the view's model into the wanted state and waits for loading and animations to settle before
 * saving. The settings menu test paints its image by hand, drawing the popup over the window.
 */
#include <QAbstractItemView>
#include <QComboBox>
#include <QImage>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include "core/auth/SupabaseAuthManager.h"
#include "core/history/UrlHelpers.h"
#include "core/platform/Delays.h"
#include "core/state/ChatAssistant.h"
#include "core/state/MainWindowModel.h"
#include "core/state/ReportService.h"
#include "fakes/FakeBrowsers.h"
#include "fakes/FakeClock.h"
#include "fakes/MainWindowTestBed.h"
#include "fakes/ScreenCapture.h"
#include "fakes/TestEnvironment.h"
#include "fakes/WaitBounds.h"
#include "ui/auth/SignInView.h"
#include "ui/chat/ChatConversationView.h"
#include "ui/chat/ChatMessageView.h"
#include "ui/chat/ChatScreen.h"
#include "ui/onboarding/OnboardingView.h"
#include "ui/report/AIEnhancedDailyChart.h"
#include "ui/report/AIEnhancedStatCard.h"
#include "ui/report/AIInsightCard.h"
#include "ui/report/ReportDashboard.h"
#include "ui/report/ReportPane.h"
#include "ui/shell/AppRootView.h"
#include "ui/shell/ModernContentView.h"
#include "ui/shell/SidebarColumn.h"
#include "ui/shell/SplashScreen.h"

using namespace quorvi;
using namespace quorvi::testing;

// Renders every screen built so far to a PNG, so anyone can look at what a user sees.
// Fails when a screen cannot be rendered; it never compares pixels.
class TestScreens : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnvironment> env;
    std::unique_ptr<FakeClock> clock;
    FakeBrowserDetector detector;
    // Fixed once when the test object is built, so every fixture timestamp in every test is an
    // offset from the same instant.
    const Timestamp now = Timestamp::fromDateTime(QDateTime::currentDateTimeUtc());

    // Built fresh on each call from the shared detector and environment, so it is only usable
    // after initTestCase has created env.
    MainWindowServices services() { return fakeServices(detector, *env); }

    void save(QWidget* widget, const QString& name)
    {
        // An empty path means saveScreen could not write the image. The screen name becomes the
        // failure message.
        const QString path = saveScreen(widget, name);
        QVERIFY2(!path.isEmpty(), qPrintable(name));
        // The written PNG is read back so the check covers the file on disk, which must match the
        // 1280 by 860 size every test gives its widget.
        const QImage image(path);
        QCOMPARE(image.size(), QSize(1280, 860));
    }

    // A main window with fixture data: three browsers with history, one user.
    std::unique_ptr<ui::ModernContentView> mainWindow(SupabaseAuthManager& auth, AppSection section)
    {
        auto view = std::make_unique<ui::ModernContentView>(std::nullopt, QList<AdvancedBrowsingEntry>{}, 0, auth,
                                                            services());
        // The section is picked through the model's frame state after construction, the same path
        // the tests later use to switch sections.
        view->model().frameState().setSelectedSection(section);
        view->resize(1280, 860);
        view->show();
        // Let the History section's load run its course.
        const HistoryState& state = view->model().historyState();
        // qWaitFor keeps processing events while it polls. For the History section an empty entry
        // list also counts as unsettled, so a load that has not yet begun is not taken for one
        // that has finished.
        const bool settled = QTest::qWaitFor(
            [&] {
                return !state.isLoadingHistory()
                    && (section != AppSection::history || !state.historyEntries().isEmpty());
            },
            kWorkTimeoutMs);
        // A timeout only warns, so the screen is still returned and saved in whatever state it
        // reached.
        if (!settled)
            qWarning("the History section's load did not finish");
        return view;
    }

    // The report dashboard's entrance has played out: the cards have greeted, the chart's
    // bars have grown and the insight bars are filled.
    static bool reportAnimationsDone(QWidget* dashboard)
    {
        // A visible stat card counts as done once its ring has faded to zero and its value scale
        // has come to rest at 1.05. Hidden cards are skipped.
        for (const auto* card : dashboard->findChildren<ui::report::AIEnhancedStatCard*>())
            if (card->isVisible() && (card->ringOpacity() != 0.0 || !qFuzzyCompare(card->valueScale(), 1.05)))
                return false;
        for (const auto* chart : dashboard->findChildren<ui::report::AIEnhancedDailyChart*>())
            if (chart->isVisible() && chart->animationProgress() != 1.0)
                return false;
        // A visible insight counts as done only when it shows its confidence and its fill share
        // equals confidence over 100, e.g. confidence 80 needs a share of 0.8. Both sides get 1.0
        // added because qFuzzyCompare cannot compare against zero.
        for (const auto* insight : dashboard->findChildren<ui::report::AIInsightCard*>())
            if (insight->isVisible()
                && (!insight->showConfidence()
                    || !qFuzzyCompare(1.0 + insight->fillShare(), 1.0 + insight->confidence() / 100.0)))
                return false;
        return true;
    }

    // True when the bottom edge of the newest message lies within the scroll area's visible
    // viewport.
    static bool lastMessageInView(const ui::ChatConversationView& conversation)
    {
        const auto views = conversation.messageViews();
        // An empty conversation has nothing to scroll to, so it counts as in view.
        if (views.isEmpty())
            return true;
        const auto* scroll = conversation.findChild<QScrollArea*>();
        // Without a scroll area the position cannot be checked, so this reports not in view.
        if (!scroll)
            return false;
        QWidget* viewport = scroll->viewport();
        // Maps the last message's bottom-left corner into viewport coordinates. The one-pixel
        // allowance absorbs rounding at the edge.
        const QPoint bottom = views.last()->mapTo(viewport, QPoint(0, views.last()->height()));
        return bottom.y() <= viewport->height() + 1;
    }

private Q_SLOTS:
    void initTestCase()
    {
        env = std::make_unique<TestEnvironment>();
        // Zero delays make the app's timed steps fire at once, so the waits below finish quickly.
        platform::Delays::set(platform::Delays::uniform(0));
        const QStringList sites
            = {"https://github.com/qt/qtbase/pulls",     "https://www.youtube.com/watch?v=abc",
               "https://news.ycombinator.com/item?id=1", "https://www.google.com/search?q=qt+widgets",
               "https://www.amazon.com/dp/B000",         "https://stackoverflow.com/questions/1",
               "https://en.wikipedia.org/wiki/Browser",  "https://www.reddit.com/r/cpp"};
        QList<BrowsingEntry> rows;
        // 240 rows cycle through the eight sites. Appending the index keeps every URL distinct,
        // and 420 seconds between rows puts the oldest, row 239, 100380 seconds back.
        for (int i = 0; i < 240; ++i)
            rows << BrowsingEntry{sites[i % sites.size()] + QString::number(i), QStringLiteral("Visit %1").arg(i),
                                  now.addSeconds(-420.0 * i), 1, "Default"};
        // Five browsers count as installed, but only the three in the loop below get a profile
        // with history.
        detector.setInstalled({SupportedBrowser::chrome, SupportedBrowser::firefox, SupportedBrowser::edge,
                               SupportedBrowser::brave, SupportedBrowser::arc});
        for (SupportedBrowser b : {SupportedBrowser::chrome, SupportedBrowser::edge, SupportedBrowser::brave}) {
            const QString dir = QStringLiteral("profiles/") + displayName(b) + QStringLiteral("/Default");
            // A History file is created on disk in each profile directory that the detector then
            // reports.
            env->makeFile(dir + QStringLiteral("/History"));
            detector.addProfile(b, "Default", env->root() + QLatin1Char('/') + dir, rows);
        }
        // Chrome gets a second profile, Work, holding only the newest 60 rows.
        env->makeFile(QStringLiteral("profiles/Chrome/Work/History"));
        detector.addProfile(SupportedBrowser::chrome, "Work", env->root() + QStringLiteral("/profiles/Chrome/Work"),
                            rows.mid(0, 60));
    }
    void cleanupTestCase()
    {
        // Restores the standard delays before destroying the environment, so nothing after this
        // suite keeps the zero delays.
        platform::Delays::set(platform::Delays::standard());
        env.reset();
    }

    void splash()
    {
        // Starts at the shared fixture instant. The comparison below confirms that the splash
        // reads its elapsed time from this clock rather than from real time.
        FakeClock splashClock(now);
        // The completion callback ignores the detected browsers, so the splash finishing changes
        // nothing in the test.
        ui::SplashScreen splash(detector, [](QList<BrowserInfo>) {});
        splash.resize(1280, 860);
        splash.show();
        // Past the staged entrance, so logo, title and loading group are all in.
        splashClock.advance(1.9);
        QCOMPARE(splash.elapsedSeconds(), 1.9);
        save(&splash, QStringLiteral("01-splash"));
    }

    void signInAndOnboarding()
    {
        SupabaseAuthManager auth(env->defaults());
        ui::SignInView signIn(auth);
        save(&signIn, QStringLiteral("02-sign-in"));
        OnboardingServices onboardingServices;
        onboardingServices.detector = &detector;
        onboardingServices.defaults = &env->defaults();
        // Onboarding is given the detector's installed list, the five browsers set in
        // initTestCase.
        ui::OnboardingView onboarding(detector.detectInstalledBrowsers(), onboardingServices);
        save(&onboarding, QStringLiteral("03-onboarding"));
    }

    // Each row pairs a section with the image file name it is saved under.
    void mainWindowSections_data()
    {
        QTest::addColumn<AppSection>("section");
        QTest::addColumn<QString>("name");
        QTest::newRow("chat") << AppSection::chat << "04-main-chat";
        QTest::newRow("history") << AppSection::history << "05-main-history";
        QTest::newRow("report") << AppSection::report << "06-main-report";
        QTest::newRow("settings") << AppSection::settings << "07-main-settings";
    }
    void mainWindowSections()
    {
        QFETCH(AppSection, section);
        QFETCH(QString, name);
        SupabaseAuthManager auth(env->defaults());
        auth.takeOverUser(SupabaseUser{"u1", "ada@example.org", QStringLiteral("Ada Lovelace"), std::nullopt, "google",
                                       std::nullopt, std::nullopt});
        auto view = mainWindow(auth, section);
        // Only Settings gets a last background check 300 seconds back and 12 unsynced entries, so
        // its sync status has values to show.
        if (section == AppSection::settings) {
            AiState& s = view->model().aiState();
            s.setLastBackgroundCheck(now.addSeconds(-300));
            s.setNewEntriesSinceLastSync(12);
        }
        save(view.get(), name);
    }

    void mainWindowWithoutSidebar()
    {
        SupabaseAuthManager auth(env->defaults());
        auto view = mainWindow(auth, AppSection::settings);
        view->model().frameState().setSidebarVisible(false);
        // QTRY_VERIFY polls because the sidebar may not hide in the same event turn as the model
        // change.
        QTRY_VERIFY(!view->sidebarColumn()->isVisible());
        save(view.get(), QStringLiteral("08-main-sidebar-hidden"));
    }

    void reportScreens()
    {
        SupabaseAuthManager auth(env->defaults());
        auth.takeOverUser(SupabaseUser{"u1", "ada@example.org", QStringLiteral("Ada Lovelace"), std::nullopt, "google",
                                       std::nullopt, std::nullopt});
        // The window opens on Settings, so Report is selected only after the entries and the slow
        // delay are in place.
        auto view = mainWindow(auth, AppSection::settings);
        const QStringList sites = {"https://github.com/qt/qtbase",  "https://www.youtube.com/watch?v=1",
                                   "https://news.ycombinator.com/", "https://www.google.com/search?q=qt",
                                   "https://stackoverflow.com/q/1", "https://en.wikipedia.org/wiki/Qt",
                                   "https://www.reddit.com/r/cpp",  "https://docs.qt.io/qt-6/"};
        const QStringList browsers = {"Chrome", "Chrome", "Chrome", "Arc", "Arc", "Brave"};
        QList<AdvancedBrowsingEntry> entries;
        // 900 entries 613 seconds apart span 551087 seconds back, under a week. The site index
        // (i*i + i/7) % 8 spreads visits unevenly, e.g. i=0 gives 0, i=1 gives 2, i=2 gives 6, i=3
        // gives 4. The browser list makes half Chrome, a third Arc and a sixth Brave.
        for (int i = 0; i < 900; ++i) {
            const QString url = sites[(i * i + i / 7) % sites.size()];
            entries << AdvancedBrowsingEntry{QUuid(),
                                             "t",
                                             url,
                                             extractDomain(url),
                                             now.addSeconds(-613.0 * i),
                                             browsers[i % browsers.size()],
                                             categorizeURL(url)};
        }
        view->model().historyState().setHistoryEntries(entries);

        platform::Delays slow = platform::Delays::uniform(0);
        // Every delay stays zero except report generation, which is long enough that the pane is
        // still on its loading screen when saved.
        slow.reportGeneration = 60000;
        platform::Delays::set(slow);
        view->model().frameState().setSelectedSection(AppSection::report);
        auto* pane = qobject_cast<ui::report::ReportPane*>(view->sectionView());
        QVERIFY(pane);
        QCOMPARE(pane->screen(), ui::report::ReportPane::Screen::loading);
        save(view.get(), QStringLiteral("10-report-generating"));

        // Zero delays again, then a fresh generation, so the dashboard appears within the work
        // timeout.
        platform::Delays::set(platform::Delays::uniform(0));
        view->model().reports().generateWeeklyReport();
        QTRY_COMPARE_WITH_TIMEOUT(pane->screen(), ui::report::ReportPane::Screen::dashboard, kWorkTimeoutMs);
        // Past the greeting, the bars' growth and the confidence fill.
        QTRY_VERIFY_WITH_TIMEOUT(reportAnimationsDone(pane->dashboard()), kWorkTimeoutMs);
        save(view.get(), QStringLiteral("11-report-dashboard"));
        const QStringList tabs
            = {"Top Websites", "Daily Activity Patterns", "Browser Usage", "Smart Insights & Recommendations"};
        // Each scroll is saved as its own image, 12-report-tab-1 through 12-report-tab-4.
        for (int i = 0; i < tabs.size(); ++i) {
            pane->dashboard()->scrollToSection(tabs[i]);
            save(view.get(), QStringLiteral("12-report-tab-%1").arg(i + 1));
        }
    }

    void reportWelcomeWithoutSidebar()
    {
        SupabaseAuthManager auth(env->defaults());
        auto view = mainWindow(auth, AppSection::report);
        view->model().frameState().setSidebarVisible(false);
        QTRY_VERIFY(!view->sidebarColumn()->isVisible());
        save(view.get(), QStringLiteral("13-report-welcome-wide"));
    }

    // The chat test branches on substrings of these names: setup, conversation and long. The long
    // answer row matches both long and answer.
    void chatScreens_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("welcome") << "10-chat-welcome";
        QTest::newRow("conversation") << "11-chat-conversation";
        QTest::newRow("setup required") << "12-chat-setup-required";
        QTest::newRow("long address") << "13-chat-long-address";
        QTest::newRow("long answer") << "14-chat-long-answer";
    }
    void chatScreens()
    {
        QFETCH(QString, name);
        SupabaseAuthManager auth(env->defaults());
        auth.takeOverUser(SupabaseUser{"u1", "ada@example.org", QStringLiteral("Ada Lovelace"), std::nullopt, "google",
                                       std::nullopt, std::nullopt});
        auto view = mainWindow(auth, AppSection::chat);
        MainWindowModel& model = view->model();
        ChatState& s = model.chatState();
        // With embeddings off the chat is saved at once, with no messages or history added.
        if (name.contains("setup")) {
            model.aiState().setHasEmbeddings(false);
            save(view.get(), name);
            return;
        }
        model.aiState().setHasEmbeddings(true);
        QList<AdvancedBrowsingEntry> recent;
        // Three recent visits, all stamped now, give the chat screen history to draw on.
        for (const char* domain : {"github.com", "news.ycombinator.com", "en.wikipedia.org"}) {
            AdvancedBrowsingEntry e;
            e.domain = QString::fromLatin1(domain);
            e.title = e.domain;
            e.url = QStringLiteral("https://") + e.domain + QLatin1Char('/');
            e.visitTime = now;
            recent << e;
        }
        model.historyState().setHistoryEntries(recent);
        if (name.contains("conversation")) {
            const QStringList context
                = {QStringLiteral("github.com:\n- Jul 14, 2025 at 2:51 PM (37 minutes ago): Title: qt/qtbase pull "
                                  "requests. Full URL: https://github.com/qt/qtbase/pulls.\n  URL: "
                                  "https://github.com/qt/qtbase/pulls"),
                   QStringLiteral("news.ycombinator.com:\n- Jul 14, 2025 at 1:02 PM (2 hours ago): Title: Hacker News. "
                                  "Full URL: https://news.ycombinator.com/item?id=1.\n  URL: "
                                  "https://news.ycombinator.com/item?id=1")};
            // A question, an answer carrying two context blocks, and a follow-up. The follow-up is
            // followed by the waiting flag, so the screen shows a reply pending.
            s.setChatMessages({
                ChatMessage{QUuid::createUuid(), QStringLiteral("What was I working on this afternoon?"), true,
                            now.addSeconds(-60), std::nullopt},
                ChatMessage{QUuid::createUuid(),
                            QStringLiteral("This afternoon you spent most of your time on GitHub, reviewing pull "
                                           "requests in qt/qtbase around 2:51 PM. Before that, at 1:02 PM, you read a "
                                           "discussion on Hacker News.\n\nIt looks like a focused development "
                                           "session with a short news break. See `qtbase` on "
                                           "[GitHub](https://github.com/qt/qtbase)."),
                            false, now.addSeconds(-50), context},
                ChatMessage{QUuid::createUuid(), QStringLiteral("And yesterday?"), true, now, std::nullopt},
            });
            s.setIsWaitingForResponse(true);
            auto* screen = view->findChild<ui::ChatScreen*>();
            QVERIFY(screen);
            const auto messages = screen->conversationView()->messageViews();
            QCOMPARE(messages.size(), 3);
            // Opens the context of the answer, the second view, which is the only message given
            // context.
            messages[1]->contextButton()->click();
            s.setChatInput(QStringLiteral("Which sites did I visit most"));
            // The conversation has scrolled its last message fully into view.
            ui::ChatConversationView* conversation = screen->conversationView();
            // Waits until no property animation is left under the conversation and the newest
            // message is scrolled fully into view.
            QTRY_VERIFY_WITH_TIMEOUT(conversation->findChildren<QPropertyAnimation*>().isEmpty()
                                         && lastMessageInView(*conversation),
                                     kWorkTimeoutMs);
        } else if (name.contains("long")) {
            // An address of 300 characters in a question, an answer and its context, and
            // more recent chats than the sidebar holds.
            QString url = QStringLiteral("https://docs.example.org/reference/layouts?session=");
            // Appends base-36 numbers until the address reaches at least 300 characters, then
            // truncates it to exactly 300.
            for (int i = 1; url.size() < 300; ++i)
                url += QString::number(i * 7919, 36);
            url.truncate(300);
            // Starts from the chats already listed and adds eight more, dated 2 to 9 days back.
            QList<RecentChatItem> chats = model.chatState().recentChats();
            for (int i = 0; i < 8; ++i)
                chats << RecentChatItem{QUuid::createUuid(), QStringLiteral("Questions about the reference %1").arg(i),
                                        QStringLiteral("Which pages of the reference did I read"),
                                        now.addSeconds(-86400.0 * (i + 2))};
            s.setRecentChats(chats);
            // A question of more lines than the field shows, so that it scrolls.
            s.setChatInput(QStringLiteral("Which pages did I read\nabout layouts,\nabout painting,\nabout events\n"
                                          "and about styles?"));
            QString answer = QStringLiteral("You opened this page twice this morning: ") + url;
            if (name.contains("answer")) {
                const QString paragraph = QStringLiteral("On the reference site you read the pages on layouts, "
                                                         "painting and events, in that order.\n");
                // The 89-character paragraph is repeated 32768 / 89 + 1 = 369 times, 32841
                // characters, just over 32 KiB.
                answer += QStringLiteral("\n") + paragraph.repeated(32 * 1024 / paragraph.size() + 1);
            }
            s.setChatMessages({
                ChatMessage{QUuid::createUuid(), QStringLiteral("When did I read ") + url + QStringLiteral("?"), true,
                            now.addSeconds(-60), std::nullopt},
                ChatMessage{QUuid::createUuid(), answer, false, now.addSeconds(-50),
                            QStringList({QStringLiteral("docs.example.org:\n- Jul 14, 2025 at 9:12 AM (5 hours ago): "
                                                        "Full URL: ")
                                         + url + QStringLiteral(".\n  URL: ") + url})},
            });
            auto* screen = view->findChild<ui::ChatScreen*>();
            QVERIFY(screen);
            ui::ChatConversationView* conversation = screen->conversationView();
            const auto messages = conversation->messageViews();
            QCOMPARE(messages.size(), 2);
            // The context button is clicked only after the answer is shown. The wait afterwards
            // lets its opening animation finish.
            QTRY_VERIFY_WITH_TIMEOUT(messages[1]->isAnswerShown(), kWorkTimeoutMs);
            messages[1]->contextButton()->click();
            QTRY_VERIFY_WITH_TIMEOUT(conversation->findChildren<QPropertyAnimation*>().isEmpty(), kWorkTimeoutMs);
        }
        save(view.get(), name);
    }

    // The sync interval menu opened over the Settings section.
    void settingsIntervalMenuOpen()
    {
        SupabaseAuthManager auth(env->defaults());
        auto view = mainWindow(auth, AppSection::settings);
        // Found by object name. The check fails the test if Settings has no combo box with that
        // name.
        auto* menu = view->findChild<QComboBox*>(QStringLiteral("syncInterval"));
        QVERIFY(menu);
        QTRY_VERIFY(menu->isVisible());
        menu->showPopup();
        QWidget* popup = menu->view()->window();
        QTRY_VERIFY(popup->isVisible());
        // Rendering the view alone would leave out the popup, which is a separate top-level
        // window, so both are painted onto one white canvas.
        QImage image(view->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            view->render(&painter);
            // Below the menu, where a desktop places it (the offscreen screen is smaller).
            popup->render(&painter, menu->mapTo(view.get(), QPoint(0, menu->height() + 2)));
        }
        // Written straight to the screens directory rather than through save, so this image skips
        // the size check. mkpath creates the directory if it is missing.
        QDir().mkpath(QStringLiteral(QUORVI_SCREENS_DIR));
        QVERIFY(image.save(QStringLiteral(QUORVI_SCREENS_DIR "/09-settings-interval-menu.png")));
        // Closes the popup so its window does not stay open after the test.
        menu->hidePopup();
    }

    void rootFlowRendersItsFirstScreen()
    {
        SupabaseAuthManager auth(env->defaults());
        ui::AppRootView root(auth, services());
        root.resize(1280, 860);
        root.show();
        // The root starts on the splash. With no user signed in it moves on to sign-in, and the
        // image is taken only once the fade between screens has ended.
        QCOMPARE(root.currentScreen(), ui::AppRootView::Screen::splash);
        QTRY_COMPARE_WITH_TIMEOUT(root.currentScreen(), ui::AppRootView::Screen::signIn, kWorkTimeoutMs);
        QTRY_VERIFY(!root.isFading());
        save(&root, QStringLiteral("09-root-after-splash"));
    }
};

// QTEST_MAIN supplies main and the application object. The moc include is needed because the
// Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestScreens)
#include "tst_screens.moc"
