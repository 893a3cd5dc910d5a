#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>
#include <limits>
#include <memory>
#include <sys/stat.h>
#include <thread>

#include "HistoryFixtures.h"
#include "core/history/ChromeHistoryReader.h"
#include "core/history/EdgeBrowserReader.h"
#include "core/history/HistoryDatabaseCopy.h"
#include "core/history/VisitRowReader.h"
#include "fakes/TestEnvironment.h"

using namespace quorvi;
using namespace quorvi::testing;

namespace {

// 2024-12-30 02:40:00 UTC in Chromium's microseconds.
constexpr qint64 kBase = 13380000000000000LL;

struct Visit {
    QVariant url;
    QVariant title;
    QVariant visitTime;
    QVariant visitCount = 1;
};

// One "urls" row per visit, inserted in the given order.
void writeChromiumHistory(const QString& file, const QList<Visit>& visits)
{
    FixtureDatabase db(file);
    db.exec(kChromiumHistorySchema);
    db.exec("BEGIN");
    for (const Visit& v : visits) {
        db.exec("INSERT INTO urls(url, title, visit_count, last_visit_time) VALUES(?, ?, ?, 0)",
                {v.url, v.title, v.visitCount});
        db.exec("INSERT INTO visits(url, visit_time) VALUES(last_insert_rowid(), ?)", {v.visitTime});
    }
    db.exec("COMMIT");
    QVERIFY(db.ok());
}

// n visits of distinct pages one second apart; page i is the i-th newest.
QList<Visit> pages(int n)
{
    QList<Visit> visits;
    for (int i = n - 1; i >= 0; --i)
        visits.append({QStringLiteral("https://site.example/%1").arg(i), QStringLiteral("Page %1").arg(i),
                       kBase - qint64(i) * 1000000, i + 1});
    return visits;
}

} // namespace

class TestChromeHistoryReader : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnvironment> m_env;
    QString m_profile;
    QString m_history;

    QList<BrowsingEntry> read(qint64 limit, qint64 offset)
    {
        return ChromeHistoryReader().getDetailedHistory({QStringLiteral("Work"), m_profile}, limit, offset);
    }
    void verifyNoCopyLeft() { QCOMPARE(folderEntries(m_env->temporary()), QStringList()); }

private Q_SLOTS:
    void init()
    {
        m_env = std::make_unique<TestEnvironment>();
        m_profile = m_env->makeDir("home/profiles/Work");
        m_history = m_profile + "/History";
    }
    void cleanup() { m_env.reset(); }

    void readsEveryFieldNewestFirst()
    {
        // Inserted out of order; the read orders by visit time alone.
        writeChromiumHistory(m_history,
                             {
                                 {"https://b.example/", "B", kBase - 5'000'000, 7},
                                 {"https://a.example/", "A", kBase + 123, 2},
                                 {"https://c.example/", "", kBase - 9'000'000, 1},
                             });
        const QByteArray before = fileBytes(m_history);

        const QList<BrowsingEntry> entries = read(10, 0);
        QCOMPARE(entries.size(), 3);
        QCOMPARE(entries[0].url, "https://a.example/");
        QCOMPARE(entries[0].title, "A");
        QCOMPARE(entries[0].visitCount, 2);
        QCOMPARE(entries[0].profileName, "Work");
        QCOMPARE(entries[1].url, "https://b.example/");
        QCOMPARE(entries[1].visitCount, 7);
        QCOMPARE(entries[2].title, "");

        // Microseconds are kept: 13380000000000123 is 2024-12-30 02:40:00.000123 UTC.
        QCOMPARE(entries[0].visitTime.unixMicros(), kBase + 123 - kChromiumEpochOffsetMicros);
        QCOMPARE(entries[1].visitTime.toDateTime(), QDateTime::fromString("2024-12-30T02:39:55Z", Qt::ISODate));

        QCOMPARE(m_env->printed(), QStringList());
        QCOMPARE(fileBytes(m_history), before);
        verifyNoCopyLeft();
    }

    void windowsByLimitAndOffset_data()
    {
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("first"); // index of the first entry among the newest

        QTest::newRow("first page") << qint64(100) << qint64(0) << 100 << 0;
        QTest::newRow("second page") << qint64(100) << qint64(100) << 100 << 100;
        QTest::newRow("short last page") << qint64(100) << qint64(200) << 50 << 200;
        QTest::newRow("limit 0") << qint64(0) << qint64(0) << 0 << 0;
        QTest::newRow("offset at the end") << qint64(10) << qint64(250) << 0 << 0;
        QTest::newRow("offset beyond the end") << qint64(10) << qint64(1000) << 0 << 0;
        QTest::newRow("negative limit means none") << qint64(-1) << qint64(240) << 10 << 240;
    }
    void windowsByLimitAndOffset()
    {
        QFETCH(qint64, limit);
        QFETCH(qint64, offset);
        QFETCH(int, count);
        QFETCH(int, first);
        writeChromiumHistory(m_history, pages(250));
        const QByteArray before = fileBytes(m_history);

        const QList<BrowsingEntry> entries = read(limit, offset);
        QCOMPARE(entries.size(), count);
        for (int i = 0; i < entries.size(); ++i)
            QCOMPARE(entries[i].url, QStringLiteral("https://site.example/%1").arg(first + i));
        QCOMPARE(m_env->printed(), QStringList());
        QCOMPARE(fileBytes(m_history), before);
        verifyNoCopyLeft();
    }

    void oneEntryPerVisitWithAMatchingUrl()
    {
        {
            FixtureDatabase db(m_history);
            db.exec(kChromiumHistorySchema);
            db.exec("INSERT INTO urls(id, url, title, visit_count, last_visit_time) VALUES"
                    "(1, 'https://thrice.example/', 'Thrice', 3, 0)");
            db.exec(QStringLiteral("INSERT INTO visits(url, visit_time) VALUES(1, %1), (1, %2), (1, %3), (99, %4)")
                        .arg(kBase)
                        .arg(kBase - 10)
                        .arg(kBase - 20)
                        .arg(kBase + 10)); // the last has no URL row
            QVERIFY(db.ok());
        }
        const QList<BrowsingEntry> entries = read(100, 0);
        QCOMPARE(entries.size(), 3);
        for (const BrowsingEntry& e : entries) {
            QCOMPARE(e.url, "https://thrice.example/");
            QCOMPARE(e.title, "Thrice");
            QCOMPARE(e.visitCount, 3);
        }
        QCOMPARE(entries[2].visitTime.unixMicros(), kBase - 20 - kChromiumEpochOffsetMicros);
    }

    // Visits of several URLs, interleaved: every visit carries its own URL row's texts,
    // whichever URLs were read before it, and the visits of one URL row share one copy of
    // them. The ids differ only above their low bits.
    void interleavedVisitsKeepTheirUrlsTexts()
    {
        const QList<qint64> ids = {1, 2, 1 + (1 << 10), 1 + (1 << 14), 1 + (1 << 20)};
        {
            FixtureDatabase db(m_history);
            db.exec(kChromiumHistorySchema);
            for (qint64 id : ids)
                db.exec("INSERT INTO urls(id, url, title, visit_count, last_visit_time) VALUES(?, ?, ?, 4, 0)",
                        {id, QStringLiteral("https://u%1.example/").arg(id), QStringLiteral("Title %1").arg(id)});
            // Four rounds over the URLs, newest first as inserted.
            for (int round = 0; round < 4; ++round)
                for (int i = 0; i < ids.size(); ++i)
                    db.exec("INSERT INTO visits(url, visit_time) VALUES(?, ?)",
                            {ids[i], kBase - qint64(round * ids.size() + i)});
            QVERIFY(db.ok());
        }
        const QList<BrowsingEntry> entries = read(100, 0);
        QCOMPARE(entries.size(), 4 * ids.size());
        for (int k = 0; k < entries.size(); ++k) {
            const qint64 id = ids[k % ids.size()];
            QCOMPARE(entries[k].url, QStringLiteral("https://u%1.example/").arg(id));
            QCOMPARE(entries[k].title, QStringLiteral("Title %1").arg(id));
            QCOMPARE(entries[k].visitCount, 4);
            QCOMPARE(entries[k].url.constData(), entries[k % ids.size()].url.constData());
            QCOMPARE(entries[k].title.constData(), entries[k % ids.size()].title.constData());
        }
        QCOMPARE(m_env->printed(), QStringList());
    }

    // Where the URL table's id is not its key, two URL rows can hold the same id: each of
    // their visits keeps the texts of its own row.
    void urlRowsWithoutAKeyIdKeepTheirOwnTexts_data()
    {
        QTest::addColumn<QString>("idColumn");
        QTest::newRow("no key") << "id INTEGER";
        QTest::newRow("a key of two columns") << "id INTEGER, PRIMARY KEY(id, url)";
    }
    void urlRowsWithoutAKeyIdKeepTheirOwnTexts()
    {
        QFETCH(QString, idColumn);
        {
            FixtureDatabase db(m_history);
            db.exec(QStringLiteral("CREATE TABLE urls(url LONGVARCHAR, title LONGVARCHAR, visit_count INTEGER, %1);"
                                   "CREATE TABLE visits(url INTEGER, visit_time INTEGER);")
                        .arg(idColumn));
            db.exec("INSERT INTO urls(id, url, title, visit_count) VALUES"
                    "(1, 'https://a.example/', 'A', 2), (1, 'https://b.example/', 'B', 2)");
            db.exec(
                QStringLiteral("INSERT INTO visits(url, visit_time) VALUES(1, %1), (1, %2)").arg(kBase).arg(kBase - 1));
            QVERIFY(db.ok());
        }
        QStringList texts;
        for (const BrowsingEntry& e : read(100, 0))
            texts.append(e.url + QLatin1Char(' ') + e.title);
        texts.sort();
        QCOMPARE(texts,
                 QStringList(
                     {"https://a.example/ A", "https://a.example/ A", "https://b.example/ B", "https://b.example/ B"}));
        QCOMPARE(m_env->printed(), QStringList());
    }

    void visitTimeZeroIsTheChromiumEpoch()
    {
        writeChromiumHistory(m_history, {{"https://old.example/", "Old", 0}});
        const QList<BrowsingEntry> entries = read(1, 0);
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries[0].visitTime.toDateTime(), QDateTime::fromString("1601-01-01T00:00:00Z", Qt::ISODate));
    }

    void twoReadsGiveTheSameVisits()
    {
        writeChromiumHistory(m_history, pages(5));
        const QList<BrowsingEntry> a = read(5, 0);
        const QList<BrowsingEntry> b = read(5, 0);
        QCOMPARE(a.size(), 5);
        QCOMPARE(b.size(), 5);
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(a[i].visitTime, b[i].visitTime);
            QCOMPARE(entryIdentifier("Chrome", m_profile, a[i].url, a[i].visitTime),
                     entryIdentifier("Chrome", m_profile, b[i].url, b[i].visitTime));
        }
    }

    // Every failing read prints one line, returns what it read before the failure, leaves
    // the browser's file as it was and removes its copy.
    void failuresAreReportedAndCleanedUp_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("fails");

        QTest::newRow("no History file") << "missing" << 0 << true;
        QTest::newRow("History is a folder") << "folder" << 0 << true;
        QTest::newRow("not a database") << "garbage" << 0 << true;
        QTest::newRow("tables missing") << "no tables" << 0 << true;
        QTest::newRow("NULL title keeps the row") << "null title" << 5 << false;
        QTest::newRow("NULL url stops the read") << "null url" << 2 << true;
        QTest::newRow("text visit_count stops the read") << "text count" << 2 << true;
        QTest::newRow("text visit_time, sorted first, stops the read") << "text time" << 0 << true;
        QTest::newRow("History is a FIFO") << "fifo" << 0 << true;
        QTest::newRow("visits is an endless view") << "endless view" << 0 << true;
        QTest::newRow("urls is a view") << "urls view" << 0 << true;
        QTest::newRow("a title longer than any page's") << "huge title" << 2 << true;
        QTest::newRow("visit times at the int64 edges") << "extreme times" << 5 << false;
    }
    void failuresAreReportedAndCleanedUp()
    {
        QFETCH(QString, fixture);
        QFETCH(int, count);
        QFETCH(bool, fails);

        QList<Visit> visits = pages(5);
        // visits is oldest first; index 2 is the third newest.
        if (fixture == "folder") {
            m_env->makeDir("home/profiles/Work/History");
        } else if (fixture == "garbage") {
            m_env->makeFile("home/profiles/Work/History", QByteArray(4096, 'x'));
        } else if (fixture == "no tables") {
            FixtureDatabase db(m_history);
            db.exec("CREATE TABLE meta(key LONGVARCHAR NOT NULL UNIQUE PRIMARY KEY, value LONGVARCHAR)");
        } else if (fixture == "fifo") {
            QDir().mkpath(m_profile);
            QCOMPARE(::mkfifo(QFile::encodeName(m_history).constData(), 0600), 0);
        } else if (fixture == "endless view" || fixture == "urls view") {
            writeChromiumHistory(m_history, visits);
            FixtureDatabase db(m_history);
            if (fixture == "endless view")
                db.exec("DROP TABLE visits; CREATE VIEW visits AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i "
                        "+ 1 FROM n)"
                        " SELECT i AS id, 1 AS url, i AS visit_time FROM n");
            else
                db.exec("ALTER TABLE urls RENAME TO real_urls; CREATE VIEW urls AS SELECT * FROM real_urls");
            QVERIFY(db.ok());
        } else if (fixture != "missing") {
            if (fixture == "huge title")
                visits[2].title = QString(5 * 1024 * 1024, QLatin1Char('t'));
            else if (fixture == "extreme times") {
                visits[0].visitTime = std::numeric_limits<qint64>::min();
                visits[4].visitTime = std::numeric_limits<qint64>::max();
            }
            if (fixture == "null title")
                visits[2].title = QVariant();
            else if (fixture == "null url")
                visits[2].url = QVariant();
            else if (fixture == "text count")
                visits[2].visitCount = "three";
            else if (fixture == "text time")
                visits[2].visitTime = "yesterday";
            writeChromiumHistory(m_history, visits);
        }
        const bool regular = fixture != "fifo"; // reading a FIFO here would block the test itself
        const QByteArray before = regular ? fileBytes(m_history) : QByteArray();

        const QList<BrowsingEntry> entries = read(100, 0);
        QCOMPARE(entries.size(), count);
        for (int i = 0; i < entries.size(); ++i)
            QCOMPARE(entries[i].url, QStringLiteral("https://site.example/%1").arg(i));
        if (fixture == "extreme times") {
            QCOMPARE(entries[0].visitTime.unixMicros(),
                     std::numeric_limits<qint64>::max() - Timestamp::kWebKitToUnixMicros);
            QCOMPARE(entries[4].visitTime.unixMicros(), std::numeric_limits<qint64>::min());
        }
        if (fixture == "null title")
            QCOMPARE(entries[2].title, "");

        const QStringList lines = m_env->printed();
        if (fails) {
            QCOMPARE(lines.size(), 1);
            QVERIFY2(lines[0].startsWith("Error reading detailed history for profile Work: "), qPrintable(lines[0]));
            QVERIFY(lines[0].size() > QStringLiteral("Error reading detailed history for profile Work: ").size());
        } else {
            QCOMPARE(lines, QStringList());
        }
        if (regular)
            QCOMPARE(fileBytes(m_history), before);
        verifyNoCopyLeft();
    }

    // A read that runs past its time bound stops like any other failure, keeping what it read.
    void aReadPastItsTimeBoundStops()
    {
        writeChromiumHistory(m_history, pages(2000));
        const VisitReadLimits saved = visitReadLimits();
        visitReadLimits().timeLimitMs = 0;
        const QList<BrowsingEntry> entries = read(100, 0);
        visitReadLimits() = saved;
        QVERIFY(entries.size() < 2000);
        const QStringList lines = m_env->printed();
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines[0].contains("took longer than 0 ms"), qPrintable(lines[0]));
        verifyNoCopyLeft();
        QCOMPARE(read(3000, 0).size(), 2000);
    }

    void copiesArePrivateAndRemoved()
    {
        writeChromiumHistory(m_history, pages(1));
        HistoryDatabaseCopy copy;
        QString error;
        QVERIFY2(copy.open(m_history, HistoryDatabaseCopy::Companions::none, &error), qPrintable(error));

        const QFileInfo folder(copy.folder());
        QCOMPARE(folder.absolutePath(), QFileInfo(m_env->temporary()).absoluteFilePath());
        struct stat info { };
        QCOMPARE(::stat(QFile::encodeName(copy.folder()).constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777, 0700u);
        QCOMPARE(::stat(QFile::encodeName(copy.copyPath()).constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777, 0600u);
        static const QRegularExpression name("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}_History$");
        QVERIFY2(name.match(QFileInfo(copy.copyPath()).fileName()).hasMatch(), qPrintable(copy.copyPath()));
        QCOMPARE(fileBytes(copy.copyPath()), fileBytes(m_history));

        QVERIFY(copy.release(&error));
        QVERIFY(!QFileInfo::exists(copy.folder()));
        verifyNoCopyLeft();
    }

    void overlappingReadsOfOneProfile()
    {
        writeChromiumHistory(m_history, pages(300));
        std::vector<int> sizes(4);
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&, t] { sizes[t] = int(read(100, t * 50).size()); });
        for (std::thread& t : threads)
            t.join();
        QCOMPARE(sizes, std::vector<int>({100, 100, 100, 100}));
        QCOMPARE(m_env->printed(), QStringList());
        verifyNoCopyLeft();
    }

    void anyChromiumReaderReadsAnyChromiumProfile()
    {
        writeChromiumHistory(m_history, pages(3));
        const BrowserProfile chromeProfile{m_profile, "Work", SupportedBrowser::chrome, m_profile};
        const QList<BrowsingEntry> entries = EdgeBrowserReader().getDetailedHistory(chromeProfile, 10, 1);
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries[0].url, "https://site.example/1");
        QCOMPARE(entries[0].profileName, "Work");
    }
};

QTEST_GUILESS_MAIN(TestChromeHistoryReader)
#include "tst_chrome_history_reader.moc"
