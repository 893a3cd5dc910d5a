#pragma once

#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace quorvi {
class SupabaseAuthManager;
class SignInViewState;
} // namespace quorvi

namespace quorvi::ui {

// The screen shown while nobody is signed in. It shows the authentication manager's state
// and forwards its buttons to the manager; whether the manual section is open and the
// pasted text live in its own SignInViewState, which starts closed and empty. When the
// manager reports a signed-in user it calls onSignInComplete once per sign-in.
class SignInView : public QWidget {
    Q_OBJECT
public:
    SignInView(SupabaseAuthManager& auth, std::function<void()> onSignInComplete = {}, QWidget* parent = nullptr);

    SignInViewState& state() const { return *m_state; }

    // The parts a test looks at.
    QPushButton* signInButton() const { return m_signIn; }
    QWidget* configurationNotice() const { return m_configNotice; }
    QWidget* progressNotes() const { return m_progress; }
    QWidget* earlyPasteBox() const { return m_earlyPaste; }
    // The error block's buttons and tips; its message stands above them.
    QWidget* errorBlock() const { return m_errorBlock; }
    QWidget* errorMessage() const { return m_errorMessage; }
    QLabel* errorLabel() const { return m_errorText; }
    QPushButton* useManualInputButton() const { return m_useManual; }
    QPushButton* tryAgainButton() const { return m_tryAgain; }
    QWidget* manualSection() const { return m_manual; }
    QPushButton* backToAutomaticButton() const { return m_backToAutomatic; }
    QLineEdit* earlyPasteField() const { return m_earlyField; }
    QLineEdit* manualPasteField() const { return m_manualField; }
    QPushButton* earlyCompleteButton() const { return m_earlyComplete; }
    QPushButton* manualCompleteButton() const { return m_manualComplete; }

private:
    void refresh();
    QWidget* makePasteRow(QLineEdit*& field, QPushButton*& complete, QWidget* parent);

    SupabaseAuthManager& m_auth;
    SignInViewState* m_state = nullptr;
    std::function<void()> m_onSignInComplete;
    QWidget* m_configNotice = nullptr;
    QWidget* m_signInArea = nullptr;
    QPushButton* m_signIn = nullptr;
    QWidget* m_spinner = nullptr;
    QWidget* m_globe = nullptr;
    QLabel* m_signInLabel = nullptr;
    QWidget* m_progress = nullptr;
    QWidget* m_earlyPaste = nullptr;
    QWidget* m_outcomesBox = nullptr;
    QVBoxLayout* m_spanningMessage = nullptr; // the error message, above every column
    QVBoxLayout* m_errorColumn = nullptr;     // the error message, above the error block
    QWidget* m_errorMessage = nullptr;
    QWidget* m_errorBlock = nullptr;
    QLabel* m_errorText = nullptr;
    QPushButton* m_tryAgain = nullptr;
    QPushButton* m_useManual = nullptr;
    QWidget* m_manual = nullptr;
    QWidget* m_manualWrap = nullptr;
    QPushButton* m_backToAutomatic = nullptr;
    QLineEdit* m_earlyField = nullptr;
    QLineEdit* m_manualField = nullptr;
    QPushButton* m_earlyComplete = nullptr;
    QPushButton* m_manualComplete = nullptr;
};

} // namespace quorvi::ui
