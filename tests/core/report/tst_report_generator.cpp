#include <QTest>

#include "core/report/ReportGenerator.h"
#include "fakes/FakeClock.h"

using namespace quorvi;

namespace {
const QTimeZone kBerlin("Europe/Berlin");
const QTimeZone kNewYork("America/New_York");

// An instant given by its local date and time in a zone.
Timestamp at(const QTimeZone& zone, int y, int m, int d, int h, int min = 0, int s = 0)
{
    return Timestamp::fromDateTime(QDateTime(QDate(y, m, d), QTime(h, min, s), zone));
}

BrowsingEntry visit(const QString& url, Timestamp when, const QString& profile = QStringLiteral("Chrome"))
{
    return BrowsingEntry{url, QStringLiteral("title"), when, 1, profile};
}

qint64 sumOf(const auto& list)
{
    qint64 sum = 0;
    for (const auto& item : list)
        sum += item.visitCount;
    return sum;
}
} // namespace

class TestReportGenerator : public QObject {
    Q_OBJECT

    // Wednesday 12 March 2025, 18:00 in Berlin.
    const Timestamp now = at(kBerlin, 2025, 3, 12, 18);
    const ReportGenerator generator{kBerlin, QLocale(QLocale::English, QLocale::UnitedStates)};

private Q_SLOTS:
    void emptyListGivesTheEmptyReport()
    {
        const WeeklyReport r = generator.generateWeeklyReport({}, now);
        QCOMPARE(r.totalVisits, 0);
        QCOMPARE(r.uniqueDomains, 0);
        QCOMPARE(r.uniqueSites, 0);
        QVERIFY(r.topDomains.isEmpty());
        QVERIFY(r.dailyPatterns.isEmpty());
        QVERIFY(r.profileBreakdown.isEmpty());
        QCOMPARE(r.topDomain, "N/A");
        QCOMPARE(r.peakDay, "N/A");
        QCOMPARE(r.endDate, now);
        QCOMPARE(r.startDate, at(kBerlin, 2025, 3, 5, 18));
    }

    void theClockIsReadOnce()
    {
        testing::FakeClock clock(now.addSeconds(0.000123));
        const WeeklyReport r = generator.generateWeeklyReport({visit("https://a.org", now)});
        QCOMPARE(r.endDate, now.addSeconds(0.000123));
        // Microseconds survive the week's arithmetic.
        QCOMPARE(r.endDate.unixMicros() - r.startDate.unixMicros(), 7LL * 24 * 3600 * 1000000);
    }

    void aWeekBackKeepsTheClockTimeOverADaylightSavingChange()
    {
        // New York moved its clocks forward on Sunday 9 March 2025: the week before noon on
        // 12 March is 167 hours long.
        const ReportGenerator ny(kNewYork, QLocale(QLocale::English, QLocale::UnitedStates));
        const Timestamp noon = at(kNewYork, 2025, 3, 12, 12);
        const WeeklyReport r = ny.generateWeeklyReport({}, noon);
        QCOMPARE(r.startDate, at(kNewYork, 2025, 3, 5, 12));
        QCOMPARE(r.endDate.secondsSince(r.startDate), 167.0 * 3600);
    }

    void domainKeys_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("key");
        QTest::newRow("leading www") << "https://www.example.com/a?b#c"
                                     << "example.com";
        QTest::newRow("plain host") << "https://example.com"
                                    << "example.com";
        QTest::newRow("www inside the host") << "https://mail.www.example.com/"
                                             << "mail.example.com";
        QTest::newRow("www twice") << "http://www.www.example.com/"
                                   << "example.com";
        QTest::newRow("upper-case WWW kept") << "https://WWW.Example.com/"
                                             << "WWW.Example.com";
        QTest::newRow("user and port") << "https://ada@www.example.com:8443/x"
                                       << "example.com";
        QTest::newRow("ip address") << "http://127.0.0.1:8080/"
                                    << "127.0.0.1";
        QTest::newRow("ipv6") << "http://[::1]:8080/"
                              << "[::1]";
        QTest::newRow("no url at all") << "not a url"
                                       << "Unknown";
        QTest::newRow("empty") << ""
                               << "Unknown";
        QTest::newRow("blank page") << "about:blank"
                                    << "Unknown";
        QTest::newRow("file") << "file:///home/ada/notes.txt"
                              << "Unknown";
        QTest::newRow("mail") << "mailto:ada@example.com"
                              << "Unknown";
        QTest::newRow("space in host") << "https://exa mple.com/"
                                       << "Unknown";
        QTest::newRow("no scheme") << "//example.com/path"
                                   << "Unknown";
    }
    void domainKeys()
    {
        QFETCH(QString, url);
        QFETCH(QString, key);
        QCOMPARE(ReportGenerator::domainKey(url), key);
        // The report groups by the same key.
        const WeeklyReport r = generator.generateWeeklyReport({visit(url, now)}, now);
        QCOMPARE(r.topDomains.size(), 1);
        QCOMPARE(r.topDomains.first().domain, key);
        QCOMPARE(r.topDomain, key);
    }

    void domainsAreCountedPerKey()
    {
        QList<BrowsingEntry> entries;
        entries << visit("https://www.github.com/qt", now.addSeconds(-60));
        entries << visit("https://github.com/other/path", now.addSeconds(-7200));
        BrowsingEntry heavy = visit("about:blank", now.addSeconds(-10));
        heavy.visitCount = 5; // every entry is one visit
        entries << heavy << visit("not a url", now.addSeconds(-20));
        for (int i = 0; i < 10; ++i) {
            for (int k = 0; k <= i; ++k)
                entries << visit(QStringLiteral("https://site%1.org/%2").arg(i).arg(k), now.addSeconds(-100 * k));
        }
        const WeeklyReport r = generator.generateWeeklyReport(entries, now);
        QCOMPARE(r.totalVisits, entries.size());
        QCOMPARE(r.uniqueDomains, 12); // github, Unknown and ten sites
        QCOMPARE(r.uniqueSites, r.uniqueDomains);
        QCOMPARE(r.topDomains.size(), 10);
        for (qsizetype i = 1; i < r.topDomains.size(); ++i)
            QVERIFY(r.topDomains[i - 1].visitCount >= r.topDomains[i].visitCount);
        QCOMPARE(r.topDomain, "site9.org");
        QCOMPARE(r.topDomains.first().visitCount, 10);
        // github and Unknown (2 each) tie with site1; site0 (1 visit) is left out.
        QStringList names;
        for (const DomainStats& d : r.topDomains)
            names << d.domain;
        QVERIFY(names.contains("github.com"));
        QVERIFY(names.contains("Unknown"));
        QVERIFY(!names.contains("site0.org"));
        const DomainStats github = r.topDomains[names.indexOf("github.com")];
        QCOMPARE(github.visitCount, 2);
        QCOMPARE(github.firstVisit, now.addSeconds(-7200));
        QCOMPARE(github.lastVisit, now.addSeconds(-60));
        QCOMPARE(sumOf(r.dailyPatterns), r.totalVisits);
        QCOMPARE(sumOf(r.profileBreakdown), r.totalVisits);
    }

    void onlyTheWeeksVisitsCount()
    {
        const WeeklyReport empty = generator.generateWeeklyReport({}, now);
        QList<BrowsingEntry> entries{
            visit("https://old.org", empty.startDate.addSeconds(-0.000001)),
            visit("https://first.org", empty.startDate),
            visit("https://last.org", now),
            visit("https://future.org", now.addSeconds(0.000001)),
            visit("https://months.org", now.addSeconds(-90.0 * 86400)),
        };
        const WeeklyReport r = generator.generateWeeklyReport(entries, now);
        QCOMPARE(r.totalVisits, 2);
        QCOMPARE(r.uniqueDomains, 2);
        QCOMPARE(r.startDate, empty.startDate);
        QCOMPARE(r.topDomains.first().domain, "first.org");
    }

    void weekdaysComeSundayFirst()
    {
        // 10 March 2025 is a Monday, 7 March a Friday, 9 March a Sunday.
        QList<BrowsingEntry> entries;
        for (int i = 0; i < 3; ++i) {
            entries << visit("https://a.org", at(kBerlin, 2025, 3, 7, 9 + i));
            entries << visit("https://a.org", at(kBerlin, 2025, 3, 10, 14, 10 * i));
        }
        entries << visit("https://a.org", at(kBerlin, 2025, 3, 9, 23, 59, 59));
        const WeeklyReport r = generator.generateWeeklyReport(entries, now);
        QCOMPARE(r.dailyPatterns, (QList<DayPattern>{{"Sunday", 1, 23}, {"Monday", 3, 14}, {"Friday", 3, 9}}));
        // Monday and Friday tie: the earlier day from Sunday wins.
        QCOMPARE(r.peakDay, "Monday");
    }

    void weekdaysAgreeWithQtsMondayFirstNumbering()
    {
        // Qt counts Monday as 1 and Sunday as 7; the report names run from Sunday.
        QList<BrowsingEntry> entries;
        for (int day = 0; day < 7; ++day) {
            for (int k = 0; k <= day; ++k)
                entries << visit("https://a.org", at(kBerlin, 2025, 3, 6 + day, 0, 30));
        }
        const WeeklyReport r = generator.generateWeeklyReport(entries, now);
        QCOMPARE(r.dailyPatterns.size(), 7);
        QCOMPARE(r.dailyPatterns.first().dayOfWeek, "Sunday");
        for (int day = 0; day < 7; ++day) {
            const QDate date(2025, 3, 6 + day);
            const int fromSunday = date.dayOfWeek() % 7;
            const DayPattern& p = r.dailyPatterns[fromSunday];
            QCOMPARE(p.dayOfWeek, QLocale(QLocale::English).standaloneDayName(date.dayOfWeek()));
            QCOMPARE(p.visitCount, day + 1);
            QCOMPARE(p.peakHour, 0);
        }
        // Wednesday 12 March has the most (7).
        QCOMPARE(r.peakDay, "Wednesday");
    }

    void theTimeZoneDecidesDayAndHour()
    {
        // 23:59 on Sunday in Berlin is 17:59 on Sunday in New York and 06:59 on Monday in Tokyo.
        const Timestamp late = at(kBerlin, 2025, 3, 9, 23, 59);
        const QLocale en(QLocale::English, QLocale::UnitedStates);
        const auto pattern = [&](const char* zone) {
            return ReportGenerator(QTimeZone(zone), en)
                .generateWeeklyReport({visit("https://a.org", late)}, now)
                .dailyPatterns;
        };
        QCOMPARE(pattern("Europe/Berlin"), (QList<DayPattern>{{"Sunday", 1, 23}}));
        QCOMPARE(pattern("America/New_York"), (QList<DayPattern>{{"Sunday", 1, 18}}));
        QCOMPARE(pattern("Asia/Tokyo"), (QList<DayPattern>{{"Monday", 1, 7}}));
    }

    void weekdayNamesStayEnglish()
    {
        const ReportGenerator german(kBerlin, QLocale(QLocale::German, QLocale::Germany));
        const WeeklyReport r = german.generateWeeklyReport({visit("https://a.org", at(kBerlin, 2025, 3, 11, 8))}, now);
        QCOMPARE(r.dailyPatterns, (QList<DayPattern>{{"Tuesday", 1, 8}}));
        QCOMPARE(r.peakDay, "Tuesday");
    }

    void profileShares_data()
    {
        QTest::addColumn<QStringList>("profiles");
        QTest::addColumn<QList<ProfileBreakdown>>("expected");
        QTest::newRow("one") << QStringList{"Chrome", "Chrome"} << QList<ProfileBreakdown>{{"Chrome", 2, 100.0}};
        QTest::newRow("three thirds") << QStringList{"Chrome", "Arc", "Edge"}
                                      << QList<ProfileBreakdown>{{"Chrome", 1, 1.0 / 3 * 100},
                                                                 {"Arc", 1, 1.0 / 3 * 100},
                                                                 {"Edge", 1, 1.0 / 3 * 100}};
        QTest::newRow("names are exact") << QStringList{"chrome", "Chrome", "Chrome", "Chrome"}
                                         << QList<ProfileBreakdown>{{"Chrome", 3, 75.0}, {"chrome", 1, 25.0}};
    }
    void profileShares()
    {
        QFETCH(QStringList, profiles);
        QFETCH(QList<ProfileBreakdown>, expected);
        QList<BrowsingEntry> entries;
        for (const QString& p : profiles)
            entries << visit("https://a.org", now, p);
        const WeeklyReport r = generator.generateWeeklyReport(entries, now);
        QCOMPARE(r.profileBreakdown, expected);
        double total = 0;
        for (const ProfileBreakdown& p : r.profileBreakdown)
            total += p.percentage;
        QVERIFY(qAbs(total - 100.0) < 1e-9);
    }

    void mergedHistoryBecomesOneVisitPerEntry()
    {
        AdvancedBrowsingEntry e{QUuid(), "Title", "https://www.a.org/x", "a.org", now, "Brave", "Other"};
        const QList<BrowsingEntry> rows = reportInput({e, e});
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].url, e.url);
        QCOMPARE(rows[0].title, e.title);
        QCOMPARE(rows[0].visitTime, now);
        QCOMPARE(rows[0].visitCount, 1);
        QCOMPARE(rows[0].profileName, "Brave");
    }
};

QTEST_GUILESS_MAIN(TestReportGenerator)
#include "tst_report_generator.moc"
