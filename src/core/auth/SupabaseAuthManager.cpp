#include "core/auth/SupabaseAuthManager.h"

#include <QTimer>

#include "core/platform/UserDefaults.h"

namespace quorvi {

const QString SupabaseAuthManager::onboardingCompletedKey = platform::DefaultsKey::onboardingCompleted;

SupabaseAuthManager& SupabaseAuthManager::shared()
{
    static SupabaseAuthManager* manager = new SupabaseAuthManager(platform::UserDefaults::standard());
    return *manager;
}

SupabaseAuthManager::SupabaseAuthManager(platform::UserDefaults& defaults, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_isOnboardingCompleted(defaults.boolValue(onboardingCompletedKey).value_or(false))
{
}

SupabaseAuthManager::~SupabaseAuthManager() = default;

void SupabaseAuthManager::setOnboardingCompleted(bool completed)
{
    if (m_isOnboardingCompleted == completed)
        return;
    m_isOnboardingCompleted = completed;
    Q_EMIT isOnboardingCompletedChanged(completed);
}

void SupabaseAuthManager::handleOAuthCallback(const QString& url)
{
    Q_UNUSED(url);
    // No backend client exists in this build, so the exchange fails like any failed one.
    QTimer::singleShot(0, this, [this] {
        setErrorMessage(QStringLiteral("Authentication failed: sign-in is not available in this version yet"));
    });
}

void SupabaseAuthManager::signOut()
{
    QTimer::singleShot(0, this, [this] {
        // Signed out before the onboarding flag drops, so that no window passes through
        // the onboarding on its way back to the sign-in view.
        setCurrentUser(std::nullopt);
        setSignedIn(false);
        setErrorMessage(std::nullopt);
        m_defaults.remove(onboardingCompletedKey);
        setOnboardingCompleted(false);
    });
}

void SupabaseAuthManager::takeOverUser(const SupabaseUser& user)
{
    setCurrentUser(user);
    setSignedIn(true);
}

void SupabaseAuthManager::setSignedIn(bool signedIn)
{
    if (m_isSignedIn == signedIn)
        return;
    m_isSignedIn = signedIn;
    Q_EMIT isSignedInChanged(signedIn);
}

void SupabaseAuthManager::setCurrentUser(const std::optional<SupabaseUser>& user)
{
    if (m_currentUser == user)
        return;
    m_currentUser = user;
    Q_EMIT currentUserChanged();
}

void SupabaseAuthManager::setErrorMessage(const std::optional<QString>& message)
{
    if (m_errorMessage == message)
        return;
    m_errorMessage = message;
    Q_EMIT errorMessageChanged();
}

} // namespace quorvi
