#include "core/auth/AuthSession.h"

#include <QDateTime>
#include <QJsonDocument>
#include <limits>

#include "core/models/SaturatingMath.h"

namespace quorvi {

namespace {
std::optional<Timestamp> parseTime(const QJsonValue& value)
{
    if (!value.isString())
        return std::nullopt;
    const QDateTime time = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    if (!time.isValid())
        return std::nullopt;
    return Timestamp::fromDateTime(time);
}

QString timeText(Timestamp time)
{
    return time.toDateTime().toUTC().toString(Qt::ISODateWithMs);
}
} // namespace

std::optional<AuthUserRecord> AuthUserRecord::fromJson(const QJsonObject& object)
{
    const QString id = object.value(QStringLiteral("id")).toString();
    if (id.isEmpty())
        return std::nullopt;
    AuthUserRecord user;
    user.id = id;
    const QJsonValue email = object.value(QStringLiteral("email"));
    if (email.isString() && !email.toString().isEmpty())
        user.email = email.toString();
    user.userMetadata = object.value(QStringLiteral("user_metadata")).toObject();
    user.createdAt = parseTime(object.value(QStringLiteral("created_at"))).value_or(Timestamp());
    user.lastSignInAt = parseTime(object.value(QStringLiteral("last_sign_in_at")));
    return user;
}

QJsonObject AuthUserRecord::toJson() const
{
    QJsonObject object{{QStringLiteral("id"), id},
                       {QStringLiteral("user_metadata"), userMetadata},
                       {QStringLiteral("created_at"), timeText(createdAt)}};
    if (email)
        object.insert(QStringLiteral("email"), *email);
    if (lastSignInAt)
        object.insert(QStringLiteral("last_sign_in_at"), timeText(*lastSignInAt));
    return object;
}

std::optional<AuthSession> AuthSession::fromJson(const QJsonObject& object, qint64 nowSeconds)
{
    AuthSession session;
    session.accessToken = object.value(QStringLiteral("access_token")).toString();
    session.refreshToken = object.value(QStringLiteral("refresh_token")).toString();
    session.tokenType = object.value(QStringLiteral("token_type")).toString(QStringLiteral("bearer"));
    const auto user = AuthUserRecord::fromJson(object.value(QStringLiteral("user")).toObject());
    if (session.accessToken.isEmpty() || session.refreshToken.isEmpty() || !user)
        return std::nullopt;
    session.user = *user;
    if (object.contains(QStringLiteral("expires_at")))
        session.expiresAt = object.value(QStringLiteral("expires_at")).toInteger();
    else
        session.expiresAt = saturatingAdd(nowSeconds, object.value(QStringLiteral("expires_in")).toInteger(3600));
    return session;
}

qint64 AuthSession::secondsLeft(qint64 nowSeconds) const
{
    return saturatingSubtract(expiresAt, nowSeconds);
}

QByteArray AuthSession::toStoredData() const
{
    const QJsonObject object{{QStringLiteral("access_token"), accessToken},
                             {QStringLiteral("refresh_token"), refreshToken},
                             {QStringLiteral("token_type"), tokenType},
                             {QStringLiteral("expires_at"), expiresAt},
                             {QStringLiteral("user"), user.toJson()}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<AuthSession> AuthSession::fromStoredData(const QByteArray& data)
{
    const QJsonDocument document = QJsonDocument::fromJson(data);
    if (!document.isObject() || !document.object().contains(QStringLiteral("expires_at")))
        return std::nullopt;
    return fromJson(document.object(), 0);
}

} // namespace quorvi
