#pragma once

#include <QString>

namespace quorvi::platform {

// The system's reason for a failed call with error number `error`, as its own text ("No
// space left on device").
QString systemReason(int error);

} // namespace quorvi::platform
