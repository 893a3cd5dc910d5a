#include "core/platform/DurableFiles.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

namespace quorvi::platform {

namespace {

// Makes a rename in `folder` durable.
void syncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Writes the bytes at `offset` and on, again after an interrupted call.
bool pwriteAll(int fd, const char* data, size_t size, off_t offset)
{
    size_t written = 0;
    while (written < size) {
        const ssize_t n = ::pwrite(fd, data + written, size - written, offset + off_t(written));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        written += size_t(n);
    }
    return true;
}

qint64 nanoseconds(const struct timespec& t)
{
    return qint64(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

} // namespace

// macOS names the times' fields after their type.
#if defined(__APPLE__)
qint64 modificationTimeNs(const struct stat& st)
{
    return nanoseconds(st.st_mtimespec);
}

qint64 changeTimeNs(const struct stat& st)
{
    return nanoseconds(st.st_ctimespec);
}
#else
qint64 modificationTimeNs(const struct stat& st)
{
    return nanoseconds(st.st_mtim);
}

qint64 changeTimeNs(const struct stat& st)
{
    return nanoseconds(st.st_ctim);
}
#endif

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QByteArray temporaryFileName(const QByteArray& target, int attempt)
{
    return target + ".tmp" + QByteArray::number(qint64(::getpid())) + "-" + QByteArray::number(attempt);
}

bool writeAll(int fd, const char* data, size_t size)
{
    size_t written = 0;
    while (written < size) {
        const ssize_t n = ::write(fd, data + written, size - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        written += size_t(n);
    }
    return true;
}

int replaceAtomically(const QString& path, const std::function<bool(int fd)>& writeBody, unsigned permissions,
                      const std::function<void()>& beforeRename)
{
    const QByteArray name = QFile::encodeName(path);
    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temporary = temporaryFileName(name, attempt);
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode_t(permissions));
        if (fd < 0 && errno != EEXIST)
            return errno;
    }
    if (fd < 0)
        return EEXIST;
    int error = 0;
    errno = 0;
    if (!writeBody(fd) || ::fsync(fd) != 0)
        error = errno ? errno : EIO;
    if (::close(fd) != 0 && !error)
        error = errno;
    if (!error && beforeRename)
        beforeRename();
    if (!error && ::rename(temporary.constData(), name.constData()) != 0)
        error = errno;
    if (error) {
        ::unlink(temporary.constData());
        return error;
    }
    syncFolder(QFileInfo(path).absolutePath());
    return 0;
}

int appendInPlace(int fd, qint64 offset, const QByteArray& bytes, qint64 fileSize)
{
    const qint64 end = offset + bytes.size();
    const bool ok = pwriteAll(fd, bytes.constData(), size_t(bytes.size()), off_t(offset))
        && (fileSize <= end || ::ftruncate(fd, off_t(end)) == 0) && ::fdatasync(fd) == 0;
    if (ok)
        return 0;
    return errno ? errno : EIO;
}

} // namespace quorvi::platform
