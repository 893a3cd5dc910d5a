#include "fakes/RootFlowTestBed.h"

#include "core/platform/Delays.h"
#include "core/state/RootFlow.h"

namespace quorvi::testing {

const SupabaseUser& RootFlowTestBed::user()
{
    static const SupabaseUser ada{"u1",     "ada@example.org", QStringLiteral("Ada"), std::nullopt,
                                  "google", std::nullopt,      std::nullopt};
    return ada;
}

Timestamp RootFlowTestBed::now()
{
    return Timestamp::fromUnixSeconds(1'760'000'000);
}

void RootFlowTestBed::setUp()
{
    env = std::make_unique<TestEnvironment>();
    detector = FakeBrowserDetector();
    detector.setInstalled({SupportedBrowser::chrome, SupportedBrowser::edge});
    detector.addProfile(SupportedBrowser::edge, "Default", "/e/Default", makeRows(3, now()));
    platform::Delays::set(platform::Delays::uniform(0));
}

void RootFlowTestBed::tearDown()
{
    platform::Delays::set(platform::Delays::standard());
    env.reset();
}

std::unique_ptr<SupabaseAuthManager> RootFlowTestBed::makeAuth(bool signedIn, bool onboarded)
{
    env->defaults().setBool(RootFlow::onboardingCompletedKey, onboarded);
    auto auth = std::make_unique<SupabaseAuthManager>(env->defaults());
    if (signedIn)
        auth->takeOverUser(user());
    return auth;
}

} // namespace quorvi::testing
