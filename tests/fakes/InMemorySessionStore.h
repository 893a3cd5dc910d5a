#pragma once

#include <QHash>
#include <optional>

#include "core/auth/AuthSessionStore.h"

namespace quorvi::testing {

// The session store kept in memory, with a scriptable failure.
class InMemorySessionStore : public AuthSessionStore {
public:
    void store(const QString& key, const QByteArray& data, Done done) override;
    void retrieve(const QString& key, std::function<void(ReadResult)> done) override;
    void remove(const QString& key, Done done) override;

    QHash<QString, QByteArray> items;
    // Every operation fails with this text while it is set.
    std::optional<QString> failure;
    // Store calls never answer while set (a hanging keychain).
    bool hangOnStore = false;
};

} // namespace quorvi::testing
