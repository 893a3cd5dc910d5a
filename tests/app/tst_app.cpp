#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "app/SingleInstance.h"
#include "app/UrlRouting.h"
#include "app/WindowGroup.h"
#include "core/ai/EmbeddingCache.h"
#include "core/auth/CallbackUrl.h"
#include "core/auth/SupabaseAuthManager.h"
#include "core/platform/AsyncTask.h"
#include "core/platform/Delays.h"
#include "core/platform/UserDefaultsKeys.h"
#include "fakes/FakeBrowsers.h"
#include "fakes/MainWindowTestBed.h"
#include "fakes/TestEnvironment.h"
#include "fakes/WaitBounds.h"
#include "ui/shell/AppRootView.h"

using namespace quorvi;
using quorvi::testing::kWorkTimeoutMs;

class TestApp : public QObject {
    Q_OBJECT
public:
    // Before the application starts: the offscreen platform gets two screens of known
    // sizes, a large one that is the primary and a 1280x720 one beside it.
    static void initMain()
    {
        if (qgetenv("QT_QPA_PLATFORM") == "offscreen")
            qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" QUORVI_TEST_SCREENS);
    }

private Q_SLOTS:
    void callbackUrlsAreComparedAsWritten_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("callback");
        QTest::newRow("code in the query") << "quorvi://auth?code=abc123" << true;
        QTest::newRow("path and fragment") << "quorvi://auth/callback#access_token=x" << true;
        QTest::newRow("bare") << "quorvi://auth" << true;
        QTest::newRow("other host") << "quorvi://login?code=1" << false;
        QTest::newRow("web URL with host auth") << "https://auth/?code=1" << false;
        QTest::newRow("no host") << "quorvi:auth?code=1" << false;
        QTest::newRow("empty host") << "quorvi:///auth" << false;
        QTest::newRow("scheme in capitals") << "QUORVI://auth?code=1" << false;
        QTest::newRow("host in capitals") << "quorvi://Auth?code=1" << false;
        QTest::newRow("host with a suffix") << "quorvi://authx" << false;
        QTest::newRow("longer scheme") << "quorvix://auth" << false;
        QTest::newRow("no scheme") << "auth?code=1" << false;
        QTest::newRow("empty") << "" << false;
    }
    void callbackUrlsAreComparedAsWritten()
    {
        QFETCH(QString, url);
        QFETCH(bool, callback);
        QCOMPARE(isAuthCallbackUrl(url), callback);
    }

    void rawPartsKeepLetterCase()
    {
        const RawUrlParts parts = rawUrlParts("QuOrVi://user@AuTh:8080/p?q");
        QCOMPARE(parts.scheme, std::optional<QString>("QuOrVi"));
        QCOMPARE(parts.host, std::optional<QString>("AuTh"));
        QCOMPARE(rawUrlParts("mailto:someone").host, std::nullopt);
        QVERIFY(hasOwnScheme("quorvi://anything"));
        QVERIFY(!hasOwnScheme("/home/user/file"));
    }

    void everyMatchingUrlIsHandedOverInOrder()
    {
        QStringList handed;
        app::routeOpenedUrls({"quorvi://auth?code=1", "https://example.org/", "quorvi://other", "quorvi://auth?code=2"},
                             [&](const QString& url) { handed << url; });
        QCOMPARE(handed, QStringList({"quorvi://auth?code=1", "quorvi://auth?code=2"}));
    }

    void secondStartHandsItsUrlOver()
    {
        QTemporaryDir dir;
        const QString name = dir.filePath("instance");
        app::SingleInstance first(name);
        QVERIFY(first.listen());
        QSignalSpy received(&first, &app::SingleInstance::received);

        // The later start runs in a process of its own; here its blocking hand-over runs
        // on a worker thread while this thread serves the running instance.
        app::SingleInstance second(name);
        QVERIFY(!second.listen()); // the live instance keeps its socket
        bool taken = false;
        std::thread starter([&] { taken = app::SingleInstance(name).handOver("quorvi://auth?code=Z9"); });
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), 1, kWorkTimeoutMs);
        starter.join();
        QVERIFY(taken);
        QCOMPARE(received.first().first().toString(), "quorvi://auth?code=Z9");
    }

    void withoutARunningInstanceNothingIsHandedOver()
    {
        QTemporaryDir dir;
        QVERIFY(!app::SingleInstance(dir.filePath("nobody")).handOver("quorvi://auth", 300));
    }

    void staleSocketIsReplaced()
    {
        QTemporaryDir dir;
        const QString name = dir.filePath("stale");
        QFile stale(name);
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.close();
        app::SingleInstance instance(name);
        QVERIFY(instance.listen());
    }

    // The size limit holds for every message, whether or not its newline has come.
    void oversizedMessagesAreDropped_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<int>("taken");
        QTest::newRow("no newline, over the limit") << QByteArray(app::SingleInstance::kMaxMessage + 10, 'a') << 0;
        QTest::newRow("100,000 bytes, then a newline") << QByteArray(100000, 'a') + '\n' << 0;
        QTest::newRow("one byte too many") << QByteArray(app::SingleInstance::kMaxMessage, 'a') + '\n' << 0;
        QTest::newRow("exactly at the limit") << QByteArray(app::SingleInstance::kMaxMessage - 1, 'a') + '\n' << 1;
    }
    void oversizedMessagesAreDropped()
    {
        QFETCH(QByteArray, message);
        QFETCH(int, taken);
        QTemporaryDir dir;
        const QString name = dir.filePath("big");
        app::SingleInstance first(name);
        QVERIFY(first.listen());
        QSignalSpy received(&first, &app::SingleInstance::received);
        QLocalSocket socket;
        socket.connectToServer(name);
        QVERIFY(socket.waitForConnected(1000));
        socket.write(message);
        socket.flush();
        QTRY_COMPARE_WITH_TIMEOUT(socket.state(), QLocalSocket::UnconnectedState, kWorkTimeoutMs);
        QCOMPARE(received.size(), taken);
    }

    // The socket's folder must be the user's own: a real folder, not writable by others.
    void socketFolderMustBePrivate()
    {
        QTemporaryDir dir;
        const QString own = dir.filePath("own");
        const QString open = dir.filePath("open");
        QVERIFY(QDir().mkdir(own) && QDir().mkdir(open));
        QVERIFY(QFile::setPermissions(own, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QCOMPARE(::chmod(QFile::encodeName(open).constData(), 0777), 0);
        QVERIFY(QFile::link(own, dir.filePath("link")));
        QVERIFY(app::SingleInstance::isPrivateFolder(own));
        QVERIFY(!app::SingleInstance::isPrivateFolder(open));
        QVERIFY(!app::SingleInstance::isPrivateFolder(dir.filePath("link")));
        QVERIFY(!app::SingleInstance::isPrivateFolder(dir.filePath("missing")));

        // Without a usable runtime folder the socket goes into a 0700 folder of our own
        // in the temporary folder; one that somebody else prepared there is refused.
        const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        const QByteArray savedTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(dir.path()));
        for (const QByteArray& runtime : {QByteArray(), QFile::encodeName(open)}) {
            qputenv("XDG_RUNTIME_DIR", runtime);
            const auto name = app::SingleInstance::defaultServerName();
            QVERIFY(name);
            QCOMPARE(QFileInfo(*name).path(), dir.filePath(QStringLiteral("quorvi-%1").arg(::getuid())));
            QVERIFY(app::SingleInstance::isPrivateFolder(QFileInfo(*name).path()));
        }
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(own));
        QCOMPARE(app::SingleInstance::defaultServerName(), std::optional(own + "/quorvi-instance"));
        const QString prepared = dir.filePath(QStringLiteral("quorvi-%1").arg(::getuid()));
        QCOMPARE(::chmod(QFile::encodeName(prepared).constData(), 0777), 0);
        qputenv("XDG_RUNTIME_DIR", QByteArray());
        QCOMPARE(app::SingleInstance::defaultServerName(), std::nullopt);
        qputenv("XDG_RUNTIME_DIR", savedRuntime);
        qputenv("TMPDIR", savedTmp);
    }

    // A URL goes only to a socket that belongs to the user.
    void nothingIsHandedToAnotherUsersSocket()
    {
        QTemporaryDir dir;
        const QString name = dir.filePath("instance");
        app::SingleInstance first(name);
        QVERIFY(first.listen());
        QSignalSpy received(&first, &app::SingleInstance::received);
        QFile plain(dir.filePath("plain"));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        QVERIFY(!app::SingleInstance(plain.fileName()).handOver("quorvi://auth?code=1", 300));
        if (::getuid() != 0)
            QSKIP("handing a socket to another user needs root");
        QCOMPARE(::lchown(QFile::encodeName(name).constData(), 4242, 4242), 0);
        QVERIFY(!app::SingleInstance(name).handOver("quorvi://auth?code=1", 300));
        QCOMPARE(received.size(), 0);
    }

    // A new window opens at the default size, or on a smaller screen at the size of its
    // available area, but never below the window's minimum.
    void firstSizeFitsTheScreen_data()
    {
        QTest::addColumn<QSize>("available");
        QTest::addColumn<QSize>("first");
        QTest::newRow("large screen") << QSize(1920, 1050) << QSize(1280, 860);
        QTest::newRow("just the default") << QSize(1280, 860) << QSize(1280, 860);
        QTest::newRow("narrower") << QSize(1250, 1000) << QSize(1250, 860);
        QTest::newRow("shorter") << QSize(1440, 840) << QSize(1280, 840);
        QTest::newRow("shorter than the minimum") << QSize(1366, 738) << QSize(1280, 819);
        QTest::newRow("smaller than the minimum") << QSize(1024, 600) << QSize(1200, 819);
    }
    void firstSizeFitsTheScreen()
    {
        QFETCH(QSize, available);
        QFETCH(QSize, first);
        QCOMPARE(app::RootWindow::firstSize(available, QSize(1200, 819)), first);
    }

    // The window's least and first size on a screen: the content keeps its 1200x800 below
    // the menu bar wherever the available area, less the window's frame, holds that; on a
    // smaller screen the window's least and first size are that room.
    void windowSizesFitTheScreen_data()
    {
        QTest::addColumn<QSize>("available");
        QTest::addColumn<QSize>("frame");
        QTest::addColumn<QSize>("minimum");
        QTest::addColumn<QSize>("first");
        const QSize titleBar(2, 30);
        QTest::newRow("1920x1080 with a panel")
            << QSize(1920, 1050) << titleBar << QSize(1200, 819) << QSize(1280, 860);
        QTest::newRow("1600x1000") << QSize(1600, 1000) << titleBar << QSize(1200, 819) << QSize(1280, 860);
        QTest::newRow("room for the default exactly")
            << QSize(1282, 890) << titleBar << QSize(1200, 819) << QSize(1280, 860);
        QTest::newRow("room for the minimum exactly")
            << QSize(1202, 849) << titleBar << QSize(1200, 819) << QSize(1200, 819);
        QTest::newRow("one pixel short") << QSize(1202, 848) << titleBar << QSize(1200, 818) << QSize(1200, 818);
        QTest::newRow("1366x768 with a panel") << QSize(1366, 740) << titleBar << QSize(1200, 710) << QSize(1280, 710);
        QTest::newRow("1280x720") << QSize(1280, 720) << titleBar << QSize(1200, 690) << QSize(1278, 690);
        QTest::newRow("1280x720, frame not yet known")
            << QSize(1280, 720) << QSize(0, 0) << QSize(1200, 720) << QSize(1280, 720);
        QTest::newRow("1024x768") << QSize(1024, 768) << titleBar << QSize(1022, 738) << QSize(1022, 738);
        QTest::newRow("no area known") << QSize(0, 0) << QSize(0, 0) << QSize(1200, 819) << QSize(1280, 860);
        QTest::newRow("frame as tall as the area")
            << QSize(800, 30) << titleBar << QSize(1200, 819) << QSize(1280, 860);
    }
    void windowSizesFitTheScreen()
    {
        QFETCH(QSize, available);
        QFETCH(QSize, frame);
        QFETCH(QSize, minimum);
        QFETCH(QSize, first);
        const app::RootWindow::Sizes sizes = app::RootWindow::fittedSizes(available, frame, QSize(1200, 819));
        QCOMPARE(sizes.minimum, minimum);
        QCOMPARE(sizes.first, first);
    }

    // A window opens on the screen it is placed on at the sizes of that screen: on a large
    // one at the usual first size above the content's own minimum; on one smaller than that
    // minimum as a whole, frame included, within the screen's available area, and no
    // larger than it by its minimum; the content gives up what the screen lacks.
    void windowFitsTheScreenItOpensOn_data()
    {
        QTest::addColumn<QString>("screenName");
        QTest::newRow("1600x1000") << "large";
        QTest::newRow("1280x720") << "small";
    }
    void windowFitsTheScreenItOpensOn()
    {
        QFETCH(QString, screenName);
        QScreen* screen = nullptr;
        for (QScreen* s : QGuiApplication::screens())
            if (s->name() == screenName)
                screen = s;
        if (!screen)
            QSKIP("needs the offscreen platform's screens of offscreen-screens.json");
        testing::TestEnvironment env;
        platform::Delays::set(platform::Delays::uniform(0));
        testing::FakeBrowserDetector detector;
        SupabaseAuthManager auth(env.defaults());
        {
            app::RootWindow window(auth, testing::fakeServices(detector, env));
            window.setScreen(screen);
            window.move(screen->availableGeometry().topLeft());
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QCOMPARE(window.screen(), screen);
            const QRect available = screen->availableGeometry();
            const QSize frame = window.frameGeometry().size() - window.size();
            const int bar = window.menuBar()->height();
            if (screenName == "large") {
                QCOMPARE(window.size(), app::RootWindow::kDefaultSize);
                QCOMPARE(window.minimumSize(), QSize(1200, 800 + bar));
                QCOMPARE(window.rootView()->minimumSize(), QSize(1200, 800));
            } else {
                QCOMPARE(window.frameGeometry().size(), available.size());
                QCOMPARE(window.minimumSize(), QSize(1200, available.height() - frame.height()));
                QCOMPARE(window.rootView()->minimumSize(), QSize(1200, available.height() - frame.height() - bar));
                QCOMPARE(window.rootView()->height(), window.height() - bar);
            }
        }
        // The splash's detection runs on the program's pool with this test's detector: let
        // it end before the detector goes.
        platform::workThreads()->waitForDone();
        platform::Delays::set(platform::Delays::standard());
    }

    void windowsHaveTheirOwnRootViews()
    {
        testing::TestEnvironment env;
        platform::Delays::set(platform::Delays::uniform(0));
        testing::FakeBrowserDetector detector;
        const MainWindowServices services = testing::fakeServices(detector, env);
        SupabaseAuthManager auth(env.defaults());
        {
            app::WindowGroup group(auth, services);
            app::RootWindow* first = group.newWindow();
            QCOMPARE(first->rootView()->minimumSize(), QSize(1200, 800));
            // The window's minimum is the content's plus the menu bar above it, and at that
            // size the content has exactly its own.
            QCOMPARE(first->minimumSize(), QSize(1200, 800 + first->menuBar()->height()));
            // On a screen no larger than that (the offscreen platform's) the window opens at its minimum.
            const QSize available = first->screen()->availableGeometry().size();
            if (available.width() <= first->minimumWidth() && available.height() <= first->minimumHeight())
                QCOMPARE(first->size(), first->minimumSize());
            first->resize(100, 100);
            QCOMPARE(first->rootView()->size(), QSize(1200, 800));
            QCOMPARE(first->newWindowAction()->text(), "New Window");
            QCOMPARE(first->newWindowAction()->shortcut(), QKeySequence(QKeySequence::New));

            first->newWindowAction()->trigger();
            QCOMPARE(group.windows().size(), 2);
            app::RootWindow* second = group.windows().at(1);
            QVERIFY(second->rootView() != first->rootView());
            QCOMPARE(second->rootView()->currentScreen(), ui::AppRootView::Screen::splash);

            second->close();
            QTRY_COMPARE(group.windows().size(), 1);
        }
        // The splash's detection runs on the pool with this test's detector: let it end
        // before the detector goes.
        platform::workThreads()->waitForDone();
        platform::Delays::set(platform::Delays::standard());
    }

    // Writes killed in an earlier run (of the onboarding's save, say) left temporary files
    // beside the settings and the store: a start that shows the onboarding, and makes no store
    // yet, removes them all the same. Those of a process that still runs stay, this one's too.
    void aStartRemovesWhatKilledWritesLeft()
    {
        testing::TestEnvironment env;
        platform::Delays::set(platform::Delays::uniform(0));
        testing::FakeBrowserDetector detector;
        detector.setInstalled({SupportedBrowser::chrome});
        const pid_t ended = ::fork();
        if (ended == 0)
            ::_exit(0);
        QVERIFY(ended > 0);
        QCOMPARE(::waitpid(ended, nullptr, 0), ended);
        const QString store = env.defaults().dataFilePath(platform::DefaultsKey::chatEmbeddings);
        QVERIFY(QDir().mkpath(QFileInfo(store).absolutePath()));
        const QString settings = env.defaults().fileName();
        const auto temporary = [](const QString& target, pid_t pid, int attempt) {
            return target + ".tmp" + QString::number(pid) + "-" + QString::number(attempt);
        };
        const QStringList gone{temporary(store, ended, 0), temporary(store, ended, 5),
                               temporary(EmbeddingCache::pathFor(store), ended, 0), temporary(settings, ended, 1)};
        const QStringList kept{temporary(store, ::getppid(), 0), temporary(store, ::getpid(), 0),
                               temporary(store, ended, 0) + ".part", store + ".tmp"};
        for (const QString& file : gone + kept) {
            QFile f(file);
            QVERIFY2(f.open(QIODevice::WriteOnly) && f.write(QByteArray(4096, 'x')) == 4096, qPrintable(file));
        }

        SupabaseAuthManager auth(env.defaults());
        auth.takeOverUser(
            {"u1", "ada@example.org", QStringLiteral("Ada"), std::nullopt, "google", std::nullopt, std::nullopt});
        {
            app::WindowGroup group(auth, testing::fakeServices(detector, env));
            app::RootWindow* window = group.newWindow();
            QTRY_COMPARE_WITH_TIMEOUT(window->rootView()->currentScreen(), ui::AppRootView::Screen::onboarding,
                                      kWorkTimeoutMs);
            for (const QString& file : gone)
                QTRY_VERIFY2_WITH_TIMEOUT(!QFileInfo::exists(file), qPrintable(file), kWorkTimeoutMs);
        }
        for (const QString& file : kept)
            QVERIFY2(QFileInfo::exists(file), qPrintable(file));
        platform::workThreads()->waitForDone();
        platform::Delays::set(platform::Delays::standard());
    }

    // The File menu's Quit ends the program as closing the last window does: every window
    // closes, and the application's event loop ends without an error.
    void quitEndsTheProgramAsClosingTheLastWindowDoes_data()
    {
        QTest::addColumn<bool>("byQuit");
        QTest::newRow("closing the windows one by one") << false;
        QTest::newRow("File, Quit") << true;
    }
    void quitEndsTheProgramAsClosingTheLastWindowDoes()
    {
        QFETCH(bool, byQuit);
        testing::TestEnvironment env;
        platform::Delays::set(platform::Delays::uniform(0));
        testing::FakeBrowserDetector detector;
        SupabaseAuthManager auth(env.defaults());
        QVERIFY(QApplication::quitOnLastWindowClosed());
        {
            app::WindowGroup group(auth, testing::fakeServices(detector, env));
            app::RootWindow* first = group.newWindow();
            app::RootWindow* second = group.newWindow();
            QAction* quit = second->quitAction();
            QCOMPARE(quit->text(), "Quit");
            QVERIFY(quit->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_Q)));
            for (const QKeySequence& standard : QKeySequence::keyBindings(QKeySequence::Quit))
                QVERIFY(quit->shortcuts().contains(standard));
            QVERIFY(second->menuBar()->actions().first()->menu()->actions().contains(quit));

            if (byQuit) {
                QTimer::singleShot(0, quit, &QAction::trigger);
            } else {
                QTimer::singleShot(0, second, &QWidget::close);
                QTimer::singleShot(0, first, &QWidget::close);
            }
            // Only a failure reaches the guard: the loop then ends with another code.
            QTimer guard;
            guard.setSingleShot(true);
            connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(2); });
            guard.start(kWorkTimeoutMs);
            QSignalSpy aboutToQuit(qApp, &QCoreApplication::aboutToQuit);
            QCOMPARE(QApplication::exec(), 0);
            QCOMPARE(aboutToQuit.size(), 1);
            QVERIFY(group.windows().isEmpty());
        }
        platform::workThreads()->waitForDone();
        platform::Delays::set(platform::Delays::standard());
    }
};

QTEST_MAIN(TestApp)
#include "tst_app.moc"
