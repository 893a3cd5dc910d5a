#include "ui/history/HistorySidebarBlock.h"

namespace quorvi::ui {

HistorySidebarBlock::HistorySidebarBlock(MainWindowModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
}

} // namespace quorvi::ui
