/*
 * Tests HistoryLoadPlan's pure helpers: estimating history size, planning reads up to a target or
 * in pages, extracting and categorising domains, converting visits and choosing readable profiles.
 * It also tests HistoryLoad, which runs the onboarding's loading steps with work on the thread
 * pool and hands sorted entries out through completed. CountingReader answers reads from visit
 * counts alone and logs every read, so read plans can be checked by limit and offset. Load tests
 * build profiles under the environment's root through FakeBrowserDetector, use zero delays and
 * follow stepChanged and changed. cleanup waits for the work threads before the environment goes,
 * so no job outlives its files.
 */
#include <QFileInfo>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include "core/onboarding/HistoryLoad.h"
#include "core/onboarding/HistoryLoadPlan.h"
#include "core/platform/AsyncTask.h"
#include "fakes/FakeBrowsers.h"
#include "fakes/TestEnvironment.h"
#include "fakes/WaitBounds.h"

using namespace quorvi;
using namespace quorvi::testing;

namespace {

// A reader over profiles given only by their number of visits; rows are made on demand,
// so histories of a million visits cost nothing. Records every read.
class CountingReader : public BrowserReader {
public:
    // sizes[i] is the number of visits of profile i.
    explicit CountingReader(QList<qint64> sizes)
        : m_sizes(std::move(sizes))
    {
    }
    QList<BrowserProfile> getAllProfiles() const override
    {
        // Profile ids are list indices written as text, which readHistory maps back with toInt.
        QList<BrowserProfile> out;
        for (int i = 0; i < m_sizes.size(); ++i)
            out.append(BrowserProfile{QString::number(i), QStringLiteral("P%1").arg(i), SupportedBrowser::chrome,
                                      QStringLiteral("/p/%1").arg(i)});
        return out;
    }
    // Logs the read, then returns min(limit, size - offset) default entries, never fewer than
    // zero. For example, size 120,000, limit 50,000 and offset 100,000 give 20,000 rows.
    HistoryReadResult readHistory(const BrowserProfile& profile, qint64 limit, qint64 offset) const override
    {
        reads.append({profile.id.toInt(), limit, offset});
        const qint64 size = m_sizes.at(profile.id.toInt());
        const qint64 n = std::max<qint64>(0, std::min(limit, size - offset));
        return {QList<BrowsingEntry>(n), {}};
    }
    struct Read {
        int profile;
        qint64 limit;
        qint64 offset;
        // The defaulted equality lets QCOMPARE check a whole read at once.
        bool operator==(const Read&) const = default;
    };
    // mutable because readHistory is const but still has to log.
    mutable QList<Read> reads;

private:
    QList<qint64> m_sizes;
};

const Timestamp kNow = Timestamp::fromUnixSeconds(1700000000);

} // namespace

class TestHistoryLoad : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnvironment> env;

    // A profile folder holding the given history file, with its rows, added to the detector.
    void addProfile(FakeBrowserDetector& detector, SupportedBrowser browser, const QString& name,
                    const QList<BrowsingEntry>& rows, const QString& file = {})
    {
        // The folder is profiles/<browser display name>/<name>, relative to the environment's
        // root.
        const QString dir = QStringLiteral("profiles/%1/%2").arg(displayName(browser), name);
        // Creates the browser's own history file unless a file name is given, so a test can give a
        // profile the wrong file.
        env->makeFile(dir + QLatin1Char('/') + (file.isEmpty() ? historyFileName(browser) : file));
        // The detector gets the absolute folder path and the rows its reader will return for that
        // profile.
        detector.addProfile(browser, name, env->root() + QLatin1Char('/') + dir, rows);
    }

    // Wraps each browser in a BrowserInfo with the flag set to true and the other fields empty,
    // forming the list of available browsers that HistoryLoad takes.
    static QList<BrowserInfo> infos(const QList<SupportedBrowser>& browsers)
    {
        QList<BrowserInfo> out;
        for (SupportedBrowser b : browsers)
            out.append(BrowserInfo{b, true, {}, {}});
        return out;
    }

private Q_SLOTS:
    void init() { env = std::make_unique<TestEnvironment>(); }
    void cleanup()
    {
        // Jobs still running on the pool could touch files under the root, so they finish before
        // the environment is destroyed.
        platform::workThreads()->waitForDone();
        env.reset();
    }

    void estimateCountsUpToTheCaps_data()
    {
        // The expected estimates are exact up to 150,000, while 700,000 counts as a million. Every
        // non-empty row expects two reads, with one profile or two, and no profiles mean no reads.
        QTest::addColumn<QList<qint64>>("sizes");
        QTest::addColumn<qint64>("estimate");
        QTest::addColumn<int>("reads");
        QTest::newRow("none") << QList<qint64>{} << qint64(0) << 0;
        QTest::newRow("small profiles") << QList<qint64>{4000, 30000} << qint64(34000) << 2;
        QTest::newRow("exactly 100,000") << QList<qint64>{100000} << qint64(100000) << 2;
        QTest::newRow("150,000") << QList<qint64>{150000} << qint64(150000) << 2;
        QTest::newRow("700,000 counts as a million") << QList<qint64>{700000} << qint64(1000000) << 2;
        QTest::newRow("empty profile") << QList<qint64>{0, 10} << qint64(10) << 2;
    }
    void estimateCountsUpToTheCaps()
    {
        QFETCH(QList<qint64>, sizes);
        QFETCH(qint64, estimate);
        QFETCH(int, reads);
        CountingReader reader(sizes);
        QCOMPARE(HistoryLoadPlan::estimateTotalCount(reader, reader.getAllProfiles()), estimate);
        QCOMPARE(reader.reads.size(), reads);
    }

    void readPlanForATarget_data()
    {
        // Each profile is read with the target as its limit, moving on only while the rows
        // gathered stay below the target. The total can therefore approach twice the target: 9,999
        // + 9,999 gives 19,998, and 25,000 followed by 5,000 stops after 10,000 rows from the
        // first profile.
        QTest::addColumn<QList<qint64>>("sizes");
        QTest::addColumn<qint64>("target");
        QTest::addColumn<qsizetype>("rows");
        QTest::addColumn<int>("profilesRead");
        QTest::newRow("first profile short") << QList<qint64>{4000, 30000} << qint64(10000) << qsizetype(14000) << 2;
        QTest::newRow("first profile enough") << QList<qint64>{25000, 5000} << qint64(10000) << qsizetype(10000) << 1;
        QTest::newRow("all short") << QList<qint64>{10, 20} << qint64(100) << qsizetype(30) << 2;
        QTest::newRow("up to twice the target") << QList<qint64>{9999, 9999} << qint64(10000) << qsizetype(19998) << 2;
    }
    void readPlanForATarget()
    {
        QFETCH(QList<qint64>, sizes);
        QFETCH(qint64, target);
        QFETCH(qsizetype, rows);
        QFETCH(int, profilesRead);
        CountingReader reader(sizes);
        QCOMPARE(HistoryLoadPlan::gatherRows(reader, reader.getAllProfiles(), target).size(), rows);
        QCOMPARE(reader.reads.size(), profilesRead);
        for (const CountingReader::Read& read : reader.reads)
            QCOMPARE(read.limit, target);
    }

    void pagedReadPlan_data()
    {
        // A target of 0 reads in pages of kPageSize at rising offsets until a short page arrives.
        // At exactly 50,000 a second read at offset 50,000 returns nothing. The progress column
        // lists the values the callback receives.
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QList<qint64>>("offsets");
        QTest::addColumn<QList<qint64>>("progress");
        QTest::newRow("120,000") << qint64(120000) << QList<qint64>{0, 50000, 100000} << QList<qint64>{100000, 100000};
        QTest::newRow("exactly 50,000") << qint64(50000) << QList<qint64>{0, 50000} << QList<qint64>{};
        QTest::newRow("empty") << qint64(0) << QList<qint64>{0} << QList<qint64>{0};
    }
    void pagedReadPlan()
    {
        QFETCH(qint64, size);
        QFETCH(QList<qint64>, offsets);
        QFETCH(QList<qint64>, progress);
        CountingReader reader({size});
        QList<qint64> sent;
        const auto rows
            = HistoryLoadPlan::gatherRows(reader, reader.getAllProfiles(), 0, [&](qint64 offset) { sent << offset; });
        QCOMPARE(rows.size(), size);
        QList<qint64> read;
        for (const auto& r : reader.reads) {
            QCOMPARE(r.limit, HistoryLoadPlan::kPageSize);
            read << r.offset;
        }
        QCOMPARE(read, offsets);
        QCOMPARE(sent, progress);
    }

    void pagedPlanStopsAtTwoMillionButReadsEveryProfileOnce()
    {
        // The first profile stops at 2,000,000 rows, yet the second is still read once, as one
        // page of 50,000 from offset 0, for 2,050,000 rows in all.
        CountingReader reader({2100000, 70000});
        const auto rows = HistoryLoadPlan::gatherRows(reader, reader.getAllProfiles(), 0);
        QCOMPARE(rows.size(), 2000000 + 50000);
        QCOMPARE(reader.reads.last(), (CountingReader::Read{1, 50000, 0}));
    }

    void domainAndCategoryRules_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("domain");
        QTest::addColumn<QString>("category");
        QTest::newRow("www removed") << "https://www.example.com/a"
                                     << "example.com"
                                     << "Other";
        QTest::newRow("upper-case WWW kept") << "https://WWW.Example.com/a"
                                             << "WWW.Example.com"
                                             << "Other";
        QTest::newRow("workshop is shopping") << "https://myworkshop.org"
                                              << "myworkshop.org"
                                              << "Shopping";
        QTest::newRow("google news is search") << "https://news.google.com/x"
                                               << "news.google.com"
                                               << "Search";
        QTest::newRow("reddit is news") << "https://www.reddit.com/r/cpp"
                                        << "reddit.com"
                                        << "News";
        QTest::newRow("developer") << "https://developer.apple.com"
                                   << "developer.apple.com"
                                   << "Development";
        QTest::newRow("development before entertainment") << "https://youtube.github.io"
                                                          << "youtube.github.io"
                                                          << "Development";
        QTest::newRow("path is not tested") << "https://example.org/youtube"
                                            << "example.org"
                                            << "Other";
        QTest::newRow("no host") << "about:blank"
                                 << "about:blank"
                                 << "Other";
        QTest::newRow("no host, tested on the text") << "file:///home/Netflix.html"
                                                     << "file:///home/Netflix.html"
                                                     << "Entertainment";
        QTest::newRow("empty") << ""
                               << ""
                               << "Other";
        QTest::newRow("port and user") << "http://me@www.Shop.test:8080/"
                                       << "Shop.test"
                                       << "Shopping";
    }
    void domainAndCategoryRules()
    {
        QFETCH(QString, url);
        QFETCH(QString, domain);
        QFETCH(QString, category);
        QCOMPARE(HistoryLoadPlan::extractDomain(url), domain);
        QCOMPARE(HistoryLoadPlan::categorizeURL(url), category);
    }

    void convertedEntryUsesTheSharedIdentity()
    {
        // The visit has an empty title.
        const BrowsingEntry visit{"https://www.example.com/", "", kNow, 3, "Default"};
        const AdvancedBrowsingEntry entry = HistoryLoadPlan::convert({visit, "/p/Default"}, "Firefox");
        // The id comes from entryIdentifier over the browser name, the profile path, the URL and
        // the visit time.
        QCOMPARE(entry.id, entryIdentifier("Firefox", "/p/Default", visit.url, kNow));
        // An empty title falls back to the domain.
        QCOMPARE(entry.title, QStringLiteral("example.com"));
        QCOMPARE(entry.domain, QStringLiteral("example.com"));
        QCOMPARE(entry.browser, QStringLiteral("Firefox"));
        QCOMPARE(entry.visitTime, kNow);
    }

    void onlyProfilesWithTheReadersOwnHistoryFileAreRead_data()
    {
        // Each browser's own history file name; a profile holding only "Cookies" is skipped both
        // when profiles are listed and when entries are read.
        QTest::addColumn<SupportedBrowser>("browser");
        QTest::addColumn<QString>("file");
        QTest::newRow("chrome") << SupportedBrowser::chrome << "History";
        QTest::newRow("firefox") << SupportedBrowser::firefox << "places.sqlite";
        QTest::newRow("safari") << SupportedBrowser::safari << "History.db";
    }
    void onlyProfilesWithTheReadersOwnHistoryFileAreRead()
    {
        QFETCH(SupportedBrowser, browser);
        QFETCH(QString, file);
        FakeBrowserDetector detector;
        addProfile(detector, browser, "With", makeRows(3, kNow), file);
        addProfile(detector, browser, "Other", makeRows(5, kNow), "Cookies");
        const auto reader = detector.getBrowserReader(browser);
        const auto profiles = HistoryLoadPlan::readableProfiles(*reader, browser);
        QCOMPARE(profiles.size(), 1);
        QCOMPARE(profiles.first().name, QStringLiteral("With"));
        QCOMPARE(HistoryLoadPlan::readEntries(*reader, browser, 100).size(), 3);
    }

    // The whole load with no pauses: the step schedule, the counts and the result.
    void loadRunsItsStepsAndHandsOverTheSortedEntries()
    {
        FakeBrowserDetector detector;
        // Two profiles whose visits interleave in time; equal times keep profile order.
        QList<BrowsingEntry> a = makeRows(60, kNow, "https://a.example/");
        QList<BrowsingEntry> b = makeRows(60, kNow.addSeconds(-30), "https://b.example/");
        // A tie in time: the test expects a[0] before b[0], which keeps profile order for equal
        // times.
        b[0].visitTime = kNow; // same time as a[0]
        addProfile(detector, SupportedBrowser::chrome, "A", a);
        addProfile(detector, SupportedBrowser::chrome, "B", b);

        // Edge and Chrome are available and Chrome is chosen. With a target of 100, the first
        // profile's 60 rows fall short, so both are read, 120 rows in all.
        HistoryLoad load(detector, SupportedBrowser::chrome, infos({SupportedBrowser::edge, SupportedBrowser::chrome}),
                         100, platform::Delays::uniform(0));
        QList<std::pair<int, double>> steps;
        QList<qint64> processed;
        connect(&load, &HistoryLoad::stepChanged, this, [&](int s, double p) { steps.append({s, p}); });
        connect(&load, &HistoryLoad::changed, this, [&] {
            if (processed.isEmpty() || processed.last() != load.processedEntries())
                processed << load.processedEntries();
        });
        QSignalSpy done(&load, &HistoryLoad::completed);
        load.startAnalyticsLoading();
        QVERIFY(done.wait(kWorkTimeoutMs));

        // Seven steps, 0 to 6. Step 2 repeats as rows are processed, at 0.4 + 0.3 × processed /
        // total: 50 of 120 gives 0.525 and 100 of 120 gives 0.65.
        const QList<std::pair<int, double>> expected
            = {{0, 0.15}, {1, 0.25}, {2, 0.4}, {2, 0.4 + 0.3 * 50 / 120}, {2, 0.4 + 0.3 * 100 / 120}, {3, 0.75},
               {4, 0.85}, {5, 0.95}, {6, 1.0}};
        QCOMPARE(steps.size(), expected.size());
        for (int i = 0; i < steps.size(); ++i) {
            QCOMPARE(steps[i].first, expected[i].first);
            // qFuzzyCompare because the expected fractions come from floating-point arithmetic.
            QVERIFY(qFuzzyCompare(steps[i].second, expected[i].second));
        }
        // processedEntries rises in steps of 50 and then to the final 120.
        QCOMPARE(processed, (QList<qint64>{0, 50, 100, 120}));
        QVERIFY(load.isCompleted());
        QCOMPARE(load.totalEntries(), 120);

        const auto entries = done.first().at(0).value<QList<AdvancedBrowsingEntry>>();
        QCOMPARE(done.first().at(1).toLongLong(), 120);
        QCOMPARE(entries.size(), 120);
        QCOMPARE(entries, load.loadedEntries());
        // Entries arrive newest first across both profiles, and the signal's list equals
        // loadedEntries.
        for (int i = 1; i < entries.size(); ++i)
            QVERIFY(entries[i - 1].visitTime >= entries[i].visitTime);
        QCOMPARE(entries[0].url, QStringLiteral("https://a.example/0"));
        QCOMPARE(entries[1].url, QStringLiteral("https://b.example/0"));
    }

    void fewerThanFiftyRowsJumpStraightToStepThree()
    {
        FakeBrowserDetector detector;
        // With 49 rows, step 2 is reported once, with no progress updates inside it.
        addProfile(detector, SupportedBrowser::chrome, "Default", makeRows(49, kNow));
        HistoryLoad load(detector, SupportedBrowser::chrome, infos({SupportedBrowser::chrome}), 10000,
                         platform::Delays::uniform(0));
        QList<int> steps;
        connect(&load, &HistoryLoad::stepChanged, this, [&](int s, double) { steps << s; });
        QSignalSpy done(&load, &HistoryLoad::completed);
        load.startAnalyticsLoading();
        QVERIFY(done.wait(kWorkTimeoutMs));
        QCOMPARE(steps, (QList<int>{0, 1, 2, 3, 4, 5, 6}));
        QCOMPARE(load.processedEntries(), 49);
    }

    void emptyHistoryStillRunsEveryStep()
    {
        // A detector with no profiles: every step still runs, and completed carries an empty list
        // and a count of 0.
        FakeBrowserDetector detector; // a reader without profiles
        HistoryLoad load(detector, SupportedBrowser::firefox, infos({SupportedBrowser::firefox}), 10000,
                         platform::Delays::uniform(0));
        QList<int> steps;
        connect(&load, &HistoryLoad::stepChanged, this, [&](int s, double) { steps << s; });
        QSignalSpy done(&load, &HistoryLoad::completed);
        load.startAnalyticsLoading();
        QVERIFY(done.wait(kWorkTimeoutMs));
        QCOMPARE(steps, (QList<int>{0, 1, 2, 3, 4, 5, 6}));
        QVERIFY(done.first().at(0).value<QList<AdvancedBrowsingEntry>>().isEmpty());
        QCOMPARE(done.first().at(1).toLongLong(), 0);
    }

    void nothingHappensWithoutAUsableChoice_data()
    {
        // No browser chosen, no browser available, or a choice not among the available ones: the
        // load must not start at all.
        QTest::addColumn<std::optional<SupportedBrowser>>("browser");
        QTest::addColumn<QList<SupportedBrowser>>("available");
        QTest::newRow("no browser") << std::optional<SupportedBrowser>()
                                    << QList<SupportedBrowser>{SupportedBrowser::chrome};
        QTest::newRow("none available") << std::optional(SupportedBrowser::chrome) << QList<SupportedBrowser>{};
        QTest::newRow("not among them") << std::optional(SupportedBrowser::arc)
                                        << QList<SupportedBrowser>{SupportedBrowser::chrome};
    }
    void nothingHappensWithoutAUsableChoice()
    {
        QFETCH(std::optional<SupportedBrowser>, browser);
        QFETCH(QList<SupportedBrowser>, available);
        FakeBrowserDetector detector;
        HistoryLoad load(detector, browser, infos(available), 10000, platform::Delays::uniform(0));
        QSignalSpy changed(&load, &HistoryLoad::changed);
        load.startAnalyticsLoading();
        // A start would run its first step on a zero timer; one queued after it comes later.
        bool later = false;
        QTimer::singleShot(0, this, [&later] { later = true; });
        QTRY_VERIFY_WITH_TIMEOUT(later, kWorkTimeoutMs);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(load.currentStep(), 0);
        QCOMPARE(load.progress(), 0.0);
        // The detector was never asked for a reader.
        QCOMPARE(detector.readerCalls, 0);
    }

    void aLoadThatOutlivesItsPageDeliversNothing()
    {
        FakeBrowserDetector detector;
        addProfile(detector, SupportedBrowser::chrome, "Default", makeRows(20, kNow));
        // Created on the heap so it can delete itself through deleteLater mid-run; the QPointer
        // reports when that has happened.
        auto* load = new HistoryLoad(detector, SupportedBrowser::chrome, infos({SupportedBrowser::chrome}), 10000,
                                     platform::Delays::uniform(0));
        QPointer<HistoryLoad> guard(load);
        bool delivered = false;
        connect(load, &HistoryLoad::completed, this, [&] { delivered = true; });
        // The page goes away while its reading job runs.
        connect(load, &HistoryLoad::stepChanged, this, [load](int step) {
            if (step == 0)
                load->deleteLater();
        });
        load->startAnalyticsLoading();
        // Waits until the event loop has actually destroyed the load.
        QTRY_VERIFY_WITH_TIMEOUT(!guard, kWorkTimeoutMs);
        // Waits for the reading job to finish, so anything it posts back is already queued.
        platform::workThreads()->waitForDone();
        // Whatever the jobs posted is queued by now; a zero timer queued after it runs later.
        bool later = false;
        QTimer::singleShot(0, this, [&later] { later = true; });
        QTRY_VERIFY_WITH_TIMEOUT(later, kWorkTimeoutMs);
        // The completed signal never reached the test once the load was gone.
        QVERIFY(!delivered);
    }
};

// Runs without a GUI but with the event loop that the zero timers and queued signals depend on.
QTEST_GUILESS_MAIN(TestHistoryLoad)
#include "tst_history_load.moc"
