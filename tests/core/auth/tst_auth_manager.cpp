#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>
#include <algorithm>
#include <functional>

#include "AuthTestSupport.h"
#include "core/auth/CallbackServer.h"
#include "core/auth/KeychainCleanup.h"
#include "core/auth/SignInViewState.h"
#include "core/auth/SupabaseAuthManager.h"
#include "core/auth/SupabaseUserMapping.h"
#include "core/state/RootFlow.h"
#include "fakes/FakeAuthBackend.h"
#include "fakes/InMemorySessionStore.h"
#include "fakes/TestEnvironment.h"
#include "fakes/WaitBounds.h"

using namespace quorvi;
using namespace quorvi::testing;

class TestAuthManager : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnvironment> env;
    std::unique_ptr<FakeAuthBackend> backend;
    std::shared_ptr<InMemorySessionStore> store;
    QList<QUrl> opened;
    bool browserAccepts = true;
    int legacyDeletions = 0;

    SupabaseAuthManager::Dependencies deps()
    {
        SupabaseAuthManager::Dependencies d;
        d.defaults = &env->defaults();
        d.config = configFor(*backend);
        d.store = store;
        d.deleteLegacyKeychainItems = [this] {
            ++legacyDeletions;
            return KeychainCleanup::kItemNotFound;
        };
        d.openBrowser = [this](const QUrl& url) {
            opened << url;
            return browserAccepts;
        };
        d.timings = {400, 300, 700};
        d.callbackPort = 0;
        d.requestTimeout = kWorkTimeoutMs; // an exchange the test lets through always ends in time
        return d;
    }
    std::unique_ptr<SupabaseAuthManager> make(std::optional<SupabaseAuthManager::Dependencies> d = std::nullopt)
    {
        return std::make_unique<SupabaseAuthManager>(d ? std::move(*d) : deps());
    }
    // What the browser does after the user approved: GET the redirect with a fresh code.
    static QByteArray followRedirect(quint16 port, const QString& code)
    {
        return sendRaw(port, "GET /auth/callback?code=" + code.toUtf8() + " HTTP/1.1\r\nHost: localhost\r\n\r\n");
    }
    // Sends a raw request to the listener and returns what it answers (a callback is
    // answered once its exchange has ended).
    static QByteArray sendRaw(quint16 port, const QByteArray& request)
    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        if (!socket.waitForConnected(3000))
            return {};
        socket.write(request);
        // The listener runs on this thread: keep the event loop turning while waiting.
        QByteArray reply;
        (void)QTest::qWaitFor(
            [&] {
                reply += socket.readAll();
                return socket.state() != QAbstractSocket::ConnectedState;
            },
            kWorkTimeoutMs);
        return reply + socket.readAll();
    }
    // Signs in through the loopback listener.
    void signIn(SupabaseAuthManager& auth)
    {
        auth.signInWithGoogle();
        QTRY_VERIFY_WITH_TIMEOUT(!opened.isEmpty(), kWorkTimeoutMs);
        QVERIFY(auth.callbackServer());
        const QString code = approveSignInUrl(*backend, opened.last());
        QCOMPARE(followRedirect(auth.callbackServer()->port(), code), CallbackServer::successPage);
        QTRY_VERIFY_WITH_TIMEOUT(auth.isSignedIn(), kWorkTimeoutMs);
    }

    void completeOnboarding(SupabaseAuthManager& auth)
    {
        RootFlow(auth, env->defaults()).completeOnboarding(SupportedBrowser::chrome, {}, 0);
    }
    static QList<QTimer*> deadlines(const SupabaseAuthManager& auth)
    {
        return auth.findChildren<QTimer*>(SupabaseAuthManager::offerManualInputDeadline)
            + auth.findChildren<QTimer*>(SupabaseAuthManager::giveUpDeadline);
    }

private Q_SLOTS:
    void init()
    {
        env = std::make_unique<TestEnvironment>();
        backend = std::make_unique<FakeAuthBackend>();
        QVERIFY(backend->listen());
        store = std::make_shared<InMemorySessionStore>();
        opened.clear();
        browserAccepts = true;
        legacyDeletions = 0;
    }
    void cleanup()
    {
        backend.reset();
        env.reset();
    }

    void configuration_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("configured");
        QTest::newRow("hosted project") << "https://abcdefgh.supabase.co" << true;
        QTest::newRow("unset") << "" << false;
        QTest::newRow("placeholder") << "YOUR_SUPABASE_URL_HERE" << false;
        QTest::newRow("not a URL") << "https://exa mple.com" << false;
        QTest::newRow("no host") << "https://" << false;
        QTest::newRow("plain HTTP to another host") << "http://abcdefgh.supabase.co" << false;
        QTest::newRow("plain HTTP to this machine") << "http://127.0.0.1:54321" << true;
        QTest::newRow("localhost") << "http://localhost:54321" << true;
    }
    void configuration()
    {
        QFETCH(QString, url);
        QFETCH(bool, configured);
        QCOMPARE(SupabaseConfig({url, "key"}).isConfigured(), configured);
        SupabaseAuthManager::Dependencies d = deps();
        d.config.url = url;
        if (url.startsWith("https"))
            return; // never reach out to a real host from a test
        auto auth = make(d);
        QCOMPARE(auth->isConfigured(), configured);
    }

    void configurationComesFromSettingsWithTheEnvironmentFirst()
    {
        env->defaults().setString("supabase/url", "https://fromfile.supabase.co");
        env->defaults().setString("supabase/anonKey", "file-key");
        qunsetenv("QUORVI_SUPABASE_URL");
        qunsetenv("QUORVI_SUPABASE_ANON_KEY");
        SupabaseConfig config = SupabaseConfig::load(env->defaults());
        QCOMPARE(config.url, "https://fromfile.supabase.co");
        QCOMPARE(config.anonKey, "file-key");
        QCOMPARE(config.sessionStorageKey(), "sb-fromfile-auth-token");
        QCOMPARE(config.authBaseUrl().toString(), "https://fromfile.supabase.co/auth/v1");
        qputenv("QUORVI_SUPABASE_URL", "https://fromenv.supabase.co");
        qputenv("QUORVI_SUPABASE_ANON_KEY", "env-key");
        config = SupabaseConfig::load(env->defaults());
        qunsetenv("QUORVI_SUPABASE_URL");
        qunsetenv("QUORVI_SUPABASE_ANON_KEY");
        QCOMPARE(config.url, "https://fromenv.supabase.co");
        QCOMPARE(config.anonKey, "env-key");
    }

    void unconfiguredManagerOnlyCleansUpAndReadsTheFlag()
    {
        env->defaults().setBool(RootFlow::onboardingCompletedKey, true);
        SupabaseAuthManager::Dependencies d = deps();
        d.config.url = "YOUR_SUPABASE_URL_HERE";
        auto auth = make(d);
        QCOMPARE(legacyDeletions, 1);
        QVERIFY(RootFlow(*auth, env->defaults()).isOnboardingCompleted());
        QSignalSpy changes(auth.get(), &SupabaseAuthManager::errorMessageChanged);
        auth->signInWithGoogle();
        auth->handleOAuthCallback("quorvi://auth?code=x");
        auth->handleManualCallback("nonsense");
        auth->signOut();
        QCoreApplication::processEvents(); // anything posted would have run
        QVERIFY(!auth->isLoading());
        QVERIFY(changes.isEmpty());
        QVERIFY(env->printed().isEmpty());
        QVERIFY(backend->requests().isEmpty());
        QVERIFY(opened.isEmpty());
    }

    void keychainCleanupRunsOnce_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("printed");
        QTest::newRow("removed") << 0 << QStringList{"Successfully cleaned up keychain entries"};
        QTest::newRow("nothing there") << -25300 << QStringList{};
        QTest::newRow("failed") << -128 << QStringList{"Keychain cleanup returned status: -128"};
    }
    void keychainCleanupRunsOnce()
    {
        QFETCH(int, status);
        QFETCH(QStringList, printed);
        int calls = 0;
        KeychainCleanup::runOnce(env->defaults(), [&] { return ++calls, status; });
        QCOMPARE(env->takePrinted(), printed);
        QCOMPARE(env->defaults().boolValue("keychain_migration_completed"), std::optional(true));
        KeychainCleanup::runOnce(env->defaults(), [&] { return ++calls, status; });
        QCOMPARE(calls, 1);
        QVERIFY(env->printed().isEmpty());
    }

    void restoreSignsInAfterCreationAndRemembersTheFlag()
    {
        {
            auto auth = make();
            signIn(*auth);
            completeOnboarding(*auth);
        }
        opened.clear();
        auto auth = make();
        QVERIFY(!auth->isSignedIn()); // not before the restore ran
        QVERIFY(RootFlow(*auth, env->defaults()).isOnboardingCompleted());
        QTRY_VERIFY_WITH_TIMEOUT(auth->isSignedIn(), kWorkTimeoutMs);
        QCOMPARE(auth->currentUser()->email, "ada@example.org");
        QVERIFY(opened.isEmpty());
        QCOMPARE(legacyDeletions, 1);
    }

    void noStoredSessionPrintsOneLine()
    {
        auto auth = make();
        QTRY_COMPARE_WITH_TIMEOUT(env->printed().size(), 1, kWorkTimeoutMs);
        QVERIFY(env->printed().first().startsWith("No existing session: "));
        QVERIFY(!auth->isSignedIn());
        QVERIFY(!auth->errorMessage());
    }

    void userMapping_data()
    {
        QTest::addColumn<QJsonObject>("user");
        QTest::addColumn<QString>("email");
        QTest::addColumn<std::optional<QString>>("name");
        QTest::addColumn<std::optional<QString>>("avatar");
        QTest::addColumn<bool>("lastIsCreation");
        const QJsonObject base{{"id", "3f2a9c1e-5b7d-4e8f-9a0b-1c2d3e4f5a6b"},
                               {"email", "a@b.c"},
                               {"created_at", "2024-01-02T03:04:05Z"},
                               {"last_sign_in_at", "2024-05-06T07:08:09Z"}};
        auto with = [&](QJsonObject meta, bool dropEmail = false, bool dropLast = false) {
            QJsonObject u = base;
            u["user_metadata"] = meta;
            if (dropEmail)
                u.remove("email");
            if (dropLast)
                u.remove("last_sign_in_at");
            return u;
        };
        QTest::newRow("name wins over full_name")
            << with({{"name", "N"}, {"full_name", "F"}, {"avatar_url", "https://a/x.png"}}) << "a@b.c"
            << std::optional<QString>("N") << std::optional<QString>("https://a/x.png") << false;
        QTest::newRow("name not a string") << with({{"name", 5}, {"full_name", "F"}}) << "a@b.c"
                                           << std::optional<QString>("F") << std::optional<QString>() << false;
        QTest::newRow("no name, avatar not a string")
            << with({{"avatar_url", true}}) << "a@b.c" << std::optional<QString>() << std::optional<QString>() << false;
        QTest::newRow("no e-mail, no last sign-in")
            << with({}, true, true) << "" << std::optional<QString>() << std::optional<QString>() << true;
    }
    void userMapping()
    {
        QFETCH(QJsonObject, user);
        QFETCH(QString, email);
        QFETCH(std::optional<QString>, name);
        QFETCH(std::optional<QString>, avatar);
        QFETCH(bool, lastIsCreation);
        const SupabaseUser mapped = mapSupabaseUser(*AuthUserRecord::fromJson(user));
        QCOMPARE(mapped.id, "3F2A9C1E-5B7D-4E8F-9A0B-1C2D3E4F5A6B");
        QCOMPARE(mapped.email, email);
        QCOMPARE(mapped.name, name);
        QCOMPARE(mapped.avatarUrl, avatar);
        QCOMPARE(mapped.provider, "google");
        QCOMPARE(mapped.createdAt, Timestamp::fromDateTime(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC)));
        QCOMPARE(mapped.lastSignInAt == mapped.createdAt, lastIsCreation);
    }

    void signOutEverywhere()
    {
        auto auth = make();
        signIn(*auth);
        RootFlow flow(*auth, env->defaults());
        flow.completeOnboarding(SupportedBrowser::chrome, {}, 0);
        QSignalSpy signedIn(auth.get(), &SupabaseAuthManager::isSignedInChanged);
        QSignalSpy onboarding(&flow, &RootFlow::isOnboardingCompletedChanged);
        auth->signOut();
        QTRY_VERIFY_WITH_TIMEOUT(!auth->isSignedIn(), kWorkTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(!flow.isOnboardingCompleted(), kWorkTimeoutMs);
        QVERIFY(!auth->currentUser());
        QVERIFY(!auth->errorMessage());
        QVERIFY(!env->defaults().contains("onboarding_completed"));
        QVERIFY(store->items.isEmpty());
        QCOMPARE(backend->requests().last().target, "/auth/v1/logout?scope=global");
    }

    void failedSignOutKeepsTheUserAndSaysSo()
    {
        auto auth = make();
        signIn(*auth);
        RootFlow flow(*auth, env->defaults());
        flow.completeOnboarding(SupportedBrowser::chrome, {}, 0);
        backend->failNext("/auth/v1/logout", {503, R"({"msg":"Service unavailable"})", 0});
        QSignalSpy failed(auth.get(), &SupabaseAuthManager::signOutFailed);
        auth->signOut();
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, kWorkTimeoutMs);
        QCOMPARE(failed.first().first().toString(), "Sign out failed: Service unavailable");
        QCOMPARE(auth->errorMessage(), std::optional<QString>("Sign out failed: Service unavailable"));
        QVERIFY(auth->isSignedIn());
        QVERIFY(flow.isOnboardingCompleted());
        QVERIFY(env->defaults().contains("onboarding_completed"));
    }

    void signedOutElsewhereKeepsTheOnboardingFlag()
    {
        auto auth = make();
        signIn(*auth);
        RootFlow flow(*auth, env->defaults());
        flow.completeOnboarding(SupportedBrowser::chrome, {}, 0);
        backend->revokeAll();
        QSignalSpy refreshed(auth->client(), &SupabaseAuthClient::authStateChanged);
        auth->client()->refreshSession([](SupabaseAuthClient::SessionResult) {});
        QTRY_VERIFY_WITH_TIMEOUT(!auth->isSignedIn(), kWorkTimeoutMs);
        QVERIFY(!auth->currentUser());
        QVERIFY(flow.isOnboardingCompleted());
        QVERIFY(env->defaults().contains("onboarding_completed"));
    }

    void tokenRefreshChangesNothingShown()
    {
        auto auth = make();
        signIn(*auth);
        QSignalSpy user(auth.get(), &SupabaseAuthManager::currentUserChanged);
        QSignalSpy signedIn(auth.get(), &SupabaseAuthManager::isSignedInChanged);
        bool done = false;
        auth->client()->refreshSession([&](SupabaseAuthClient::SessionResult) { done = true; });
        QTRY_VERIFY_WITH_TIMEOUT(done, kWorkTimeoutMs);
        QVERIFY(user.isEmpty());
        QVERIFY(signedIn.isEmpty());
    }

    void redirectsReachTheManager_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("reply"); // "page", "failure" or "404"
        QTest::addColumn<QString>("shown");    // the error message, empty for none
        QTest::newRow("refused with description")
            << QByteArray("GET /auth/callback?error=access_denied&error_code=403&error_description=The+user+"
                          "denied+access HTTP/1.1\r\n\r\n")
            << QByteArray("failure") << "Authentication failed: The user denied access";
        QTest::newRow("refused without description")
            << QByteArray("GET /auth/callback?error=access_denied&error_code=403 HTTP/1.1\r\n\r\n")
            << QByteArray("failure") << "Authentication failed: 403";
        QTest::newRow("error only") << QByteArray("GET /auth/callback?error=server_error HTTP/1.1\r\n\r\n")
                                    << QByteArray("failure") << "Authentication failed: server_error";
        QTest::newRow("code and error") << QByteArray(
            "GET /auth/callback?code=abc&error=server_error&error_description=Backend+down "
            "HTTP/1.1\r\n\r\n") << QByteArray("failure")
                                        << "Authentication failed: Backend down";
        QTest::newRow("unknown code") << QByteArray("GET /auth/callback?code=forged HTTP/1.1\r\n\r\n")
                                      << QByteArray("failure") << "Authentication failed: ";
        QTest::newRow("neither") << QByteArray("GET /auth/callback HTTP/1.1\r\n\r\n") << QByteArray("404") << QString();
        QTest::newRow("favicon") << QByteArray("GET /favicon.ico HTTP/1.1\r\n\r\n") << QByteArray("404") << QString();
    }
    void redirectsReachTheManager()
    {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, reply);
        QFETCH(QString, shown);
        auto auth = make();
        auth->signInWithGoogle();
        QTRY_VERIFY_WITH_TIMEOUT(!opened.isEmpty(), kWorkTimeoutMs);
        const quint16 port = auth->callbackServer()->port();
        const QByteArray answer = sendRaw(port, request);
        if (reply == "page")
            QCOMPARE(answer, CallbackServer::successPage);
        else if (reply == "failure")
            QCOMPARE(answer, CallbackServer::failurePage);
        else
            QVERIFY(answer.startsWith("HTTP/1.1 404 Not Found"));
        if (shown.isEmpty()) {
            // A refusal sent afterwards is the marker: had the first request led anywhere,
            // it would have shown before.
            QSignalSpy messages(auth.get(), &SupabaseAuthManager::errorMessageChanged);
            sendRaw(port, "GET /auth/callback?error=marker HTTP/1.1\r\n\r\n");
            QTRY_COMPARE_WITH_TIMEOUT(auth->errorMessage(), std::optional<QString>("Authentication failed: marker"),
                                      kWorkTimeoutMs);
            QCOMPARE(messages.size(), 1);
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(auth->errorMessage().has_value(), kWorkTimeoutMs);
        QVERIFY2(auth->errorMessage()->startsWith(shown), qPrintable(*auth->errorMessage()));
        QVERIFY(!auth->isLoading());
        QVERIFY(!auth->isSignedIn());
    }

    void browserPageTellsHowTheExchangeEnded_data()
    {
        QTest::addColumn<QString>("backendDoes"); // "answer", "go down", "fail" or "stall"
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message"); // empty when the sign-in succeeds
        QTest::newRow("session") << "answer" << 0 << QByteArray() << QString();
        QTest::newRow("backend down") << "go down" << 0 << QByteArray() << "Authentication failed: Connection refused";
        QTest::newRow("server error") << "fail" << 500 << FakeAuthBackend::Failure().body
                                      << "Authentication failed: scripted failure";
        QTest::newRow("code refused") << "fail" << 400
                                      << QByteArray(R"({"error":"invalid_grant","error_description":"Code expired"})")
                                      << "Authentication failed: Code expired";
        QTest::newRow("malformed reply") << "fail" << 200 << QByteArray("<html>not JSON")
                                         << "Authentication failed: The sign-in reply holds no session.";
        QTest::newRow("past the time-out")
            << "stall" << 0 << QByteArray() << "Authentication failed: The request timed out.";
    }
    void browserPageTellsHowTheExchangeEnded()
    {
        QFETCH(QString, backendDoes);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        SupabaseAuthManager::Dependencies d = deps();
        if (backendDoes == "stall") {
            d.requestTimeout = 300;
            backend->setDelay("/auth/v1/token", 10000);
        }
        auto auth = make(d);
        auth->signInWithGoogle();
        QTRY_VERIFY_WITH_TIMEOUT(!opened.isEmpty(), kWorkTimeoutMs);
        const QString code = approveSignInUrl(*backend, opened.last());
        if (backendDoes == "go down")
            backend.reset();
        else if (backendDoes == "fail")
            backend->failNext("/auth/v1/token", {status, body});
        // The browser's request is answered once the exchange has ended, with how it ended.
        const QByteArray page = followRedirect(auth->callbackServer()->port(), code);
        if (message.isEmpty()) {
            QCOMPARE(page, CallbackServer::successPage);
            QVERIFY(auth->isSignedIn());
            QCOMPARE(auth->callbackServer(), nullptr);
            return;
        }
        QCOMPARE(page, CallbackServer::failurePage);
        QVERIFY(!auth->isSignedIn());
        QCOMPARE(auth->errorMessage(), std::optional<QString>(message));
        QVERIFY(auth->isManualInputOffered());
        QVERIFY(auth->callbackServer()); // another redirect can still complete the sign-in
    }

    // A local program floods the listener with made-up callbacks while the browser's request
    // waits for its exchange: the first few wait their turn, the rest are told at once that
    // the sign-in did not complete; none pushes the browser's request out, and once it has
    // signed in, those waiting are told the same without costing a backend request.
    void madeUpCallbacksDuringAnExchangeLeaveTheBrowsersRequest()
    {
        SupabaseAuthManager::Dependencies d = deps();
        d.requestTimeout = 60000; // the exchange ends when the test releases it
        d.timings = {};           // and the attempt's own deadlines do not pass meanwhile
        auto auth = make(d);
        backend->hold("/auth/v1/token");
        auth->signInWithGoogle();
        QTRY_VERIFY_WITH_TIMEOUT(!opened.isEmpty(), kWorkTimeoutMs);
        const quint16 port = auth->callbackServer()->port();
        const QString code = approveSignInUrl(*backend, opened.last());
        QTcpSocket browser;
        QByteArray page;
        connect(&browser, &QTcpSocket::readyRead, this, [&] { page += browser.readAll(); });
        browser.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(browser.waitForConnected(3000));
        browser.write("GET /auth/callback?code=" + code.toUtf8() + " HTTP/1.1\r\nHost: localhost\r\n\r\n");
        QTRY_COMPARE_WITH_TIMEOUT(backend->count("/auth/v1/token"), 1, kWorkTimeoutMs); // the exchange is pending

        // Twice the connection limit, each read by the listener before the next comes.
        std::vector<std::unique_ptr<QTcpSocket>> flood;
        for (int i = 0; i < 2 * CallbackServer::kMaxConnections; ++i) {
            auto socket = std::make_unique<QTcpSocket>();
            socket->connectToHost(QHostAddress::LocalHost, port);
            socket->write("GET /auth/callback?code=made-up-" + QByteArray::number(i) + " HTTP/1.1\r\n\r\n");
            const int waiting = auth->callbackServer()->waitingCallbacks();
            const int exchanges = backend->count("/auth/v1/token");
            // Answered and closed, waiting its turn, or else taken on to the backend.
            QTRY_VERIFY_WITH_TIMEOUT(socket->state() == QAbstractSocket::UnconnectedState
                                         || auth->callbackServer()->waitingCallbacks() > waiting
                                         || backend->count("/auth/v1/token") > exchanges,
                                     kWorkTimeoutMs);
            flood.push_back(std::move(socket));
        }
        for (int i = CallbackServer::kMaxWaiting; i < int(flood.size()); ++i)
            QCOMPARE(flood.at(i)->readAll(), CallbackServer::failurePage);
        QCOMPARE(auth->callbackServer()->waitingCallbacks(), CallbackServer::kMaxWaiting);
        QCOMPARE(browser.state(), QAbstractSocket::ConnectedState);
        QVERIFY(page.isEmpty());
        QCOMPARE(backend->count("/auth/v1/token"), 1);

        backend->release("/auth/v1/token");
        QTRY_VERIFY_WITH_TIMEOUT(browser.state() != QAbstractSocket::ConnectedState, kWorkTimeoutMs);
        QCOMPARE(page + browser.readAll(), CallbackServer::successPage);
        QVERIFY(auth->isSignedIn());
        QVERIFY(!auth->errorMessage());
        for (int i = 0; i < CallbackServer::kMaxWaiting; ++i) {
            QTRY_COMPARE_WITH_TIMEOUT(flood.at(i)->state(), QAbstractSocket::UnconnectedState, kWorkTimeoutMs);
            QCOMPARE(flood.at(i)->readAll(), CallbackServer::failurePage);
        }
        QCOMPARE(backend->count("/auth/v1/token"), 1);
    }

    // A local program keeps one made-up callback in flight at all times, sending the next as
    // soon as the last is answered; the backend refuses each after a while. The browser's
    // callback, arriving during such an exchange, still signs the user in.
    void madeUpCallbackAlwaysInFlightLeavesTheSignInToTheBrowser()
    {
        SupabaseAuthManager::Dependencies d = deps();
        d.timings = {}; // the attempt's own deadlines do not pass meanwhile
        auto auth = make(d);
        backend->setDelay("/auth/v1/token", 300);
        auth->signInWithGoogle();
        QTRY_VERIFY_WITH_TIMEOUT(!opened.isEmpty(), kWorkTimeoutMs);
        const quint16 port = auth->callbackServer()->port();

        std::vector<std::unique_ptr<QTcpSocket>> madeUp;
        QList<QByteArray> madeUpPages;
        bool flooding = true;
        QObject flood; // ends the flood's connections first, however the test ends
        std::function<void()> sendMadeUp = [&] {
            madeUp.push_back(std::make_unique<QTcpSocket>());
            QTcpSocket* socket = madeUp.back().get();
            const QByteArray code = "made-up-" + QByteArray::number(madeUp.size());
            connect(socket, &QTcpSocket::disconnected, &flood, [&, socket] {
                madeUpPages << socket->readAll();
                if (flooding)
                    sendMadeUp();
            });
            connect(socket, &QTcpSocket::errorOccurred, &flood, [&](QAbstractSocket::SocketError error) {
                if (error == QAbstractSocket::ConnectionRefusedError)
                    flooding = false; // the listener has gone: the sign-in is over
            });
            connect(socket, &QTcpSocket::connected, &flood,
                    [socket, code] { socket->write("GET /auth/callback?code=" + code + " HTTP/1.1\r\n\r\n"); });
            socket->connectToHost(QHostAddress::LocalHost, port);
        };
        sendMadeUp();
        QTRY_COMPARE_WITH_TIMEOUT(backend->count("/auth/v1/token"), 1, kWorkTimeoutMs); // a made-up one in exchange

        const QString code = approveSignInUrl(*backend, opened.last());
        QCOMPARE(followRedirect(port, code), CallbackServer::successPage);
        QVERIFY(auth->isSignedIn());
        QCOMPARE(auth->currentUser()->email, "ada@example.org");
        QTRY_VERIFY_WITH_TIMEOUT(!flooding, kWorkTimeoutMs);
        QVERIFY(!madeUpPages.isEmpty());
        for (const QByteArray& madeUpPage : std::as_const(madeUpPages))
            QCOMPARE(madeUpPage, CallbackServer::failurePage);
    }

    // A callback whose exchange is slow and then fails, and the browser's behind it: the
    // first one's browser leaves meanwhile. The browser's callback is exchanged only once
    // the first exchange has failed, so that failure does not follow the sign-in.
    void browserLeavingDuringAnExchangeDoesNotLetTheNextOneOvertake()
    {
        SupabaseAuthManager::Dependencies d = deps();
        d.requestTimeout = 60000;
        d.timings = {}; // the attempt's own deadlines do not pass meanwhile
        auto auth = make(d);
        SignInViewState view(*auth);
        bool failureShown = false;
        connect(auth.get(), &SupabaseAuthManager::errorMessageChanged, this, [&] {
            failureShown = failureShown || auth->errorMessage().value_or(QString()).startsWith("Authentication failed");
        });
        backend->failNext("/auth/v1/token",
                          {400, R"({"error":"invalid_grant","error_description":"Code expired"})", 2000});
        auth->signInWithGoogle();
        QTRY_VERIFY_WITH_TIMEOUT(!opened.isEmpty(), kWorkTimeoutMs);
        const quint16 port = auth->callbackServer()->port();
        QTcpSocket first;
        first.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(first.waitForConnected(3000));
        first.write("GET /auth/callback?code=stale HTTP/1.1\r\nHost: localhost\r\n\r\n");
        QTRY_COMPARE_WITH_TIMEOUT(backend->count("/auth/v1/token"), 1, kWorkTimeoutMs);

        QTcpSocket browser;
        QByteArray page;
        connect(&browser, &QTcpSocket::readyRead, this, [&] { page += browser.readAll(); });
        browser.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(browser.waitForConnected(3000));
        browser.write("GET /auth/callback?code=" + approveSignInUrl(*backend, opened.last()).toUtf8()
                      + " HTTP/1.1\r\nHost: localhost\r\n\r\n");
        QTRY_COMPARE_WITH_TIMEOUT(auth->callbackServer()->waitingCallbacks(), 1, kWorkTimeoutMs);
        first.abort();

        // Both exchanges have ended: the first one's failure came, and the sign-in.
        QTRY_VERIFY_WITH_TIMEOUT(failureShown && auth->isSignedIn(), kWorkTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(browser.state() != QAbstractSocket::ConnectedState, kWorkTimeoutMs);
        QCOMPARE(page + browser.readAll(), CallbackServer::successPage);
        QCOMPARE(backend->count("/auth/v1/token"), 2);
        QVERIFY(auth->isSignedIn());
        QVERIFY(!auth->isLoading());
        QVERIFY(!auth->isManualInputOffered());
        QVERIFY(!view.showManualInput());
        QCOMPARE(auth->errorMessage(), std::nullopt);
    }

    // A connection keeps sending after its callback while that callback waits: the listener
    // keeps none of it and closes the connection, and the sign-in completes. The browser's
    // own request carries long headers and asks to keep the connection, as browsers do.
    void callbackFollowedByAStreamIsClosedAndTheSignInCompletes_data()
    {
        QTest::addColumn<bool>("browserStreams"); // else a made-up callback behind it does
        QTest::newRow("the browser's callback, held") << true;
        QTest::newRow("a made-up callback, waiting") << false;
    }
    void callbackFollowedByAStreamIsClosedAndTheSignInCompletes()
    {
        QFETCH(bool, browserStreams);
        SupabaseAuthManager::Dependencies d = deps();
        d.requestTimeout = 60000; // the exchange ends when the test releases it
        d.timings = {};
        auto auth = make(d);
        backend->hold("/auth/v1/token");
        auth->signInWithGoogle();
        QTRY_VERIFY_WITH_TIMEOUT(!opened.isEmpty(), kWorkTimeoutMs);
        const QPointer<CallbackServer> server = auth->callbackServer();
        const quint16 port = server->port();
        QTcpSocket browser;
        QByteArray page;
        connect(&browser, &QTcpSocket::readyRead, this, [&] { page += browser.readAll(); });
        browser.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(browser.waitForConnected(3000));
        browser.write("GET /auth/callback?code=" + approveSignInUrl(*backend, opened.last()).toUtf8()
                      + " HTTP/1.1\r\nHost: localhost:" + QByteArray::number(port)
                      + "\r\nConnection: keep-alive\r\nCookie: session=" + QByteArray(20000, 'c') + "\r\n\r\n");
        QTRY_COMPARE_WITH_TIMEOUT(backend->count("/auth/v1/token"), 1, kWorkTimeoutMs);

        QTcpSocket madeUp;
        QTcpSocket& streaming = browserStreams ? browser : madeUp;
        if (!browserStreams) {
            madeUp.connectToHost(QHostAddress::LocalHost, port);
            QVERIFY(madeUp.waitForConnected(3000));
            madeUp.write("GET /auth/callback?code=made-up HTTP/1.1\r\n\r\n");
            QTRY_COMPARE_WITH_TIMEOUT(server->waitingCallbacks(), 1, kWorkTimeoutMs);
        }
        // What the listener holds of its connections' input while the stream comes.
        qint64 mostBuffered = 0;
        qint64 sent = 0;
        const QByteArray chunk(64 * 1024, 'x');
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                if (server)
                    for (const QTcpSocket* socket : server->findChildren<QTcpSocket*>())
                        mostBuffered = std::max(mostBuffered, socket->bytesAvailable());
                if (streaming.state() != QAbstractSocket::ConnectedState)
                    return true;
                if (sent < 64 * CallbackServer::kMaxTrailingBytes && streaming.bytesToWrite() < chunk.size())
                    sent += streaming.write(chunk);
                return false;
            }(),
            kWorkTimeoutMs);
        QVERIFY(mostBuffered <= CallbackServer::kMaxRequestBytes);

        backend->release("/auth/v1/token");
        QTRY_VERIFY_WITH_TIMEOUT(auth->isSignedIn(), kWorkTimeoutMs);
        QVERIFY(!auth->errorMessage());
        QCOMPARE(backend->count("/auth/v1/token"), 1);
        if (!browserStreams) {
            QTRY_VERIFY_WITH_TIMEOUT(browser.state() != QAbstractSocket::ConnectedState, kWorkTimeoutMs);
            QCOMPARE(page + browser.readAll(), CallbackServer::successPage);
        }
    }

    void busyCallbackPortGoesOnByThePastedUrl()
    {
        QTcpServer squatter;
        QVERIFY(squatter.listen(QHostAddress::LocalHost));
        const quint16 port = squatter.serverPort();
        SupabaseAuthManager::Dependencies d = deps();
        d.callbackPort = port;
        auto auth = make(d);
        auth->signInWithGoogle();
        QTRY_VERIFY_WITH_TIMEOUT(!auth->isLoading(), kWorkTimeoutMs);
        // The reason stays, the browser opens on a sign-in that comes back to the held port,
        // and the pasted URL is offered at once: nothing else can arrive.
        QVERIFY(auth->errorMessage());
        QVERIFY2(auth->errorMessage()->contains(QString::number(port)), qPrintable(*auth->errorMessage()));
        QCOMPARE(opened.size(), 1);
        QCOMPARE(QUrlQuery(opened.first()).queryItemValue("redirect_to", QUrl::FullyDecoded),
                 SupabaseConfig::redirectUrlForPort(port));
        QVERIFY(auth->isManualInputOffered());
        QCOMPARE(auth->callbackServer(), nullptr);
        QVERIFY(deadlines(*auth).isEmpty());
        // The address the browser ends on, pasted, completes the sign-in.
        auth->handleManualCallback(SupabaseConfig::redirectUrlForPort(port)
                                   + "?code=" + approveSignInUrl(*backend, opened.first()));
        QTRY_VERIFY_WITH_TIMEOUT(auth->isSignedIn(), kWorkTimeoutMs);
        QVERIFY(!auth->isManualInputOffered());
    }

    void loopbackSignInStopsTheListener()
    {
        auto auth = make();
        QSignalSpy loading(auth.get(), &SupabaseAuthManager::isLoadingChanged);
        signIn(*auth);
        QVERIFY(!auth->isLoading());
        QVERIFY(!auth->isManualInputOffered());
        QCOMPARE(auth->callbackServer(), nullptr);
        QCOMPARE(loading.first().first().toBool(), true);
        // The deadlines of the finished attempt find nothing to do.
        QTRY_VERIFY_WITH_TIMEOUT(deadlines(*auth).isEmpty(), kWorkTimeoutMs);
        QVERIFY(!auth->errorMessage());
        QVERIFY(!auth->isManualInputOffered());
    }

    void deadlinesOfferThePastedUrlThenGiveUp()
    {
        auto auth = make();
        auth->signInWithGoogle();
        QTRY_VERIFY_WITH_TIMEOUT(!opened.isEmpty(), kWorkTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(auth->isManualInputOffered(), kWorkTimeoutMs);
        QVERIFY(auth->isLoading());
        QVERIFY(!auth->errorMessage());
        QTRY_VERIFY_WITH_TIMEOUT(!auth->isLoading(), kWorkTimeoutMs);
        QCOMPARE(auth->errorMessage(),
                 std::optional<QString>(
                     "Authentication is taking longer than expected. Please try the manual option below."));
        QVERIFY(auth->isManualInputOffered());
        // A redirect that comes after the message still signs in.
        QVERIFY(auth->callbackServer());
        followRedirect(auth->callbackServer()->port(), approveSignInUrl(*backend, opened.last()));
        QTRY_VERIFY_WITH_TIMEOUT(auth->isSignedIn(), kWorkTimeoutMs);
    }

    void browserRefusedArmsNoDeadline()
    {
        browserAccepts = false;
        auto auth = make();
        auth->signInWithGoogle();
        QTRY_VERIFY_WITH_TIMEOUT(!auth->isLoading(), kWorkTimeoutMs);
        QCOMPARE(auth->errorMessage(),
                 std::optional<QString>("Failed to open browser. Please check your default browser settings."));
        QVERIFY(deadlines(*auth).isEmpty());
        QVERIFY(!auth->isManualInputOffered());
    }

    void signInUrlPastItsLimitEndsTheAttempt()
    {
        store->hangOnStore = true;
        auto auth = make();
        QElapsedTimer timer;
        timer.start();
        auth->signInWithGoogle();
        QTRY_VERIFY_WITH_TIMEOUT(!auth->isLoading(), kWorkTimeoutMs);
        QVERIFY(timer.elapsed() >= 390);
        // Only the keychain was slow (a locked one whose prompt nobody answered): it is named,
        // not the internet connection.
        QVERIFY2(auth->errorMessage()->contains("the keychain did not answer"), qPrintable(*auth->errorMessage()));
        QVERIFY(opened.isEmpty());
    }

    void storeFailureWhileBuildingTheUrl()
    {
        store->failure = "The keychain is locked";
        auto auth = make();
        auth->signInWithGoogle();
        QTRY_VERIFY_WITH_TIMEOUT(!auth->isLoading(), kWorkTimeoutMs);
        QVERIFY(auth->errorMessage()->startsWith("Google Sign-In failed: "));
        QVERIFY(auth->errorMessage()->contains("The keychain is locked"));
    }

    void retryLeavesTheFirstAttemptsDeadlinesWithoutEffect()
    {
        SupabaseAuthManager::Dependencies d = deps();
        d.timings = {400, 400, 5000};
        auto auth = make(d);
        auth->signInWithGoogle();
        QTRY_COMPARE_WITH_TIMEOUT(opened.size(), 1, kWorkTimeoutMs);
        const QPointer<QTimer> firstOffer = auth->findChild<QTimer*>(SupabaseAuthManager::offerManualInputDeadline);
        QVERIFY(firstOffer);
        auth->retryGoogleSignIn();
        QTRY_COMPARE_WITH_TIMEOUT(opened.size(), 2, kWorkTimeoutMs);
        QPointer<QTimer> secondOffer;
        for (QTimer* timer : auth->findChildren<QTimer*>(SupabaseAuthManager::offerManualInputDeadline))
            if (timer != firstOffer)
                secondOffer = timer;
        QVERIFY(secondOffer);
        // The path is offered only when the second attempt's own deadline fires.
        bool offeredByTheSecond = false;
        connect(auth.get(), &SupabaseAuthManager::manualInputOfferedChanged, this,
                [&](bool offered) { offeredByTheSecond = offered && secondOffer && !secondOffer->isActive(); });
        QTRY_VERIFY_WITH_TIMEOUT(auth->isManualInputOffered(), kWorkTimeoutMs);
        QVERIFY(offeredByTheSecond);
    }

    void pressingAgainKeepsOneListener()
    {
        auto auth = make();
        auth->signInWithGoogle();
        QTRY_COMPARE_WITH_TIMEOUT(opened.size(), 1, kWorkTimeoutMs);
        const QPointer<CallbackServer> first = auth->callbackServer();
        auth->signInWithGoogle();
        QTRY_COMPARE_WITH_TIMEOUT(opened.size(), 2, kWorkTimeoutMs);
        QVERIFY(auth->callbackServer() != first.data());
        QTRY_VERIFY_WITH_TIMEOUT(!first, kWorkTimeoutMs);
        QCOMPARE(auth->findChildren<CallbackServer*>().size(), 1);
    }

    void manualCallback_data()
    {
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("loadingAfter");
        QTest::newRow("empty") << ""
                               << "Invalid callback URL. Please check the URL and try again." << false;
        QTest::newRow("not a URL") << "   "
                                   << "Invalid callback URL. Please check the URL and try again." << false;
        QTest::newRow("no code") << "http://localhost:3000/auth/callback"
                                 << "Authentication failed: " << false;
        QTest::newRow("tokens") << "http://localhost:3000/auth/callback#access_token=a&refresh_token=b"
                                << "Authentication failed: " << false;
    }
    void manualCallback()
    {
        QFETCH(QString, pasted);
        QFETCH(QString, message);
        QFETCH(bool, loadingAfter);
        auto auth = make();
        auth->handleManualCallback(pasted);
        QTRY_VERIFY_WITH_TIMEOUT(auth->errorMessage(), kWorkTimeoutMs);
        QVERIFY2(auth->errorMessage()->startsWith(message), qPrintable(*auth->errorMessage()));
        QCOMPARE(auth->isLoading(), loadingAfter);
        QVERIFY(!auth->isSignedIn());
        if (message.startsWith("Authentication failed"))
            QVERIFY(auth->isManualInputOffered());
    }

    void pastedUrlSignsIn()
    {
        auto auth = make();
        auth->signInWithGoogle();
        QTRY_VERIFY_WITH_TIMEOUT(!opened.isEmpty(), kWorkTimeoutMs);
        auth->handleManualCallback("http://localhost:3000/auth/callback?code="
                                   + approveSignInUrl(*backend, opened.last()));
        QVERIFY(auth->isLoading());
        QTRY_VERIFY_WITH_TIMEOUT(auth->isSignedIn(), kWorkTimeoutMs);
        QCOMPARE(auth->callbackServer(), nullptr);
    }

    void secondFailingCallbackKeepsTheUserSignedIn()
    {
        auto auth = make();
        signIn(*auth);
        auth->handleOAuthCallback("quorvi://auth?code=spent");
        QTRY_VERIFY_WITH_TIMEOUT(auth->errorMessage(), kWorkTimeoutMs);
        QVERIFY(auth->errorMessage()->startsWith("Authentication failed: "));
        QVERIFY(auth->isSignedIn());
        QVERIFY(auth->isManualInputOffered());
    }

    void nothingSecretIsPrinted()
    {
        {
            auto auth = make();
            signIn(*auth);
            auth->signOut();
            QTRY_VERIFY_WITH_TIMEOUT(!auth->isSignedIn(), kWorkTimeoutMs);
        }
        const QString printed = env->printed().join('\n');
        QVERIFY(!printed.contains("access-"));
        QVERIFY(!printed.contains("refresh-"));
        QVERIFY(!printed.contains(backend->anonKey));
    }
};

QTEST_MAIN(TestAuthManager)
#include "tst_auth_manager.moc"
