#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <functional>
#include <sys/stat.h>

class QFileDevice;

namespace quorvi::platform {

// A file's last change of its contents (st_mtim) and of its status (st_ctim) in nanoseconds.
qint64 modificationTimeNs(const struct stat& st);
qint64 changeTimeNs(const struct stat& st);
// The system's time in nanoseconds since 1970, on the clock those file times come from (not
// the program's Clock, which tests set).
qint64 fileClockNowNs();

// The system's reason for a failed call with error number `error`, as its own text ("No
// space left on device").
QString systemReason(int error);

// The temporary file that this process's durable writes of `target` (an encoded path) try
// in their `attempt`th turn: "<target>.tmp<process id>-<attempt>", beside the target.
QByteArray temporaryFileName(const QByteArray& target, int attempt);

// Removes the temporary files (named as temporaryFileName() names them) that writes of
// `path` left beside it when their process was killed: those of processes that no longer
// run, and this process's own. Only while this process is not writing `path`.
void removeLeftoverTemporaries(const QString& path);

// Removes, in `folder`, the temporary files (named as temporaryFileName() names them, of any
// target) that writes left when their process was killed: only those of processes that no
// longer run. This process's own stay, as one of its writes may be under way.
void removeTemporariesOfEndedProcesses(const QString& folder);

// Writes `size` bytes to `fd`, again after an interrupted call. False with errno set when
// the write failed.
bool writeAll(int fd, const char* data, size_t size);

// Writes a whole new file at `path` durably: `writeBody(fd)` fills a new temporary file
// beside it (see temporaryFileName(), made with `permissions` less the umask), which is
// synced, renamed over `path` and the rename synced. `beforeRename`, when given, runs once
// the new file is complete, just before the rename. `path` is untouched unless all of it
// worked. Returns 0 or the reason's errno (`writeBody` returns false with errno set).
int replaceAtomically(const QString& path, const std::function<bool(int fd)>& writeBody, unsigned permissions,
                      const std::function<void()>& beforeRename = {});

// Writes `bytes` into the open file `fd` in place at `offset` (over what stood there), cuts
// off what of its `fileSize` bytes stood after them and syncs the data. Nothing before
// `offset` is copied or touched. Returns 0 or the reason's errno.
int appendInPlace(int fd, qint64 offset, const QByteArray& bytes, qint64 fileSize);

// Writes `bytes` as the whole contents of `file`, the new temporary file of a save that
// renames it into place afterwards, and syncs them. True only when all of them are on the
// disk; the save must not rename the file otherwise (QSaveFile renames a file whose buffered
// last part could not be written).
bool fillNewFile(QFileDevice& file, const QByteArray& bytes);

} // namespace quorvi::platform
