#include "core/platform/DurableFiles.h"

#include <QByteArrayView>
#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/types.h>
#include <time.h>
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

// The temporary files' names, "<target>.tmp<process id>-<attempt>": temporaryFileName()
// writes them and writerOfTemporary() reads them back, both from these parts.
constexpr char kTemporaryMark[] = ".tmp";
constexpr char kAttemptMark = '-';

// 1 to 9 decimal digits as their number (every process id, and more attempts than a write
// makes), or nothing.
std::optional<qint64> decimal(QByteArrayView digits)
{
    if (digits.isEmpty() || digits.size() > 9)
        return std::nullopt;
    qint64 value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// The id of the process that made the file `name` as a temporary file of the file named
// `target` (both names in one folder), or nothing when `name` is no such file.
std::optional<qint64> writerOfTemporary(QByteArrayView target, QByteArrayView name)
{
    const QByteArrayView mark(kTemporaryMark);
    if (!name.startsWith(target) || !name.sliced(target.size()).startsWith(mark))
        return std::nullopt;
    const QByteArrayView numbers = name.sliced(target.size() + mark.size());
    const qsizetype separator = numbers.indexOf(kAttemptMark);
    if (separator < 0 || !decimal(numbers.sliced(separator + 1)))
        return std::nullopt;
    return decimal(numbers.first(separator));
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

qint64 fileClockNowNs()
{
    struct timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    return nanoseconds(now);
}

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QByteArray temporaryFileName(const QByteArray& target, int attempt)
{
    return target + kTemporaryMark + QByteArray::number(qint64(::getpid())) + kAttemptMark
        + QByteArray::number(attempt);
}

void removeLeftoverTemporaries(const QString& path)
{
    const QFileInfo target(path);
    const QDir folder = target.absoluteDir();
    const QByteArray targetName = QFile::encodeName(target.fileName());
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks)) {
        const std::optional<qint64> writer = writerOfTemporary(targetName, QFile::encodeName(name));
        if (!writer)
            continue;
        // That of a process that still runs may still be written to, or renamed into place.
        const pid_t pid = pid_t(*writer);
        if (pid == ::getpid() || (::kill(pid, 0) != 0 && errno == ESRCH))
            QFile::remove(folder.filePath(name));
    }
}

void removeTemporariesOfEndedProcesses(const QString& folder)
{
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks)) {
        const QByteArray encoded = QFile::encodeName(name);
        const qsizetype mark = encoded.lastIndexOf(kTemporaryMark);
        if (mark <= 0)
            continue;
        const std::optional<qint64> writer = writerOfTemporary(QByteArrayView(encoded).first(mark), encoded);
        if (!writer)
            continue;
        const pid_t pid = pid_t(*writer);
        if (pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH)
            QFile::remove(dir.filePath(name));
    }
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

bool fillNewFile(QFileDevice& file, const QByteArray& bytes)
{
    if (file.write(bytes) != bytes.size() || !file.flush())
        return false;
    const int fd = file.handle();
    struct stat st;
    return fd >= 0 && ::fsync(fd) == 0 && ::fstat(fd, &st) == 0 && st.st_size == bytes.size();
}

} // namespace quorvi::platform
