#include "core/platform/DurableFiles.h"

#include <cstring>

namespace quorvi::platform {

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace quorvi::platform
