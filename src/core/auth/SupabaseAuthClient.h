#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

#include "core/auth/AuthSession.h"
#include "core/auth/SupabaseConfig.h"

class QNetworkAccessManager;
class QTimer;

namespace quorvi {

class AuthSessionStore;

// A small client of the backend's authentication REST API ("<project URL>/auth/v1", the
// "apikey" header on every call), for the PKCE sign-in only. It keeps the session in the
// session store under SupabaseConfig::sessionStorageKey(), refreshes the access token before
// it expires (storing the new pair each time, since a refresh token works once) and tells of
// sign-in, sign-out and refresh through authStateChanged. Used on the GUI thread.
class SupabaseAuthClient : public QObject {
    Q_OBJECT
public:
    enum class Event {
        signedIn,
        signedOut,
        tokenRefreshed
    };

    struct Error {
        enum class Kind {
            rejected,  // the backend refused (a bad code, a used or revoked refresh token)
            transient, // no answer, a time-out, a server failure: worth trying again later
            invalid,   // a callback URL that cannot be used
            storage,   // the session store failed
        };
        Kind kind;
        QString description;
    };
    struct SessionResult {
        std::optional<AuthSession> session;
        std::optional<Error> error;
    };
    using SessionDone = std::function<void(SessionResult)>;

    SupabaseAuthClient(SupabaseConfig config, std::shared_ptr<AuthSessionStore> store, QObject* parent = nullptr);
    ~SupabaseAuthClient() override;

    // The most a reply may hold; a larger one is broken off.
    static constexpr qint64 kDefaultMaxReplyBytes = 32LL * 1024 * 1024;

    // The time-out of every request (15 s unless changed): the whole request, however the
    // reply trickles in, ends by then.
    void setRequestTimeout(int milliseconds) { m_timeoutMs = milliseconds; }
    // The reply size limit (tests lower it).
    void setMaxReplyBytes(qint64 bytes) { m_maxReplyBytes = bytes; }

    // Builds the Google sign-in URL for the redirect. A fresh code verifier from the system's
    // secure random generator is stored under the session key + "-code-verifier" first;
    // the URL carries only its S256 challenge.
    void getOAuthSignInUrl(const QString& redirectTo,
                           std::function<void(std::optional<QUrl>, std::optional<Error>)> done);

    // Exchanges the "code" of a callback URL, with the stored verifier, for a session and
    // stores it. A callback that carries tokens instead of a code is refused.
    void exchangeCodeForSession(const QString& callbackUrl, SessionDone done);

    // The session in use, else the stored one: refreshed first when its access token is
    // about to expire, its user read afresh from the backend when it answers. A stored
    // session is removed only when the backend rejects its refresh token.
    void currentSession(SessionDone done);

    // Ends the session on every device of the user ("scope=global") and removes it from the
    // store. 401, 403 and 404 mean the backend holds no such session: signed out as well.
    void signOut(std::function<void(std::optional<Error>)> done);

    // Trades the refresh token for a new pair now.
    void refreshSession(SessionDone done);

    const std::optional<AuthSession>& session() const { return m_session; }
    // A call to the session store (the keychain) has not come back yet: a locked keychain
    // whose prompt nobody answers keeps it waiting.
    bool isWaitingForStore() const { return m_storeCallsPending > 0; }

    // How long to wait before refreshing an access token with the given seconds left: a
    // minute before it expires (half the time left when that is shorter), never negative
    // and never past what a timer can wait.
    static int refreshDelayMs(qint64 secondsLeft);

    // The S256 challenge of a verifier: base64url(SHA-256(verifier)) without padding.
    static QString codeChallenge(const QString& verifier);
    static QString verifierStorageSuffix() { return QStringLiteral("-code-verifier"); }

Q_SIGNALS:
    void authStateChanged(quorvi::SupabaseAuthClient::Event event, std::optional<quorvi::AuthSession> session);

private:
    struct HttpReply {
        int status = 0;
        QJsonObject body;
        std::optional<QString> transportError;
    };
    void send(const QByteArray& method, const QString& pathAndQuery, const std::optional<QJsonObject>& body,
              const QString& bearer, std::function<void(HttpReply)> done);
    static Error errorFrom(const HttpReply& reply);
    void adoptSession(const AuthSession& session, SessionDone done, std::optional<Event> event);
    void dropSession(std::function<void()> then);
    void scheduleRefresh();
    void refreshFromTimer();
    QString verifierKey() const;
    qint64 nowSeconds() const;

    SupabaseConfig m_config;
    std::shared_ptr<AuthSessionStore> m_store;
    QNetworkAccessManager* m_network = nullptr;
    QTimer* m_refreshTimer = nullptr;
    int m_timeoutMs = 15000;
    qint64 m_maxReplyBytes = kDefaultMaxReplyBytes;
    int m_storeCallsPending = 0;
    std::optional<AuthSession> m_session;
    QList<SessionDone> m_refreshWaiters; // callers waiting for the refresh in flight
};

} // namespace quorvi
