#pragma once

#include <QList>
#include <QWidget>

namespace quorvi {
class MainWindowModel;
} // namespace quorvi

namespace quorvi::ui {

class QuickActionButton;

// The Settings section's sidebar block: three quick actions.
class SettingsSidebarBlock : public QWidget {
    Q_OBJECT
public:
    explicit SettingsSidebarBlock(MainWindowModel& model, QWidget* parent = nullptr);
    QList<QuickActionButton*> quickActions() const;

private:
    MainWindowModel& m_model;
};

} // namespace quorvi::ui
