#pragma once

#include <QTest>
#include <memory>

#include "core/auth/SupabaseAuthManager.h"
#include "fakes/FakeAuthBackend.h"
#include "fakes/InMemorySessionStore.h"
#include "fakes/TestEnvironment.h"

namespace quorvi::testing {

// A manager wired to the stand-in backend, an in-memory store and a browser that only
// records what it was asked to open; the deadlines are short.
struct SignInTestBed {
    std::unique_ptr<TestEnvironment> env = std::make_unique<TestEnvironment>();
    std::unique_ptr<FakeAuthBackend> backend = std::make_unique<FakeAuthBackend>();
    std::shared_ptr<InMemorySessionStore> store = std::make_shared<InMemorySessionStore>();
    QList<QUrl> opened;
    bool browserAccepts = true;
    quint16 callbackPort = 0; // 0: a free one

    std::unique_ptr<SupabaseAuthManager> make(SupabaseAuthManager::SignInTimings timings = {2000, 200, 400})
    {
        if (!backend->isListening())
            backend->listen();
        SupabaseAuthManager::Dependencies d;
        d.defaults = &env->defaults();
        d.config = {backend->projectUrl(), backend->anonKey};
        d.store = store;
        d.openBrowser = [this](const QUrl& url) {
            opened << url;
            return browserAccepts;
        };
        d.timings = timings;
        d.callbackPort = callbackPort;
        return std::make_unique<SupabaseAuthManager>(std::move(d));
    }
};

} // namespace quorvi::testing
