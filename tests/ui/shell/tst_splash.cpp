#include <QElapsedTimer>
#include <QTest>
#include <QThread>

#include "core/platform/Delays.h"
#include "fakes/FakeBrowsers.h"
#include "fakes/FakeClock.h"
#include "fakes/WaitBounds.h"
#include "ui/shell/SplashScreen.h"
#include "ui/shell/SplashTimeline.h"

using namespace quorvi;
using quorvi::testing::kWorkTimeoutMs;
using namespace quorvi::ui;

namespace {
// A detector that takes its time.
class SlowDetector : public testing::FakeBrowserDetector {
public:
    int sleepMs = 0;
    QList<BrowserInfo> detectInstalledBrowsers() const override
    {
        QThread::msleep(sleepMs);
        return FakeBrowserDetector::detectInstalledBrowsers();
    }
};
} // namespace

class TestSplash : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { platform::Delays::set(platform::Delays::standard()); }

    void entranceIsStaged()
    {
        const SplashFrame start = splashFrameAt(0);
        QCOMPARE(start.logoScale, 0.8);
        QCOMPARE(start.logoOpacity, 0.0);
        QCOMPARE(start.titleOpacity, 0.0);

        // At 0.4 s the logo is growing and fading in while the title is still invisible.
        const SplashFrame early = splashFrameAt(0.4);
        QVERIFY(early.logoScale > 0.8);
        QVERIFY(early.logoOpacity > 0.0);
        QCOMPARE(early.titleOpacity, 0.0);
        QCOMPARE(early.loadingOpacity, 0.0);

        QVERIFY(splashFrameAt(0.9).titleOpacity > 0.0 && splashFrameAt(0.9).titleOpacity < 1.0);
        QCOMPARE(splashFrameAt(1.3).titleOpacity, 1.0);
        QVERIFY(splashFrameAt(1.3).loadingOpacity < 1.0);
        QCOMPARE(splashFrameAt(1.6).loadingOpacity, 1.0);
        // The spring settles on full size.
        QVERIFY(qAbs(splashFrameAt(3.0).logoScale - 1.0) < 0.01);
        QVERIFY(splashFrameAt(3.0).logoOpacity > 0.999);
    }

    void dotsAndSpinnerRestUntilOneSecond_data()
    {
        QTest::addColumn<double>("t");
        QTest::newRow("0.0") << 0.0;
        QTest::newRow("0.5") << 0.5;
        QTest::newRow("1.0") << 1.0;
    }
    void dotsAndSpinnerRestUntilOneSecond()
    {
        QFETCH(double, t);
        const SplashFrame f = splashFrameAt(t);
        for (double dot : f.dotOpacity)
            QCOMPARE(dot, 0.3);
        QCOMPARE(f.spinnerRotation, 0.0);
    }

    void dotsPulseOutOfStepLeftFirst()
    {
        // The left dot starts first; each follows 0.2 s later on the same curve.
        const SplashFrame f = splashFrameAt(1.1);
        QVERIFY(f.dotOpacity[0] > 0.3);
        QCOMPARE(f.dotOpacity[1], 0.3);
        QCOMPARE(f.dotOpacity[2], 0.3);
        for (double t : {1.25, 1.5, 1.9, 2.45, 3.3}) {
            QVERIFY(qAbs(splashFrameAt(t + 0.2).dotOpacity[1] - splashFrameAt(t).dotOpacity[0]) < 1e-9);
            QVERIFY(qAbs(splashFrameAt(t + 0.4).dotOpacity[2] - splashFrameAt(t).dotOpacity[0]) < 1e-9);
        }
        // Full at the end of the first swing, back at 0.3 after the second.
        QVERIFY(qAbs(splashFrameAt(1.6).dotOpacity[0] - 1.0) < 1e-9);
        QVERIFY(qAbs(splashFrameAt(2.2).dotOpacity[0] - 0.3) < 1e-9);
        for (double t = 1.0; t < 4.0; t += 0.05) {
            for (double dot : splashFrameAt(t).dotOpacity)
                QVERIFY(dot >= 0.3 - 1e-9 && dot <= 1.0 + 1e-9);
        }
    }

    void spinnerTurnsOncePerSecond()
    {
        QVERIFY(qAbs(splashFrameAt(1.25).spinnerRotation - 90.0) < 1e-6);
        QVERIFY(qAbs(splashFrameAt(1.5).spinnerRotation - 180.0) < 1e-6);
        QVERIFY(qAbs(splashFrameAt(2.75).spinnerRotation - 270.0) < 1e-6);
    }

    // The screen measures its time on the application clock from the moment it appears.
    void elapsedTimeFollowsTheClock()
    {
        testing::FakeClock clock(Timestamp::fromUnixSeconds(1'700'000'000));
        platform::Delays::set(platform::Delays::uniform(60000));
        testing::FakeBrowserDetector detector;
        SplashScreen splash(detector, [](QList<BrowserInfo>) {});
        clock.advance(5);
        QCOMPARE(splash.elapsedSeconds(), 0.0);
        splash.show();
        QCOMPARE(splash.elapsedSeconds(), 0.0);
        clock.advance(1.25);
        QCOMPARE(splash.elapsedSeconds(), 1.25);
        // Hidden and shown again, it keeps counting from its first appearance.
        splash.hide();
        clock.advance(0.5);
        splash.show();
        QCOMPARE(splash.elapsedSeconds(), 1.75);
        // A clock set back never makes it run backwards.
        clock.advance(-10);
        QCOMPARE(splash.elapsedSeconds(), 0.0);
    }

    void detectionResultArrivesOnceAfterBothDelays_data()
    {
        QTest::addColumn<int>("detectionMs");
        QTest::addColumn<bool>("installed");
        QTest::newRow("quick detection") << 0 << true;
        QTest::newRow("slow detection") << 200 << true;
        QTest::newRow("no browser installed") << 0 << false;
    }
    void detectionResultArrivesOnceAfterBothDelays()
    {
        QFETCH(int, detectionMs);
        QFETCH(bool, installed);
        platform::Delays delays = platform::Delays::uniform(0);
        delays.splashBeforeDetection = 150;
        delays.splashAfterDetection = 100;
        platform::Delays::set(delays);

        SlowDetector detector;
        detector.sleepMs = detectionMs;
        if (installed)
            detector.setInstalled({SupportedBrowser::chrome, SupportedBrowser::arc});

        int calls = 0;
        QList<BrowserInfo> received;
        qint64 arrivedAfter = -1;
        QElapsedTimer clock;
        SplashScreen splash(detector, [&](QList<BrowserInfo> browsers) {
            ++calls;
            received = browsers;
            arrivedAfter = clock.elapsed();
        });
        clock.start();
        splash.show();
        QTRY_COMPARE_WITH_TIMEOUT(calls, 1, kWorkTimeoutMs);
        QVERIFY2(arrivedAfter >= 250 + detectionMs, qPrintable(QString::number(arrivedAfter)));
        QCOMPARE(received.size(), installed ? 2 : 0);
        if (installed)
            QCOMPARE(received.first().type, SupportedBrowser::chrome);

        // Shown again, it does not start over: a splash shown after it, with the same
        // delays, hands its result over while the first has not called again.
        splash.hide();
        splash.show();
        int laterCalls = 0;
        SplashScreen later(detector, [&](QList<BrowserInfo>) { ++laterCalls; });
        later.show();
        QTRY_COMPARE_WITH_TIMEOUT(laterCalls, 1, kWorkTimeoutMs);
        QCOMPARE(calls, 1);
    }
};

QTEST_MAIN(TestSplash)
#include "tst_splash.moc"
