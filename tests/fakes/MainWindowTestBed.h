#pragma once

#include <memory>
#include <optional>

#include "core/state/MainWindowModel.h"
#include "fakes/FakeBrowsers.h"
#include "fakes/FakeClock.h"
#include "fakes/TestEnvironment.h"

namespace quorvi::testing {

// The services of a main window wired to a fake detector and a sandbox's user defaults.
MainWindowServices fakeServices(const FakeBrowserDetector& detector, TestEnvironment& env);

// What the main window's tests set up before each test: a sandbox, a clock set to a given
// time, an empty fake detector and no pauses between steps. A test class derives from it,
// calls setUp() from init() and tearDown() from cleanup(); tearDown() puts the standard
// pauses back.
class MainWindowTestBed {
protected:
    void setUp(Timestamp now);
    void tearDown();

    MainWindowServices services() { return fakeServices(detector, *env); }
    std::unique_ptr<MainWindowModel> makeModel(std::optional<SupportedBrowser> preferred = std::nullopt,
                                               QList<AdvancedBrowsingEntry> preloaded = {}, qint64 count = 0);

    std::unique_ptr<TestEnvironment> env;
    std::unique_ptr<FakeClock> clock;
    FakeBrowserDetector detector;
};

} // namespace quorvi::testing
