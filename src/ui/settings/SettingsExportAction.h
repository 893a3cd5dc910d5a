#pragma once

#include <QString>

class QWidget;

namespace quorvi {
class AiState;
}

namespace quorvi::ui {

// "Export Settings": takes the snapshot now, asks where to save it without blocking, and
// writes it atomically when a location is chosen. A failed write is shown with its reason.
void exportSettings(const AiState& ai, QWidget* parent);

} // namespace quorvi::ui
