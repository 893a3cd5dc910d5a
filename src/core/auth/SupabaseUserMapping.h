#pragma once

#include "core/auth/AuthSession.h"
#include "core/auth/SupabaseUser.h"

namespace quorvi {

// The signed-in user as the program shows it: the id in upper case, the e-mail or the
// empty text, the name from "name" or else "full_name", the avatar from "avatar_url" (each
// only when it is a JSON string), the provider "google", and the creation time standing in
// for a missing last sign-in.
SupabaseUser mapSupabaseUser(const AuthUserRecord& user);

} // namespace quorvi
