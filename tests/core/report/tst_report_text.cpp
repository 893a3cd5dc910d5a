#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <clocale>
#include <cstdio>
#include <memory>
#include <string>
#include <unicode/datefmt.h>
#include <unicode/timezone.h>

#include "core/platform/DateTexts.h"
#include "core/report/ReportExport.h"
#include "core/report/ReportGenerator.h"
#include "core/report/ReportText.h"

using namespace quorvi;

namespace {
const QTimeZone kUtc = QTimeZone::utc();
const QLocale kUs(QLocale::English, QLocale::UnitedStates);
// Wednesday 5 March 2025, 14:07:09 UTC.
const Timestamp kNow = Timestamp::fromUnixSeconds(1'741'183'629);
// Monday 14 July 2025, 14:00:00 UTC.
const Timestamp kJuly14 = Timestamp::fromUnixSeconds(1'752'501'600);

// ICU's own text for the skeleton "yMMMd", through its C++ interface.
QString icuSkeletonDate(Timestamp instant, const QByteArray& zone, const QLocale& locale)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createInstanceForSkeleton(
        icu::UnicodeString(u"yMMMd"), icu::Locale(locale.name().toLatin1().constData()), status));
    if (U_FAILURE(status) || !format)
        return {};
    format->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone.constData())));
    icu::UnicodeString text;
    format->format(UDate(instant.unixMicros()) / 1000.0, text);
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}
} // namespace

class TestReportText : public QObject {
    Q_OBJECT

    const ReportGenerator generator{kUtc, kUs};

private Q_SLOTS:
    void emptyReportHasTwentyFiveLines()
    {
        const QString text = generator.formatReport(generator.generateWeeklyReport({}, kNow));
        const QStringList expected = {
            "            QUORVI - Weekly Browsing Reflection Report",
            "=========================================",
            "",
            "Period: Feb 26, 2025 - Mar 5, 2025",
            "",
            "OVERVIEW",
            "--------",
            "Total Visits: 0",
            "Unique Domains: 0",
            "",
            "TOP 10 MOST VISITED SITES",
            "-------------------------",
            "",
            "DAILY BROWSING PATTERNS",
            "-----------------------",
            "",
            "PROFILE BREAKDOWN",
            "-----------------",
            "",
            "REFLECTION PROMPTS",
            "------------------",
            "\u2022 What patterns do you notice in your browsing habits?",
            "\u2022 Are you spending time on sites that align with your goals?",
            "\u2022 What changes might improve your online productivity?",
            "\u2022 Which times of day are you most active online?",
        };
        QCOMPARE(text.split(u'\n'), expected);
        QCOMPARE(expected.size(), 25);
        QVERIFY(!text.endsWith(u'\n'));
        QVERIFY(!text.contains(u'\r'));
        QVERIFY(!text.contains(u'\t'));
    }

    void listsAreWrittenInTheirOrder()
    {
        WeeklyReport r = generator.generateWeeklyReport({}, kNow);
        r.totalVisits = 12345;
        r.uniqueDomains = 10;
        for (int i = 0; i < 10; ++i)
            r.topDomains << DomainStats{QStringLiteral("site%1.org").arg(i), 10 - i, kNow, kNow};
        r.topDomains.last().visitCount = 1;
        r.dailyPatterns = {{"Sunday", 3, 0}, {"Monday", 0, 5}, {"Friday", 1500, 9}};
        r.profileBreakdown = {{"Chrome", 8, 100.0 * 2 / 3}, {"Arc", 1, 12.5}, {"Edge", 1, 100.0}};
        const QStringList lines = generator.formatReport(r).split(u'\n');
        QCOMPARE(lines[7], "Total Visits: 12345");
        QCOMPARE(lines[8], "Unique Domains: 10");
        QCOMPARE(lines[12], "1. site0.org - 10 visits");
        QCOMPARE(lines[20], "9. site8.org - 2 visits");
        QCOMPARE(lines[21], "10. site9.org - 1 visits");
        QCOMPARE(lines[22], "");
        QCOMPARE(lines[23], "DAILY BROWSING PATTERNS");
        // A day without visits gives no line.
        QCOMPARE(lines.mid(25, 3),
                 QStringList({"Sunday: 3 visits (peak hour: 0:00)", "Friday: 1500 visits (peak hour: 9:00)", ""}));
        QCOMPARE(lines.mid(28, 5),
                 QStringList({"PROFILE BREAKDOWN", "-----------------", "Chrome: 8 visits (66.7%)",
                              "Arc: 1 visits (12.5%)", "Edge: 1 visits (100.0%)"}));
        QCOMPARE(lines.size(), 25 + 10 + 2 + 3);
    }

    void theLocaleChangesOnlyTheDates()
    {
        WeeklyReport r = generator.generateWeeklyReport({}, kNow);
        r.profileBreakdown = {{"Chrome", 2, 66.666}};
        const ReportGenerator german(kUtc, QLocale(QLocale::German, QLocale::Germany));
        const QStringList lines = german.formatReport(r).split(u'\n');
        QCOMPARE(lines[3], "Period: 26.02.2025 - 05.03.2025");
        QCOMPARE(lines[18], "Chrome: 2 visits (66.7%)");
    }

    void oneDecimalRoundsLikePrintf_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        // Exact binary ties go to the even digit.
        QTest::newRow("1 of 16") << 100.0 / 16 << "6.2";
        QTest::newRow("0.25") << 0.25 << "0.2";
        QTest::newRow("0.75") << 0.75 << "0.8";
        QTest::newRow("1.25") << 1.25 << "1.2";
        QTest::newRow("93.75") << 93.75 << "93.8";
        // Not ties: the nearest, judged on the binary value (0.15 lies just below).
        QTest::newRow("two thirds") << 100.0 * 2 / 3 << "66.7";
        QTest::newRow("0.15") << 0.15 << "0.1";
        QTest::newRow("0.05") << 0.05 << "0.1";
        QTest::newRow("zero") << 0.0 << "0.0";
        QTest::newRow("whole") << 100.0 << "100.0";
        QTest::newRow("negative tie") << -0.25 << "-0.2";
    }
    void oneDecimalRoundsLikePrintf()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(oneDecimal(value), text);
        char expected[64];
        std::snprintf(expected, sizeof expected, "%.1f", value);
        QCOMPARE(oneDecimal(value), QString::fromLatin1(expected));
    }

    void oneDecimalIgnoresTheProcessLocale()
    {
        const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
        if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
            QSKIP("no locale with a decimal comma installed");
        const QString text = oneDecimal(6.25);
        std::setlocale(LC_NUMERIC, previous.c_str());
        QCOMPARE(text, "6.2");
    }

    void mediumDates_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("date");
        QTest::newRow("US") << kUs << QByteArray("UTC") << "Mar 5, 2025";
        QTest::newRow("UK") << QLocale(QLocale::English, QLocale::UnitedKingdom) << QByteArray("UTC") << "5 Mar 2025";
        QTest::newRow("Germany") << QLocale(QLocale::German, QLocale::Germany) << QByteArray("UTC") << "05.03.2025";
        QTest::newRow("Japan") << QLocale(QLocale::Japanese, QLocale::Japan) << QByteArray("UTC") << "2025/03/05";
        // 14:07 UTC is already the next day in Kiritimati (UTC+14).
        QTest::newRow("date of the zone") << kUs << QByteArray("Pacific/Kiritimati") << "Mar 6, 2025";
    }
    void mediumDates()
    {
        QFETCH(QLocale, locale);
        QFETCH(QByteArray, zone);
        QFETCH(QString, date);
        QCOMPARE(DateTexts::mediumDate(kNow, QTimeZone(zone), locale), date);
    }

    // The dashboard's period and the export name: the month's short name, the day and the
    // year as ICU's pattern for "yMMMd" writes them in the locale.
    void abbreviatedDates_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("date"); // empty: only ICU's own text
        QTest::newRow("en_US") << kUs << QByteArray("UTC") << "Jul 14, 2025";
        QTest::newRow("de_DE") << QLocale(QLocale::German, QLocale::Germany) << QByteArray("UTC") << "14. Juli 2025";
        QTest::newRow("fr_FR") << QLocale(QLocale::French, QLocale::France) << QByteArray("UTC") << QString();
        QTest::newRow("ja_JP") << QLocale(QLocale::Japanese, QLocale::Japan) << QByteArray("UTC") << QString();
        QTest::newRow("pt_PT") << QLocale(QLocale::Portuguese, QLocale::Portugal) << QByteArray("UTC") << QString();
        QTest::newRow("en_GB") << QLocale(QLocale::English, QLocale::UnitedKingdom) << QByteArray("UTC")
                               << "14 Jul 2025";
        // 14:00 UTC is already the next day in Kiritimati (UTC+14).
        QTest::newRow("date of the zone") << kUs << QByteArray("Pacific/Kiritimati") << "Jul 15, 2025";
    }
    void abbreviatedDates()
    {
        QFETCH(QLocale, locale);
        QFETCH(QByteArray, zone);
        QFETCH(QString, date);
        const QString text = DateTexts::abbreviatedDate(kJuly14, QTimeZone(zone), locale);
        QCOMPARE(text, icuSkeletonDate(kJuly14, zone, locale));
        if (!date.isEmpty())
            QCOMPARE(text, date);
    }

    void proposedExportNames_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("name");
        QTest::newRow("en_US") << kUs << "Quorvi_Weekly_Report_Jul 14, 2025.txt";
        QTest::newRow("de_DE") << QLocale(QLocale::German, QLocale::Germany)
                               << "Quorvi_Weekly_Report_14. Juli 2025.txt";
        // The date's slashes would be folder separators in a name.
        QTest::newRow("pt_PT") << QLocale(QLocale::Portuguese, QLocale::Portugal)
                               << "Quorvi_Weekly_Report_14-07-2025.txt";
    }
    void proposedExportNames()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, name);
        QCOMPARE(ReportExport::proposedFileName(kJuly14, kUtc, locale), name);
    }

    void proposedExportNameHasNoDoubledDot_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("ru_RU") << "ru_RU";
        QTest::newRow("uk_UA") << "uk_UA";
        QTest::newRow("ko_KR") << "ko_KR";
        QTest::newRow("hu_HU") << "hu_HU";
    }
    void proposedExportNameHasNoDoubledDot()
    {
        QFETCH(QString, locale);
        const QString name = ReportExport::proposedFileName(kNow, kUtc, QLocale(locale));
        QVERIFY2(name.endsWith(".txt") && !name.endsWith("..txt"), qPrintable(name));
        QVERIFY2(name.size() > QStringLiteral("Quorvi_Weekly_Report_.txt").size(), qPrintable(name));
    }

    void exportWritesExactlyTheText()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("report.txt");
        const QString text = generator.formatReport(generator.generateWeeklyReport({}, kNow));
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(5000, 'x'));
        old.close();

        QCOMPARE(ReportExport::write(path, text), std::nullopt);
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QByteArray bytes = saved.readAll();
        QCOMPARE(bytes, text.toUtf8());
        QVERIFY(bytes.contains("\xE2\x80\xA2 Which times"));
        QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"report.txt"});
    }

    void aFailedExportSaysWhy()
    {
        QTemporaryDir dir;
        const auto error = ReportExport::write(dir.filePath("missing/report.txt"), "text");
        QVERIFY(error.has_value());
        QVERIFY(!error->isEmpty());
        QVERIFY(!QFile::exists(dir.filePath("missing/report.txt")));
    }
};

QTEST_GUILESS_MAIN(TestReportText)
#include "tst_report_text.moc"
