#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace quorvi::platform {

// Writes bytes to path atomically: into a temporary file beside it, renamed over path only
// once everything is written, so an existing file is never left half replaced. Returns the
// reason when the write failed.
std::optional<QString> writeFileAtomically(const QString& path, const QByteArray& bytes);

// The temporary file that this process's durable writes of `target` (an encoded path) try
// in their `attempt`th turn: "<target>.tmp<process id>-<attempt>", beside the target.
QByteArray temporaryFileName(const QByteArray& target, int attempt);

// Removes the temporary files that writes of `path` left beside it when their process was
// killed: those of processes that no longer run, and this process's own. Only while this
// process is not writing `path`.
void removeLeftoverTemporaries(const QString& path);

// Text as it may stand in a proposed file name: "/" and ":" become "-", and a dot at its
// end (some locales end their dates with one) is dropped, since the extension brings its own.
QString fileNamePart(QString text);

} // namespace quorvi::platform
