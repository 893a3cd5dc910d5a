#pragma once

#include <QUrlQuery>

#include "core/auth/SupabaseAuthClient.h"
#include "core/auth/SupabaseConfig.h"
#include "fakes/FakeAuthBackend.h"

namespace quorvi::testing {

inline SupabaseConfig configFor(const FakeAuthBackend& backend)
{
    return SupabaseConfig{backend.projectUrl(), backend.anonKey};
}

// The code the approval page would hand out for a sign-in URL.
inline QString approveSignInUrl(FakeAuthBackend& backend, const QUrl& signInUrl)
{
    return backend.approve(QUrlQuery(signInUrl).queryItemValue(QStringLiteral("code_challenge")));
}

} // namespace quorvi::testing
