/*
 * Drives the onboarding widgets through their states and checks their texts, layout, reachability
 * and colours. Each test function gets a fresh OnboardingTestBed through init and cleanup, then
 * builds an OnboardingFlow, HistoryLoad, EmbeddingRun or page widget over the fixture's detector
 * and server and acts on it with simulated clicks. Layout checks map widget positions into a
 * scroll area's viewport and retry with QTRY, since sizes settle only after the page is shown. A
 * very long delay holds a run at a chosen stage, while zero delays let it run straight through.
 */
#include <QDirIterator>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>
#include <QVariantAnimation>

#include "OnboardingTestBed.h"
#include "core/onboarding/EmbeddingRun.h"
#include "core/onboarding/HistoryLoad.h"
#include "fakes/SampleHistory.h"
#include "fakes/SmallScreen.h"
#include "fakes/WaitBounds.h"
#include "ui/components/Theme.h"
#include "ui/onboarding/AnalyticsLoadingView.h"
#include "ui/onboarding/BrowserChoicePage.h"
#include "ui/onboarding/BrowserLogo.h"
#include "ui/onboarding/EmbeddingGenerationView.h"
#include "ui/onboarding/HistorySelectionView.h"
#include "ui/onboarding/OnboardingBrowserCard.h"
#include "ui/onboarding/OnboardingView.h"

using namespace quorvi;
using namespace quorvi::testing;

// The test bed is a private base (the class default), so its members are used unqualified in every
// test function.
class TestOnboardingViews : public QObject, OnboardingTestBed {
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls init before and cleanup after every test function and every data row, so each
    // row starts with an empty sandbox and a new server.
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    void browserChoiceGridAndSelection_data()
    {
        QTest::addColumn<int>("browsers");
        QTest::addColumn<int>("columns");
        // One browser gives a one-column grid; five browsers are expected in four columns.
        QTest::newRow("one") << 1 << 1;
        QTest::newRow("five") << 5 << 4;
    }
    void browserChoiceGridAndSelection()
    {
        QFETCH(int, browsers);
        QFETCH(int, columns);
        // mid(0, browsers) takes the first browsers of allSupportedBrowsers; the selectedBrowser
        // check below expects chrome to come first.
        OnboardingFlow flow(infos(allSupportedBrowsers().mid(0, browsers)), services());
        ui::BrowserChoicePage page(flow);
        page.resize(1200, 800);
        page.show();
        QCOMPARE(page.columnCount(), columns);
        QCOMPARE(page.cards().size(), browsers);
        // Continue stays hidden until a card is chosen.
        QVERIFY(page.continueButton()->isHidden());
        ui::OnboardingBrowserCard* last = page.cards().last();
        QTest::mouseClick(last, Qt::LeftButton);
        QVERIFY(last->isSelected());
        QVERIFY(last->hasBadge());
        QVERIFY(!page.continueButton()->isHidden());
        QTest::mouseClick(page.cards().first(), Qt::LeftButton);
        // Choosing another card deselects the last one; with a single browser the first and last
        // card are the same, so it stays selected.
        QCOMPARE(last->isSelected(), browsers == 1);
        QVERIFY(page.cards().first()->isSelected());
        QTest::mouseClick(page.cards().first(), Qt::LeftButton); // a second tap changes nothing
        QCOMPARE(flow.selectedBrowser(), std::optional(SupportedBrowser::chrome));
        QTest::mouseClick(static_cast<QWidget*>(page.continueButton()), Qt::LeftButton);
        // Continue moves the flow on to the history load page.
        QCOMPARE(flow.currentPage(), OnboardingFlow::Page::historyLoad);
    }

    // On a 1280x720 screen with five browsers, choosing a card of the second row brings in
    // Continue below the fold: the page scrolls so that it shows whole, with the page's bottom
    // gap (40 px) under it to hold its shadow.
    void chosenCardBringsContinueIntoView()
    {
        OnboardingFlow flow(infos(allSupportedBrowsers().mid(0, 5)), services());
        WindowContent content;
        auto* page = new ui::BrowserChoicePage(flow);
        // The page is shown inside the window content, so scrolling and sizes follow that window
        // rather than a free-standing widget.
        content.hold(page);
        QVERIFY(QTest::qWaitForWindowExposed(&content));
        auto* scroll = page->findChild<QScrollArea*>();
        QVERIFY(scroll);
        QWidget* viewport = scroll->viewport();
        ui::OnboardingBrowserCard* card = page->cards().last();
        const QString why = unreachable(card, &content); // scrolled to, as the user would
        QVERIFY2(why.isEmpty(), qPrintable(why));
        QWidget* button = page->continueButton();
        QVERIFY(button->isHidden());

        QTest::mouseClick(card, Qt::LeftButton);
        QVERIFY(card->isSelected());
        // top is the button's y in the viewport; below is what is left under its bottom edge. A
        // button at 560 that is 48 high in a 650 px viewport leaves 42.
        const auto top = [&] { return button->mapTo(viewport, QPoint()).y(); };
        const auto below = [&] { return viewport->height() - (top() + button->height()); };
        // QTRY retries because the page may scroll to Continue only after the click has returned.
        QTRY_VERIFY2(button->isVisible() && top() >= 0 && below() >= 40,
                     qPrintable(QStringLiteral("top %1, %2 px below").arg(top()).arg(below())));
    }

    // Choosing a card brings in Continue; wherever it comes in not wholly in view, the page
    // scrolls to show it with the bottom gap (40 px) under it, also when the page fitted the
    // window before (and only Continue and its gap overflow). As it opens, the page keeps at
    // least 40 px of white above its header.
    void browserChoiceKeepsItsGaps_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("browsers");
        // One row lays out a full grid of cards at the usual window size, the other a shorter list
        // on a small screen; both must keep the top gap and bring Continue into view.
        QTest::newRow("1200x800, eight browsers") << QSize(1200, 800) << 8;
        QTest::newRow("1280x720 screen, five browsers") << kSmallScreenContent << 5;
    }
    void browserChoiceKeepsItsGaps()
    {
        QFETCH(QSize, size);
        QFETCH(int, browsers);
        OnboardingFlow flow(infos(allSupportedBrowsers().mid(0, browsers)), services());
        WindowContent content(size);
        auto* page = new ui::BrowserChoicePage(flow);
        content.hold(page);
        QVERIFY(QTest::qWaitForWindowExposed(&content));
        auto* scroll = page->findChild<QScrollArea*>();
        QVERIFY(scroll);
        QWidget* viewport = scroll->viewport();
        auto* title = page->findChild<QLabel*>(QStringLiteral("pageTitle"));
        QVERIFY(title);
        // The header's distance from the viewport top, so it reads the page's top gap only while
        // the scroll bar is at 0.
        const auto above = [&] { return title->mapTo(viewport, QPoint()).y(); };
        // The scroll area takes the page's height once the page's layout has settled.
        QTRY_VERIFY2(scroll->verticalScrollBar()->value() == 0 && above() >= 40,
                     qPrintable(QStringLiteral("%1 px above the header").arg(above())));

        // The last card is chosen so that Continue is brought in after the whole grid.
        ui::OnboardingBrowserCard* card = page->cards().last();
        const QString why = unreachable(card, &content); // scrolled to, as the user would
        QVERIFY2(why.isEmpty(), qPrintable(why));
        QTest::mouseClick(card, Qt::LeftButton);
        QVERIFY(card->isSelected());
        QWidget* button = page->continueButton();
        const auto top = [&] { return button->mapTo(viewport, QPoint()).y(); };
        const auto below = [&] { return viewport->height() - (top() + button->height()); };
        // All three conditions must hold at once: the button shown, not above the viewport and
        // with at least 40 px below it.
        QTRY_VERIFY2(button->isVisible() && top() >= 0 && below() >= 40,
                     qPrintable(QStringLiteral("Continue at %1 in a viewport %2 high, %3 px below")
                                    .arg(top())
                                    .arg(viewport->height())
                                    .arg(below())));
    }

    // The caption under a browser's name is black at half strength on the white card, chosen
    // or not: the darkest pixel of its letters is a mid gray, not black.
    void availableCaptionIsHalfBlack()
    {
        OnboardingFlow flow(infos({SupportedBrowser::chrome, SupportedBrowser::safari}), services());
        ui::BrowserChoicePage page(flow);
        page.resize(1200, 800);
        page.show();
        // Only the first card is chosen, so one pass checks the caption on a chosen and an
        // unchosen card.
        QTest::mouseClick(page.cards().first(), Qt::LeftButton);
        for (ui::OnboardingBrowserCard* card : page.cards()) {
            QLabel* caption = nullptr;
            // The caption is found by its text; if several labels match, the last one is used.
            for (QLabel* label : card->findChildren<QLabel*>())
                if (label->text() == QStringLiteral("AVAILABLE"))
                    caption = label;
            QVERIFY(caption);
            // grab renders just the caption's rectangle of the page; qGray turns each pixel into a
            // luminance of 0 to 255, so the minimum is the darkest stroke of the letters.
            const QImage image = page.grab(QRect(caption->mapTo(&page, QPoint()), caption->size())).toImage();
            int darkest = 255;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    darkest = qMin(darkest, qGray(image.pixel(x, y)));
            // Half-strength black over white comes to about 128, and the range from 110 to 140
            // leaves room for antialiasing; pure black would read near 0.
            QVERIFY2(darkest >= 110 && darkest <= 140, qPrintable(QString::number(darkest)));
        }
    }

    void noBrowserShowsTheNoticeOnly()
    {
        // An empty browser list must give the notice, no cards and no Continue.
        OnboardingFlow flow({}, services());
        ui::BrowserChoicePage page(flow);
        page.show();
        QVERIFY(page.showsEmptyState());
        QVERIFY(page.cards().isEmpty());
        QVERIFY(page.continueButton()->isHidden());
    }

    void logosFallBackAndLookInTheirFoldersInOrder()
    {
        QTemporaryDir dir;
        const QString icons = dir.filePath("Icons");
        QDir().mkpath(icons);
        // Folders are searched in list order: the Icons subfolder first, then the temporary
        // directory's top level.
        const QStringList folders{icons, dir.path()};
        // Neither folder holds a vivaldi icon, so loading gives nothing and the test checks the
        // fallback symbol and colour instead.
        QVERIFY(!ui::BrowserLogo::loadBrowserIcon(SupportedBrowser::vivaldi, 48, folders));
        QCOMPARE(ui::BrowserLogo::fallbackSymbol(SupportedBrowser::vivaldi), QStringLiteral("music.note"));
        QCOMPARE(ui::BrowserLogo::fallbackColor(SupportedBrowser::vivaldi), ui::Theme::systemRed());

        // A png at the top level only is found after the icon folder's candidates.
        QImage red(8, 8, QImage::Format_ARGB32);
        red.fill(Qt::red);
        QVERIFY(red.save(dir.filePath("chrome-icon.png")));
        // 48 is the requested size; the red test image is checked only at its first pixel.
        const auto chrome = ui::BrowserLogo::loadBrowserIcon(SupportedBrowser::chrome, 48, folders);
        QVERIFY(chrome);
        QCOMPARE(chrome->pixelColor(0, 0), QColor(Qt::red));

        // A png that does not load is skipped for the svg beside it.
        QFile broken(icons + "/brave-icon.png");
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("not an image");
        broken.close();
        QFile svg(icons + "/brave-icon.svg");
        QVERIFY(svg.open(QIODevice::WriteOnly));
        svg.write("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"><rect width=\"10\" "
                  "height=\"10\" fill=\"#00ff00\"/></svg>");
        svg.close();
        // The sample at 10,10 lies beyond the svg's own 10 px, so it passes only if the icon is
        // drawn at the requested size of 20.
        const auto brave = ui::BrowserLogo::loadBrowserIcon(SupportedBrowser::brave, 20, folders);
        QVERIFY(brave);
        QCOMPARE(brave->pixelColor(10, 10), QColor(Qt::green));

        // Every browser ships its own icon.
        for (SupportedBrowser b : allSupportedBrowsers())
            QVERIFY2(ui::BrowserLogo(b, 48).showsIcon(), qPrintable(displayName(b)));
    }

    void everyBundledIconIsReadable()
    {
        // The symbols the pages draw come from these files; one the reader rejects shows as
        // nothing at all.
        int count = 0;
        // count goes up in the loop's increment, once per svg file checked; an empty folder fails
        // the final check instead of passing with nothing tested.
        for (QDirIterator it(QStringLiteral(":/icons"), {QStringLiteral("*.svg")}); it.hasNext(); ++count) {
            const QString path = it.next();
            QVERIFY2(QSvgRenderer(path).isValid(), qPrintable(path));
        }
        QVERIFY(count > 0);
    }

    void loadScreenFollowsTheLoad()
    {
        // 120 rows, so each statistic and the completion text read 120.
        addProfile(SupportedBrowser::chrome, "Default", 120);
        platform::Delays delays = platform::Delays::uniform(0);
        // The long hand-over keeps the load on its finished state while the view is checked.
        delays.loadHandOver = 60000;
        HistoryLoad load(*detector, SupportedBrowser::chrome, infos({SupportedBrowser::chrome}), 10000, delays);
        ui::AnalyticsLoadingView view(load);
        // Before show nothing has run, so the view reads its first step at 0% with no statistics.
        QCOMPARE(view.captionText(), QStringLiteral("Initializing browser connection"));
        QCOMPARE(view.percentText(), QStringLiteral("0%"));
        QVERIFY(!view.showsStatistics());
        view.show(); // starts the load
        QTRY_VERIFY_WITH_TIMEOUT(view.showsCompletionMark(), kWorkTimeoutMs);
        QCOMPARE(view.captionText(), QStringLiteral("Finalizing setup"));
        QCOMPARE(view.percentText(), QStringLiteral("100%"));
        QVERIFY(view.showsStatistics());
        QStringList values;
        for (auto* s : view.statistics())
            values << s->value();
        // All three statistics equal the 120 rows here, so the test does not tell apart which
        // figure is which.
        QCOMPARE(values, (QStringList{"120", "120", "120"}));
        QCOMPARE(view.completionText(), QStringLiteral("Successfully processed 120 browsing entries"));
    }

    void sizeChoicePage_data()
    {
        QTest::addColumn<qint64>("total");
        QTest::addColumn<int>("pick"); // index of the card to click, -1 for none
        QTest::addColumn<QString>("estimate");
        QTest::addColumn<QString>("button");
        QTest::addColumn<qint64>("handed");
        // Estimates go at one minute per 1,000 entries: 250,000 gives 250 minutes, shown as 4h
        // 10m, 100,000 gives 1h 40m, 7,500 gives 7 minutes, and 0 still shows 1 minute.
        QTest::newRow("nothing") << qint64(0) << -1 << "1 minute"
                                 << "Generate Embeddings" << qint64(0);
        // With no click the default choice holds, and with only 7,500 entries it hands on all of
        // them.
        QTest::newRow("7,500") << qint64(7500) << -1 << "7 minutes"
                               << "Generate Embeddings (7,500 entries)" << qint64(7500);
        // Index 5 is the last choice, all entries; index 4 is the 100,000 choice, which hands on
        // fewer than the 120,000 found.
        QTest::newRow("all of 250,000") << qint64(250000) << 5 << "4h 10m"
                                        << "Generate Embeddings (250,000 entries)" << qint64(250000);
        QTest::newRow("100,000 of 120,000") << qint64(120000) << 4 << "1h 40m"
                                            << "Generate Embeddings (100,000 entries)" << qint64(100000);
    }
    void sizeChoicePage()
    {
        QFETCH(qint64, total);
        QFETCH(int, pick);
        QFETCH(QString, estimate);
        QFETCH(QString, button);
        QFETCH(qint64, handed);
        ui::HistorySelectionView view(SupportedBrowser::chrome, total);
        view.resize(1200, 800);
        view.show();
        if (pick >= 0)
            QTest::mouseClick(view.options().at(pick), Qt::LeftButton);
        QCOMPARE(view.estimateText(), estimate);
        QCOMPARE(view.buttonText(), button);
        // With no history every option is disabled and marked as having no data, yet the selection
        // stays count10k.
        if (total == 0) {
            for (auto* option : view.options()) {
                QVERIFY(!option->isEnabled());
                QVERIFY(option->showsNoData());
            }
            QCOMPARE(view.selectedTimeRange(), HistoryTimeRange::count10k);
        }
        // completed carries the number of entries handed on as its first argument; with no history
        // that number is 0.
        QSignalSpy chosen(&view, &ui::HistorySelectionView::completed);
        QTest::mouseClick(view.confirmButton(), Qt::LeftButton);
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.first().first().toLongLong(), handed);
    }

    // The size page scrolls as a whole, its confirm button with it, and keeps at least 40 px
    // of white above its header and below the button, scrolled to either end: at the usual
    // window size and on a small screen.
    void sizeChoicePageScrollsWhole_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1280x860") << QSize(1280, 860);
        QTest::newRow("1280x720 screen") << kSmallScreenContent;
    }
    void sizeChoicePageScrollsWhole()
    {
        QFETCH(QSize, size);
        WindowContent content(size);
        ui::HistorySelectionView view(SupportedBrowser::chrome, 250000);
        content.hold(&view);
        QVERIFY(QTest::qWaitForWindowExposed(&content));
        auto* scroll = view.findChild<QScrollArea*>();
        QVERIFY(scroll);
        QWidget* button = view.confirmButton();
        QVERIFY(scroll->widget()->isAncestorOf(button));
        auto* logo = view.findChild<QWidget*>(QStringLiteral("headerLogo"));
        QVERIFY(logo);
        QWidget* viewport = scroll->viewport();
        QScrollBar* bar = scroll->verticalScrollBar();
        // The viewport is expected to take the window content's full height, with nothing above or
        // below the scroll area.
        QCOMPARE(viewport->height(), size.height());
        // The scroll area takes the page's height once the page's layout has settled.
        const auto above = [&] {
            // Each lambda scrolls before measuring, so the two checks read the page at opposite
            // ends, and QTRY runs them again until the layout settles.
            bar->setValue(0);
            return logo->mapTo(viewport, QPoint()).y();
        };
        const auto below = [&] {
            bar->setValue(bar->maximum());
            // Mapping the button's bottom-left point gives its bottom edge in viewport
            // coordinates.
            return viewport->height() - button->mapTo(viewport, QPoint(0, button->height())).y();
        };
        QTRY_VERIFY2(above() >= 40, qPrintable(QString::number(above())));
        QTRY_VERIFY2(below() >= 40, qPrintable(QString::number(below())));
    }

    // On a 1280x720 screen the six choices stand in two columns of one width, each card's
    // lines 16 px inside its top and bottom edges.
    void sizeChoiceCardsInEqualColumns()
    {
        WindowContent content;
        ui::HistorySelectionView view(SupportedBrowser::chrome, 250000);
        content.hold(&view);
        QVERIFY(QTest::qWaitForWindowExposed(&content));
        const QList<ui::HistoryTimeRangeOption*> options = view.options();
        QCOMPARE(options.size(), 6);
        const auto geometries = [&] {
            QStringList out;
            for (auto* option : options) {
                const QRect r = option->geometry();
                out << QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
            }
            return out.join(QStringLiteral(" | "));
        };
        // For index i, i % 2 is its column and i - i % 2 the first card of its row: option 3 must
        // share option 1's x and option 2's y.
        const auto inEqualColumns = [&] {
            for (int i = 0; i < options.size(); ++i)
                if (options[i]->width() != options[0]->width() || options[i]->x() != options[i % 2]->x()
                    || options[i]->y() != options[i - i % 2]->y())
                    return false;
            // The second column must start right of the first card's right edge, so the two
            // columns cannot overlap.
            return options[1]->x() > options[0]->geometry().right();
        };
        QTRY_VERIFY2(inEqualColumns(), qPrintable(geometries()));
        for (auto* option : options) {
            // top starts at the card's height and bottom at 0 so the first visible label sets
            // both; hidden labels are skipped so they do not count as lines.
            int top = option->height();
            int bottom = 0;
            for (QLabel* label : option->findChildren<QLabel*>()) {
                if (label->isHidden())
                    continue;
                top = qMin(top, label->y());
                // geometry().bottom() is the last pixel row inside the label, hence +1 for the
                // edge below it.
                bottom = qMax(bottom, label->geometry().bottom() + 1);
            }
            QVERIFY2(top == 16 && option->height() - bottom == 16,
                     qPrintable(QStringLiteral("%1: %2 px above the lines, %3 below")
                                    .arg(option->text())
                                    .arg(top)
                                    .arg(option->height() - bottom)));
        }
    }

    // At the window's usual size the size page keeps the room between its groups (50 on the
    // page, 32 in the body, 24 above the choices) and scrolls: its scroll bar shows and the
    // button is below the fold until the user scrolls down to it.
    void sizeChoicePageKeepsItsSpacing()
    {
        WindowContent content(QSize(1280, 860));
        ui::HistorySelectionView view(SupportedBrowser::chrome, 250000);
        content.hold(&view);
        QVERIFY(QTest::qWaitForWindowExposed(&content));
        auto* scroll = view.findChild<QScrollArea*>();
        QVERIFY(scroll);
        QWidget* page = scroll->widget();
        auto label = [&view](const QString& text) -> QWidget* {
            for (QLabel* l : view.findChildren<QLabel*>())
                if (l->text() == text)
                    return l;
            return nullptr;
        };
        auto* logo = view.findChild<QWidget*>(QStringLiteral("headerLogo"));
        QVERIFY(logo);
        QWidget* button = view.confirmButton(); // made anew each time the page is shown
        // Each entry names two widgets and the exact vertical room between the bottom of the upper
        // one and the top of the lower one.
        const struct {
            const char* between;
            QWidget* upper;
            QWidget* lower;
            int gap;
        } gaps[] = {
            {"header and body", logo->parentWidget(), label("Found 250,000 total entries"), 50},
            {"found and choices", label("Processing more entries provides better AI insights but takes longer"),
             label("Select number of entries to process:"), 32},
            {"choices' heading and grid", label("Select number of entries to process:"),
             view.options().first()->parentWidget(), 24},
            {"choices and estimate", view.options().first()->parentWidget(), label("Estimated processing time:"), 32},
            {"body and button", label(view.estimateText()), button, 50},
        };
        // Positions are taken in the page's own coordinates, so scrolling does not change the
        // measured gaps.
        auto top = [page](QWidget* w) { return w->mapTo(page, QPoint()).y(); };
        for (const auto& g : gaps) {
            // label gives null when no label carries the text, which fails here with the pair's
            // name.
            QVERIFY2(g.upper && g.lower, g.between);
            const auto gap = [&] { return top(g.lower) - (top(g.upper) + g.upper->height()); };
            QTRY_VERIFY2(gap() == g.gap, qPrintable(QStringLiteral("%1: %2 px").arg(g.between).arg(gap())));
        }
        QScrollBar* bar = scroll->verticalScrollBar();
        QTRY_VERIFY(bar->isVisible());
        // The page opens at its top.
        QCOMPARE(bar->value(), 0);
        // The scroll area sizes the page once the page's layout has settled.
        QTRY_VERIFY(button->mapTo(scroll->viewport(), QPoint(0, button->height())).y() > scroll->viewport()->height());
    }

    void embeddingScreenStates()
    {
        const QList<AdvancedBrowsingEntry> entries = plainHistory({.count = 3, .newest = now});
        // The server is set to fail an embedding request, so the first run ends in error; the test
        // then expects Try again to complete.
        server->failEmbeddingAt(2);
        platform::Delays delays = platform::Delays::uniform(0);
        delays.embeddingHandOver = 60000;
        EmbeddingRun run(SupportedBrowser::chrome, entries, 3, false, server->baseUrl(), env->defaults(), delays);
        ui::EmbeddingGenerationView view(run);
        view.show();
        // The view opens in its ready state and starts nothing until Start is clicked.
        QCOMPARE(view.state(), ui::EmbeddingGenerationView::State::ready);
        QVERIFY(view.visibleTexts().contains("Ready to Generate Embeddings"));
        QVERIFY(view.visibleTexts().contains("Found 3 history entries"));
        QVERIFY(view.startButton());
        QTest::mouseClick(view.startButton(), Qt::LeftButton);
        // Clicking Start switches to progress at once, before any answer arrives; three entries
        // make a single batch.
        QCOMPARE(view.state(), ui::EmbeddingGenerationView::State::progress);
        QVERIFY(view.visibleTexts().contains("Processing batch 1 of 1"));
        QTRY_COMPARE_WITH_TIMEOUT(view.state(), ui::EmbeddingGenerationView::State::error, kWorkTimeoutMs);
        QVERIFY(view.visibleTexts().contains("Embedding Error"));
        // Only the prefix is compared, since the error's own text follows it.
        QVERIFY(view.visibleTexts().join('\n').contains("Failed to generate embeddings: "));
        QTest::mouseClick(view.tryAgainButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(view.state(), ui::EmbeddingGenerationView::State::complete, kWorkTimeoutMs);
        QVERIFY(view.visibleTexts().contains("Chat Ready!"));
        QVERIFY(view.visibleTexts().contains("Successfully processed 3 entries"));
    }

    // Halfway through a page change every pixel is the blend of the two whole pages: the
    // incoming page fades in as one piece, not part of it at once.
    void pageChangeFadesWholePages()
    {
        addProfile(SupportedBrowser::chrome, "Default", 30);
        platform::Delays delays = platform::Delays::uniform(0);
        delays.pageChange = 1000;
        delays.loadStart = 60000; // the load page stays as it first shows
        ui::OnboardingView view(infos({SupportedBrowser::chrome, SupportedBrowser::edge}), services(delays));
        view.resize(1200, 800);
        view.show();
        view.flow().selectBrowser(SupportedBrowser::chrome);
        // Lets the selection repaint before the picture of the leaving page is taken.
        QCoreApplication::processEvents();
        const QImage before = view.grab().toImage();

        view.flow().proceedWithSelection();
        QVERIFY(view.isFading());
        auto* fade = view.findChild<QVariantAnimation*>(QStringLiteral("screenFade"));
        QVERIFY(fade);
        // Pausing and seeking to half the duration holds the fade at a known point; the eased
        // value t is read back rather than taken as 0.5.
        fade->pause();
        fade->setCurrentTime(fade->duration() / 2);
        const qreal t = fade->currentValue().toReal();
        QVERIFY(t > 0.3 && t < 0.7);
        const QImage mid = view.grab().toImage();
        const QImage after = view.currentPage()->grab().toImage();
        QCOMPARE(mid.size(), after.size());

        // The leaving page fades out over white and the incoming page is laid over that. With t =
        // 0.5, leaving 0 and incoming 255: under is 127.5 and expected is 0.5 × 255 + 0.5 × 127.5
        // = 191.25.
        auto mix = [t](int leaving, int incoming) {
            const double under = (1.0 - t) * leaving + t * 255.0;
            return t * incoming + (1.0 - t) * under;
        };
        int differing = 0;
        // Samples a sparse grid with steps of 17 and 19, and only where the two pages differ by 40
        // or more in gray, where a blend can be measured.
        for (int y = 3; y < mid.height(); y += 17) {
            for (int x = 3; x < mid.width(); x += 19) {
                const QRgb l = before.pixel(x, y);
                const QRgb n = after.pixel(x, y);
                if (qAbs(qGray(l) - qGray(n)) < 40)
                    continue;
                ++differing;
                const double expected = mix(qGray(l), qGray(n));
                // Eight levels of tolerance allow for rounding in the blend.
                QVERIFY2(qAbs(qGray(mid.pixel(x, y)) - expected) <= 8,
                         qPrintable(QStringLiteral("at %1,%2: %3 instead of %4")
                                        .arg(x)
                                        .arg(y)
                                        .arg(qGray(mid.pixel(x, y)))
                                        .arg(expected)));
            }
        }
        // More than 20 compared samples make sure the check did not pass on an almost empty set.
        QVERIFY(differing > 20);
        // Resuming lets the fade finish before the view is destroyed.
        fade->resume();
        QTRY_VERIFY_WITH_TIMEOUT(!view.isFading(), kWorkTimeoutMs);
    }

    void wholeFlowThroughTheWidgets()
    {
        // Only Firefox has a profile, with 30 rows; it is the second browser, so cards().at(1)
        // chooses it.
        addProfile(SupportedBrowser::firefox, "abc", 30);
        ui::OnboardingView view(infos({SupportedBrowser::chrome, SupportedBrowser::firefox}), services());
        view.resize(1200, 800);
        view.show();
        QSignalSpy done(&view, &ui::OnboardingView::completed);
        auto* choice = qobject_cast<ui::BrowserChoicePage*>(view.currentPage());
        QVERIFY(choice);
        QTest::mouseClick(choice->cards().at(1), Qt::LeftButton);
        QTest::mouseClick(choice->continueButton(), Qt::LeftButton);
        // With zero delays the load runs in the background; the test waits until the size page is
        // the current page.
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<ui::HistorySelectionView*>(view.currentPage()), kWorkTimeoutMs);
        auto* size = qobject_cast<ui::HistorySelectionView*>(view.currentPage());
        QCOMPARE(size->foundText(), QStringLiteral("Found 30 total entries"));
        QTest::mouseClick(size->confirmButton(), Qt::LeftButton);
        // Confirming keeps the default choice, which covers all 30 entries; completed carries the
        // browser, the entries and their count.
        QVERIFY(done.wait(kWorkTimeoutMs));
        QCOMPARE(done.first().at(0).value<std::optional<SupportedBrowser>>(), std::optional(SupportedBrowser::firefox));
        QCOMPARE(done.first().at(1).value<QList<AdvancedBrowsingEntry>>().size(), 30);
        QCOMPARE(done.first().at(2).toLongLong(), 30);
    }

    // On a 1280x720 screen every page's buttons stay where the user can reach them, if
    // need be by scrolling the page.
    void buttonsReachableOnASmallScreen_data()
    {
        QTest::addColumn<QString>("page");
        QTest::newRow("browser choice") << "browser choice";
        QTest::newRow("size choice") << "size choice";
        QTest::newRow("embedding, ready") << "embedding, ready";
        QTest::newRow("embedding, error") << "embedding, error";
    }
    void buttonsReachableOnASmallScreen()
    {
        QFETCH(QString, page);
        // flow and run are declared before view, so they are destroyed after the page that refers
        // to them.
        std::unique_ptr<OnboardingFlow> flow;
        std::unique_ptr<EmbeddingRun> run;
        WindowContent content;
        std::unique_ptr<QWidget> view;
        // Guarded: a button the page replaces before the check shows as missing.
        QList<QPointer<QWidget>> buttons;
        if (page == "browser choice") {
            // Eight browsers: two rows of cards.
            flow = std::make_unique<OnboardingFlow>(
                infos({SupportedBrowser::chrome, SupportedBrowser::safari, SupportedBrowser::firefox,
                       SupportedBrowser::edge, SupportedBrowser::brave, SupportedBrowser::arc, SupportedBrowser::opera,
                       SupportedBrowser::vivaldi}),
                services());
            // Vivaldi, the last of eight, is chosen before the page is built, so it opens with its
            // last card chosen and Continue shown.
            flow->selectBrowser(SupportedBrowser::vivaldi);
            auto* choice = new ui::BrowserChoicePage(*flow);
            view.reset(choice);
            buttons << choice->cards().last() << choice->continueButton();
        } else if (page == "size choice") {
            auto* size = new ui::HistorySelectionView(SupportedBrowser::chrome, 250000);
            view.reset(size);
            buttons << size->options().first() << size->options().last();
        } else {
            // The ready case keeps the server's normal answer; the error case makes it answer
            // embedding requests with status 500.
            const bool failing = page.contains("error");
            if (failing)
                server->setEmbeddingAnswer(FakeOllamaServer::Answer{500, "{}"});
            run = std::make_unique<EmbeddingRun>(SupportedBrowser::chrome, plainHistory({.count = 3, .newest = now}), 3,
                                                 failing, server->baseUrl(), env->defaults(),
                                                 platform::Delays::uniform(0));
            view.reset(new ui::EmbeddingGenerationView(*run));
        }
        content.hold(view.get());
        QVERIFY(QTest::qWaitForWindowExposed(&content));
        // The size page makes its button anew as it is shown: take the one the user sees.
        if (auto* size = qobject_cast<ui::HistorySelectionView*>(view.get()))
            buttons << size->confirmButton();
        if (auto* embedding = qobject_cast<ui::EmbeddingGenerationView*>(view.get())) {
            if (page.contains("error")) {
                // The error state comes only after the request fails, so the test waits for it
                // before taking Try again.
                QTRY_COMPARE_WITH_TIMEOUT(embedding->state(), ui::EmbeddingGenerationView::State::error,
                                          kWorkTimeoutMs);
                buttons << embedding->tryAgainButton();
            } else {
                buttons << embedding->startButton();
            }
        }
        // Lets pending layout work run before reachability is measured.
        QCoreApplication::processEvents();
        for (QWidget* button : buttons) {
            const QString why = unreachable(button, &content);
            QVERIFY2(why.isEmpty(), qPrintable(why));
        }
    }
};

QTEST_MAIN(TestOnboardingViews)
#include "tst_onboarding_views.moc"
