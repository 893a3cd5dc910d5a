#pragma once

#include "core/auth/AuthSessionStore.h"

namespace quorvi {

// The session store in the system keychain (Secret Service on Linux, Keychain on macOS):
// one item per key, the key as the item's account, under the program's own service. The
// library's plain-text fallback is never used: without a keychain every operation fails.
class KeychainAuthStorage : public AuthSessionStore {
public:
    static const QString serviceName;

    // A store under another service name (tests keep their items apart).
    explicit KeychainAuthStorage(QString service = serviceName);

    void store(const QString& key, const QByteArray& data, Done done) override;
    void retrieve(const QString& key, std::function<void(ReadResult)> done) override;
    void remove(const QString& key, Done done) override;

private:
    QString m_service;
};

} // namespace quorvi
