#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace quorvi {
class FrameState;
class SupabaseAuthManager;
} // namespace quorvi

namespace quorvi::ui {

// The bar across the top of the main window: the sidebar toggle, the title, the
// signed-in user and "Sign Out".
class TopNavigationBar : public QWidget {
    Q_OBJECT
public:
    TopNavigationBar(FrameState& frame, SupabaseAuthManager& auth, QWidget* parent = nullptr);

    QPushButton* sidebarToggle() const { return m_toggle; }
    QPushButton* signOutButton() const { return m_signOut; }
    // The user block's two lines; hidden while nobody is signed in.
    QWidget* userBlock() const { return m_userBlock; }
    QLabel* userNameLabel() const { return m_userName; }
    QLabel* userEmailLabel() const { return m_userEmail; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showUser();

    FrameState& m_frame;
    SupabaseAuthManager& m_auth;
    QPushButton* m_toggle = nullptr;
    QPushButton* m_signOut = nullptr;
    QWidget* m_userBlock = nullptr;
    QLabel* m_userName = nullptr;
    QLabel* m_userEmail = nullptr;
};

} // namespace quorvi::ui
