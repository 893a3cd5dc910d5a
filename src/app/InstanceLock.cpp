#include "app/InstanceLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace quorvi::app {

InstanceLock::InstanceLock(QString path)
    : m_path(std::move(path))
{
}

InstanceLock::~InstanceLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

InstanceLock::Result InstanceLock::tryLock()
{
    if (m_locked)
        return Result::acquired;
    if (m_fd < 0) {
        if (!QDir().mkpath(QFileInfo(m_path).absolutePath()))
            return Result::unavailable;
        // Close-on-exec: a program started from here (the web browser for the sign-in)
        // must not inherit the lock and keep it after this process ends.
        m_fd = ::open(QFile::encodeName(m_path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (m_fd < 0)
            return Result::unavailable;
    }
    int status = 0;
    do {
        status = ::flock(m_fd, LOCK_EX | LOCK_NB);
    } while (status != 0 && errno == EINTR);
    if (status == 0) {
        m_locked = true;
        return Result::acquired;
    }
    return errno == EWOULDBLOCK ? Result::heldElsewhere : Result::unavailable;
}

} // namespace quorvi::app
