#include "core/onboarding/OnboardingDelays.h"

namespace quorvi {

namespace {
OnboardingDelays g_delays;
} // namespace

const OnboardingDelays& OnboardingDelays::current()
{
    return g_delays;
}

void OnboardingDelays::set(const OnboardingDelays& delays)
{
    g_delays = delays;
}

OnboardingDelays OnboardingDelays::uniform(int ms)
{
    return OnboardingDelays{ms, ms, ms, ms, ms, ms, ms, ms, ms};
}

} // namespace quorvi
