#pragma once

#include <QString>

namespace quorvi::app {

class InstanceLock;
class SingleInstance;

enum class InstanceClaim {
    // This process is the user's one instance (it holds the lock, or, where no lock can
    // be had, it listens on the socket).
    run,
    // The running instance took the text; this start ends.
    handedOver,
    // Another instance runs and did not answer in time: this start must end too.
    refused
};

// Makes this start the user's one instance, or hands text (empty for a plain start) to
// the instance that runs. An instance that is just starting or just ending is waited for,
// up to patienceMs; a busy or stopped one is never joined by a second on the same store.
// instance is null when no private socket could be had: then nothing can be handed over.
InstanceClaim claimInstance(InstanceLock& lock, SingleInstance* instance, const QString& text, int patienceMs = 5000);

} // namespace quorvi::app
