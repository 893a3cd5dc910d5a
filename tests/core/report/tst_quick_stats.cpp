#include <QTest>

#include "core/report/QuickStats.h"

using namespace quorvi;

namespace {
const QTimeZone kBerlin("Europe/Berlin");

Timestamp at(int d, int h, int min = 0)
{
    return Timestamp::fromDateTime(QDateTime(QDate(2025, 3, d), QTime(h, min), kBerlin));
}

AdvancedBrowsingEntry entry(Timestamp when, const QString& category = QStringLiteral("Other"))
{
    return AdvancedBrowsingEntry{QUuid(), "t", "https://a.org", "a.org", when, "Chrome", category};
}

QList<AdvancedBrowsingEntry> withCategories(const QStringList& categories)
{
    QList<AdvancedBrowsingEntry> list;
    for (const QString& c : categories)
        list << entry(at(5, 12), c);
    return list;
}
} // namespace

class TestQuickStats : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void emptyHistoryGivesTheNeutralFigures()
    {
        QCOMPARE(QuickStats::todayVisitCount({}, at(5, 12), kBerlin), 0);
        QCOMPARE(QuickStats::activeHoursToday({}, at(5, 12), kBerlin), 0);
        QCOMPARE(QuickStats::topCategory({}), "Other");
        QCOMPARE(QuickStats::focusScore({}), 0);
    }

    void timeSpentIsAnHourForEveryThirtyEntries()
    {
        QCOMPARE(QuickStats::timeSpentHours(0), 1);
        QCOMPARE(QuickStats::timeSpentHours(59), 1);
        QCOMPARE(QuickStats::timeSpentHours(60), 2);
        QCOMPARE(QuickStats::timeSpentHours(2000), 66);
    }

    void todayIsTheLocalCalendarDay()
    {
        const Timestamp now = at(5, 12);
        const QList<AdvancedBrowsingEntry> entries{entry(at(4, 23, 59)), entry(at(5, 0, 0)),   entry(at(5, 9, 5)),
                                                   entry(at(5, 9, 55)),  entry(at(5, 23, 59)), entry(at(6, 0, 0))};
        QCOMPARE(QuickStats::todayVisitCount(entries, now, kBerlin), 4);
        // Hours 0 and 9 (twice) and 23.
        QCOMPARE(QuickStats::activeHoursToday(entries, now, kBerlin), 3);
        // In New York the 5th runs from 06:00 to 06:00 Berlin time.
        QCOMPARE(QuickStats::todayVisitCount(entries, now, QTimeZone("America/New_York")), 4);
        QCOMPARE(QuickStats::activeHoursToday(entries, now, QTimeZone("America/New_York")), 3);
    }

    void focusScore_data()
    {
        QTest::addColumn<int>("focused");
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("score");
        QTest::newRow("1 of 3") << 1 << 3 << 33;
        QTest::newRow("2 of 3") << 2 << 3 << 66;
        QTest::newRow("all") << 3 << 3 << 100;
        QTest::newRow("none") << 0 << 4 << 0;
        QTest::newRow("29 of 100") << 29 << 100 << 29;
        QTest::newRow("57 of 100") << 57 << 100 << 57;
        QTest::newRow("1 of 1000") << 1 << 1000 << 0;
    }
    void focusScore()
    {
        QFETCH(int, focused);
        QFETCH(int, total);
        QFETCH(int, score);
        QStringList categories;
        const QStringList focus{"Development", "Other", "Search"};
        for (int i = 0; i < total; ++i)
            categories << (i < focused ? focus[i % 3] : QStringLiteral("Shopping"));
        QCOMPARE(QuickStats::focusScore(withCategories(categories)), score);
    }

    void focusCategoriesCompareExactly()
    {
        QCOMPARE(QuickStats::focusScore(withCategories({"development", "Development", "search ", "News"})), 25);
    }

    void topCategoryCountsEntries()
    {
        // A tie goes to the category that reached the count first.
        QCOMPARE(QuickStats::topCategory(withCategories({"News", "Shopping", "Shopping", "News", "Search"})),
                 "Shopping");
        QCOMPARE(QuickStats::topCategory(withCategories({"Social Media", "News", "News"})), "News");
    }
};

QTEST_GUILESS_MAIN(TestQuickStats)
#include "tst_quick_stats.moc"
