#include <QDateTime>
#include <QLocale>
#include <QTest>
#include <QtConcurrent>

#include "core/platform/DateTexts.h"

using namespace quorvi;

// The locale-derived date and time texts, in the order a user switching locales sees them:
// formats kept from the previous locale must not leak into the next.
class TestDateTexts : public QObject {
    Q_OBJECT

    const Timestamp kVisit = Timestamp::fromDateTime(QDateTime(QDate(2025, 1, 5), QTime(15, 45, 30)));

    static QStringList textsOf(Timestamp t)
    {
        return {DateTexts::shortTime(t), DateTexts::abbreviatedDate(t), DateTexts::abbreviatedDateTime(t),
                DateTexts::completeDateTime(t), DateTexts::englishWeekday(t)};
    }

private Q_SLOTS:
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
    }
};

QTEST_GUILESS_MAIN(TestDateTexts)
#include "tst_date_texts.moc"
