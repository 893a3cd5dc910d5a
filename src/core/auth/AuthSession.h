#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <optional>

#include "core/models/Timestamp.h"

namespace quorvi {

// The backend's user as it comes with a session.
struct AuthUserRecord {
    QString id;
    std::optional<QString> email;
    QJsonObject userMetadata;
    Timestamp createdAt;
    std::optional<Timestamp> lastSignInAt;

    // From the backend's user object; nothing when it has no id.
    static std::optional<AuthUserRecord> fromJson(const QJsonObject& object);
    QJsonObject toJson() const;
};

// A signed-in session: the token pair, when the access token expires, and its user.
struct AuthSession {
    QString accessToken;
    QString refreshToken;
    QString tokenType;
    qint64 expiresAt = 0; // seconds since 1970
    AuthUserRecord user;

    // Seconds from now until the access token expires (negative once it has), held at the
    // ends of the 64-bit range: stored and received times can hold any value.
    qint64 secondsLeft(qint64 nowSeconds) const;

    // From a token reply or a stored session; nothing when a token or the user is missing.
    static std::optional<AuthSession> fromJson(const QJsonObject& object, qint64 nowSeconds);
    QByteArray toStoredData() const;
    static std::optional<AuthSession> fromStoredData(const QByteArray& data);
};

} // namespace quorvi
