#include "app/InstanceClaim.h"

#include <QDeadlineTimer>
#include <QThread>

#include "app/InstanceLock.h"
#include "app/SingleInstance.h"

namespace quorvi::app {

InstanceClaim claimInstance(InstanceLock& lock, SingleInstance* instance, const QString& text, int patienceMs)
{
    const QDeadlineTimer patience(patienceMs);
    for (;;) {
        switch (lock.tryLock()) {
        case InstanceLock::Result::acquired: return InstanceClaim::run;
        case InstanceLock::Result::heldElsewhere: break;
        case InstanceLock::Result::unavailable:
            // Without the lock the socket is all there is: a live listener keeps it.
            if (instance && instance->listen())
                return InstanceClaim::run;
            break;
        }
        if (instance && instance->handOver(text))
            return InstanceClaim::handedOver;
        if (patience.hasExpired())
            return InstanceClaim::refused;
        // The holder may not listen yet, or may be ending: look again shortly.
        QThread::msleep(100);
    }
}

} // namespace quorvi::app
