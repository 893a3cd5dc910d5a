#pragma once

#include <QObject>
#include <QString>
#include <optional>

#include "core/auth/SupabaseUser.h"

namespace quorvi {

namespace platform {
class UserDefaults;
}

// The one authentication manager of the program, shared by every window. It publishes
// whether a user is signed in and whether the first-run onboarding has been completed;
// the root flow of each window and the top bar follow it.
//
// This build has no sign-in backend yet: nobody is signed in at start, a callback URL
// cannot be exchanged (the attempt fails with an error message), and signing out ends
// only the local state.
class SupabaseAuthManager : public QObject {
    Q_OBJECT
public:
    // The user-defaults key of the onboarding flag (a Boolean).
    static const QString onboardingCompletedKey;

    // The program's instance, created at first use on the GUI thread.
    static SupabaseAuthManager& shared();

    // A manager of its own over the given user defaults (tests); the program uses shared().
    explicit SupabaseAuthManager(platform::UserDefaults& defaults, QObject* parent = nullptr);
    ~SupabaseAuthManager() override;

    bool isSignedIn() const { return m_isSignedIn; }
    bool isOnboardingCompleted() const { return m_isOnboardingCompleted; }
    const std::optional<SupabaseUser>& currentUser() const { return m_currentUser; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }

    // Sets the published onboarding flag (the root flow stores the user default itself).
    void setOnboardingCompleted(bool completed);

    // Hands a sign-in callback URL over for exchange; returns at once.
    void handleOAuthCallback(const QString& url);
    // Ends the sign-in; returns at once, the state changes on the event loop's next turn.
    void signOut();

    // Takes a signed-in user over: the user becomes current and isSignedIn true. Every
    // way of signing in ends here.
    void takeOverUser(const SupabaseUser& user);

Q_SIGNALS:
    void isSignedInChanged(bool signedIn);
    void isOnboardingCompletedChanged(bool completed);
    void currentUserChanged();
    void errorMessageChanged();

private:
    void setSignedIn(bool signedIn);
    void setCurrentUser(const std::optional<SupabaseUser>& user);
    void setErrorMessage(const std::optional<QString>& message);

    platform::UserDefaults& m_defaults;
    bool m_isSignedIn = false;
    bool m_isOnboardingCompleted = false;
    std::optional<SupabaseUser> m_currentUser;
    std::optional<QString> m_errorMessage;
};

} // namespace quorvi
