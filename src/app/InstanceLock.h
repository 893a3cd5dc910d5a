#pragma once

#include <QString>

namespace quorvi::app {

// The lock that makes a process the user's one running instance: an exclusive flock on a
// file in the user's own settings folder, next to the store. The kernel drops it when the
// process ends in any way, so nothing is ever left stale, and a process that is stopped or
// busy keeps it.
class InstanceLock {
public:
    enum class Result {
        acquired,
        heldElsewhere,
        // The file cannot be made or locked (a read-only folder, for one).
        unavailable
    };

    explicit InstanceLock(QString path);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Takes the lock without waiting; once acquired it is held until destruction.
    Result tryLock();

private:
    QString m_path;
    int m_fd = -1;
    bool m_locked = false;
};

} // namespace quorvi::app
