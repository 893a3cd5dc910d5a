#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>
#include <limits>

#include "AuthTestSupport.h"
#include "core/auth/SupabaseAuthClient.h"
#include "fakes/FakeAuthBackend.h"
#include "fakes/InMemorySessionStore.h"
#include "fakes/WaitBounds.h"

using namespace quorvi;
using namespace quorvi::testing;

using Kind = SupabaseAuthClient::Error::Kind;
Q_DECLARE_METATYPE(Kind)

class TestAuthClient : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeAuthBackend> backend;
    std::shared_ptr<InMemorySessionStore> store;
    std::unique_ptr<SupabaseAuthClient> client;
    QString sessionKey;

    QUrl signInUrl()
    {
        std::optional<QUrl> url;
        client->getOAuthSignInUrl(SupabaseConfig::redirectURL,
                                  [&](std::optional<QUrl> u, std::optional<SupabaseAuthClient::Error>) { url = u; });
        return url.value_or(QUrl());
    }
    SupabaseAuthClient::SessionResult wait(const std::function<void(SupabaseAuthClient::SessionDone)>& call)
    {
        std::optional<SupabaseAuthClient::SessionResult> result;
        call([&](SupabaseAuthClient::SessionResult r) { result = r; });
        if (!QTest::qWaitFor([&] { return result.has_value(); }, kWorkTimeoutMs))
            return {std::nullopt, SupabaseAuthClient::Error{Kind::transient, "test waited in vain"}};
        return *result;
    }
    SupabaseAuthClient::SessionResult signIn()
    {
        const QUrl url = signInUrl();
        const QString code = approveSignInUrl(*backend, url);
        return wait(
            [&](auto done) { client->exchangeCodeForSession(SupabaseConfig::redirectURL + "?code=" + code, done); });
    }
    std::optional<AuthSession> stored() const
    {
        return store->items.contains(sessionKey) ? AuthSession::fromStoredData(store->items.value(sessionKey))
                                                 : std::nullopt;
    }

private Q_SLOTS:
    void init()
    {
        backend = std::make_unique<FakeAuthBackend>();
        QVERIFY(backend->listen());
        store = std::make_shared<InMemorySessionStore>();
        client = std::make_unique<SupabaseAuthClient>(configFor(*backend), store);
        client->setRequestTimeout(kWorkTimeoutMs); // a request the test lets through always ends in time
        sessionKey = configFor(*backend).sessionStorageKey();
    }
    void cleanup()
    {
        client.reset();
        backend.reset();
    }

    void signInUrlCarriesOnlyTheChallengeOfTheStoredVerifier()
    {
        const QUrl url = signInUrl();
        QCOMPARE(sessionKey, "sb-127-auth-token");
        const QByteArray verifier = store->items.value(sessionKey + "-code-verifier");
        QCOMPARE(verifier.size(), 43); // 32 random bytes in base64url
        QVERIFY(!url.toString().contains(QString::fromLatin1(verifier)));
        const QUrlQuery query(url);
        QCOMPARE(url.path(), "/auth/v1/authorize");
        QCOMPARE(query.queryItemValue("provider"), "google");
        QCOMPARE(query.queryItemValue("redirect_to", QUrl::FullyDecoded), SupabaseConfig::redirectURL);
        QCOMPARE(query.queryItemValue("code_challenge_method"), "s256");
        QCOMPARE(query.queryItemValue("code_challenge"),
                 SupabaseAuthClient::codeChallenge(QString::fromLatin1(verifier)));
        // SHA-256 of the verifier's characters in unpadded base64url, worked out elsewhere.
        QCOMPARE(SupabaseAuthClient::codeChallenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWyEjXcM"),
                 "sUdLRdRCtarS94sp8rgS5GeJDatTd-1c8oLeOlgpurs");
        // Every attempt has a verifier of its own.
        signInUrl();
        QVERIFY(store->items.value(sessionKey + "-code-verifier") != verifier);
    }

    void pkceRoundTripStoresTheSession()
    {
        QSignalSpy events(client.get(), &SupabaseAuthClient::authStateChanged);
        const auto result = signIn();
        QVERIFY2(result.session, qPrintable(result.error ? result.error->description : QString()));
        QCOMPARE(result.session->user.email, std::optional<QString>("ada@example.org"));
        QVERIFY(backend->isValidAccessToken(result.session->accessToken));
        QCOMPARE(stored()->refreshToken, result.session->refreshToken);
        QVERIFY(!store->items.contains(sessionKey + "-code-verifier")); // used up
        QCOMPARE(events.size(), 1);
        QCOMPARE(events.first().first().value<SupabaseAuthClient::Event>(), SupabaseAuthClient::Event::signedIn);
        for (const auto& request : backend->requests())
            QCOMPARE(request.headers.value("apikey"), QByteArray("fake-anon-key"));
    }

    void exchangeFailures_data()
    {
        QTest::addColumn<QString>("callback");
        QTest::addColumn<bool>("withVerifier");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("contains");
        QTest::newRow("tokens instead of a code")
            << SupabaseConfig::redirectURL + "#access_token=stolen&refresh_token=r" << true << Kind::invalid
            << "tokens";
        QTest::newRow("tokens in the query")
            << SupabaseConfig::redirectURL + "?access_token=x&code=c" << true << Kind::invalid << "tokens";
        QTest::newRow("no code") << SupabaseConfig::redirectURL << true << Kind::invalid << "no sign-in code";
        QTest::newRow("error redirect") << SupabaseConfig::redirectURL
                + "?error=access_denied&error_description=User+denied"
                                        << true << Kind::invalid << "User denied";
        QTest::newRow("unknown code") << SupabaseConfig::redirectURL + "?code=forged" << true << Kind::rejected
                                      << "flow state";
        QTest::newRow("no sign-in started")
            << SupabaseConfig::redirectURL + "?code=any" << false << Kind::invalid << "No sign-in";
    }
    void exchangeFailures()
    {
        QFETCH(QString, callback);
        QFETCH(bool, withVerifier);
        QFETCH(Kind, kind);
        QFETCH(QString, contains);
        if (withVerifier)
            signInUrl();
        const auto result = wait([&](auto done) { client->exchangeCodeForSession(callback, done); });
        QVERIFY(!result.session);
        QCOMPARE(result.error->kind, kind);
        QVERIFY2(result.error->description.contains(contains), qPrintable(result.error->description));
        QVERIFY(!stored());
    }

    void codeFromAnotherVerifierIsRefused()
    {
        // A code approved for someone else's challenge fails S256(verifier) == challenge.
        signInUrl();
        const QString code = backend->approve(SupabaseAuthClient::codeChallenge("someone-elses-verifier"));
        const auto result = wait([&](auto done) {
            client->exchangeCodeForSession("http://localhost:3000/auth/callback?code=" + code, done);
        });
        QVERIFY(!result.session);
        QVERIFY(result.error->description.contains("code challenge does not match"));
    }

    void wrongApiKeyIsRefused()
    {
        SupabaseConfig config = configFor(*backend);
        config.anonKey = "wrong";
        client = std::make_unique<SupabaseAuthClient>(config, store);
        const auto result = signIn();
        QVERIFY(!result.session);
        QCOMPARE(result.error->description, "Invalid API key");
    }

    void refreshRotatesAndStoresThePairEveryTime()
    {
        QVERIFY(signIn().session);
        const AuthSession first = *client->session();
        QSignalSpy events(client.get(), &SupabaseAuthClient::authStateChanged);
        const auto second = wait([&](auto done) { client->refreshSession(done); });
        QVERIFY(second.session);
        QVERIFY(second.session->refreshToken != first.refreshToken);
        QCOMPARE(stored()->refreshToken, second.session->refreshToken);
        QCOMPARE(events.first().first().value<SupabaseAuthClient::Event>(), SupabaseAuthClient::Event::tokenRefreshed);
        // The old refresh token is spent: a client restored from the store uses the new one.
        auto restored = std::make_unique<SupabaseAuthClient>(configFor(*backend), store);
        const auto third = wait([&](auto done) { restored->refreshSession(done); });
        QVERIFY(!third.session); // it has not read the store yet
        QVERIFY(wait([&](auto done) { restored->currentSession(done); }).session);
        QVERIFY(wait([&](auto done) { restored->refreshSession(done); }).session);
    }

    void refreshHappensBeforeTheAccessTokenExpires()
    {
        backend->expiresIn = 2;
        QVERIFY(signIn().session);
        const QString firstRefresh = client->session()->refreshToken;
        QTRY_VERIFY_WITH_TIMEOUT(client->session() && client->session()->refreshToken != firstRefresh, kWorkTimeoutMs);
        QCOMPARE(stored()->refreshToken, client->session()->refreshToken);
        QVERIFY(backend->count("/auth/v1/token") >= 2);
    }

    void restoreRefreshesAnExpiredSessionAndKeepsItOnTransientFailure_data()
    {
        QTest::addColumn<std::optional<int>>("status");
        QTest::addColumn<bool>("kept");
        QTest::newRow("server failure") << std::optional<int>(503) << true;
        QTest::newRow("dropped connection") << std::optional<int>() << true;
        QTest::newRow("rate limited") << std::optional<int>(429) << true;
        QTest::newRow("invalid grant") << std::optional<int>(400) << false;
    }
    void restoreRefreshesAnExpiredSessionAndKeepsItOnTransientFailure()
    {
        QFETCH(std::optional<int>, status);
        QFETCH(bool, kept);
        backend->expiresIn = 10; // within the margin: a restore refreshes first
        QVERIFY(signIn().session);
        const QByteArray before = store->items.value(sessionKey);
        FakeAuthBackend::Failure failure;
        failure.status = status;
        failure.times = 3;
        if (status == 400)
            failure.body = R"({"error":"invalid_grant","error_description":"Invalid Refresh Token: Already Used"})";
        backend->failNext("/auth/v1/token", failure);
        auto restored = std::make_unique<SupabaseAuthClient>(configFor(*backend), store);
        QSignalSpy events(restored.get(), &SupabaseAuthClient::authStateChanged);
        const auto result = wait([&](auto done) { restored->currentSession(done); });
        QVERIFY(!result.session);
        QCOMPARE(result.error->kind, kept ? Kind::transient : Kind::rejected);
        QCOMPARE(store->items.contains(sessionKey), kept);
        if (kept)
            QCOMPARE(store->items.value(sessionKey), before);
        else
            QCOMPARE(events.last().first().value<SupabaseAuthClient::Event>(), SupabaseAuthClient::Event::signedOut);
    }

    void slowBackendCountsAsTransient()
    {
        backend->expiresIn = 10;
        QVERIFY(signIn().session);
        backend->setDelay("/auth/v1/token", 3000);
        auto restored = std::make_unique<SupabaseAuthClient>(configFor(*backend), store);
        restored->setRequestTimeout(300);
        const auto result = wait([&](auto done) { restored->currentSession(done); });
        QCOMPARE(result.error->kind, Kind::transient);
        QVERIFY(store->items.contains(sessionKey));
    }

    void oversizedAndTricklingRepliesAreCut_data()
    {
        QTest::addColumn<int>("dripMs");
        QTest::addColumn<qint64>("maxBytes");
        QTest::addColumn<QString>("description");
        QTest::newRow("larger than the limit") << 0 << qint64(1024) << "The sign-in service's reply was too large.";
        QTest::newRow("trickling past the time-out")
            << 40 << SupabaseAuthClient::kDefaultMaxReplyBytes << "The request timed out.";
    }
    void oversizedAndTricklingRepliesAreCut()
    {
        QFETCH(int, dripMs);
        QFETCH(qint64, maxBytes);
        QFETCH(QString, description);
        client->setMaxReplyBytes(maxBytes);
        client->setRequestTimeout(600); // each dripped byte keeps the transfer from going idle
        const QUrl url = signInUrl();
        const QString code = approveSignInUrl(*backend, url);
        FakeAuthBackend::Failure reply;
        reply.status = 200;
        reply.body = "{\"pad\":\"" + QByteArray(4096, 'x') + "\"}";
        reply.dripMs = dripMs;
        backend->failNext("/auth/v1/token", reply);
        const auto result = wait(
            [&](auto done) { client->exchangeCodeForSession(SupabaseConfig::redirectURL + "?code=" + code, done); });
        QVERIFY(!result.session);
        QCOMPARE(result.error->kind, Kind::transient);
        QCOMPARE(result.error->description, description);
        QVERIFY(!stored());
    }

    void sessionTimesSaturate()
    {
        constexpr qint64 kMax = std::numeric_limits<qint64>::max();
        constexpr qint64 kMin = std::numeric_limits<qint64>::min();
        const QJsonObject user{{"id", "u"}};
        const auto far = AuthSession::fromJson(
            {{"access_token", "a"}, {"refresh_token", "r"}, {"expires_in", 9223372036000000000LL}, {"user", user}},
            1'760'000'000);
        QCOMPARE(far->expiresAt, kMax);
        QCOMPARE(far->secondsLeft(-5), kMax);
        AuthSession past = *far;
        past.expiresAt = kMin;
        QCOMPARE(past.secondsLeft(1'760'000'000), kMin);
        QVERIFY(AuthSession::fromStoredData(past.toStoredData()));

        // Refresh delays stay within what a timer can wait.
        const int longest = std::numeric_limits<int>::max() / 1000 * 1000;
        const QList<std::pair<qint64, int>> delays{
            {kMin, 0}, {-5, 0}, {0, 0}, {10, 5000}, {120, 60000}, {qint64(1e17), longest}, {kMax, longest}};
        for (const auto& [left, delay] : delays)
            QCOMPARE(SupabaseAuthClient::refreshDelayMs(left), delay);
    }

    void storedSessionFromTheFarPastIsRefreshedFirst()
    {
        QVERIFY(signIn().session);
        AuthSession session = *stored();
        session.expiresAt = std::numeric_limits<qint64>::min();
        store->items.insert(sessionKey, session.toStoredData());
        const int refreshesBefore = backend->count("/auth/v1/token");
        auto restored = std::make_unique<SupabaseAuthClient>(configFor(*backend), store);
        const auto result = wait([&](auto done) { restored->currentSession(done); });
        QVERIFY(result.session);
        QCOMPARE(backend->count("/auth/v1/token"), refreshesBefore + 1);
        QVERIFY(result.session->secondsLeft(QDateTime::currentSecsSinceEpoch()) > 60);
    }

    void restoreReadsTheUserAfresh()
    {
        QVERIFY(signIn().session);
        backend->user["email"] = "ada@new.example";
        auto restored = std::make_unique<SupabaseAuthClient>(configFor(*backend), store);
        const auto result = wait([&](auto done) { restored->currentSession(done); });
        QCOMPARE(result.session->user.email, std::optional<QString>("ada@new.example"));
        QCOMPARE(backend->count("/auth/v1/user"), 1);
        QCOMPARE(backend->requests().last().headers.value("authorization"),
                 "Bearer " + result.session->accessToken.toUtf8());
    }

    void noStoredSession()
    {
        const auto result = wait([&](auto done) { client->currentSession(done); });
        QVERIFY(!result.session);
        QVERIFY(!result.error->description.isEmpty());
        store->items.insert(sessionKey, "not json");
        const auto damaged = wait([&](auto done) { client->currentSession(done); });
        QVERIFY(!damaged.session);
        QVERIFY(!store->items.contains(sessionKey));
    }

    void signOut_data()
    {
        QTest::addColumn<std::optional<int>>("status");
        QTest::addColumn<bool>("signedOut");
        QTest::newRow("ended") << std::optional<int>() << true;
        QTest::newRow("401") << std::optional<int>(401) << true;
        QTest::newRow("403") << std::optional<int>(403) << true;
        QTest::newRow("404") << std::optional<int>(404) << true;
        QTest::newRow("500") << std::optional<int>(500) << false;
        QTest::newRow("dropped") << std::optional<int>(0) << false;
    }
    void signOut()
    {
        QFETCH(std::optional<int>, status);
        QFETCH(bool, signedOut);
        QVERIFY(signIn().session);
        const QString token = client->session()->accessToken;
        if (status) {
            FakeAuthBackend::Failure failure;
            failure.status = *status == 0 ? std::nullopt : status;
            failure.body = R"({"msg":"scripted"})";
            failure.times = 3;
            backend->failNext("/auth/v1/logout", failure);
        }
        std::optional<std::optional<SupabaseAuthClient::Error>> result;
        client->signOut([&](std::optional<SupabaseAuthClient::Error> e) { result = e; });
        QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), kWorkTimeoutMs);
        QCOMPARE(!result->has_value(), signedOut);
        QCOMPARE(store->items.contains(sessionKey), !signedOut);
        QCOMPARE(client->session().has_value(), !signedOut);
        const auto logout = backend->requests().last();
        QCOMPARE(logout.target, "/auth/v1/logout?scope=global");
        QCOMPARE(logout.headers.value("authorization"), "Bearer " + token.toUtf8());
        if (!status)
            QVERIFY(!backend->isValidAccessToken(token));
    }
};

QTEST_MAIN(TestAuthClient)
#include "tst_auth_client.moc"
