#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <sys/types.h>

#include "core/ai/StoredEmbeddings.h"

class QThreadPool;

// The stored embeddings' file as the store reads and writes it: its identity, the in-place
// append of elements and the durable write of a whole value.
namespace quorvi::embeddingstore {

// Tells whether a file is still the one that was read or written: a replacement (an atomic
// write renames a new file into place) or a change shows in one of these.
struct FileIdentity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0; // also moves when another program writes and then sets the old time back

    bool operator==(const FileIdentity&) const = default;
};

FileIdentity identify(const QString& path);

bool isJsonSpace(char c);

// Creates the folder of `path` (and its parents) private to the user when missing.
int makeFolderFor(const QString& path);

// Adds elements at the end of the stored value in place: they are written over its closing
// bracket, followed by a new one, and synced. Nothing stored before is copied; an append
// cut off at any byte leaves every earlier element readable. Returns 0 or the reason's errno.
int appendInPlace(int fd, const QList<QByteArray>& elements);

// Writes the elements one after another, separated by commas, as the stored value holds them.
// They are encoded a slice at a time on `pool`, a few slices ahead of the write, so the
// encoded value is never in memory whole. False, with errno set, when a write fails, an
// element cannot be written as JSON (EINVAL) or the memory for a slice cannot be had (ENOMEM);
// no slice is still being encoded then.
bool writeElements(int fd, const StoredEmbeddings& elements, QThreadPool* pool);

// Writes a whole new value durably (see platform::replaceAtomically()), private to the user.
// Returns 0 or the reason's errno.
int writeWholeFile(const QString& path, const std::function<bool(int fd)>& writeBody);

// Tests hold or watch the store's writer: `hook`, when set, runs on the writer's thread as
// each write of a change begins. Not to be set while a write runs.
void setWriteHook(std::function<void()> hook);
void runWriteHook();

} // namespace quorvi::embeddingstore
