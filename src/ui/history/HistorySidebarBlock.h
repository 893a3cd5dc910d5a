#pragma once

#include <QWidget>

namespace quorvi {
class MainWindowModel;
}

namespace quorvi::ui {

class HistorySidebarBlock : public QWidget {
    Q_OBJECT
public:
    explicit HistorySidebarBlock(MainWindowModel& model, QWidget* parent = nullptr);

private:
    MainWindowModel& m_model;
};

} // namespace quorvi::ui
