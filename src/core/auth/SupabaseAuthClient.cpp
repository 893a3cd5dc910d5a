#include "core/auth/SupabaseAuthClient.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRandomGenerator>
#include <QTimer>
#include <QUrlQuery>
#include <limits>

#include "core/auth/AuthSessionStore.h"
#include "core/platform/Clock.h"

namespace quorvi {

namespace {
// A restored session whose access token has less than this left is refreshed first.
constexpr qint64 kExpiryMarginSeconds = 30;
// After a refresh that found no answer, the next try.
constexpr int kRefreshRetryMs = 30000;

QString base64Url(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString newCodeVerifier()
{
    QByteArray bytes(32, Qt::Uninitialized);
    QRandomGenerator::system()->generate(reinterpret_cast<quint32*>(bytes.data()),
                                         reinterpret_cast<quint32*>(bytes.data() + bytes.size()));
    return base64Url(bytes);
}

SupabaseAuthClient::Error storageError(const QString& what, const QString& detail)
{
    return {SupabaseAuthClient::Error::Kind::storage, what + QStringLiteral(": ") + detail};
}
} // namespace

SupabaseAuthClient::SupabaseAuthClient(SupabaseConfig config, std::shared_ptr<AuthSessionStore> store, QObject* parent)
    : QObject(parent)
    , m_config(std::move(config))
    , m_store(std::move(store))
    , m_network(new QNetworkAccessManager(this))
    , m_refreshTimer(new QTimer(this))
{
    m_refreshTimer->setSingleShot(true);
    connect(m_refreshTimer, &QTimer::timeout, this, &SupabaseAuthClient::refreshFromTimer);
}

SupabaseAuthClient::~SupabaseAuthClient() = default;

QString SupabaseAuthClient::codeChallenge(const QString& verifier)
{
    return base64Url(QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256));
}

QString SupabaseAuthClient::verifierKey() const
{
    return m_config.sessionStorageKey() + verifierStorageSuffix();
}

qint64 SupabaseAuthClient::nowSeconds() const
{
    return platform::Clock::current().floorUnixSeconds();
}

void SupabaseAuthClient::getOAuthSignInUrl(const QString& redirectTo,
                                           std::function<void(std::optional<QUrl>, std::optional<Error>)> done)
{
    const QString verifier = newCodeVerifier();
    QString url = m_config.authBaseUrl().toString() + QStringLiteral("/authorize?provider=google&redirect_to=")
        + QString::fromLatin1(QUrl::toPercentEncoding(redirectTo)) + QStringLiteral("&code_challenge=")
        + codeChallenge(verifier) + QStringLiteral("&code_challenge_method=s256");
    ++m_storeCallsPending;
    QPointer<SupabaseAuthClient> self(this);
    m_store->store(
        verifierKey(), verifier.toLatin1(), [self, url, done = std::move(done)](std::optional<QString> error) {
            if (self)
                --self->m_storeCallsPending;
            if (error)
                done(std::nullopt, storageError(QStringLiteral("Could not keep the sign-in verifier"), *error));
            else
                done(QUrl(url, QUrl::StrictMode), std::nullopt);
        });
}

void SupabaseAuthClient::exchangeCodeForSession(const QString& callbackUrl, SessionDone done)
{
    if (callbackUrl.contains(QStringLiteral("access_token="))) {
        done({std::nullopt,
              Error{Error::Kind::invalid,
                    QStringLiteral("This callback URL carries tokens instead of a sign-in code and is not "
                                   "accepted. Please sign in again.")}});
        return;
    }
    const QUrlQuery query(QUrl(callbackUrl).query());
    auto item = [&query](const char* name) {
        return query.queryItemValue(QLatin1String(name), QUrl::FullyDecoded)
            .replace(QLatin1Char('+'), QLatin1Char(' '));
    };
    // A refused or failed sign-in comes back with an error instead of a code; it is not
    // exchanged even when a code came along.
    QString refusal = item("error_description");
    if (refusal.isEmpty())
        refusal = item("error_code");
    if (refusal.isEmpty())
        refusal = item("error");
    if (!refusal.isEmpty()) {
        done({std::nullopt, Error{Error::Kind::invalid, refusal}});
        return;
    }
    const QString code = query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
    if (code.isEmpty()) {
        done({std::nullopt, Error{Error::Kind::invalid, QStringLiteral("The callback URL holds no sign-in code.")}});
        return;
    }
    QPointer<SupabaseAuthClient> self(this);
    m_store->retrieve(verifierKey(), [self, code, done = std::move(done)](AuthSessionStore::ReadResult read) {
        if (!self)
            return;
        if (read.error) {
            done({std::nullopt, storageError(QStringLiteral("Could not read the sign-in verifier"), *read.error)});
            return;
        }
        if (!read.data || read.data->isEmpty()) {
            done({std::nullopt,
                  Error{Error::Kind::invalid,
                        QStringLiteral("No sign-in was started on this computer for this code. Please "
                                       "sign in again.")}});
            return;
        }
        const QJsonObject body{{QStringLiteral("auth_code"), code},
                               {QStringLiteral("code_verifier"), QString::fromLatin1(*read.data)}};
        self->send("POST", QStringLiteral("/token?grant_type=pkce"), body, {}, [self, done](HttpReply reply) {
            if (!self)
                return;
            if (reply.transportError || reply.status / 100 != 2) {
                done({std::nullopt, errorFrom(reply)});
                return;
            }
            const auto session = AuthSession::fromJson(reply.body, self->nowSeconds());
            if (!session) {
                done({std::nullopt,
                      Error{Error::Kind::rejected, QStringLiteral("The sign-in reply holds no session.")}});
                return;
            }
            self->adoptSession(
                *session,
                [self, done](SessionResult result) {
                    if (self && result.session)
                        self->m_store->remove(self->verifierKey(), [](std::optional<QString>) {});
                    done(std::move(result));
                },
                Event::signedIn);
        });
    });
}

void SupabaseAuthClient::adoptSession(const AuthSession& session, SessionDone done, std::optional<Event> event)
{
    QPointer<SupabaseAuthClient> self(this);
    m_store->store(m_config.sessionStorageKey(), session.toStoredData(),
                   [self, session, done = std::move(done), event](std::optional<QString> error) {
                       if (!self)
                           return;
                       if (error) {
                           done({std::nullopt, storageError(QStringLiteral("Could not keep the session"), *error)});
                           return;
                       }
                       self->m_session = session;
                       self->scheduleRefresh();
                       done({session, std::nullopt});
                       if (event)
                           Q_EMIT self->authStateChanged(*event, session);
                   });
}

void SupabaseAuthClient::dropSession(std::function<void()> then)
{
    m_refreshTimer->stop();
    const bool hadSession = m_session.has_value();
    m_session.reset();
    QPointer<SupabaseAuthClient> self(this);
    m_store->remove(m_config.sessionStorageKey(), [self, hadSession, then = std::move(then)](std::optional<QString>) {
        if (!self)
            return;
        then();
        if (hadSession)
            Q_EMIT self->authStateChanged(Event::signedOut, std::nullopt);
    });
}

void SupabaseAuthClient::currentSession(SessionDone done)
{
    if (m_session) {
        done({m_session, std::nullopt});
        return;
    }
    QPointer<SupabaseAuthClient> self(this);
    m_store->retrieve(m_config.sessionStorageKey(), [self, done = std::move(done)](AuthSessionStore::ReadResult read) {
        if (!self)
            return;
        if (read.error) {
            done({std::nullopt, storageError(QStringLiteral("Could not read the stored session"), *read.error)});
            return;
        }
        if (!read.data) {
            done({std::nullopt, Error{Error::Kind::invalid, QStringLiteral("No session is stored.")}});
            return;
        }
        const auto stored = AuthSession::fromStoredData(*read.data);
        if (!stored) {
            // Nothing can ever use it.
            self->m_store->remove(self->m_config.sessionStorageKey(), [done](std::optional<QString>) {
                done({std::nullopt, Error{Error::Kind::invalid, QStringLiteral("The stored session is damaged.")}});
            });
            return;
        }
        self->m_session = stored;
        if (stored->secondsLeft(self->nowSeconds()) <= kExpiryMarginSeconds) {
            self->refreshSession([self, done](SessionResult result) {
                if (self && result.error && result.error->kind == Error::Kind::transient)
                    self->m_session.reset(); // kept in the store; the next start tries again
                done(std::move(result));
            });
            return;
        }
        self->scheduleRefresh();
        // The user as the backend knows it now; the stored one when it does not answer.
        self->send("GET", QStringLiteral("/user"), std::nullopt, stored->accessToken, [self, done](HttpReply reply) {
            if (!self || !self->m_session)
                return;
            if (!reply.transportError && reply.status / 100 == 2) {
                if (const auto user = AuthUserRecord::fromJson(reply.body)) {
                    AuthSession updated = *self->m_session;
                    updated.user = *user;
                    self->adoptSession(updated, std::move(done), std::nullopt);
                    return;
                }
            }
            done({self->m_session, std::nullopt});
        });
    });
}

void SupabaseAuthClient::refreshSession(SessionDone done)
{
    if (!m_session) {
        done({std::nullopt, Error{Error::Kind::invalid, QStringLiteral("No session is stored.")}});
        return;
    }
    m_refreshWaiters.append(std::move(done));
    if (m_refreshWaiters.size() > 1)
        return; // one refresh at a time: its token works only once
    QPointer<SupabaseAuthClient> self(this);
    auto finish = [self](SessionResult result) {
        if (!self)
            return;
        const QList<SessionDone> waiters = std::exchange(self->m_refreshWaiters, {});
        for (const SessionDone& waiter : waiters)
            waiter(result);
    };
    const QJsonObject body{{QStringLiteral("refresh_token"), m_session->refreshToken}};
    send("POST", QStringLiteral("/token?grant_type=refresh_token"), body, {}, [self, finish](HttpReply reply) {
        if (!self)
            return;
        if (reply.transportError || reply.status / 100 != 2) {
            const Error error = errorFrom(reply);
            if (error.kind == Error::Kind::rejected)
                self->dropSession([finish, error] { finish({std::nullopt, error}); });
            else
                finish({std::nullopt, error});
            return;
        }
        const auto session = AuthSession::fromJson(reply.body, self->nowSeconds());
        if (!session) {
            finish(
                {std::nullopt, Error{Error::Kind::transient, QStringLiteral("The refresh reply holds no session.")}});
            return;
        }
        self->adoptSession(*session, finish, Event::tokenRefreshed);
    });
}

int SupabaseAuthClient::refreshDelayMs(qint64 secondsLeft)
{
    // A minute before expiry, or half the time left when that is shorter.
    const qint64 lead = std::min<qint64>(60, std::max<qint64>(secondsLeft / 2, 0));
    const qint64 wait = std::max<qint64>(secondsLeft - lead, 0);
    // A timer waits at most about 24 days; a later expiry is refreshed then, which is harmless.
    constexpr qint64 kLongestWaitSeconds = std::numeric_limits<int>::max() / 1000;
    return int(std::min(wait, kLongestWaitSeconds) * 1000);
}

void SupabaseAuthClient::scheduleRefresh()
{
    if (!m_session)
        return;
    m_refreshTimer->start(refreshDelayMs(m_session->secondsLeft(nowSeconds())));
}

void SupabaseAuthClient::refreshFromTimer()
{
    QPointer<SupabaseAuthClient> self(this);
    refreshSession([self](SessionResult result) {
        if (self && result.error && result.error->kind != Error::Kind::rejected && self->m_session)
            self->m_refreshTimer->start(kRefreshRetryMs);
    });
}

void SupabaseAuthClient::signOut(std::function<void(std::optional<Error>)> done)
{
    if (!m_session) {
        dropSession([done = std::move(done)] { done(std::nullopt); });
        return;
    }
    QPointer<SupabaseAuthClient> self(this);
    send("POST", QStringLiteral("/logout?scope=global"), QJsonObject{}, m_session->accessToken,
         [self, done = std::move(done)](HttpReply reply) {
             if (!self)
                 return;
             const bool gone = !reply.transportError
                 && (reply.status / 100 == 2 || reply.status == 401 || reply.status == 403 || reply.status == 404);
             if (!gone) {
                 done(errorFrom(reply));
                 return;
             }
             self->dropSession([done] { done(std::nullopt); });
         });
}

void SupabaseAuthClient::send(const QByteArray& method, const QString& pathAndQuery,
                              const std::optional<QJsonObject>& body, const QString& bearer,
                              std::function<void(HttpReply)> done)
{
    QNetworkRequest request(QUrl(m_config.authBaseUrl().toString() + pathAndQuery));
    request.setTransferTimeout(m_timeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setRawHeader("apikey", m_config.anonKey.toUtf8());
    request.setRawHeader("Accept", "application/json");
    if (!bearer.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + bearer.toUtf8());
    QByteArray payload;
    if (body) {
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        payload = QJsonDocument(*body).toJson(QJsonDocument::Compact);
    }
    QNetworkReply* reply = m_network->sendCustomRequest(request, method, payload);
    // Broken off when the reply announces or delivers more than the limit, or when the
    // whole request outlasts the time-out (a reply that trickles in never goes idle).
    enum class Cut {
        none,
        tooLarge,
        tooSlow
    };
    auto cut = std::make_shared<Cut>(Cut::none);
    auto breakOff = [reply, cut](Cut why) {
        if (*cut == Cut::none) {
            *cut = why;
            reply->abort();
        }
    };
    const qint64 limit = m_maxReplyBytes;
    connect(reply, &QNetworkReply::metaDataChanged, this, [reply, limit, breakOff] {
        if (reply->header(QNetworkRequest::ContentLengthHeader).toLongLong() > limit)
            breakOff(Cut::tooLarge);
    });
    connect(reply, &QNetworkReply::readyRead, this, [reply, limit, breakOff] {
        if (reply->bytesAvailable() > limit)
            breakOff(Cut::tooLarge);
    });
    auto* deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, reply, [breakOff] { breakOff(Cut::tooSlow); });
    deadline->start(m_timeoutMs);
    connect(reply, &QNetworkReply::finished, this, [reply, cut, done = std::move(done)] {
        reply->deleteLater();
        HttpReply result;
        if (*cut == Cut::tooLarge) {
            result.transportError = QStringLiteral("The sign-in service's reply was too large.");
            done(result);
            return;
        }
        if (*cut == Cut::tooSlow) {
            result.transportError = QStringLiteral("The request timed out.");
            done(result);
            return;
        }
        result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QByteArray bytes = reply->readAll();
        result.body = QJsonDocument::fromJson(bytes).object();
        if (reply->error() == QNetworkReply::OperationCanceledError || reply->error() == QNetworkReply::TimeoutError)
            result.transportError = QStringLiteral("The request timed out.");
        else if (result.status == 0)
            result.transportError = reply->errorString();
        done(result);
    });
}

SupabaseAuthClient::Error SupabaseAuthClient::errorFrom(const HttpReply& reply)
{
    if (reply.transportError)
        return {Error::Kind::transient, *reply.transportError};
    QString description;
    for (const char* field : {"error_description", "msg", "message", "error"}) {
        const QJsonValue value = reply.body.value(QLatin1String(field));
        if (value.isString() && !value.toString().isEmpty()) {
            description = value.toString();
            break;
        }
    }
    if (description.isEmpty())
        description = QStringLiteral("The sign-in service answered with status %1.").arg(reply.status);
    const bool transient = reply.status >= 500 || reply.status == 408 || reply.status == 429 || reply.status < 400;
    return {transient ? Error::Kind::transient : Error::Kind::rejected, description};
}

} // namespace quorvi
