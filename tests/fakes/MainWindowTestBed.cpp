#include "fakes/MainWindowTestBed.h"

#include "core/platform/Delays.h"

namespace quorvi::testing {

MainWindowServices fakeServices(const FakeBrowserDetector& detector, TestEnvironment& env)
{
    MainWindowServices services;
    services.detector = &detector;
    services.defaults = &env.defaults();
    return services;
}

void MainWindowTestBed::setUp(Timestamp now)
{
    env = std::make_unique<TestEnvironment>();
    clock = std::make_unique<FakeClock>(now);
    detector = FakeBrowserDetector();
    platform::Delays::set(platform::Delays::uniform(0));
}

void MainWindowTestBed::tearDown()
{
    platform::Delays::set(platform::Delays::standard());
    clock.reset();
    env.reset();
}

std::unique_ptr<MainWindowModel> MainWindowTestBed::makeModel(std::optional<SupportedBrowser> preferred,
                                                              QList<AdvancedBrowsingEntry> preloaded, qint64 count)
{
    return std::make_unique<MainWindowModel>(preferred, preloaded, count, services());
}

} // namespace quorvi::testing
