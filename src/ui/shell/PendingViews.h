#pragma once

#include <QWidget>

class QLabel;

namespace quorvi::ui {

// A calm notice in place of a part of the program that this version does not have yet.
class PendingNotice : public QWidget {
    Q_OBJECT
public:
    PendingNotice(const QString& symbol, const QString& title, const QString& message, QWidget* parent = nullptr);

    QString title() const;
    QString message() const;

private:
    QLabel* m_title = nullptr;
    QLabel* m_message = nullptr;
};

// Full-window screens of the root flow for sign-in and onboarding, which come later.
QWidget* makeSignInPendingScreen(QWidget* parent = nullptr);
QWidget* makeOnboardingPendingScreen(QWidget* parent = nullptr);
// Main areas of the sections that come later.

} // namespace quorvi::ui
