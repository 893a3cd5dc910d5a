#pragma once

#include <QString>
#include <functional>

namespace quorvi::platform {

// Writes one line to standard output, word for word. The program's only diagnostics.
void printLine(const QString& line);

// Tests capture the printed lines; an empty function restores standard output.
void setPrintSink(std::function<void(const QString&)> sink);

} // namespace quorvi::platform
