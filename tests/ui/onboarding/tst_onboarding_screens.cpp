#include <QImage>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <functional>

#include "OnboardingTestBed.h"
#include "core/onboarding/EmbeddingRun.h"
#include "core/onboarding/HistoryLoad.h"
#include "core/platform/AsyncTask.h"
#include "fakes/SampleHistory.h"
#include "fakes/ScreenCapture.h"
#include "fakes/WaitBounds.h"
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

    // The texts of the page's labels that are cut off as the page stands.
    static QStringList clippedLabels(QWidget* page)
    {
        QStringList clipped;
        for (QLabel* label : page->findChildren<QLabel*>())
            if (label->isVisible() && !label->text().isEmpty() && !fullyShown(label, page))
                clipped << label->text();
        return clipped;
    }

    // Saves the page at the default window size; nothing on it may be cut off, and its
    // primary action (asked for once the page is on screen) must be there without scrolling.
    void save(QWidget* widget, const QString& name, std::function<QWidget*()> primaryAction = {})
    {
        const QString path = saveScreen(widget, name);
        QVERIFY2(!path.isEmpty(), qPrintable(name));
        QCOMPARE(QImage(path).size(), QSize(1280, 860));
        const QStringList clipped = clippedLabels(widget);
        QVERIFY2(clipped.isEmpty(), qPrintable(name + ": " + clipped.join(" | ")));
        if (primaryAction) {
            QWidget* primary = primaryAction();
            QVERIFY2(primary && primary->isVisible(), qPrintable(name));
            QVERIFY2(fullyShown(primary, widget), qPrintable(name));
        }
    }

    // Saves a page taller than the default window twice: as it opens, at its top with its
    // scroll bar shown, and scrolled to its end (name + "-end"). No label is cut off in both
    // pictures, and at the end the primary action is whole with at least 40 px of white below.
    void saveScrolling(QWidget* widget, const QString& name, std::function<QWidget*()> primaryAction)
    {
        QVERIFY2(!saveScreen(widget, name).isEmpty(), qPrintable(name));
        auto* scroll = widget->findChild<QScrollArea*>();
        QVERIFY2(scroll, qPrintable(name));
        QScrollBar* bar = scroll->verticalScrollBar();
        // The scroll area sizes the page once the page's layout has settled.
        QTRY_VERIFY2(bar->isVisible() && bar->maximum() > 0, qPrintable(name));
        QCOMPARE(bar->value(), 0);
        const QStringList clippedAtTop = clippedLabels(widget);

        bar->setValue(bar->maximum());
        QVERIFY2(!saveScreen(widget, name + "-end").isEmpty(), qPrintable(name));
        QStringList clippedInBoth;
        for (const QString& text : clippedLabels(widget))
            if (clippedAtTop.contains(text))
                clippedInBoth << text;
        QVERIFY2(clippedInBoth.isEmpty(), qPrintable(name + ": " + clippedInBoth.join(" | ")));
        QWidget* primary = primaryAction();
        QVERIFY2(primary && primary->isVisible() && fullyShown(primary, widget), qPrintable(name));
        const int below
            = scroll->viewport()->height() - primary->mapTo(scroll->viewport(), QPoint(0, primary->height())).y();
        QVERIFY2(below >= 40, qPrintable(QStringLiteral("%1: %2 px below").arg(name).arg(below)));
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
        QTRY_COMPARE_WITH_TIMEOUT(running.currentStep(), 4, kWorkTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(progressSettled(&inProgress), kWorkTimeoutMs);
        save(&inProgress, "onboarding-04-load-in-progress");

        platform::Delays done = platform::Delays::uniform(0);
        done.loadHandOver = 60000;
        HistoryLoad finished(*detector, SupportedBrowser::chrome, infos({SupportedBrowser::chrome}), 10000, done);
        ui::AnalyticsLoadingView complete(finished);
        complete.resize(1280, 860);
        complete.show();
        QTRY_VERIFY_WITH_TIMEOUT(finished.isCompleted(), kWorkTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(progressSettled(&complete), kWorkTimeoutMs);
        save(&complete, "onboarding-05-load-complete");
    }

    void sizeChoice()
    {
        // Taller than the window: the button is reached by scrolling down.
        ui::HistorySelectionView view(SupportedBrowser::chrome, 42000);
        saveScrolling(&view, "onboarding-06-size-choice", [&view] { return view.confirmButton(); });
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
        QTRY_VERIFY_WITH_TIMEOUT(running.processedEntries() >= 2, kWorkTimeoutMs);
        server->setEmbeddingDelay(60000); // holds the run where it is
        QTRY_VERIFY_WITH_TIMEOUT(progressSettled(&progress), kWorkTimeoutMs);
        save(&progress, "onboarding-07-generation-in-progress");

        server->setEmbeddingDelay(0);
        server->setEmbeddingAnswer(FakeOllamaServer::Answer{500, "{}"});
        EmbeddingRun failing(SupportedBrowser::chrome, entries(3), 3, true, server->baseUrl(), env->defaults(), delays);
        ui::EmbeddingGenerationView error(failing);
        error.resize(1280, 860);
        error.show();
        QTRY_VERIFY_WITH_TIMEOUT(failing.errorMessage().has_value(), kWorkTimeoutMs);
        save(&error, "onboarding-08-generation-error", [&error] { return error.tryAgainButton(); });

        server->setEmbeddingAnswer(std::nullopt);
        EmbeddingRun succeeding(SupportedBrowser::chrome, entries(3), 3, true, server->baseUrl(), env->defaults(),
                                delays);
        ui::EmbeddingGenerationView complete(succeeding);
        complete.resize(1280, 860);
        complete.show();
        QTRY_VERIFY_WITH_TIMEOUT(succeeding.embeddingComplete(), kWorkTimeoutMs);
        save(&complete, "onboarding-09-generation-complete");
        platform::workThreads()->waitForDone();
    }
};

QTEST_MAIN(TestOnboardingScreens)
#include "tst_onboarding_screens.moc"
