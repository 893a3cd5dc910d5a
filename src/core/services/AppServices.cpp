#include "core/services/AppServices.h"

#include "core/history/BrowserDetector.h"
#include "core/platform/UserDefaults.h"

namespace quorvi {

const BrowserDetector& AppServices::resolvedDetector() const
{
    return detector ? *detector : BrowserDetector::shared();
}

platform::UserDefaults& AppServices::resolvedDefaults() const
{
    return defaults ? *defaults : platform::UserDefaults::standard();
}

} // namespace quorvi
