#pragma once

#include <QString>
#include <QUrl>

namespace quorvi {

namespace platform {
class UserDefaults;
}

// The hosted backend's project URL and public key, read once at start. The key is handed
// to the backend client unchanged and never printed or shown.
struct SupabaseConfig {
    QString url;
    QString anonKey;

    // Where the browser is sent back after signing in; the callback server listens there.
    // The port and path are named here only; everything else derives from them.
    static constexpr quint16 callbackPort = 3000;
    static const QString callbackPath; // "/auth/callback"
    static const QString redirectURL;  // http://localhost:3000/auth/callback
    // The callback origin ("http://localhost:<port>") and redirect URL for a listener on
    // another port (tests pick a free one).
    static QString callbackOrigin(quint16 port);
    static QString redirectUrlForPort(quint16 port);

    // The project URL is set, is not the placeholder and is a usable URL: HTTPS, or plain
    // HTTP to this machine only (a local stand-in backend), so tokens never travel in clear.
    bool isConfigured() const;

    // "<project URL>/auth/v1".
    QUrl authBaseUrl() const;
    // The session's key in the session store: "sb-" + the first label of the project
    // URL's host + "-auth-token".
    QString sessionStorageKey() const;

    // The settings file's "supabase" group ("url", "anonKey"); the environment variables
    // QUORVI_SUPABASE_URL and QUORVI_SUPABASE_ANON_KEY take precedence.
    static SupabaseConfig load(const platform::UserDefaults& defaults);
};

} // namespace quorvi
