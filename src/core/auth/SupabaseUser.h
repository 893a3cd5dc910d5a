#pragma once

#include <QString>
#include <optional>

#include "core/models/Timestamp.h"

namespace quorvi {

// The signed-in user.
struct SupabaseUser {
    QString id;
    QString email;
    std::optional<QString> name;
    std::optional<QString> avatarUrl;
    QString provider;
    std::optional<Timestamp> createdAt;
    std::optional<Timestamp> lastSignInAt;

    bool operator==(const SupabaseUser&) const = default;
};

} // namespace quorvi
