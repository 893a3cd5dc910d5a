/*
 * Tests of the coverage check, which reads every installed browser profile's history, keeps the
 * newest visits, matches their identifiers against those held in the embedding store and sets the
 * AI state's figures: total, embedded and new counts, completion rate, whether embeddings count as
 * present, and the list of entries. Each test builds an EngineFixture, registers fake profiles
 * with a detector, fills an EmbeddingStore through the same defaults, builds the model and only
 * then starts a check and waits for its finished signal. Other tests cover the restore of saved
 * figures at start, reads held off the GUI thread by a gated reader, and the refusal of a second
 * concurrent check.
 */
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <atomic>

#include "AiTestSupport.h"
#include "core/ai/CoverageCheck.h"
#include "core/ai/EmbeddingStore.h"
#include "core/history/UrlHelpers.h"
#include "core/platform/AsyncTask.h"
#include "fakes/WaitBounds.h"

using namespace quorvi;
using namespace quorvi::testing;

namespace {

// The newest visit time used throughout; the expected times in the scan tests show makeRows
// placing rows newest first, a minute apart, going back from the time it is given.
const Timestamp kNewest = Timestamp::fromUnixSeconds(1.8e9);

// The identifier text the coverage check gives a Chrome row of a profile.
QString idOf(const QString& profilePath, const BrowsingEntry& row, const QString& browser = QStringLiteral("Chrome"))
{
    // The identifier depends on browser, profile path, url and visit time, so the same url visited
    // at another time or in another profile gets another identifier.
    return uuidText(entryIdentifier(browser, profilePath, row.url, row.visitTime));
}

// Passes for the history reads of the readers a GatedDetector hands out.
struct ReadGate {
    // Released once by each read that starts off the GUI thread and never acquired, so available()
    // counts the reads that have begun so far across all checks.
    QSemaphore waiting; // a read off the GUI thread has begun and waits for a pass
    // Each acquire lets one waiting read go on; the test hands these out to decide how many reads
    // may finish.
    QSemaphore passes;
    // Atomic because pool threads increment it while the test thread reads it.
    std::atomic<int> readsDone = 0;
    // Set if any read ran on the application's thread, which the off-thread test asserts never
    // happens.
    std::atomic<bool> readOnGuiThread = false;
};

// A reader whose history reads off the GUI thread wait for a pass from the test, as a slow
// copy of a large history would keep them; a read on the GUI thread is only noted.
class GatedReader : public BrowserReader {
public:
    GatedReader(std::unique_ptr<BrowserReader> inner, std::shared_ptr<ReadGate> gate)
        : m_inner(std::move(inner))
        , m_gate(std::move(gate))
    {
    }
    QList<BrowserProfile> getAllProfiles() const override { return m_inner->getAllProfiles(); }
    HistoryReadResult readHistory(const BrowserProfile& profile, qint64 limit, qint64 offset) const override
    {
        // A read on the application's thread is not held, so such a read cannot deadlock the test;
        // it is only recorded for the assertion.
        if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
            m_gate->readOnGuiThread = true;
        } else {
            // Signals the start before blocking, so the test can see a read waiting before it
            // hands out a pass.
            m_gate->waiting.release();
            m_gate->passes.acquire();
        }
        HistoryReadResult result = m_inner->readHistory(profile, limit, offset);
        // Counted only after the inner read returns, so it counts finished reads whether or not
        // their result is delivered.
        ++m_gate->readsDone;
        return result;
    }

private:
    std::unique_ptr<BrowserReader> m_inner;
    std::shared_ptr<ReadGate> m_gate;
};

class GatedDetector : public FakeBrowserDetector {
public:
    std::unique_ptr<BrowserReader> getBrowserReader(SupportedBrowser browser) const override
    {
        // Every reader this detector hands out wraps the base reader and shares the one gate.
        return std::make_unique<GatedReader>(FakeBrowserDetector::getBrowserReader(browser), gate);
    }
    // Held by shared pointer, so each reader keeps the gate alive even after the detector that
    // made it is gone.
    std::shared_ptr<ReadGate> gate = std::make_shared<ReadGate>();
};

} // namespace

class TestCoverageCheck : public QObject {
    Q_OBJECT
private:
    // A Chrome profile with a "History" file and `rows`.
    static QString addProfile(EngineFixture& f, const QString& name, const QList<BrowsingEntry>& rows,
                              SupportedBrowser browser = SupportedBrowser::chrome, bool historyFile = true)
    {
        // Registers the profile with the fixture's own detector.
        return addProfile(f, f.detector, name, rows, browser, historyFile);
    }
    // The same, handed out by another detector.
    static QString addProfile(EngineFixture& f, FakeBrowserDetector& detector, const QString& name,
                              const QList<BrowsingEntry>& rows, SupportedBrowser browser = SupportedBrowser::chrome,
                              bool historyFile = true)
    {
        // Profiles live under home/<display name>/<name>; the directory is the path returned and
        // registered.
        const QString path = f.env.makeDir(QStringLiteral("home/") + displayName(browser) + QLatin1Char('/') + name);
        // Without a History file the profile is registered but skipped by the scan, as the scan
        // test expects.
        if (historyFile)
            f.env.makeFile(QStringLiteral("home/") + displayName(browser) + QLatin1Char('/') + name
                           + QStringLiteral("/History"));
        detector.addProfile(browser, name, path, rows);
        return path;
    }

    static void runCheck(EngineFixture& f)
    {
        // The spy is connected before the check starts, so a finish that comes at once is still
        // counted.
        QSignalSpy done(&f.engine().coverageCheck(), &CoverageCheck::finished);
        // Returns true only when a check was started; it returns false while another check runs.
        QVERIFY(f.engine().coverageCheck().checkExistingEmbeddings());
        // Exactly one finished signal is expected per started check.
        QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, kWorkTimeoutMs);
    }

private Q_SLOTS:
    void initTestCase() { useBerlinTimeAndEnglish(); }

    void restore_data()
    {
        // The two QVariant columns use an invalid value for a key left out of the defaults
        // altogether.
        QTest::addColumn<QVariant>("exists");
        QTest::addColumn<QVariant>("recorded");
        QTest::addColumn<bool>("hasEmbeddings");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<double>("rate");
        QTest::addColumn<qint64>("newCount");
        // Before the restore the fields hold total 7, rate 0.5, new 3.
        QTest::newRow("flag missing") << QVariant() << QVariant(qint64(4)) << false << qint64(7) << 0.5 << qint64(3);
        QTest::newRow("flag false") << QVariant(false) << QVariant(qint64(4)) << false << qint64(7) << 0.5 << qint64(3);
        // Eight stored elements over a recorded count of 4 give a rate of 2.0; the rate is not
        // capped at 1, and the new count becomes 0.
        QTest::newRow("count 4 of 8 stored")
            << QVariant(true) << QVariant(qint64(4)) << true << qint64(4) << 2.0 << qint64(0);
        // A recorded count of 0 yields a rate of 0 rather than a division.
        QTest::newRow("count 0") << QVariant(true) << QVariant(qint64(0)) << true << qint64(0) << 0.0 << qint64(0);
        // With the flag set but no usable count, embeddings are marked present while total, rate
        // and new count keep their preset values.
        QTest::newRow("count missing") << QVariant(true) << QVariant() << true << qint64(7) << 0.5 << qint64(3);
        QTest::newRow("count not an integer")
            << QVariant(true) << QVariant("many") << true << qint64(7) << 0.5 << qint64(3);
        // Digits stored as text are not read as a count; they are written through setString below.
        QTest::newRow("count stored as a text of digits")
            << QVariant(true) << QVariant("100") << true << qint64(7) << 0.5 << qint64(3);
    }
    void restore()
    {
        QFETCH(QVariant, exists);
        QFETCH(QVariant, recorded);
        QFETCH(bool, hasEmbeddings);
        QFETCH(qint64, total);
        QFETCH(double, rate);
        QFETCH(qint64, newCount);
        EngineFixture f;
        auto& defaults = f.env.defaults();
        if (exists.isValid())
            defaults.setBool("EmbeddingsExist", exists.toBool());
        // Only a qint64 goes in as an integer; any other valid value is stored as a string to
        // model a wrongly typed entry.
        if (recorded.typeId() == QMetaType::LongLong)
            defaults.setInteger("LastSyncHistoryCount", recorded.toLongLong());
        else if (recorded.isValid())
            defaults.setString("LastSyncHistoryCount", recorded.toString());
        // A stamp with microseconds, so the comparison below checks it comes back at full
        // precision.
        const Timestamp last = Timestamp::fromUnixMicros(1765000000123456);
        defaults.setDate("LastEmbeddingSync", last);
        {
            // Scoped so this store is destroyed before the model opens its own store on the same
            // defaults.
            EmbeddingStore store(defaults);
            for (int i = 0; i < 8; ++i)
                store.storeEmbedding({1, 2}, "doc", kNewest, QString::number(i % 6)); // duplicates count here
        }
        f.makeModel();
        f.aiState().setTotalHistoryCount(7);
        f.aiState().setEmbeddingCompletionRate(0.5);
        f.aiState().setNewHistoryCount(3);

        // Presence, total and new count are set before this returns and are compared at once; only
        // the embedded count and the rate that depends on it arrive later.
        f.engine().checkForOnboardingEmbeddings();
        QCOMPARE(f.aiState().hasEmbeddings(), hasEmbeddings);
        QCOMPARE(f.aiState().totalHistoryCount(), total);
        QCOMPARE(f.aiState().newHistoryCount(), newCount);
        // The count arrives from the background, with the rate that depends on it.
        QTRY_COMPARE_WITH_TIMEOUT(f.aiState().embeddedHistoryCount(), hasEmbeddings ? 8 : 0, kWorkTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(f.aiState().embeddingCompletionRate(), rate, kWorkTimeoutMs);
        // The last sync stamp is restored only when the flag says embeddings exist.
        QCOMPARE(f.aiState().lastEmbeddingSync(), hasEmbeddings ? std::optional(last) : std::nullopt);
    }

    void decisionThresholds_data()
    {
        QTest::addColumn<int>("collected");
        QTest::addColumn<int>("embedded");
        // With no stamp every collected visit counts as new, as compared below.
        QTest::addColumn<int>("newVisits"); // -1: no "LastEmbeddingSync"
        QTest::addColumn<bool>("hasEmbeddings");
        // The rows bracket the limits: 19 of 20 is 0.95 and passes with 10 new visits but fails
        // with 11; 18 of 19, about 0.947, fails even with none new.
        QTest::newRow("19 of 20, 10 new") << 20 << 19 << 10 << true;
        QTest::newRow("19 of 20, 11 new") << 20 << 19 << 11 << false;
        QTest::newRow("18 of 19, none new") << 19 << 18 << 0 << false;
        // Without a stamp, 10 collected visits all embedded pass and 11 fail, because every visit
        // then counts as new.
        QTest::newRow("no stamp, 10 entries all embedded") << 10 << 10 << -1 << true;
        QTest::newRow("no stamp, 11 entries all embedded") << 11 << 11 << -1 << false;
        // Nothing collected never counts as having embeddings.
        QTest::newRow("nothing collected") << 0 << 0 << 0 << false;
    }
    void decisionThresholds()
    {
        QFETCH(int, collected);
        QFETCH(int, embedded);
        QFETCH(int, newVisits);
        QFETCH(bool, hasEmbeddings);
        EngineFixture f;
        f.detector.setInstalled({SupportedBrowser::chrome});
        // Rows come newest first, so index 0 is the newest visit.
        const QList<BrowsingEntry> rows = makeRows(collected, kNewest);
        const QString path = addProfile(f, "Default", rows);
        {
            EmbeddingStore store(f.env.defaults());
            // The oldest visits are embedded: the ones missing lie inside the embedded span.
            for (int i = collected - embedded; i < collected; ++i)
                store.storeEmbedding({1}, "doc", rows[i].visitTime, idOf(path, rows[i]));
            // An identifier matching no collected entry is not counted: the expected embedded
            // count is still `embedded`.
            store.storeEmbedding({1}, "doc", kNewest, "NOT-A-COLLECTED-ENTRY");
            if (embedded > 0) // a duplicate counts once
                store.storeEmbedding({1}, "doc", kNewest, idOf(path, rows[collected - 1]));
        }
        if (newVisits >= 0) // a visit at the stamp itself is not new
            f.env.defaults().setDate("LastEmbeddingSync", collected ? rows[newVisits].visitTime : kNewest);
        f.makeModel();
        // Preset to the opposite value, so the comparison proves the check itself set it.
        f.aiState().setHasEmbeddings(!hasEmbeddings);

        runCheck(f);
        QCOMPARE(f.aiState().totalHistoryCount(), qint64(collected));
        QCOMPARE(f.aiState().embeddedHistoryCount(), qint64(embedded));
        QCOMPARE(f.aiState().newHistoryCount(), qint64(newVisits >= 0 ? newVisits : collected));
        QCOMPARE(f.aiState().hasEmbeddings(), hasEmbeddings);
        // The rate is embedded over collected, or 0 when nothing was collected.
        QCOMPARE(f.aiState().embeddingCompletionRate(), collected ? double(embedded) / collected : 0.0);
        QCOMPARE(f.aiState().lastEmbeddingSync().has_value(), newVisits >= 0);
    }

    // The restore's count arrives from the background; a coverage check started before it
    // arrived keeps the figure it set.
    void restoreCountArrivingAfterACheckChangesNothing()
    {
        EngineFixture f;
        f.detector.setInstalled({SupportedBrowser::chrome});
        const QList<BrowsingEntry> rows = makeRows(4, kNewest);
        const QString path = addProfile(f, "Default", rows);
        // The restore runs with the flag set, so its background count of the 5 stored elements
        // would arrive after the check unless it is ignored.
        f.env.defaults().setBool("EmbeddingsExist", true);
        {
            EmbeddingStore store(f.env.defaults());
            for (int i = 1; i < 4; ++i)
                store.storeEmbedding({1}, "doc", rows[i].visitTime, idOf(path, rows[i]));
            // Two elements outside the collected visits make the raw element count 5, which
            // differs from the check's 3.
            store.storeEmbedding({1}, "doc", kNewest, "OTHER-1");
            store.storeEmbedding({1}, "doc", kNewest, "OTHER-2");
        }
        f.makeModel();
        f.engine().checkForOnboardingEmbeddings();
        runCheck(f);
        // A count asked for now is delivered after the restore's.
        bool counted = false;
        // Counts are delivered in the order asked, so once this callback has run, the restore's
        // count has been delivered too.
        f.engine().store().countLater(this, [&](qsizetype) { counted = true; });
        QTRY_VERIFY_WITH_TIMEOUT(counted, kWorkTimeoutMs);
        // Still the check's 3 of 4, not the restore's 5.
        QCOMPARE(f.aiState().embeddedHistoryCount(), 3);
        QCOMPARE(f.aiState().embeddingCompletionRate(), 0.75);
    }

    // The onboarding embeds the newest visits of one browser, as many as the user chose; the
    // other browsers' visits and the older visits of the chosen one are not missing embeddings.
    void coverageIsMeasuredOverWhatWasEmbedded()
    {
        // Run once with all 12 newest Chrome visits embedded and once with the sixth left out.
        for (const bool gap : {false, true}) {
            EngineFixture f;
            f.detector.setInstalled({SupportedBrowser::chrome, SupportedBrowser::arc});
            const QList<BrowsingEntry> chrome = makeRows(30, kNewest, "https://c.example/");
            const QString chromePath = addProfile(f, "Default", chrome);
            // Arc's visits start 30 seconds earlier and fall inside the same time range, yet none
            // of them enter the figures.
            addProfile(f, "Arc", makeRows(40, kNewest.addSeconds(-30), "https://a.example/"), SupportedBrowser::arc);
            {
                EmbeddingStore store(f.env.defaults());
                for (int i = 0; i < 12; ++i)
                    if (!gap || i != 5) // a gap lies inside the embedded span and counts as missing
                        store.storeEmbedding({1}, "doc", chrome[i].visitTime, idOf(chromePath, chrome[i]));
            }
            f.env.defaults().setDate("LastEmbeddingSync", kNewest);
            f.makeModel();
            runCheck(f);
            // The total and the entry list are narrowed to the 12 Chrome visits from the newest to
            // the oldest embedded one, with or without the gap.
            QCOMPARE(f.aiState().totalHistoryCount(), 12);
            QCOMPARE(f.aiState().allBrowserHistoryEntries().size(), 12);
            QCOMPARE(f.aiState().embeddedHistoryCount(), gap ? 11 : 12);
            QCOMPARE(f.aiState().hasEmbeddings(), !gap); // 11 of 12 is under 95 %
        }
    }

    // The check asks for the stored identifiers and goes on when they arrive; it does not
    // wait for a decode that is still running when it gets to them. The figures are those of
    // the stored elements all the same.
    void storedIdentifiersAreAskedForWhileTheStoreLoads()
    {
        EngineFixture f;
        f.detector.setInstalled({SupportedBrowser::chrome});
        const QList<BrowsingEntry> rows = makeRows(6, kNewest);
        const QString path = addProfile(f, "Default", rows);
        {
            EmbeddingStore store(f.env.defaults());
            QList<EmbeddingData> list;
            // Four thousand unrelated 96-value elements make decoding slow enough that the check
            // asks while the store is still loading.
            for (int i = 0; i < 4000; ++i)
                list.append({QStringLiteral("OTHER-%1").arg(i), QList<double>(96, 0.25), "doc", kNewest});
            for (const int i : {0, 1, 3, 4, 5}) // the third newest visit is missing
                list.append({idOf(path, rows[i]), {1}, "doc", rows[i].visitTime});
            // replaceAll reports success; flush then finishes the write before this store goes
            // away.
            QVERIFY(store.replaceAll(list));
            store.flush();
        }
        f.env.defaults().setDate("LastEmbeddingSync", kNewest);
        f.makeModel();
        // Starts decoding in the background before the check asks for identifiers.
        f.engine().store().preload(); // still decoding when the check asks, as at a window's start
        runCheck(f);
        QCOMPARE(f.aiState().totalHistoryCount(), 6);
        QCOMPARE(f.aiState().embeddedHistoryCount(), 5);
        QCOMPARE(f.aiState().embeddingCompletionRate(), 5.0 / 6.0);
        QCOMPARE(f.aiState().hasEmbeddings(), false);

        // Asked for by an object that is gone before they arrive, they are not delivered.
        bool delivered = false;
        auto asker = std::make_unique<QObject>();
        // The asker is destroyed before delivery, so this callback must never run.
        f.engine().store().storedIdsLater(asker.get(), [&](const QSet<QString>&) { delivered = true; });
        asker.reset();
        QSet<QString> ids;
        bool arrived = false;
        f.engine().store().storedIdsLater(this, [&](const QSet<QString>& all) {
            ids = all;
            arrived = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(arrived, kWorkTimeoutMs);
        // 4000 unrelated identifiers plus the five embedded visits.
        QCOMPARE(ids.size(), 4005);
        QVERIFY(ids.contains(idOf(path, rows[5])) && !ids.contains(idOf(path, rows[2])));
        // Lets any delivery still queued run before checking that none reached the destroyed
        // asker.
        QCoreApplication::processEvents();
        QVERIFY(!delivered);
    }

    void scanCollectsNewestFirstAndSkipsWhatItShould()
    {
        EngineFixture f;
        f.detector.setInstalled({SupportedBrowser::chrome, SupportedBrowser::arc});
        QList<BrowsingEntry> chrome = makeRows(3, kNewest, "https://c.example/");
        // A row without a url is not collected at all.
        chrome[1].url.clear();   // not collected
        chrome[2].title.clear(); // titled by its domain
        addProfile(f, "Default", chrome);
        addProfile(f, "NoHistoryFile", makeRows(5, kNewest, "https://skipped.example/"), SupportedBrowser::chrome,
                   false);
        const QString arcPath
            = addProfile(f, "Arc", makeRows(2, kNewest.addSeconds(-30), "https://a.example/"), SupportedBrowser::arc);
        f.makeModel();
        runCheck(f);

        const QList<AdvancedBrowsingEntry> entries = f.aiState().allBrowserHistoryEntries();
        QStringList seen;
        for (const AdvancedBrowsingEntry& e : entries)
            seen << e.browser + QLatin1Char(' ') + e.url;
        // Entries from all profiles are merged newest first: Arc's rows, 30 seconds older, fall
        // between Chrome's, and the dropped Chrome row and the profile without a History file
        // leave nothing.
        QCOMPARE(seen,
                 QStringList({"Chrome https://c.example/0", "Arc https://a.example/0", "Arc https://a.example/1",
                              "Chrome https://c.example/2"}));
        QCOMPARE(entries.last().title, extractDomain("https://c.example/2"));
        // An Arc entry's identifier uses the Arc browser name and Arc profile path; makeRows
        // rebuilds the first Arc row to get its url and time.
        QCOMPARE(entries[1].idText(),
                 idOf(arcPath, makeRows(1, kNewest.addSeconds(-30), "https://a.example/")[0], "Arc"));
        QCOMPARE(entries[1].category, categorizeURL("https://a.example/0"));
    }

    void scanKeepsTheNewest40000()
    {
        EngineFixture f;
        f.detector.setInstalled({SupportedBrowser::chrome});
        // 21 profiles of 2,000 visits (each profile's rows are read up to 2,000), 42,000 in all.
        for (int p = 0; p < 21; ++p)
            addProfile(f, QStringLiteral("P%1").arg(p),
                       makeRows(2001, kNewest.addSeconds(-p * 7.0), QStringLiteral("https://p%1.example/").arg(p)));
        f.makeModel();
        runCheck(f);
        const auto& entries = f.aiState().allBrowserHistoryEntries();
        QCOMPARE(entries.size(), 40000);
        QCOMPARE(f.aiState().totalHistoryCount(), 40000);
        // The oldest visits are the ones dropped.
        QList<Timestamp> all;
        for (int p = 0; p < 21; ++p) {
            for (int j = 0; j < 2000; ++j)
                all.append(kNewest.addSeconds(-p * 7.0 - 60.0 * j));
        }
        std::sort(all.begin(), all.end(), std::greater<>());
        // The last kept entry is the 40,000th newest of all visits read.
        QCOMPARE(entries.last().visitTime, all[39999]);
        // Each entry is no newer than the one before it.
        for (qsizetype i = 1; i < entries.size(); ++i)
            QVERIFY(!(entries[i].visitTime > entries[i - 1].visitTime));
    }

    // The profiles are copied and read on the pool: the window goes on while a slow read
    // runs, and the figures are those the check has always set. A window closed while a read
    // runs takes no delivery of it.
    void profilesAreReadOffTheGuiThread()
    {
        EngineFixture f;
        GatedDetector detector;
        const std::shared_ptr<ReadGate> gate = detector.gate;
        // Hands out enough passes at the end of the test that no reader stays blocked, whatever
        // assertion fails first.
        const auto letReadsEnd = qScopeGuard([gate] { gate->passes.release(1000); });
        detector.setInstalled({SupportedBrowser::chrome, SupportedBrowser::arc});
        const QList<BrowsingEntry> personal = makeRows(3, kNewest, "https://c.example/");
        const QList<BrowsingEntry> work = makeRows(2, kNewest.addSeconds(-10), "https://w.example/");
        const QString personalPath = addProfile(f, detector, "Default", personal);
        const QString workPath = addProfile(f, detector, "Work", work);
        addProfile(f, detector, "Arc", makeRows(2, kNewest.addSeconds(-30), "https://a.example/"),
                   SupportedBrowser::arc);
        {
            EmbeddingStore store(f.env.defaults());
            for (const BrowsingEntry& row : personal)
                store.storeEmbedding({1}, "doc", row.visitTime, idOf(personalPath, row));
            store.storeEmbedding({1}, "doc", work[0].visitTime, idOf(workPath, work[0]));
        }
        f.env.defaults().setDate("LastEmbeddingSync", kNewest);
        MainWindowServices services = fakeServices(detector, f.env);
        services.ollamaBaseUrl = f.server.baseUrl();
        // Built by hand instead of makeModel so the model's services use the gated detector.
        f.model = std::make_unique<MainWindowModel>(std::nullopt, QList<AdvancedBrowsingEntry>{}, 0, services);
        CoverageCheck& check = f.engine().coverageCheck();

        QSignalSpy done(&check, &CoverageCheck::finished);
        QVERIFY(check.checkExistingEmbeddings());
        // Either a read is now waiting or the check has already ended, in which case the
        // assertions below fail rather than the wait timing out.
        QTRY_VERIFY_WITH_TIMEOUT(gate->waiting.available() > 0 || !done.isEmpty(), kWorkTimeoutMs);
        QVERIFY(!gate->readOnGuiThread);
        bool turned = false;
        // A zero-delay timer that fires shows the event loop still turns while a read is held.
        QTimer::singleShot(0, this, [&turned] { turned = true; });
        QTRY_VERIFY(turned);
        QVERIFY(check.isRunning());
        QVERIFY(done.isEmpty());
        // One pass for each of the three profiles: two Chrome, one Arc.
        gate->passes.release(3);
        QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, kWorkTimeoutMs);
        QVERIFY(!gate->readOnGuiThread);
        QStringList seen;
        for (const AdvancedBrowsingEntry& e : f.aiState().allBrowserHistoryEntries())
            seen << e.browser + QLatin1Char(' ') + e.url;
        // Only Chrome's two profiles, interleaved by time; Arc has no embeddings and contributes
        // nothing.
        QCOMPARE(seen,
                 QStringList({"Chrome https://c.example/0", "Chrome https://w.example/0", "Chrome https://c.example/1",
                              "Chrome https://w.example/1", "Chrome https://c.example/2"}));
        QCOMPARE(f.aiState().totalHistoryCount(), 5);
        QCOMPARE(f.aiState().embeddedHistoryCount(), 4);
        // Four of five embedded is 0.8, under the limit, so embeddings do not count as present.
        QCOMPARE(f.aiState().embeddingCompletionRate(), 0.8);
        QCOMPARE(f.aiState().newHistoryCount(), 0);
        QCOMPARE(f.aiState().hasEmbeddings(), false);

        QVERIFY(check.checkExistingEmbeddings());
        // The three earlier waits stay counted, so more than three means a read of this second
        // check has begun.
        QTRY_VERIFY_WITH_TIMEOUT(gate->waiting.available() > 3, kWorkTimeoutMs);
        const int readsBefore = gate->readsDone;
        // Closes the window while reads of the second check are held.
        f.model.reset();
        gate->passes.release(2); // Chrome's two profiles
        QTRY_COMPARE_WITH_TIMEOUT(gate->readsDone.load(), readsBefore + 2, kWorkTimeoutMs);
        // Waits for the pool's tasks to end so anything they post back is queued before the events
        // are processed.
        platform::workThreads()->waitForDone();
        QCoreApplication::processEvents(); // what the read posts back finds no check
    }

    void aSecondCheckWhileOneRunsIsRefused()
    {
        EngineFixture f;
        f.detector.setInstalled({SupportedBrowser::chrome});
        addProfile(f, "Default", makeRows(3, kNewest));
        f.makeModel();
        QSignalSpy done(&f.engine().coverageCheck(), &CoverageCheck::finished);
        QVERIFY(f.engine().coverageCheck().checkExistingEmbeddings());
        // The engine's own entry point is refused too while a check runs.
        f.engine().checkExistingEmbeddings(); // refused
        QVERIFY(!f.engine().coverageCheck().checkExistingEmbeddings());
        QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, kWorkTimeoutMs);
        QCoreApplication::processEvents();
        QCOMPARE(done.count(), 1);
        // The refused calls never started another browser detection.
        QCOMPARE(f.detector.detectCalls, 1);
        // Once it has ended a new check runs.
        QVERIFY(f.engine().coverageCheck().checkExistingEmbeddings());
        // Once the first check has finished, a new one starts and finishes.
        QTRY_COMPARE_WITH_TIMEOUT(done.count(), 2, kWorkTimeoutMs);
    }
};

// The tests run under a QCoreApplication, so its thread is the one the gated reader treats as the
// GUI thread.
QTEST_GUILESS_MAIN(TestCoverageCheck)
#include "tst_coverage_check.moc"
