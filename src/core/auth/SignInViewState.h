#pragma once

#include <QObject>
#include <QString>

namespace quorvi {

class SupabaseAuthManager;

// What the sign-in view keeps for itself while it is on screen: whether the manual
// section is open and the text pasted into its field. The manual section is open when
// the running attempt offers it or the user asked for it; a new attempt and a completed
// sign-in close what the user opened. Each sign-in view has its own, so a sign-in screen
// shown again (after a sign-out) starts closed and empty. Lives on the GUI thread.
class SignInViewState : public QObject {
    Q_OBJECT
public:
    explicit SignInViewState(SupabaseAuthManager& auth, QObject* parent = nullptr);

    bool showManualInput() const;
    const QString& callbackURL() const { return m_callbackURL; }

    // "Use Manual Input".
    void openManualInput();
    // The paste field's text, as typed.
    void setCallbackURL(const QString& text);
    // "Complete Sign In": hands the pasted text to the manager.
    void completeManualSignIn();

Q_SIGNALS:
    void changed();

private:
    void setUserOpened(bool opened);

    SupabaseAuthManager& m_auth;
    bool m_userOpened = false;
    QString m_callbackURL;
};

} // namespace quorvi
