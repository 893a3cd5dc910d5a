#pragma once

#include <QWidget>

namespace quorvi {
class MainWindowModel;
}

namespace quorvi::ui {

class HistorySectionView : public QWidget {
    Q_OBJECT
public:
    explicit HistorySectionView(MainWindowModel& model, QWidget* parent = nullptr);

private:
    MainWindowModel& m_model;
};

} // namespace quorvi::ui
