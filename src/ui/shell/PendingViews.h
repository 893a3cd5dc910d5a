#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace quorvi {
class MainWindowModel;
}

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

// Main areas of the sections that come later.
QWidget* makeChatPendingView(QWidget* parent = nullptr);
QWidget* makeReportPendingView(QWidget* parent = nullptr);
QWidget* makeReportSidebarPendingBlock(QWidget* parent = nullptr);

// The chat's sidebar block as far as this version has it: the recent-chat list with
// its "Clear All" action.
class RecentChatsBlock : public QWidget {
    Q_OBJECT
public:
    RecentChatsBlock(MainWindowModel& model, QWidget* parent = nullptr);

    QPushButton* clearAllButton() const { return m_clearAll; }
    // The titles shown, top to bottom.
    QStringList shownTitles() const;

private:
    void rebuild();

    MainWindowModel& m_model;
    QPushButton* m_clearAll = nullptr;
    QVBoxLayout* m_list = nullptr;
};

} // namespace quorvi::ui
