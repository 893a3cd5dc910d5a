#include <QImage>
#include <QLabel>
#include <QTest>
#include <functional>

#include "OnboardingTestBed.h"
#include "core/onboarding/EmbeddingRun.h"
#include "core/onboarding/HistoryLoad.h"
#include "core/platform/AsyncTask.h"
#include "fakes/SampleHistory.h"
#include "fakes/ScreenCapture.h"
#include "ui/components/AnimatedProgress.h"
#include "ui/onboarding/AnalyticsLoadingView.h"
#include "ui/onboarding/BrowserChoicePage.h"
#include "ui/onboarding/EmbeddingGenerationView.h"
#include "ui/onboarding/HistorySelectionView.h"
#include "ui/onboarding/OnboardingBrowserCard.h"
#include "ui/onboarding/OnboardingStyle.h"

using namespace quorvi;
using namespace quorvi::testing;

// Renders every onboarding page to a PNG under screens/; it never compares pixels.
class TestOnboardingScreens : public QObject, OnboardingTestBed {
    Q_OBJECT

    // Whether every ancestor up to the page holds the whole widget, so nothing of it is cut
    // off (a scroll area's viewport included).
    static bool fullyShown(QWidget* widget, QWidget* page)
    {
        QRect r = widget->rect();
        for (QWidget* w = widget; w != page; w = w->parentWidget()) {
            r.translate(w->pos());
            if (!w->parentWidget()->rect().contains(r))
                return false;
        }
        return true;
    }

    // Saves the page at the default window size; nothing on it may be cut off, and its
    // primary action (asked for once the page is on screen) must be there without scrolling.
    void save(QWidget* widget, const QString& name, std::function<QWidget*()> primaryAction = {})
    {
        const QString path = saveScreen(widget, name);
        QVERIFY2(!path.isEmpty(), qPrintable(name));
        QCOMPARE(QImage(path).size(), QSize(1280, 860));
        QStringList clipped;
        for (QLabel* label : widget->findChildren<QLabel*>())
            if (label->isVisible() && !label->text().isEmpty() && !fullyShown(label, widget))
                clipped << label->text();
        QVERIFY2(clipped.isEmpty(), qPrintable(name + ": " + clipped.join(" | ")));
        if (primaryAction) {
            QWidget* primary = primaryAction();
            QVERIFY2(primary && primary->isVisible(), qPrintable(name));
            QVERIFY2(fullyShown(primary, widget), qPrintable(name));
        }
    }

    // Every progress bar and ring on the page has finished its animation.
    static bool progressSettled(QWidget* page)
    {
        // The bars carry no meta-object of their own, so they are told apart by their type.
        const auto children = page->findChildren<QWidget*>();
        return std::all_of(children.cbegin(), children.cend(), [](QWidget* child) {
            const auto* bar = dynamic_cast<const ui::AnimatedProgress*>(child);
            return !bar || bar->isSettled();
        });
    }

    QList<AdvancedBrowsingEntry> entries(int n) { return plainHistory({.count = n, .newest = now}); }

private Q_SLOTS:
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    void browserChoice()
    {
        OnboardingFlow several(infos({SupportedBrowser::chrome, SupportedBrowser::safari, SupportedBrowser::firefox,
                                      SupportedBrowser::edge, SupportedBrowser::brave, SupportedBrowser::arc,
                                      SupportedBrowser::opera, SupportedBrowser::vivaldi}),
                               services());
        ui::BrowserChoicePage page(several);
        save(&page, "onboarding-01-browsers");
        several.selectBrowser(SupportedBrowser::firefox);
        save(&page, "onboarding-02-browser-chosen", [&page] { return page.continueButton(); });

        OnboardingFlow none({}, services());
        ui::BrowserChoicePage empty(none);
        save(&empty, "onboarding-03-no-browsers");
    }

    void historyLoad()
    {
        addProfile(SupportedBrowser::chrome, "Default", 1200);
        platform::Delays slow = platform::Delays::uniform(0);
        slow.loadStepFive = 60000;
        HistoryLoad running(*detector, SupportedBrowser::chrome, infos({SupportedBrowser::chrome}), 10000, slow);
        ui::AnalyticsLoadingView inProgress(running);
        inProgress.resize(1280, 860);
        inProgress.show();
        QTRY_COMPARE_WITH_TIMEOUT(running.currentStep(), 4, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(progressSettled(&inProgress), 30000);
        save(&inProgress, "onboarding-04-load-in-progress");

        platform::Delays done = platform::Delays::uniform(0);
        done.loadHandOver = 60000;
        HistoryLoad finished(*detector, SupportedBrowser::chrome, infos({SupportedBrowser::chrome}), 10000, done);
        ui::AnalyticsLoadingView complete(finished);
        complete.resize(1280, 860);
        complete.show();
        QTRY_VERIFY_WITH_TIMEOUT(finished.isCompleted(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(progressSettled(&complete), 30000);
        save(&complete, "onboarding-05-load-complete");
    }

    void sizeChoice()
    {
        ui::HistorySelectionView view(SupportedBrowser::chrome, 42000);
        save(&view, "onboarding-06-size-choice", [&view] { return view.confirmButton(); });
    }

    void embedding()
    {
        platform::Delays delays = platform::Delays::uniform(0);
        delays.embeddingHandOver = 60000;
        server->setEmbeddingDelay(200);
        EmbeddingRun running(SupportedBrowser::chrome, entries(120), 120, false, server->baseUrl(), env->defaults(),
                             delays);
        ui::EmbeddingGenerationView progress(running);
        progress.resize(1280, 860);
        progress.show();
        running.startEmbeddingGeneration();
        QTRY_VERIFY_WITH_TIMEOUT(running.processedEntries() >= 2, 30000);
        server->setEmbeddingDelay(60000); // holds the run where it is
        QTRY_VERIFY_WITH_TIMEOUT(progressSettled(&progress), 30000);
        save(&progress, "onboarding-07-generation-in-progress");

        server->setEmbeddingDelay(0);
        server->setEmbeddingAnswer(FakeOllamaServer::Answer{500, "{}"});
        EmbeddingRun failing(SupportedBrowser::chrome, entries(3), 3, true, server->baseUrl(), env->defaults(), delays);
        ui::EmbeddingGenerationView error(failing);
        error.resize(1280, 860);
        error.show();
        QTRY_VERIFY_WITH_TIMEOUT(failing.errorMessage().has_value(), 30000);
        save(&error, "onboarding-08-generation-error", [&error] { return error.tryAgainButton(); });

        server->setEmbeddingAnswer(std::nullopt);
        EmbeddingRun succeeding(SupportedBrowser::chrome, entries(3), 3, true, server->baseUrl(), env->defaults(),
                                delays);
        ui::EmbeddingGenerationView complete(succeeding);
        complete.resize(1280, 860);
        complete.show();
        QTRY_VERIFY_WITH_TIMEOUT(succeeding.embeddingComplete(), 30000);
        save(&complete, "onboarding-09-generation-complete");
        platform::workThreads()->waitForDone();
    }
};

QTEST_MAIN(TestOnboardingScreens)
#include "tst_onboarding_screens.moc"
