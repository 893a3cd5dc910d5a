#include <QImage>
#include <QTest>

#include "core/auth/SupabaseAuthManager.h"
#include "core/platform/Delays.h"
#include "core/state/ChatAssistant.h"
#include "core/state/MainWindowModel.h"
#include "fakes/FakeBrowsers.h"
#include "fakes/MainWindowTestBed.h"
#include "fakes/FakeClock.h"
#include "fakes/ScreenCapture.h"
#include "fakes/TestEnvironment.h"
#include "ui/auth/SignInView.h"
#include "ui/onboarding/OnboardingView.h"
#include "ui/shell/AppRootView.h"
#include "ui/shell/ModernContentView.h"
#include "ui/shell/PendingViews.h"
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
    const Timestamp now = Timestamp::fromDateTime(QDateTime::currentDateTimeUtc());

    MainWindowServices services() { return fakeServices(detector, *env); }

    void save(QWidget* widget, const QString& name)
    {
        const QString path = saveScreen(widget, name);
        QVERIFY2(!path.isEmpty(), qPrintable(name));
        const QImage image(path);
        QCOMPARE(image.size(), QSize(1280, 860));
    }

    // A main window with fixture data: three browsers with history, one user.
    std::unique_ptr<ui::ModernContentView> mainWindow(SupabaseAuthManager& auth, AppSection section)
    {
        auto view = std::make_unique<ui::ModernContentView>(std::nullopt, QList<AdvancedBrowsingEntry>{}, 0, auth,
                                                            services());
        view->model().frameState().setSelectedSection(section);
        view->resize(1280, 860);
        view->show();
        // Let the History section's load run its course.
        QTest::qWait(100);
        return view;
    }

private Q_SLOTS:
    void initTestCase()
    {
        env = std::make_unique<TestEnvironment>();
        platform::Delays::set(platform::Delays::uniform(0));
        const QStringList sites = {"https://github.com/qt/qtbase/pulls",
                                   "https://www.youtube.com/watch?v=abc",
                                   "https://news.ycombinator.com/item?id=1",
                                   "https://www.google.com/search?q=qt+widgets",
                                   "https://www.amazon.com/dp/B000",
                                   "https://stackoverflow.com/questions/1",
                                   "https://en.wikipedia.org/wiki/Browser",
                                   "https://www.reddit.com/r/cpp"};
        QList<BrowsingEntry> rows;
        for (int i = 0; i < 240; ++i)
            rows << BrowsingEntry{sites[i % sites.size()] + QString::number(i), QStringLiteral("Visit %1").arg(i),
                                  now.addSeconds(-420.0 * i), 1, "Default"};
        detector.setInstalled({SupportedBrowser::chrome, SupportedBrowser::firefox, SupportedBrowser::edge,
                               SupportedBrowser::brave, SupportedBrowser::arc});
        for (SupportedBrowser b : {SupportedBrowser::chrome, SupportedBrowser::edge, SupportedBrowser::brave}) {
            const QString dir = QStringLiteral("profiles/") + displayName(b) + QStringLiteral("/Default");
            env->makeFile(dir + QStringLiteral("/History"));
            detector.addProfile(b, "Default", env->root() + QLatin1Char('/') + dir, rows);
        }
        env->makeFile(QStringLiteral("profiles/Chrome/Work/History"));
        detector.addProfile(SupportedBrowser::chrome, "Work", env->root() + QStringLiteral("/profiles/Chrome/Work"),
                            rows.mid(0, 60));
    }
    void cleanupTestCase()
    {
        platform::Delays::set(platform::Delays::standard());
        env.reset();
    }

    void splash()
    {
        ui::SplashScreen splash(detector, [](QList<BrowserInfo>) {});
        splash.resize(1280, 860);
        splash.show();
        // Past the staged entrance, so logo, title and loading group are all in.
        QTest::qWait(1900);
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
        ui::OnboardingView onboarding(detector.detectInstalledBrowsers(), onboardingServices);
        save(&onboarding, QStringLiteral("03-onboarding"));
    }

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
        auth.takeOverUser(SupabaseUser{"u1", "ada@example.org", QStringLiteral("Ada Lovelace"), std::nullopt,
                                       "google", std::nullopt, std::nullopt});
        auto view = mainWindow(auth, section);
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
        QTRY_VERIFY(!view->sidebarColumn()->isVisible());
        save(view.get(), QStringLiteral("08-main-sidebar-hidden"));
    }

    void rootFlowRendersItsFirstScreen()
    {
        SupabaseAuthManager auth(env->defaults());
        ui::AppRootView root(auth, services());
        root.resize(1280, 860);
        root.show();
        QCOMPARE(root.currentScreen(), ui::AppRootView::Screen::splash);
        QTRY_COMPARE(root.currentScreen(), ui::AppRootView::Screen::signIn);
        QTRY_VERIFY(!root.isFading());
        save(&root, QStringLiteral("09-root-after-splash"));
    }
};

QTEST_MAIN(TestScreens)
#include "tst_screens.moc"
