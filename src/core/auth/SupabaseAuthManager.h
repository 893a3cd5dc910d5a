#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

#include "core/auth/CallbackServer.h"
#include "core/auth/SupabaseConfig.h"
#include "core/auth/SupabaseUser.h"

namespace quorvi {

namespace platform {
class UserDefaults;
}
class AuthSessionStore;
class SupabaseAuthClient;
struct AuthSession;

// The one authentication manager of the program, shared by every window. It publishes
// whether a user is signed in; the root flow of each window, the top bar and the sign-in
// view follow it. (The onboarding flag belongs to the root flow, which drops it when the
// manager reports a sign-out through the program.)
//
// On creation it runs the one-time keychain clean-up and, when the backend is configured,
// restores the stored session on the event loop's next turn.
// The Google sign-in opens the browser on the backend's sign-in page and waits for the
// redirect on the loopback callback server, a quorvi://auth URL or a pasted URL. When the
// callback server cannot listen (another program holds its port), the browser still opens
// and the sign-in goes on by the pasted URL, the reason on screen.
class SupabaseAuthManager : public QObject {
    Q_OBJECT
public:
    // The object names of an attempt's two deadline timers, children of the manager from
    // the browser's opening until they fire.
    static const QString offerManualInputDeadline;
    static const QString giveUpDeadline;

    // The pauses of a sign-in attempt, in milliseconds (tests shorten them).
    struct SignInTimings {
        int signInUrlLimit = 10000;   // obtaining the sign-in URL
        int offerManualInput = 15000; // browser opened -> the pasted-URL path is offered
        int giveUp = 45000;           // browser opened -> the wait ends with a message
    };

    // What a manager works with; the program's come from shared().
    struct Dependencies {
        platform::UserDefaults* defaults = nullptr;
        SupabaseConfig config;                          // unconfigured: no backend client
        std::shared_ptr<AuthSessionStore> store;        // required when configured
        std::function<int()> deleteLegacyKeychainItems; // none: nothing to clean up
        std::function<bool(const QUrl&)> openBrowser;   // none: the browser cannot be opened
        SignInTimings timings;
        quint16 callbackPort = SupabaseConfig::callbackPort;
        int requestTimeout = 15000;
    };

    // The program's instance, created at first use on the GUI thread.
    static SupabaseAuthManager& shared();
    // How the program opens the sign-in page in the default browser (the desktop layer
    // installs it before the first use of shared()).
    static void setBrowserOpener(std::function<bool(const QUrl&)> opener);

    // A manager without a backend over the given user defaults (tests of the shell).
    explicit SupabaseAuthManager(platform::UserDefaults& defaults, QObject* parent = nullptr);
    explicit SupabaseAuthManager(Dependencies dependencies, QObject* parent = nullptr);
    ~SupabaseAuthManager() override;

    bool isConfigured() const { return m_client != nullptr; }
    bool isSignedIn() const { return m_isSignedIn; }
    const std::optional<SupabaseUser>& currentUser() const { return m_currentUser; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    bool isLoading() const { return m_isLoading; }
    // The attempt offers the path of pasting the callback URL (15 s into the wait, when the
    // wait gave up, or when an exchange failed). The sign-in view's own state adds what the
    // user asked for and the pasted text.
    bool isManualInputOffered() const { return m_manualInputOffered; }

    // Starts a Google sign-in attempt; returns at once.
    void signInWithGoogle();
    // Clears the message and the offered pasted-URL path, stops the listener and starts afresh.
    void retryGoogleSignIn();
    // Hands a sign-in callback URL over for exchange; returns at once.
    void handleOAuthCallback(const QString& url);
    // Exchanges a pasted callback URL (the text as pasted), or says it is no URL.
    void handleManualCallback(const QString& pastedText);
    // Ends the sign-in on every device; returns at once, the state changes when the
    // backend has answered. A failure keeps the user signed in, sets errorMessage and is
    // also told through signOutFailed.
    void signOut();

    // Takes a signed-in user over: the user becomes current, isSignedIn true, and the
    // attempt's loading and pasted-URL flags false. Every way of signing in ends here.
    void takeOverUser(const SupabaseUser& user);

    // The listener of the running attempt (tests), or none.
    CallbackServer* callbackServer() const { return m_callbackServer; }
    SupabaseAuthClient* client() const { return m_client; }

Q_SIGNALS:
    void isSignedInChanged(bool signedIn);
    // A sign-out through the program succeeded (not a session ended elsewhere); sent after
    // isSignedIn has turned false.
    void signedOut();
    void currentUserChanged();
    void errorMessageChanged();
    void isLoadingChanged(bool loading);
    void manualInputOfferedChanged(bool offered);
    // A new sign-in attempt has started (the sign-in button, Try Again, Back to Automatic).
    void attemptStarted();
    // A sign-out failed; the message is the one errorMessage now holds.
    void signOutFailed(const QString& message);

private:
    void checkAuthenticationStatus();
    bool startCallbackServer();
    void stopCallbackServer();
    void startOAuthTimeout(int attempt);
    void exchangeCallback(const QString& url, const CallbackServer::Answer& answerBrowser);
    void onSignInUrl(int attempt, const std::optional<QUrl>& url, const std::optional<QString>& error);
    void setSignedIn(bool signedIn);
    void clearSignInPanel();
    void setManualInputOffered(bool offered);
    void setCurrentUser(const std::optional<SupabaseUser>& user);
    void setErrorMessage(const std::optional<QString>& message);
    void setLoading(bool loading);

    platform::UserDefaults& m_defaults;
    Dependencies m_deps;
    SupabaseAuthClient* m_client = nullptr;
    QPointer<CallbackServer> m_callbackServer;
    int m_attempt = 0;
    int m_urlPendingAttempt = 0; // the attempt still waiting for its sign-in URL, or 0
    bool m_isSignedIn = false;
    bool m_isLoading = false;
    bool m_manualInputOffered = false;
    std::optional<SupabaseUser> m_currentUser;
    std::optional<QString> m_errorMessage;
};

} // namespace quorvi
