#pragma once

#include <QList>
#include <memory>

#include "core/auth/SupabaseAuthManager.h"
#include "core/models/Browser.h"
#include "fakes/FakeBrowsers.h"
#include "fakes/TestEnvironment.h"

namespace quorvi::testing {

// What the tests of a window's way from the splash screen to the main window set up, with
// or without screens: a sandbox, a fake detector that finds Chrome and Edge (Edge with one
// profile of three visits) and no pauses between steps. A test class derives from it,
// calls setUp() from init() and tearDown() from cleanup(); tearDown() puts the standard
// pauses (the onboarding's too) back.
class RootFlowTestBed {
protected:
    // The user who signs in.
    static const SupabaseUser& user();
    // The instant the fixture's visits lead up to.
    static Timestamp now();

    void setUp();
    void tearDown();

    // A manager over the sandbox's defaults, with the onboarding flag stored as given
    // before it starts and the user signed in when asked.
    std::unique_ptr<SupabaseAuthManager> makeAuth(bool signedIn, bool onboarded);
    // What the splash screen's detection hands over.
    QList<BrowserInfo> splashFinds() const { return detector.detectInstalledBrowsers(); }

    std::unique_ptr<TestEnvironment> env;
    FakeBrowserDetector detector;
};

} // namespace quorvi::testing
