/*
 * Tests the root view's path from splash to sign-in, onboarding and the main window, and back to
 * sign-in on sign-out, with the auth manager driving each change. Each test shows an AppRootView
 * through showRoot over fake services and waits in settle until the expected screen is current and
 * the cross-fade has ended. The stored onboarding flag and the sign-in state together pick the
 * screen. Tests set the flag before making the manager, or push a user in with takeOverUser to
 * force a change. Some tests pause the fade to check a frame halfway through, or record the
 * screenChanged signals.
 */
#include <QElapsedTimer>
#include <QGraphicsDropShadowEffect>
#include <QTest>
#include <QVariantAnimation>

#include "core/ai/AiState.h"
#include "core/auth/SupabaseAuthManager.h"
#include "core/platform/Delays.h"
#include "fakes/FakeBrowsers.h"
#include "fakes/FakeOllamaServer.h"
#include "fakes/MainWindowTestBed.h"
#include "fakes/RootFlowTestBed.h"
#include "fakes/TestEnvironment.h"
#include "fakes/WaitBounds.h"
#include "ui/auth/SignInView.h"
#include "ui/chat/ChatInputArea.h"
#include "ui/chat/ChatScreen.h"
#include "ui/chat/ChatWelcomeView.h"
#include "ui/onboarding/HistorySelectionView.h"
#include "ui/onboarding/OnboardingView.h"
#include "ui/shell/AppRootView.h"
#include "ui/shell/ModernContentView.h"

using namespace quorvi;
using namespace quorvi::testing;
using Screen = quorvi::ui::AppRootView::Screen;

// The test bed supplies setUp, tearDown, env, detector, user, now, makeAuth, makeRows and
// makeEntry.
class TestRootFlow : public QObject, protected RootFlowTestBed {
    Q_OBJECT

    const SupabaseUser& kUser = user();
    const Timestamp kNow = now();

    // Services over the test bed's fake detector and environment, made fresh for each root.
    MainWindowServices services() { return fakeServices(detector, *env); }

    // Shows a 1200 by 800 root over the given manager; the caller owns the view, and the manager
    // must outlive it.
    std::unique_ptr<ui::AppRootView> showRoot(SupabaseAuthManager& auth)
    {
        auto root = std::make_unique<ui::AppRootView>(auth, services());
        root->resize(1200, 800);
        root->show();
        return root;
    }

    // The current screen changes as soon as a fade starts, so settle also waits for the fade to
    // end before the screen counts as reached.
    void settle(ui::AppRootView& root, Screen screen)
    {
        QTRY_COMPARE_WITH_TIMEOUT(root.currentScreen(), screen, kWorkTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(!root.isFading(), kWorkTimeoutMs);
    }

    ui::ModernContentView* mainWindow(ui::AppRootView& root)
    {
        // Returns null while the current screen is not the main window.
        return qobject_cast<ui::ModernContentView*>(root.screenWidget());
    }

private Q_SLOTS:
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    // Only a stored true counts as completed; an absent flag and a stored false both do not.
    void managerReadsTheOnboardingFlag_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("completed");
        QTest::newRow("absent") << QVariant() << false;
        QTest::newRow("true") << QVariant(true) << true;
        QTest::newRow("false") << QVariant(false) << false;
    }
    void managerReadsTheOnboardingFlag()
    {
        QFETCH(QVariant, stored);
        QFETCH(bool, completed);
        // An invalid variant leaves the key unset.
        if (stored.isValid())
            env->defaults().setBool(RootFlow::onboardingCompletedKey, stored.toBool());
        SupabaseAuthManager auth(env->defaults());
        // A RootFlow over the manager reads the flag without signing anyone in.
        QCOMPARE(RootFlow(auth).isOnboardingCompleted(), completed);
        QVERIFY(!auth.isSignedIn());
        QCOMPARE(RootFlow::onboardingCompletedKey, "onboarding_completed");
    }

    void flagsSelectTheScreenAfterTheSplash_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("onboarded");
        QTest::addColumn<Screen>("screen");
        // Without a session, sign-in shows whatever the flag says; onboarding shows only for a
        // signed-in user who has not completed it.
        QTest::newRow("no session") << false << false << Screen::signIn;
        QTest::newRow("no session, onboarded before") << false << true << Screen::signIn;
        QTest::newRow("signed in, not onboarded") << true << false << Screen::onboarding;
        QTest::newRow("returning user") << true << true << Screen::mainWindow;
    }
    void flagsSelectTheScreenAfterTheSplash()
    {
        QFETCH(bool, signedIn);
        QFETCH(bool, onboarded);
        QFETCH(Screen, screen);
        const auto auth = makeAuth(signedIn, onboarded);
        auto root = showRoot(*auth);
        // The splash is current right after show, before detection finishes.
        QCOMPARE(root->currentScreen(), Screen::splash);
        settle(*root, screen);
        QVERIFY(!root->flow().showSplash());
        // The test bed's detector reports two browsers.
        QCOMPARE(root->flow().availableBrowsers().size(), 2);
        if (screen == Screen::signIn)
            QVERIFY(qobject_cast<ui::SignInView*>(root->screenWidget()));
        if (screen == Screen::onboarding) {
            // The onboarding offers the browsers the splash screen found.
            auto* onboarding = qobject_cast<ui::OnboardingView*>(root->screenWidget());
            QVERIFY(onboarding);
            QCOMPARE(onboarding->flow().availableBrowsers().size(), 2);
        }
        if (screen == Screen::mainWindow) {
            // A returning user's main window gets no browser, no entries and 0.
            const FrameState& s = mainWindow(*root)->model().frameState();
            // Nothing from an onboarding reaches this window: no browser, no entries and a count
            // of 0.
            QCOMPARE(s.preferredBrowser(), std::nullopt);
            QVERIFY(s.preloadedData().isEmpty());
            QCOMPARE(s.totalEntryCount(), 0);
            QVERIFY(mainWindow(*root)->model().isOnScreen());
        }
    }

    // The flag is set but no user exists yet, so sign-in shows until takeOverUser supplies one.
    void slowSessionRestoreShowsSignInUntilSignedIn()
    {
        env->defaults().setBool(RootFlow::onboardingCompletedKey, true);
        SupabaseAuthManager auth(env->defaults());
        auto root = showRoot(auth);
        settle(*root, Screen::signIn);
        auth.takeOverUser(kUser);
        // The screen changes at once, while the fade is still running.
        QCOMPARE(root->currentScreen(), Screen::mainWindow);
        QVERIFY(root->isFading());
        settle(*root, Screen::mainWindow);
    }

    // The clock starts just before the change, so the elapsed time covers the whole fade.
    void screensCrossFadeForHalfASecond()
    {
        SupabaseAuthManager auth(env->defaults());
        auto root = showRoot(auth);
        settle(*root, Screen::signIn);
        QElapsedTimer clock;
        clock.start();
        auth.takeOverUser(kUser);
        QVERIFY(root->isFading());
        // The browser cards keep their shadows through the fade.
        const auto shadows = root->screenWidget()->findChildren<QGraphicsDropShadowEffect*>();
        // The incoming screen has drop shadows, and they are checked after the fade.
        QVERIFY(!shadows.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!root->isFading(), 3000);
        for (const QGraphicsDropShadowEffect* shadow : shadows)
            QVERIFY(shadow->isEnabled());
        // At least 480 ms must pass, a small margin under the half second in the test's name.
        QVERIFY2(clock.elapsed() >= 480, qPrintable(QString::number(clock.elapsed())));
        // After the fade, no graphics effect is left on the screen widget.
        QCOMPARE(root->screenWidget()->graphicsEffect(), nullptr);
        // Only the new screen is left.
        QCOMPARE(root->currentScreen(), Screen::onboarding);
    }

    // Half way through the fade from sign-in to the main window, every part of the
    // window shows the same mix of the two screens: the main window fades in whole (top
    // bar, sidebar and section alike) while the sign-in screen fades out whole.
    void mainWindowFadesInAsOnePiece()
    {
        // With the flag set, signing in leads straight to the main window.
        env->defaults().setBool(RootFlow::onboardingCompletedKey, true);
        SupabaseAuthManager auth(env->defaults());
        auto root = showRoot(auth);
        settle(*root, Screen::signIn);
        // A picture of the sign-in screen alone, taken before the change.
        const QImage before = root->grab().toImage();

        auth.takeOverUser(kUser);
        QVERIFY(root->isFading());
        // The fade is found by its object name, paused and moved to half of kFadeMs, so the
        // grabbed frame is fixed.
        auto* fade = root->findChild<QVariantAnimation*>(QStringLiteral("screenFade"));
        QVERIFY(fade);
        fade->pause();
        fade->setCurrentTime(ui::AppRootView::kFadeMs / 2);
        // The animation's value is the opacity mix, which must be near the middle.
        const qreal t = fade->currentValue().toReal();
        QVERIFY(t > 0.3 && t < 0.7);
        const QImage mid = root->grab().toImage();
        // The incoming screen alone, at full opacity.
        const QImage after = root->screenWidget()->grab().toImage();
        QCOMPARE(mid.size(), after.size());

        // The leaving screen at 1 - t over the white window, the incoming one at t on top.
        auto mix = [t](int leaving, int incoming) {
            // For example, with t at 0.5, a black leaving pixel and a white incoming pixel give
            // 127.5 over the white window and 191.25 at the end.
            const double under = (1.0 - t) * leaving + t * 255.0;
            return t * incoming + (1.0 - t) * under;
        };
        // Counts sample points where the two screens clearly differ, so a frame on which both
        // screens look alike can't pass alone.
        int differing = 0;
        // Samples every 23rd row and 29th column, starting 3 pixels in.
        for (int y = 3; y < mid.height(); y += 23) {
            for (int x = 3; x < mid.width(); x += 29) {
                const QRgb l = before.pixel(x, y);
                const QRgb m = after.pixel(x, y);
                const QRgb f = mid.pixel(x, y);
                if (qAbs(qGray(l) - qGray(m)) > 60)
                    ++differing;
                using Channel = int (*)(QRgb);
                // Each colour channel must be within 6 of the mix.
                for (Channel channel : {Channel(qRed), Channel(qGreen), Channel(qBlue)}) {
                    const double expected = mix(channel(l), channel(m));
                    QVERIFY2(
                        qAbs(channel(f) - expected) <= 6,
                        qPrintable(
                            QStringLiteral("at %1,%2: %3 instead of %4").arg(x).arg(y).arg(channel(f)).arg(expected)));
                }
            }
        }
        // More than 20 sampled points must differ between the screens.
        QVERIFY(differing > 20);
        // The fade is resumed so that it ends and the root can settle.
        fade->resume();
        settle(*root, Screen::mainWindow);
    }

    // Signed in without the flag, so the root shows the onboarding.
    void onboardingCompletionBuildsTheMainWindowFromItsValues()
    {
        SupabaseAuthManager auth(env->defaults());
        auth.takeOverUser(kUser);
        auto root = showRoot(auth);
        settle(*root, Screen::onboarding);

        QList<AdvancedBrowsingEntry> entries;
        // 250 entries, all under the same browser name and profile.
        for (const auto& row : makeRows(250, kNow))
            entries << makeEntry("Edge", "/e/Default", row, row.title, "site.example", "Other");
        auto* onboarding = qobject_cast<ui::OnboardingView*>(root->screenWidget());
        QVERIFY(onboarding);
        // Emits the completion as the onboarding view would.
        Q_EMIT onboarding->completed(SupportedBrowser::edge, entries, 250);
        QVERIFY(root->flow().isOnboardingCompleted());
        // The flag is written to the stored settings at once.
        QCOMPARE(env->defaults().boolValue("onboarding_completed"), std::optional(true));
        settle(*root, Screen::mainWindow);

        const FrameState& s = mainWindow(*root)->model().frameState();
        QCOMPARE(s.preferredBrowser(), std::optional(SupportedBrowser::edge));
        QCOMPARE(s.preloadedData(), entries);
        QCOMPARE(s.totalEntryCount(), 250);
        // The 250 entries make 3 pages of history.
        QCOMPARE(mainWindow(*root)->model().historyState().totalPages(), 3);
        // The selected profiles come from the entries' browser name.
        QCOMPARE(mainWindow(*root)->model().historyState().selectedBrowserProfiles(), QSet<QString>{"Edge"});
    }

    // The onboarding's completion hands over to the main window on later turns of the event
    // loop: the completion itself builds nothing, the onboarding's last picture shows
    // meanwhile, and the main window that follows holds the onboarding's entries.
    void onboardingHandsOverOnLaterTurns()
    {
        SupabaseAuthManager auth(env->defaults());
        auth.takeOverUser(kUser);
        auto root = showRoot(auth);
        settle(*root, Screen::onboarding);
        QList<Screen> shown;
        // Records every screenChanged signal the root emits.
        connect(root.get(), &ui::AppRootView::screenChanged, this, [&shown](Screen s) { shown << s; });

        QList<AdvancedBrowsingEntry> entries;
        for (const auto& row : makeRows(250, kNow))
            entries << makeEntry("Edge", "/e/Default", row, row.title, "site.example", "Other");
        // The completion sets the screen and starts the fade, but builds no main window in the
        // same turn and emits no signal yet.
        root->flow().completeOnboarding(SupportedBrowser::edge, entries, 250);
        QCOMPARE(root->currentScreen(), Screen::mainWindow);
        QVERIFY(root->isFading());
        QVERIFY(!root->findChild<ui::ModernContentView*>());
        QVERIFY(shown.isEmpty());

        // The main window appears on a later turn, and the signal fires once for it.
        QTRY_VERIFY_WITH_TIMEOUT(root->findChild<ui::ModernContentView*>(), kWorkTimeoutMs);
        QCOMPARE(shown, QList<Screen>{Screen::mainWindow});
        settle(*root, Screen::mainWindow);
        QCOMPARE(mainWindow(*root)->model().frameState().preloadedData(), entries);
        QCOMPARE(mainWindow(*root)->model().historyState().totalPages(), 3);
    }

    // The chosen browser has no history: the onboarding still ends in the main window, whose
    // chat is ready (no setup notice) and whose background sync runs, to prepare the history
    // that arrives later.
    void firstRunOverABrowserWithoutHistoryReachesTheMainWindow()
    {
        // A fake embedding server listens locally. All delays are set to zero, so the onboarding
        // steps run without waiting, and are restored once the main window shows.
        FakeOllamaServer server;
        QVERIFY(server.listen());
        platform::Delays::set(platform::Delays::uniform(0));
        MainWindowServices withServer = services();
        withServer.ollamaBaseUrl = server.baseUrl();
        SupabaseAuthManager auth(env->defaults());
        auth.takeOverUser(kUser);
        ui::AppRootView root(auth, withServer);
        root.resize(1200, 800);
        root.show();
        settle(root, Screen::onboarding);

        auto* onboarding = qobject_cast<ui::OnboardingView*>(root.screenWidget());
        QVERIFY(onboarding);
        // Chrome is installed but has no profile, so no history is read.
        onboarding->flow().selectBrowser(SupportedBrowser::chrome); // installed, no profile
        onboarding->flow().proceedWithSelection();
        // The history selection page arrives after the flow has moved on, so the test waits for
        // it.
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<ui::HistorySelectionView*>(onboarding->currentPage()), kWorkTimeoutMs);
        QTest::mouseClick(qobject_cast<ui::HistorySelectionView*>(onboarding->currentPage())->confirmButton(),
                          Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(root.currentScreen(), Screen::mainWindow, kWorkTimeoutMs);
        platform::Delays::set(platform::Delays::standard());

        QCOMPARE(env->defaults().boolValue("onboarding_completed"), std::optional(true));
        const MainWindowModel& model = mainWindow(root)->model();
        QCOMPARE(model.frameState().preferredBrowser(), std::optional(SupportedBrowser::chrome));
        QCOMPARE(model.frameState().totalEntryCount(), 0);
        // The embeddings flag is set although there is no history, and no embeddings request
        // reaches the server.
        QCOMPARE(env->defaults().boolValue("EmbeddingsExist"), std::optional(true));
        QVERIFY(model.aiState().hasEmbeddings());
        // The background sync timer exists, ready for history that arrives later.
        QVERIFY(model.aiState().backgroundSyncTimer());
        QCOMPARE(server.requestCount("/api/embeddings"), 0);

        // Selecting the chat section makes a ChatScreen the section view.
        mainWindow(root)->model().frameState().setSelectedSection(AppSection::chat);
        auto* chat = qobject_cast<ui::ChatScreen*>(mainWindow(root)->sectionView());
        QVERIFY(chat);
        QVERIFY(chat->welcomeView());
        QVERIFY(!chat->welcomeView()->isSetupNotice());
        // Checks visibility relative to the chat screen, whatever the state of its window.
        QVERIFY(chat->inputArea()->isVisibleTo(chat));
    }

    void signOutReturnsToSignInAndTheNextSignInOnboardsAgain()
    {
        env->defaults().setBool(RootFlow::onboardingCompletedKey, true);
        SupabaseAuthManager auth(env->defaults());
        auth.takeOverUser(kUser);
        auto root = showRoot(auth);
        settle(*root, Screen::mainWindow);
        // QPointer becomes null when the main window is deleted, which shows it went.
        QPointer<ui::ModernContentView> main = mainWindow(*root);
        MainWindowModel* model = &main->model();
        QVERIFY(model->isOnScreen());

        QList<Screen> shown;
        connect(root.get(), &ui::AppRootView::screenChanged, this, [&shown](Screen s) { shown << s; });
        // Signing out sends the root straight back to sign-in, with a single signal.
        auth.signOut();
        settle(*root, Screen::signIn);
        QCOMPARE(shown, QList<Screen>{Screen::signIn}); // straight back, never through the onboarding
        // Deletion may happen on a later turn, so the test waits for it.
        QTRY_VERIFY(main.isNull());                     // the main window and its state are gone
        QVERIFY(!root->flow().isOnboardingCompleted());
        // Sign-out removes the flag completely, so the next sign-in goes through onboarding again.
        QVERIFY(!env->defaults().contains("onboarding_completed"));
        QVERIFY(!auth.currentUser().has_value());
        // The detected browsers stay known after sign-out.
        QCOMPARE(root->flow().availableBrowsers().size(), 2);

        auth.takeOverUser(kUser);
        settle(*root, Screen::onboarding);
    }

    // Two roots over one manager both follow a single takeOverUser.
    void windowsShareTheOneManager()
    {
        SupabaseAuthManager auth(env->defaults());
        auto first = showRoot(auth);
        auto second = showRoot(auth);
        settle(*first, Screen::signIn);
        settle(*second, Screen::signIn);
        // One sign-in moves both windows to onboarding.
        auth.takeOverUser(kUser);
        settle(*first, Screen::onboarding);
        settle(*second, Screen::onboarding);
        // Each window ran its own detection.
        QCOMPARE(detector.detectCalls, 2);

        // Five entries for the first window's onboarding.
        QList<AdvancedBrowsingEntry> entries;
        for (const auto& row : makeRows(5, kNow))
            entries << makeEntry("Edge", "/e/Default", row, row.title, "site.example", "Other");
        // Only the first window completes its onboarding. The second follows it to its main
        // window, but builds that window without the first window's entries.
        first->flow().completeOnboarding(SupportedBrowser::edge, entries, 5);
        settle(*first, Screen::mainWindow);
        settle(*second, Screen::mainWindow);
        // Only the window that onboarded builds its main window from the onboarding.
        QCOMPARE(mainWindow(*first)->model().frameState().totalEntryCount(), 5);
        QCOMPARE(mainWindow(*second)->model().frameState().totalEntryCount(), 0);
        // Each window has a model of its own.
        QVERIFY(&mainWindow(*first)->model() != &mainWindow(*second)->model());
    }

    // A manager without a backend ignores the callback and sets no error.
    void callbackWithoutABackendChangesNothing()
    {
        SupabaseAuthManager auth(env->defaults());
        // Nothing is configured for the test environment's manager.
        QVERIFY(!auth.isConfigured());
        auth.handleOAuthCallback("quorvi://auth?code=abc");
        QVERIFY(!auth.errorMessage().has_value());
        QVERIFY(!auth.isSignedIn());
    }
};

// QTEST_MAIN runs each private slot between init and cleanup; the moc include provides the
// Q_OBJECT code for this file.
QTEST_MAIN(TestRootFlow)
#include "tst_root_flow.moc"
