/*
 * Checks which screen RootFlow chooses from the splash state and the auth manager's session and
 * onboarding flag, and how it moves between screens as the splash finishes, a user signs in,
 * onboarding completes and the user signs out. One data-driven test covers the starting
 * combinations. Two scenario tests record the screenChanged emissions to check the exact order of
 * transitions. The test bed supplies the user, the defaults store and the browsers the splash
 * found, and init sets these up again for every test.
 */
#include <QSignalSpy>
#include <QTest>

#include "core/auth/SupabaseAuthManager.h"
#include "core/state/RootFlow.h"
#include "fakes/RootFlowTestBed.h"
#include "fakes/SampleHistory.h"
#include "fakes/TestEnvironment.h"
#include "fakes/WaitBounds.h"

using namespace quorvi;
using namespace quorvi::testing;
using Screen = RootFlow::Screen;

namespace {
// Reduces a browser list to its types, so two lists can be compared by type alone.
QList<SupportedBrowser> typesOf(const QList<BrowserInfo>& browsers)
{
    QList<SupportedBrowser> types;
    for (const BrowserInfo& info : browsers)
        types << info.type;
    return types;
}

// Gives the first argument of each recorded screenChanged emission, in emission order.
QList<Screen> screensOf(const QSignalSpy& spy)
{
    QList<Screen> screens;
    for (const QList<QVariant>& args : spy)
        screens << args.at(0).value<Screen>();
    return screens;
}
} // namespace

// The window's way from the splash screen to the main window, without a screen.
class TestRootFlowDecisions : public QObject, protected RootFlowTestBed {
    Q_OBJECT

    const SupabaseUser& kUser = user();
    // Filled in init only after setUp, so each test gets what the splash finds in its own fresh
    // test bed.
    QList<BrowserInfo> kBrowsers;

private Q_SLOTS:
    void init()
    {
        setUp();
        kBrowsers = splashFinds();
    }
    void cleanup() { tearDown(); }

    void screenFollowsTheSplashAndTheManagersFlags_data()
    {
        QTest::addColumn<bool>("splashDone");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("onboarded");
        QTest::addColumn<Screen>("screen");
        // The splash screen wins while it is still running, even for a signed-in, onboarded user.
        QTest::newRow("splash, returning user") << false << true << true << Screen::splash;
        QTest::newRow("no session") << true << false << false << Screen::signIn;
        // A stored onboarding flag alone does not skip sign-in.
        QTest::newRow("no session, onboarded before") << true << false << true << Screen::signIn;
        QTest::newRow("signed in, not onboarded") << true << true << false << Screen::onboarding;
        QTest::newRow("returning user") << true << true << true << Screen::mainWindow;
    }
    void screenFollowsTheSplashAndTheManagersFlags()
    {
        QFETCH(bool, splashDone);
        QFETCH(bool, signedIn);
        QFETCH(bool, onboarded);
        QFETCH(Screen, screen);
        const auto auth = makeAuth(signedIn, onboarded);
        RootFlow flow(*auth);
        // Every flow starts on the splash screen, whatever the manager's flags are.
        QCOMPARE(flow.screen(), Screen::splash);
        if (splashDone)
            flow.completeSplash(kBrowsers);
        QCOMPARE(flow.screen(), screen);
        QCOMPARE(flow.showSplash(), !splashDone);
        // A returning user's main window is built from no browser, no entries and 0.
        QCOMPARE(flow.selectedBrowser(), std::nullopt);
        QVERIFY(flow.preloadedHistoryData().isEmpty());
        QCOMPARE(flow.totalHistoryCount(), 0);
    }

    void newUserGoesThroughSignInAndOnboarding()
    {
        SupabaseAuthManager auth(env->defaults());
        RootFlow flow(auth);
        // The spy starts before completeSplash, so the move to sign-in is recorded as the first of
        // the three changes.
        QSignalSpy changes(&flow, &RootFlow::screenChanged);

        flow.completeSplash(kBrowsers);
        QCOMPARE(typesOf(flow.availableBrowsers()), typesOf(kBrowsers));
        // Taking over the user moves sign-in on to onboarding without any call on the flow itself.
        auth.takeOverUser(kUser);
        const QList<AdvancedBrowsingEntry> entries = sampleHistory(3, Timestamp::fromUnixSeconds(1'760'000'000));
        flow.completeOnboarding(SupportedBrowser::edge, entries, 250);
        QCOMPARE(screensOf(changes), (QList<Screen>{Screen::signIn, Screen::onboarding, Screen::mainWindow}));

        // The main window gets the onboarding's three values; the flag is stored for the next start.
        QCOMPARE(flow.selectedBrowser(), std::optional(SupportedBrowser::edge));
        QCOMPARE(flow.preloadedHistoryData(), entries);
        QCOMPARE(flow.totalHistoryCount(), 250);
        QVERIFY(flow.isOnboardingCompleted());
        QCOMPARE(env->defaults().boolValue("onboarding_completed"), std::optional(true));
        // A second manager over the same defaults acts as a new start, and the flow built on it
        // reads the stored flag.
        SupabaseAuthManager nextStart(env->defaults());
        QVERIFY(RootFlow(nextStart).isOnboardingCompleted());
    }

    void signingOutGoesStraightBackToSignIn()
    {
        // The flag is stored before the manager and flow exist, so the flow starts as a returning
        // user's.
        env->defaults().setBool(RootFlow::onboardingCompletedKey, true);
        SupabaseAuthManager auth(env->defaults());
        auth.takeOverUser(kUser);
        RootFlow flow(auth);
        flow.completeSplash(kBrowsers);
        QCOMPARE(flow.screen(), Screen::mainWindow);
        // The spy is created only after the main window is reached, so it records just what
        // signing out does.
        QSignalSpy changes(&flow, &RootFlow::screenChanged);

        auth.signOut();
        // Polled up to kWorkTimeoutMs, because the switch after sign-out may only happen later in
        // the event loop.
        QTRY_COMPARE_WITH_TIMEOUT(flow.screen(), Screen::signIn, kWorkTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(!flow.isOnboardingCompleted(), kWorkTimeoutMs);
        QCOMPARE(screensOf(changes), QList<Screen>{Screen::signIn});     // never through the onboarding
        QCOMPARE(typesOf(flow.availableBrowsers()), typesOf(kBrowsers)); // the splash does not run again
        QVERIFY(!flow.showSplash());

        // Sign-out cleared the onboarding flag, so signing in again leads to onboarding, and that
        // switch is immediate.
        auth.takeOverUser(kUser);
        QCOMPARE(flow.screen(), Screen::onboarding);
    }
};

QTEST_GUILESS_MAIN(TestRootFlowDecisions)
#include "tst_root_flow_decisions.moc"
