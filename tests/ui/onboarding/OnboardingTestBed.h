/*
 * Gives each onboarding view test a fresh fixture: setUp builds a sandbox environment, a clock
 * fixed at now, a listening model server and an empty browser detector, and tearDown frees them
 * again. addProfile adds a history file to the sandbox and registers a profile with generated rows
 * on the detector. infos wraps browsers into BrowserInfo records, and services hands the fixture's
 * parts to an OnboardingFlow. setUp must run before the other members, since they dereference the
 * owned objects.
 */
#pragma once

// What the onboarding's view tests share: a sandbox, a set clock, a stand-in model server, a
// fake detector with profiles on disk and no pauses.

#include <QLocale>
#include <QThreadPool>
#include <memory>

#include "core/onboarding/OnboardingFlow.h"
#include "core/platform/AsyncTask.h"
#include "fakes/FakeBrowsers.h"
#include "fakes/FakeClock.h"
#include "fakes/FakeOllamaServer.h"
#include "fakes/TestEnvironment.h"

namespace quorvi::testing {

struct OnboardingTestBed {
    std::unique_ptr<TestEnvironment> env;
    std::unique_ptr<FakeClock> clock;
    std::unique_ptr<FakeOllamaServer> server;
    std::unique_ptr<FakeBrowserDetector> detector;
    const Timestamp now = Timestamp::fromUnixSeconds(1700000000);

    void setUp()
    {
        // A fixed locale keeps formatted numbers, such as "7,500", the same on every machine.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        env = std::make_unique<TestEnvironment>();
        clock = std::make_unique<FakeClock>(now);
        server = std::make_unique<FakeOllamaServer>();
        server->listen();
        detector = std::make_unique<FakeBrowserDetector>();
    }
    void tearDown()
    {
        // Background work may still use the server or detector, so it is waited for before they
        // are freed.
        platform::workThreads()->waitForDone();
        server.reset();
        detector.reset();
        clock.reset();
        env.reset();
    }
    void addProfile(SupportedBrowser browser, const QString& name, int rows)
    {
        const QString dir = QStringLiteral("profiles/%1/%2").arg(displayName(browser), name);
        // Firefox and Safari profiles get their own history file names; every other browser gets
        // History.
        const QString file = browser == SupportedBrowser::firefox ? QStringLiteral("places.sqlite")
            : browser == SupportedBrowser::safari                 ? QStringLiteral("History.db")
                                                                  : QStringLiteral("History");
        env->makeFile(dir + QLatin1Char('/') + file);
        detector->addProfile(browser, name, env->root() + QLatin1Char('/') + dir,
                             makeRows(rows, now, QStringLiteral("https://www.%1.example/page").arg(name.toLower())));
    }
    static QList<BrowserInfo> infos(const QList<SupportedBrowser>& browsers)
    {
        QList<BrowserInfo> out;
        for (SupportedBrowser b : browsers)
            out.append(BrowserInfo{b, true, {}, {}});
        return out;
    }
    OnboardingServices services(platform::Delays delays = platform::Delays::uniform(0))
    {
        OnboardingServices s;
        s.detector = detector.get();
        s.defaults = &env->defaults();
        s.ollamaBaseUrl = server->baseUrl();
        s.delays = delays;
        return s;
    }
};

} // namespace quorvi::testing
