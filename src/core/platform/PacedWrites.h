#pragma once

#include <QtGlobal>
#include <cstddef>
#include <functional>

namespace quorvi::platform {

// Writes a large file in steps, each handed to the disk before the next is written, so that
// at no time more than a step waits to be written back: reads the program makes meanwhile
// (its own code paged in, its other files) never queue behind hundreds of megabytes of
// write-back. The final sync is still the caller's.
class PacedFileWriter {
public:
    static constexpr qint64 kStepBytes = qint64(4) << 20;

    // Writes at the current position of the open file `fd`, which is at `offset` (its start
    // for a new file).
    explicit PacedFileWriter(int fd, qint64 stepBytes = kStepBytes, qint64 offset = 0);
    PacedFileWriter(const PacedFileWriter&) = delete;
    PacedFileWriter& operator=(const PacedFileWriter&) = delete;

    // Writes `size` bytes; every step completed by them goes to the disk before more is
    // written. False with errno set when a write or a hand-over failed.
    bool write(const char* data, size_t size);
    // Hands what is written and not yet handed over to the disk.
    bool finish();

    // Told of every step handed over (the file, its first byte and length) once it is on
    // its way to the disk, before anything after it is written: for tests. Not thread-safe
    // to set while a write runs.
    using StepObserver = std::function<void(int fd, qint64 offset, qint64 length)>;
    static void setStepObserver(StepObserver observer);

private:
    bool handOver();

    const int m_fd;
    const qint64 m_step;
    qint64 m_written;
    qint64 m_handed;
};

// While it lives, the calling thread's own reads and writes wait for everyone else's where
// the system can order them (its idle class on Linux): for work nobody waits for. Does
// nothing elsewhere.
class BackgroundDiskPriority {
public:
    BackgroundDiskPriority();
    ~BackgroundDiskPriority();
    BackgroundDiskPriority(const BackgroundDiskPriority&) = delete;
    BackgroundDiskPriority& operator=(const BackgroundDiskPriority&) = delete;

private:
    int m_previous = -1;
};

} // namespace quorvi::platform
