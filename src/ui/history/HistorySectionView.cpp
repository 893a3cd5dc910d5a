#include "ui/history/HistorySectionView.h"

namespace quorvi::ui {

HistorySectionView::HistorySectionView(MainWindowModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
}

} // namespace quorvi::ui
