#include <QTest>
#include <memory>

#include "HistoryFixtures.h"
#include "core/history/BrowserDetector.h"
#include "core/history/FirefoxBrowserReader.h"
#include "core/history/SafariBrowserReader.h"
#include "fakes/TestEnvironment.h"

using namespace quorvi;
using namespace quorvi::testing;

namespace {

// 2024-12-30 02:40:00 UTC.
constexpr qint64 kUnixSeconds = 1735526400LL;
constexpr qint64 kFirefoxBase = kUnixSeconds * 1000000LL;
constexpr double kSafariBase = double(kUnixSeconds - 978307200LL);

// Places are (id, url, title, visit_count); visits (place id, visit_date).
void addFirefoxPlace(FixtureDatabase& db, qint64 id, const QVariant& url, const QVariant& title, qint64 count)
{
    db.exec(
        "INSERT INTO moz_places(id, url, title, rev_host, visit_count, guid, url_hash) VALUES(?, ?, ?, '', ?, ?, 0)",
        {id, url, title, count, QStringLiteral("guid%1").arg(id)});
}
void addFirefoxVisit(FixtureDatabase& db, qint64 placeId, const QVariant& visitDate)
{
    db.exec("INSERT INTO moz_historyvisits(place_id, visit_date, visit_type, source) VALUES(?, ?, 1, 0)",
            {placeId, visitDate});
}

void addSafariItem(FixtureDatabase& db, qint64 id, const QString& url, qint64 count)
{
    db.exec("INSERT INTO history_items(id, url, visit_count, daily_visit_counts, should_recompute_derived_visit_counts,"
            " visit_count_score) VALUES(?, ?, ?, ?, 0, 0)",
            {id, url, count, QByteArray("\x01")});
}
void addSafariVisit(FixtureDatabase& db, qint64 itemId, double visitTime, const QVariant& title)
{
    db.exec("INSERT INTO history_visits(history_item, visit_time, title) VALUES(?, ?, ?)", {itemId, visitTime, title});
}

} // namespace

class TestFirefoxSafariReaders : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnvironment> m_env;
    void verifyNoCopyLeft() { QCOMPARE(folderEntries(m_env->temporary()), QStringList()); }

    BrowserProfile firefoxProfile() const
    {
        return {"ab12.default-release", "Firefox Profile", SupportedBrowser::firefox,
                m_env->home() + "/.mozilla/firefox/ab12.default-release"};
    }
    BrowserProfile safariProfile() const
    {
        return {"safari-default", "Safari", SupportedBrowser::safari, m_env->home() + "/Library/Safari"};
    }

private Q_SLOTS:
    void init() { m_env = std::make_unique<TestEnvironment>(); }
    void cleanup() { m_env.reset(); }

    void firefoxVisitsNewestFirst()
    {
        const QString file = firefoxProfile().path + "/places.sqlite";
        {
            FixtureDatabase db(file);
            db.exec(kFirefoxPlacesSchema);
            addFirefoxPlace(db, 1, "https://a.example/", "A", 2);
            addFirefoxPlace(db, 2, "https://b.example/", QVariant(), 1); // no title
            addFirefoxPlace(db, 3, "https://bookmark.example/", "Never visited", 0);
            addFirefoxVisit(db, 1, kFirefoxBase - 60'000'000);
            addFirefoxVisit(db, 2, kFirefoxBase + 7); // microseconds kept
            addFirefoxVisit(db, 1, kFirefoxBase - 120'000'000);
            QVERIFY(db.ok());
        }
        const QByteArray before = fileBytes(file);

        const FirefoxBrowserReader reader(BrowserPlatform::linuxDesktop);
        const QList<BrowsingEntry> entries = reader.getDetailedHistory(firefoxProfile(), 10, 0);
        QCOMPARE(entries.size(), 3);
        QCOMPARE(entries[0].url, "https://b.example/");
        QCOMPARE(entries[0].title, "");
        QCOMPARE(entries[0].visitTime.unixMicros(), kFirefoxBase + 7);
        QCOMPARE(entries[1].url, "https://a.example/");
        QCOMPARE(entries[1].title, "A");
        QCOMPARE(entries[1].visitCount, 2);
        QCOMPARE(entries[1].profileName, "Firefox Profile");
        QCOMPARE(entries[2].visitTime.toDateTime(), QDateTime::fromString("2024-12-30T02:38:00Z", Qt::ISODate));

        const QList<BrowsingEntry> window = reader.getDetailedHistory(firefoxProfile(), 1, 1);
        QCOMPARE(window.size(), 1);
        QCOMPARE(window[0].visitTime.unixMicros(), kFirefoxBase - 60'000'000);

        QCOMPARE(m_env->printed(), QStringList());
        QCOMPARE(fileBytes(file), before);
        verifyNoCopyLeft();
    }

    void safariVisitsNewestFirst()
    {
        const QString file = safariProfile().path + "/History.db";
        {
            FixtureDatabase db(file);
            db.exec(kSafariHistorySchema);
            addSafariItem(db, 1, "https://a.example/", 2);
            addSafariItem(db, 2, "https://b.example/", 1);
            addSafariVisit(db, 1, kSafariBase - 60.5, "A, first");
            addSafariVisit(db, 2, kSafariBase + 0.25, QVariant()); // no title
            addSafariVisit(db, 1, kSafariBase, "A, again");        // the title is the visit's
            QVERIFY(db.ok());
        }
        const QByteArray before = fileBytes(file);

        const SafariBrowserReader reader(BrowserPlatform::macOS);
        const QList<BrowsingEntry> entries = reader.getDetailedHistory(safariProfile(), 10, 0);
        QCOMPARE(entries.size(), 3);
        QCOMPARE(entries[0].url, "https://b.example/");
        QCOMPARE(entries[0].title, "");
        QCOMPARE(entries[0].visitTime.unixMicros(), kFirefoxBase + 250'000);
        QCOMPARE(entries[1].title, "A, again");
        QCOMPARE(entries[1].visitTime.toDateTime(), QDateTime::fromString("2024-12-30T02:40:00Z", Qt::ISODate));
        QCOMPARE(entries[2].title, "A, first");
        QCOMPARE(entries[2].visitCount, 2);
        QCOMPARE(entries[2].visitTime.unixMicros(), kFirefoxBase - 60'500'000);
        QCOMPARE(entries[2].profileName, "Safari");

        QCOMPARE(reader.getDetailedHistory(safariProfile(), 10, 2).size(), 1);
        QCOMPARE(reader.getDetailedHistory(safariProfile(), 0, 0).size(), 0);

        QCOMPARE(m_env->printed(), QStringList());
        QCOMPARE(fileBytes(file), before);
        verifyNoCopyLeft();
    }

    // While the browser runs its newest visits sit in the write-ahead log beside the
    // database; the copy takes the log along and leaves both files untouched.
    // Once the browser has quit, the log is folded into the file and gone, while the file
    // stays in WAL mode.
    void newestVisitsFromTheWriteAheadLog_data()
    {
        QTest::addColumn<bool>("firefox");
        QTest::addColumn<bool>("browserRunning");
        QTest::newRow("Firefox running") << true << true;
        QTest::newRow("Safari running") << false << true;
        QTest::newRow("Firefox closed") << true << false;
        QTest::newRow("Safari closed") << false << false;
    }
    void newestVisitsFromTheWriteAheadLog()
    {
        QFETCH(bool, firefox);
        QFETCH(bool, browserRunning);
        const BrowserProfile profile = firefox ? firefoxProfile() : safariProfile();
        const QString file = profile.path + (firefox ? "/places.sqlite" : "/History.db");

        FixtureDatabase browser(file); // stays open, as the running browser would
        browser.exec("PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;");
        browser.exec(firefox ? kFirefoxPlacesSchema : kSafariHistorySchema);
        browser.exec("PRAGMA wal_checkpoint(TRUNCATE)");
        for (int i = 0; i < 20; ++i) {
            if (firefox) {
                addFirefoxPlace(browser, i + 1, QStringLiteral("https://w.example/%1").arg(i), "W", 1);
                addFirefoxVisit(browser, i + 1, kFirefoxBase + i);
            } else {
                addSafariItem(browser, i + 1, QStringLiteral("https://w.example/%1").arg(i), 1);
                addSafariVisit(browser, i + 1, kSafariBase + i, "W");
            }
        }
        QVERIFY(browser.ok());
        QVERIFY(QFileInfo(file + "-wal").size() > 0);
        if (!browserRunning) {
            browser.close();
            QVERIFY(!QFileInfo::exists(file + "-wal"));
            QCOMPARE(fileBytes(file).at(18), char(2)); // still in WAL mode
        }
        const QByteArray main = fileBytes(file);
        const QByteArray log = fileBytes(file + "-wal");

        const std::unique_ptr<BrowserReader> reader = firefox
            ? std::unique_ptr<BrowserReader>(new FirefoxBrowserReader(BrowserPlatform::linuxDesktop))
            : std::unique_ptr<BrowserReader>(new SafariBrowserReader(BrowserPlatform::macOS));
        const HistoryReadResult result = reader->readHistory(profile, 5, 0);
        const QList<BrowsingEntry>& entries = result.rows;
        QCOMPARE(m_env->printed(), QStringList());
        QVERIFY(!result.failed());
        QCOMPARE(entries.size(), 5);
        QCOMPARE(entries[0].url, "https://w.example/19");

        QCOMPARE(fileBytes(file), main);
        QCOMPARE(fileBytes(file + "-wal"), log);
        verifyNoCopyLeft();
    }

    void failuresAreReportedAndCleanedUp_data()
    {
        QTest::addColumn<bool>("firefox");
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<int>("count");

        for (bool firefox : {true, false}) {
            const char* name = firefox ? "Firefox" : "Safari";
            QTest::addRow("%s: no database file", name) << firefox << "missing" << 0;
            QTest::addRow("%s: not a database", name) << firefox << "garbage" << 0;
            QTest::addRow("%s: tables missing", name) << firefox << "no tables" << 0;
            QTest::addRow("%s: mistyped time stops the read", name) << firefox << "bad time" << (firefox ? 1 : 0);
        }
    }
    void failuresAreReportedAndCleanedUp()
    {
        QFETCH(bool, firefox);
        QFETCH(QString, fixture);
        QFETCH(int, count);
        const BrowserProfile profile = firefox ? firefoxProfile() : safariProfile();
        const QString file = profile.path + (firefox ? "/places.sqlite" : "/History.db");

        if (fixture == "garbage") {
            m_env->makeFile(file.mid(m_env->root().size() + 1), QByteArray(4096, 'x'));
        } else if (fixture == "no tables") {
            FixtureDatabase db(file);
            db.exec("CREATE TABLE unrelated(x)");
        } else if (fixture == "bad time") {
            FixtureDatabase db(file);
            db.exec(firefox ? kFirefoxPlacesSchema : kSafariHistorySchema);
            if (firefox) {
                addFirefoxPlace(db, 1, "https://a.example/", "A", 1);
                addFirefoxVisit(db, 1, kFirefoxBase);
                addFirefoxVisit(db, 1, QVariant()); // sorts last
            } else {
                addSafariItem(db, 1, "https://a.example/", 1);
                addSafariVisit(db, 1, kSafariBase, "A");
                db.exec("INSERT INTO history_visits(history_item, visit_time) VALUES(1, x'00')"); // a blob sorts first
            }
            QVERIFY(db.ok());
        }
        const QByteArray before = fileBytes(file);

        const std::unique_ptr<BrowserReader> reader = firefox
            ? std::unique_ptr<BrowserReader>(new FirefoxBrowserReader(BrowserPlatform::linuxDesktop))
            : std::unique_ptr<BrowserReader>(new SafariBrowserReader(BrowserPlatform::macOS));
        const HistoryReadResult result = reader->readHistory(profile, 10, 0);
        const QList<BrowsingEntry>& entries = result.rows;
        QCOMPARE(entries.size(), count);
        // The caller learns that the read failed, beside the rows read before it.
        QVERIFY(result.failed());
        QVERIFY(m_env->printed().value(0).endsWith(": " + result.error));

        const QStringList lines = m_env->printed();
        QCOMPARE(lines.size(), 1);
        const QString head = "Error reading detailed history for profile " + profile.name + ": ";
        QVERIFY2(lines[0].startsWith(head) && lines[0].size() > head.size(), qPrintable(lines[0]));
        QCOMPARE(fileBytes(file), before);
        verifyNoCopyLeft();
    }

    // A profile in the configuration folder, a snap or a flatpak is found and read like
    // one in ~/.mozilla/firefox.
    void sandboxedProfilesAreRead_data()
    {
        QTest::addColumn<QString>("program");       // below the root, or "~/..." below home
        QTest::addColumn<QString>("profileFolder"); // below home
        QTest::newRow("configuration folder") << "/usr/bin/firefox"
                                              << "/.config/mozilla/firefox/x1.default-release";
        QTest::newRow("snap") << "/snap/bin/firefox"
                              << "/snap/firefox/common/.mozilla/firefox/x1.default";
        QTest::newRow("flatpak") << "~/.local/share/flatpak/exports/bin/org.mozilla.firefox"
                                 << "/.var/app/org.mozilla.firefox/.mozilla/firefox/x1.default";
    }
    void sandboxedProfilesAreRead()
    {
        QFETCH(QString, program);
        QFETCH(QString, profileFolder);
        m_env->makeFile(program.startsWith('~') ? "home" + program.mid(1) : "root" + program, "x");
        {
            FixtureDatabase db(m_env->home() + profileFolder + "/places.sqlite");
            db.exec(kFirefoxPlacesSchema);
            addFirefoxPlace(db, 1, "https://sandboxed.example/", "S", 1);
            addFirefoxVisit(db, 1, kFirefoxBase);
            QVERIFY(db.ok());
        }
        const BrowserDetector detector(BrowserPlatform::linuxDesktop);
        const QList<BrowserInfo> installed = detector.detectInstalledBrowsers();
        QCOMPARE(installed.size(), 1);
        QCOMPARE(*installed.first().historyPath, m_env->home() + profileFolder.section('/', 0, -2));

        const auto reader = detector.getBrowserReader(SupportedBrowser::firefox);
        const QList<BrowserProfile> profiles = reader->getAllProfiles();
        QCOMPARE(profiles.size(), 1);
        QCOMPARE(profiles.first().path, m_env->home() + profileFolder);
        const QList<BrowsingEntry> entries = reader->getDetailedHistory(profiles.first(), 10, 0);
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries.first().url, "https://sandboxed.example/");
        QCOMPARE(m_env->printed(), QStringList());
        verifyNoCopyLeft();
    }
};

QTEST_GUILESS_MAIN(TestFirefoxSafariReaders)
#include "tst_firefox_safari_readers.moc"
