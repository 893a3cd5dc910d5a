#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "core/platform/DurableFiles.h"

namespace quorvi::platform {

// Writes bytes to path atomically: into a temporary file beside it, renamed over path only
// once everything is written, so an existing file is never left half replaced. Returns the
// reason when the write failed.
std::optional<QString> writeFileAtomically(const QString& path, const QByteArray& bytes);

// Text as it may stand in a proposed file name: "/" and ":" become "-", and a dot at its
// end (some locales end their dates with one) is dropped, since the extension brings its own.
QString fileNamePart(QString text);

} // namespace quorvi::platform
