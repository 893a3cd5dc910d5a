/*
 * Tests DateTexts against fixed locales and against ICU's own formatting. Short, abbreviated and
 * complete date and time texts are checked per locale, on the test thread and on another thread.
 * Rows come back to en_US after other locales, so no formats carry over between locales.
 * Abbreviated dates must equal ICU's "yMMMd" text. Relative and detailed age texts are checked at
 * their boundaries, using a FakeClock or an explicit now.
 */
#include <QDateTime>
#include <QLocale>
#include <QTest>
#include <QtConcurrent>
#include <memory>
#include <unicode/datefmt.h>
#include <unicode/timezone.h>

#include "core/platform/DateTexts.h"
#include "fakes/FakeClock.h"

using namespace quorvi;

namespace {
// ICU's own text of the date, through its C++ interface: for the skeleton "yMMMd", or in
// the medium date style.
QString icuDate(const QDate& date, const QByteArray& locale, bool medium)
{
    // createDateInstance does not use `status`, so for the medium style only a null formatter
    // makes the result empty.
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale icuLocale(locale.constData());
    std::unique_ptr<icu::DateFormat> format(
        medium ? icu::DateFormat::createDateInstance(icu::DateFormat::kMedium, icuLocale)
               : icu::DateFormat::createInstanceForSkeleton(icu::UnicodeString(u"yMMMd"), icuLocale, status));
    if (U_FAILURE(status) || !format)
        return {};
    // Noon UTC, formatted in UTC, always falls on the given calendar day.
    format->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString(u"UTC")));
    icu::UnicodeString text;
    format->format(UDate(QDateTime(date, QTime(12, 0), QTimeZone::utc()).toMSecsSinceEpoch()), text);
    // ICU holds UTF-16 units, which are copied into the QString with their length.
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}
} // namespace

// The locale-derived date and time texts, in the order a user switching locales sees them:
// formats kept from the previous locale must not leak into the next. Then the ages.
class TestDateTexts : public QObject {
    Q_OBJECT

    const Timestamp kVisit = Timestamp::fromDateTime(QDateTime(QDate(2025, 1, 5), QTime(15, 45, 30)));
    // A Monday, 3:28 PM local time.
    const Timestamp kNow = Timestamp::fromDateTime(QDateTime(QDate(2025, 7, 14), QTime(15, 28, 40)));

    // The order of these texts matches the string lists in localeTexts_data.
    static QStringList textsOf(Timestamp t)
    {
        // englishWeekday stays English whatever the locale, hence "Sunday" in every row.
        return {DateTexts::shortTime(t), DateTexts::abbreviatedDate(t), DateTexts::abbreviatedDateTime(t),
                DateTexts::completeDateTime(t), DateTexts::englishWeekday(t)};
    }

private Q_SLOTS:
    // Leaves the process default locale at C after the last test.
    void cleanupTestCase() { QLocale::setDefault(QLocale::c()); }

    void localeTexts_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QStringList>("texts");

        const QStringList english
            = {"3:45 PM", "Jan 5, 2025", "Jan 5, 2025 at 3:45 PM", "Sunday, January 5, 2025 at 3:45 PM", "Sunday"};
        QTest::newRow("en_US") << QLocale(QLocale::English, QLocale::UnitedStates) << english;
        QTest::newRow("de_DE") << QLocale(QLocale::German, QLocale::Germany)
                               << QStringList({"15:45", "5. Jan. 2025", "5. Jan. 2025, 15:45",
                                               "Sonntag, 5. Januar 2025, 15:45", "Sunday"});
        QTest::newRow("fr_FR") << QLocale(QLocale::French, QLocale::France)
                               << QStringList({"15:45", "5 janv. 2025", "5 janv. 2025, 15:45",
                                               "dimanche 5 janvier 2025, 15:45", "Sunday"});
        // Must match the first row exactly after the German and French rows.
        QTest::newRow("en_US again") << QLocale(QLocale::English, QLocale::UnitedStates) << english;
    }
    void localeTexts()
    {
        QFETCH(QLocale, locale);
        QFETCH(QStringList, texts);
        QLocale::setDefault(locale);
        QCOMPARE(textsOf(kVisit), texts);
        // Another thread derives the same texts (its formats are its own).
        QCOMPARE(QtConcurrent::run([this] { return textsOf(kVisit); }).result(), texts);
        // The same abbreviated date for a given locale (the export file names).
        QCOMPARE(DateTexts::abbreviatedDate(QDate(2025, 1, 5), locale), texts.at(1));
    }

    // Every abbreviated date (the list's dates, the chat's titles and prompt lines, the export
    // names) is ICU's text for "yMMMd", whatever Qt's own long format says; the age of a visit
    // a year old names its date in the medium style.
    void datesFollowIcu_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QByteArray>("icuLocale");
        QTest::addColumn<QString>("abbreviated"); // empty: only ICU's own text
        QTest::addColumn<QString>("medium");
        const QByteArray us("en_US");
        QTest::newRow("en_US") << QLocale(QLocale::English, QLocale::UnitedStates) << us << "Jan 5, 2025"
                               << "Jan 5, 2025";
        // A process started with LANG=C.UTF-8.
        QTest::newRow("C.UTF-8") << QLocale(QStringLiteral("C.UTF-8")) << QByteArray("en_US_POSIX") << "Jan 5, 2025"
                                 << "Jan 5, 2025";
        QTest::newRow("de_DE") << QLocale(QLocale::German, QLocale::Germany) << QByteArray("de_DE") << "5. Jan. 2025"
                               << "05.01.2025";
        // Rows with empty texts are checked only against ICU.
        QTest::newRow("es_ES") << QLocale(QLocale::Spanish, QLocale::Spain) << QByteArray("es_ES") << QString()
                               << QString();
        QTest::newRow("nl_NL") << QLocale(QLocale::Dutch, QLocale::Netherlands) << QByteArray("nl_NL") << QString()
                               << QString();
        QTest::newRow("ja_JP") << QLocale(QLocale::Japanese, QLocale::Japan) << QByteArray("ja_JP") << QString()
                               << QString();
        QTest::newRow("en_US again") << QLocale(QLocale::English, QLocale::UnitedStates) << us << "Jan 5, 2025"
                                     << "Jan 5, 2025";
    }
    void datesFollowIcu()
    {
        QFETCH(QLocale, locale);
        QFETCH(QByteArray, icuLocale);
        QFETCH(QString, abbreviated);
        QFETCH(QString, medium);
        // kVisit was built from a local date-time, so its local date is 5 January 2025.
        const QDate day = kVisit.toLocalDateTime().date();
        const QString expected = icuDate(day, icuLocale, false);
        // An empty ICU text would make the comparisons below meaningless.
        QVERIFY(!expected.isEmpty());
        if (!abbreviated.isEmpty())
            QCOMPARE(expected, abbreviated);
        QLocale::setDefault(locale);

        QCOMPARE(DateTexts::abbreviatedDate(kVisit), expected);
        QCOMPARE(DateTexts::abbreviatedDate(day, locale), expected);
        // The overload that takes an explicit time zone and locale must give the same text.
        QCOMPARE(DateTexts::abbreviatedDate(kVisit, QTimeZone::systemTimeZone(), locale), expected);
        const QString dateTime = DateTexts::abbreviatedDateTime(kVisit);
        QVERIFY2(dateTime.startsWith(expected) && dateTime.endsWith(DateTexts::shortTime(kVisit)),
                 qPrintable(dateTime));

        // 400 days later is old enough for the detailed age to name the date in ICU's medium
        // style.
        const QString onDate = DateTexts::timeAgoDetailed(kVisit, kVisit.addSeconds(400 * 86400.0));
        QCOMPARE(onDate, QStringLiteral("on ") + icuDate(day, icuLocale, true));
        if (!medium.isEmpty())
            QCOMPARE(onDate, QStringLiteral("on ") + medium);
    }

    void timeAgo_data()
    {
        QTest::addColumn<double>("secondsAgo");
        QTest::addColumn<QString>("text");
        QTest::newRow("59 s") << 59.0 << "now";
        // Fractions are dropped: 59.999 seconds is still under a minute.
        QTest::newRow("59.999 s") << 59.999 << "now";
        QTest::newRow("60 s") << 60.0 << "1m ago";
        QTest::newRow("3599 s") << 3599.0 << "59m ago";
        QTest::newRow("3600 s") << 3600.0 << "1h ago";
        QTest::newRow("86399 s") << 86399.0 << "23h ago";
        QTest::newRow("86400 s") << 86400.0 << "1d ago";
        QTest::newRow("400 days") << 400.0 * 86400 << "400d ago";
        // A time in the future also reads "now".
        QTest::newRow("an hour ahead") << -3600.0 << "now";
    }
    void timeAgo()
    {
        QFETCH(double, secondsAgo);
        QFETCH(QString, text);
        // The fractional seconds of now check that the boundaries hold exactly.
        const Timestamp now = Timestamp::fromUnixSeconds(1'700'000'000.25);
        testing::FakeClock clock(now);
        QCOMPARE(DateTexts::timeAgo(now.addSeconds(-secondsAgo)), text);
    }

    void ageTexts_data()
    {
        QTest::addColumn<qint64>("age");
        QTest::addColumn<QString>("text");
        QTest::newRow("future") << qint64(-500) << "just now";
        QTest::newRow("59 s") << qint64(59) << "just now";
        // Minutes are whole: 119 s is 1 minute.
        QTest::newRow("119 s") << qint64(119) << "1 minute ago";
        QTest::newRow("120 s") << qint64(120) << "2 minutes ago";
        QTest::newRow("3600 s") << qint64(3600) << "1 hour ago";
        QTest::newRow("7200 s") << qint64(7200) << "2 hours ago";
        // 90000 s is 25 hours, which falls on Sunday afternoon, the day before kNow.
        QTest::newRow("90000 s") << qint64(90000) << "yesterday";
        // 200000 s is 2 days and about 7.5 hours, which falls on Saturday morning.
        QTest::newRow("200000 s") << qint64(200000) << "last Saturday";
        QTest::newRow("700000 s") << qint64(700000) << "1 week ago";
        QTest::newRow("1300000 s") << qint64(1300000) << "2 weeks ago";
        // 29 days is 4 whole weeks.
        QTest::newRow("29 days") << qint64(29 * 86400) << "4 weeks ago";
        QTest::newRow("2600000 s") << qint64(2600000) << "1 month ago";
        QTest::newRow("6000000 s") << qint64(6000000) << "2 months ago";
        // 31104000 s is 360 days before 2025-07-14, which is 2024-07-19.
        QTest::newRow("31104000 s") << qint64(31104000) << "on Jul 19, 2024";
    }
    void ageTexts()
    {
        QFETCH(qint64, age);
        QFETCH(QString, text);
        // The oldest ages name the date, here in US English.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // Passing kNow as now fixes the weekday and date without a clock.
        QCOMPARE(DateTexts::timeAgoDetailed(kNow.addSeconds(-double(age)), kNow), text);
    }

    void relativeTime_data()
    {
        QTest::addColumn<double>("secondsAgo");
        QTest::addColumn<QString>("expected");
        // Minutes are whole: 30 s gives 0 and 90 s gives 1.
        QTest::newRow("30 s") << 30.0 << "0 minutes ago";
        QTest::newRow("90 s") << 90.0 << "1 minute ago";
        QTest::newRow("59 min 59 s") << 3599.0 << "59 minutes ago";
        QTest::newRow("1 h") << 3600.0 << "1 hour ago";
        QTest::newRow("23 h") << 86399.0 << "23 hours ago";
        QTest::newRow("1 day") << 86400.0 << "1 day ago";
        QTest::newRow("6 days") << 604799.0 << "6 days ago";
        // At exactly 7 days the unit switches from days to weeks.
        QTest::newRow("7 days") << 604800.0 << "1 week ago";
        QTest::newRow("30 weeks") << 30 * 604800.0 + 5 << "30 weeks ago";
        // Future times are not clamped: -120 s gives -2 minutes.
        QTest::newRow("future") << -120.0 << "-2 minutes ago";
        // -30 s gives 0, so the division truncates toward zero rather than flooring to -1.
        QTest::newRow("just ahead") << -30.0 << "0 minutes ago";
    }
    void relativeTime()
    {
        QFETCH(double, secondsAgo);
        QFETCH(QString, expected);
        const Timestamp now = Timestamp::fromUnixSeconds(1.8e9);
        testing::FakeClock clock(now);
        QCOMPARE(DateTexts::getRelativeTimeDescription(now.addSeconds(-secondsAgo)), expected);
    }
};

QTEST_GUILESS_MAIN(TestDateTexts)
#include "tst_date_texts.moc"
