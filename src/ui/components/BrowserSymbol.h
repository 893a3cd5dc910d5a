#pragma once

#include <QColor>
#include <QString>

#include "core/models/Browser.h"

namespace quorvi::ui {

// The symbol that stands for a browser where its own icon is not shown, and its colour.
QString browserSymbolName(SupportedBrowser browser);
QColor browserSymbolColor(SupportedBrowser browser);

} // namespace quorvi::ui
