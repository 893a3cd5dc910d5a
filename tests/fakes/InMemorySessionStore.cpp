#include "fakes/InMemorySessionStore.h"

namespace quorvi::testing {

void InMemorySessionStore::store(const QString& key, const QByteArray& data, Done done)
{
    if (hangOnStore)
        return;
    if (failure) {
        done(failure);
        return;
    }
    items.insert(key, data);
    done(std::nullopt);
}

void InMemorySessionStore::retrieve(const QString& key, std::function<void(ReadResult)> done)
{
    if (failure) {
        done({std::nullopt, failure});
        return;
    }
    const auto found = items.constFind(key);
    done({found == items.constEnd() ? std::nullopt : std::optional<QByteArray>(*found), std::nullopt});
}

void InMemorySessionStore::remove(const QString& key, Done done)
{
    if (failure) {
        done(failure);
        return;
    }
    items.remove(key);
    done(std::nullopt);
}

} // namespace quorvi::testing
