#include "core/auth/SignInViewState.h"

#include "core/auth/SupabaseAuthManager.h"

namespace quorvi {

SignInViewState::SignInViewState(SupabaseAuthManager& auth, QObject* parent)
    : QObject(parent)
    , m_auth(auth)
{
    connect(&m_auth, &SupabaseAuthManager::manualInputOfferedChanged, this, &SignInViewState::changed);
    connect(&m_auth, &SupabaseAuthManager::attemptStarted, this, [this] { setUserOpened(false); });
    connect(&m_auth, &SupabaseAuthManager::isSignedInChanged, this, [this](bool signedIn) {
        if (signedIn)
            setUserOpened(false);
    });
}

bool SignInViewState::showManualInput() const
{
    return m_userOpened || m_auth.isManualInputOffered();
}

void SignInViewState::openManualInput()
{
    setUserOpened(true);
}

void SignInViewState::setCallbackURL(const QString& text)
{
    if (m_callbackURL == text)
        return;
    m_callbackURL = text;
    Q_EMIT changed();
}

void SignInViewState::completeManualSignIn()
{
    m_auth.handleManualCallback(m_callbackURL);
}

void SignInViewState::setUserOpened(bool opened)
{
    if (m_userOpened == opened)
        return;
    m_userOpened = opened;
    Q_EMIT changed();
}

} // namespace quorvi
