#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

namespace quorvi {

// Where the backend client keeps the sign-in session and the code verifier of a running
// sign-in, under keys that the client chooses. Every operation finishes through its
// callback on the GUI thread, possibly before the call returns.
class AuthSessionStore {
public:
    struct ReadResult {
        std::optional<QByteArray> data; // nothing when the key holds nothing
        std::optional<QString> error;   // set when the store could not be read
    };
    using Done = std::function<void(std::optional<QString> error)>;

    virtual ~AuthSessionStore() = default;

    // Stores the data under the key, replacing what was there.
    virtual void store(const QString& key, const QByteArray& data, Done done) = 0;
    virtual void retrieve(const QString& key, std::function<void(ReadResult)> done) = 0;
    // Removes the key; a key that holds nothing counts as removed.
    virtual void remove(const QString& key, Done done) = 0;
};

} // namespace quorvi
