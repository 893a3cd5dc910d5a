#pragma once

#include <QColor>
#include <QFont>

namespace quorvi::ui {

// Colours and fonts in one place.
namespace Theme {
QColor accent();
QFont systemFont(qreal pointSize, QFont::Weight weight = QFont::Normal);
} // namespace Theme

} // namespace quorvi::ui
