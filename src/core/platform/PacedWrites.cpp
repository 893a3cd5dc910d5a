#include "core/platform/PacedWrites.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

#include "core/platform/DurableFiles.h"

#if defined(__linux__)
#include <sys/syscall.h>
#endif

namespace quorvi::platform {

namespace {

PacedFileWriter::StepObserver& stepObserver()
{
    static PacedFileWriter::StepObserver observer;
    return observer;
}

// Starts the write-back of the range and waits until it is done (not a barrier: the caller's
// sync makes the file durable).
int writeBack(int fd, qint64 offset, qint64 length)
{
#if defined(__linux__)
    return ::sync_file_range(fd, off_t(offset), off_t(length),
                             SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
#else
    (void)offset;
    (void)length;
    return ::fsync(fd);
#endif
}

#if defined(__linux__)
// The kernel's names for I/O priorities (linux/ioprio.h, which the C library does not wrap).
constexpr int kWhoProcess = 1; // with id 0: the calling thread
constexpr int kClassShift = 13;
constexpr int kClassIdle = 3;
#endif

} // namespace

PacedFileWriter::PacedFileWriter(int fd, qint64 stepBytes, qint64 offset)
    : m_fd(fd)
    , m_step(stepBytes > 0 ? stepBytes : kStepBytes)
    , m_written(offset)
    , m_handed(offset)
{
}

bool PacedFileWriter::write(const char* data, size_t size)
{
    while (size > 0) {
        const qint64 room = m_step - (m_written - m_handed);
        const size_t n = size_t(std::min<qint64>(room, qint64(size)));
        if (!writeAll(m_fd, data, n))
            return false;
        m_written += qint64(n);
        data += n;
        size -= n;
        if (m_written - m_handed == m_step && !handOver())
            return false;
    }
    return true;
}

bool PacedFileWriter::finish()
{
    return m_written == m_handed || handOver();
}

bool PacedFileWriter::handOver()
{
    if (writeBack(m_fd, m_handed, m_written - m_handed) != 0) {
        if (errno == 0)
            errno = EIO;
        return false;
    }
    if (const StepObserver& observer = stepObserver())
        observer(m_fd, m_handed, m_written - m_handed);
    m_handed = m_written;
    return true;
}

void PacedFileWriter::setStepObserver(StepObserver observer)
{
    stepObserver() = std::move(observer);
}

BackgroundDiskPriority::BackgroundDiskPriority()
{
#if defined(__linux__)
    m_previous = int(::syscall(SYS_ioprio_get, kWhoProcess, 0));
    if (m_previous >= 0)
        ::syscall(SYS_ioprio_set, kWhoProcess, 0, kClassIdle << kClassShift);
#endif
}

BackgroundDiskPriority::~BackgroundDiskPriority()
{
#if defined(__linux__)
    if (m_previous >= 0)
        ::syscall(SYS_ioprio_set, kWhoProcess, 0, m_previous);
#endif
}

} // namespace quorvi::platform
