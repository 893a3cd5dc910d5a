#include "core/auth/SupabaseUserMapping.h"

namespace quorvi {

namespace {
std::optional<QString> metadataText(const QJsonObject& metadata, const char* key)
{
    const QJsonValue value = metadata.value(QLatin1String(key));
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}
} // namespace

SupabaseUser mapSupabaseUser(const AuthUserRecord& user)
{
    SupabaseUser mapped;
    mapped.id = user.id.toUpper();
    mapped.email = user.email.value_or(QString());
    mapped.name = metadataText(user.userMetadata, "name");
    if (!mapped.name)
        mapped.name = metadataText(user.userMetadata, "full_name");
    mapped.avatarUrl = metadataText(user.userMetadata, "avatar_url");
    mapped.provider = QStringLiteral("google");
    mapped.createdAt = user.createdAt;
    mapped.lastSignInAt = user.lastSignInAt.value_or(user.createdAt);
    return mapped;
}

} // namespace quorvi
