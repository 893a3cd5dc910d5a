/*
 * Checks that history reads from real SQLite files come back merged newest first across profiles
 * and browsers. The helpers write Chromium and Firefox history databases with one visit per URL
 * into a fake home directory. Each test then points a MainWindowModel at that home through a
 * BrowserDetector and waits for its asynchronous load to finish. The tests also check entry order,
 * browser names, domains, fallback titles, and that the temporary read copies are removed
 * afterwards.
 */
#include <QtTest>

#include "HistoryFixtures.h"
#include "core/history/BrowserDetector.h"
#include "core/history/BrowserLocations.h"
#include "core/platform/Delays.h"
#include "core/state/HistoryBrowsing.h"
#include "core/state/HistoryLoading.h"
#include "core/state/MainWindowModel.h"
#include "fakes/TestEnvironment.h"
#include "fakes/WaitBounds.h"

using namespace quorvi;
using namespace quorvi::testing;

namespace {
// 2024-12-30 02:40:00 UTC in Chromium's microseconds.
constexpr qint64 kBase = 13380000000000000LL;

// A Chromium history file of `count` visits one minute apart, newest first by index;
// every seventh visit has no title.
void writeHistory(const QString& file, const QString& site, int count, qint64 newest)
{
    // All inserts run in one transaction, and db.ok() then checks that none of the statements
    // failed.
    FixtureDatabase db(file);
    db.exec(kChromiumHistorySchema);
    db.exec("BEGIN");
    for (int i = 0; i < count; ++i) {
        // Each URL row gets visit_count 1 and one visits row, linked through last_insert_rowid().
        // Indices 3, 10, 17 and so on are stored with an empty title.
        db.exec("INSERT INTO urls(url, title, visit_count, last_visit_time) VALUES(?, ?, 1, 0)",
                {QStringLiteral("https://www.%1/page%2").arg(site).arg(i),
                 i % 7 == 3 ? QString() : QStringLiteral("%1 page %2").arg(site).arg(i)});
        // 60'000'000 µs is one minute, so visit i is i minutes older than `newest`.
        db.exec("INSERT INTO visits(url, visit_time) VALUES(last_insert_rowid(), ?)",
                {newest - qint64(i) * 60'000'000});
    }
    db.exec("COMMIT");
    QVERIFY(db.ok());
}

// A Firefox places file of `count` visits one minute apart, newest first by index.
void writePlaces(const QString& file, const QString& site, int count, qint64 newestUnixMicros)
{
    FixtureDatabase db(file);
    db.exec(kFirefoxPlacesSchema);
    db.exec("BEGIN");
    for (int i = 0; i < count; ++i) {
        // Explicit ids i + 1 let the visit row name its place directly. guid is made unique per
        // row.
        db.exec("INSERT INTO moz_places(id, url, title, rev_host, visit_count, guid, url_hash)"
                " VALUES(?, ?, ?, '', 1, ?, 0)",
                {i + 1, QStringLiteral("https://www.%1/page%2").arg(site).arg(i),
                 QStringLiteral("%1 page %2").arg(site).arg(i), QStringLiteral("guid%1").arg(i)});
        db.exec("INSERT INTO moz_historyvisits(place_id, visit_date, visit_type, source) VALUES(?, ?, 1, 0)",
                {i + 1, newestUnixMicros - qint64(i) * 60'000'000});
    }
    db.exec("COMMIT");
    QVERIFY(db.ok());
}
} // namespace

class TestHistoryBrowsingReaders : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Pages are numbered from 1 and hold 100 entries. Rank 2k is work page k and rank 2k+1 is home
    // page k. So rank 100 is work page50, rank 200 is work page100, and rank 300 is home page180.
    void pagesThroughChromeProfiles_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("expected");
        QTest::addColumn<QString>("newestUrl");
        // Default holds 250 visits, "Profile 1" 120 that start 30 s later: merged, the
        // profiles alternate for 240 ranks, then Default's older visits follow.
        QTest::newRow("page 2: both profiles") << 2 << 100 << "https://www.work.example/page50";
        // Ranks 200–239 alternate through work and home pages 100–119. Ranks 240–299 are home
        // pages 120–179.
        QTest::newRow("page 3: Profile 1 runs out") << 3 << 100 << "https://www.work.example/page100";
        // Ranks 300–369 are home pages 180–249, which is 70 entries.
        QTest::newRow("page 4: the rest of Default") << 4 << 70 << "https://www.home.example/page180";
        // 370 visits fill four pages, so ranks 400 and beyond hold nothing.
        QTest::newRow("page 5: past the end") << 5 << 0 << QString();
    }
    void pagesThroughChromeProfiles()
    {
        QFETCH(int, page);
        QFETCH(int, expected);
        QFETCH(QString, newestUrl);
        TestEnvironment env;
        // The fake Chrome binary under the fake root is what lets the detector report Chrome as
        // installed.
        env.makeFile("root/usr/bin/google-chrome");
        env.makeDir("home/.config/google-chrome/Default");
        env.makeDir("home/.config/google-chrome/Profile 1");
        writeHistory(env.home() + "/.config/google-chrome/Default/History", "home.example", 250, kBase);
        writeHistory(env.home() + "/.config/google-chrome/Profile 1/History", "work.example", 120, kBase + 30'000'000);

        const BrowserDetector detector(BrowserPlatform::linuxDesktop);
        MainWindowModel model(SupportedBrowser::chrome, {}, 0, MainWindowServices{&detector});
        model.frameState().setInstalledBrowsers(detector.detectInstalledBrowsers());
        QCOMPARE(model.frameState().installedBrowsers().size(), 1);
        // Declares five pages, one more than 370 visits fill, so the last row asks for a page
        // beyond the data.
        model.historyState().setTotalPages(5);

        model.historyBrowsing().loadPage(page);
        // loadPage runs asynchronously, and the loading flag clearing marks its completion.
        QTRY_VERIFY_WITH_TIMEOUT(!model.historyState().isLoadingPage(), kWorkTimeoutMs);
        const QList<AdvancedBrowsingEntry>& entries = model.historyState().historyEntries();
        QCOMPARE(entries.size(), expected);
        // The current page is taken even when the page comes back empty.
        QCOMPARE(model.historyState().currentPage(), page);
        if (expected == 0)
            return;
        QCOMPARE(entries.first().url, newestUrl);
        for (int i = 1; i < entries.size(); ++i)
            QVERIFY(entries[i - 1].visitTime >= entries[i].visitTime);
        for (const AdvancedBrowsingEntry& e : entries) {
            QCOMPARE(e.browser, QStringLiteral("Chrome"));
            QCOMPARE(e.domain,
                     e.url.contains("home.") ? QStringLiteral("home.example") : QStringLiteral("work.example"));
            // Untitled visits take their domain as title.
            const int index = e.url.mid(e.url.lastIndexOf("page") + 4).toInt();
            QCOMPARE(e.title, index % 7 == 3 ? e.domain : e.domain + QStringLiteral(" page %1").arg(index));
        }
        // The read copies are gone again.
        QCOMPARE(folderEntries(env.temporary()), QStringList());
    }

    // The merged load takes every profile whose reader's own database exists: a Firefox
    // profile holds "places.sqlite", not "History", and its visits are merged with Chrome's.
    void mergedLoadReadsFirefoxProfiles()
    {
        TestEnvironment env;
        // Zero delays for this test, restored to the standard set at its end.
        platform::Delays::set(platform::Delays::uniform(0));
        env.makeFile("root/usr/bin/google-chrome");
        env.makeFile("root/usr/bin/firefox");
        env.makeDir("home/.config/google-chrome/Default");
        env.makeDir("home/.mozilla/firefox/ab12.default-release");
        // 2024-12-30 02:40:00 UTC in both clocks; Firefox's visits start 30 s later.
        writeHistory(env.home() + "/.config/google-chrome/Default/History", "chrome.example", 40, kBase);
        // Firefox stores Unix-epoch microseconds, unlike Chromium's kBase. The extra 30'000'000
        // puts Firefox page0 30 s after Chrome page0.
        writePlaces(env.home() + "/.mozilla/firefox/ab12.default-release/places.sqlite", "fox.example", 25,
                    1'735'526'400LL * 1'000'000 + 30'000'000);

        const BrowserDetector detector(BrowserPlatform::linuxDesktop);
        // No browser is preselected, so loadAllBrowserHistory reads every detected browser.
        MainWindowModel model(std::nullopt, {}, 0, MainWindowServices{&detector});
        model.historyLoading().detectInstalledBrowsers();
        // Both fake binaries are detected: Chrome and Firefox.
        QCOMPARE(model.frameState().installedBrowsers().size(), 2);
        model.historyLoading().loadAllBrowserHistory();
        QTRY_VERIFY_WITH_TIMEOUT(!model.historyState().isLoadingHistory(), kWorkTimeoutMs);
        // The loading flag can clear before all entries are shown, so this waits for the full 40 +
        // 25 entries.
        QTRY_COMPARE_WITH_TIMEOUT(model.historyState().historyEntries().size(), 65, kWorkTimeoutMs);

        const QList<AdvancedBrowsingEntry>& entries = model.historyState().historyEntries();
        // Firefox page0 is 30 s newer than any Chrome visit, so it ranks first.
        QCOMPARE(entries.first().url, QStringLiteral("https://www.fox.example/page0"));
        QCOMPARE(entries.first().browser, QStringLiteral("Firefox"));
        QCOMPARE(entries.first().title, QStringLiteral("fox.example page 0"));
        int firefox = 0;
        for (int i = 0; i < entries.size(); ++i) {
            firefox += entries[i].browser == QStringLiteral("Firefox");
            if (i > 0)
                QVERIFY(entries[i - 1].visitTime >= entries[i].visitTime);
        }
        QCOMPARE(firefox, 25);
        QCOMPARE(folderEntries(env.temporary()), QStringList());
        platform::Delays::set(platform::Delays::standard());
    }
};

QTEST_GUILESS_MAIN(TestHistoryBrowsingReaders)
#include "tst_history_browsing_readers.moc"
