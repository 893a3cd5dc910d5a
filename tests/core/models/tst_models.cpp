#include <QJsonDocument>
#include <QTest>
#include <QTimeZone>
#include <cmath>
#include <limits>

#include "core/models/AppEnums.h"
#include "core/models/Browser.h"
#include "core/models/EmbeddingData.h"
#include "core/models/HistoryEntry.h"

using namespace quorvi;

class TestModels : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void enumerationsListInDeclarationOrder()
    {
        const auto& browsers = allSupportedBrowsers();
        QCOMPARE(browsers.size(), 8);
        QCOMPARE(displayName(browsers.first()), QStringLiteral("Chrome"));
        QCOMPARE(displayName(browsers.last()), QStringLiteral("Vivaldi"));
        QStringList sections;
        for (AppSection s : allAppSections())
            sections << sectionTitle(s);
        QCOMPARE(sections, QStringList({"Chat", "History", "Report", "Settings"}));
        QCOMPARE(viewModeValue(HistoryViewMode::grid), QStringLiteral("grid"));
        QCOMPARE(timeRangeLabel(HistoryTimeRange::allHistory), QStringLiteral("All History"));
        QCOMPARE(browserFromDisplayName("Edge"), std::optional(SupportedBrowser::edge));
        QCOMPARE(browserFromDisplayName("edge"), std::nullopt);
    }

    void entryIdentifierIsStablePerVisit()
    {
        const Timestamp t = Timestamp::fromWebKitMicros(13380000000000123LL);
        const QUuid a = entryIdentifier("Chrome", "/p/Default", "https://a.example/", t);
        QCOMPARE(entryIdentifier("Chrome", "/p/Default", "https://a.example/", t), a);
        // Any field of the visit changes the identifier, down to one microsecond.
        QVERIFY(entryIdentifier("Chrome", "/p/Default", "https://a.example/", t.addSeconds(1e-6)) != a);
        QVERIFY(entryIdentifier("Edge", "/p/Default", "https://a.example/", t) != a);
        QVERIFY(entryIdentifier("Chrome", "/p/Profile 1", "https://a.example/", t) != a);
        QVERIFY(entryIdentifier("Chrome", "/p/Default", "https://b.example/", t) != a);

        const QString text = uuidText(a);
        QCOMPARE(text.size(), 36);
        QCOMPARE(text, text.toUpper());
        QCOMPARE(QUuid::fromString(text), a);
    }

    void entriesAreEqualOnlyWhenAllFieldsAre()
    {
        BrowsingEntry row{"https://a.example/x", "A", Timestamp::fromUnixSeconds(1000), 3, "Default"};
        const AdvancedBrowsingEntry e = makeEntry("Chrome", "/p", row, "A", "a.example", "Other");
        AdvancedBrowsingEntry f = e;
        QVERIFY(e == f);
        f.category = "News";
        QVERIFY(!(e == f));
        // Canonically equivalent texts are equal: precomposed and decomposed e-acute.
        AdvancedBrowsingEntry g = e;
        AdvancedBrowsingEntry h = e;
        g.title = QString::fromUtf8("caf\xc3\xa9");
        h.title = QString::fromUtf8("cafe\xcc\x81");
        QVERIFY(g == h);
    }

    void embeddingTimestampCountsFromTheReferenceDate()
    {
        const Timestamp reference = Timestamp::fromUnixSeconds(978307200);
        EmbeddingData d{"ID", {0.5, -1.25}, "doc", reference};
        QCOMPARE(d.toJson().value("timestamp").toDouble(), 0.0);
        d.timestamp = reference.addSeconds(-86400);
        QCOMPARE(d.toJson().value("timestamp").toDouble(), -86400.0);

        const auto back = EmbeddingData::fromJson(d.toJson());
        QVERIFY(back.has_value());
        QCOMPARE(back->id, d.id);
        QCOMPARE(back->embedding, d.embedding);
        QCOMPARE(back->text, d.text);
        QCOMPARE(back->timestamp, d.timestamp);
    }

    void embeddingReadNeedsAllFourKeysWithTheirTypes_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("missing id") << QByteArray(R"({"embedding":[1],"text":"t","timestamp":0})");
        QTest::newRow("id not string") << QByteArray(R"({"id":1,"embedding":[1],"text":"t","timestamp":0})");
        QTest::newRow("vector not array") << QByteArray(R"({"id":"a","embedding":"x","text":"t","timestamp":0})");
        QTest::newRow("vector element") << QByteArray(R"({"id":"a","embedding":[1,"x"],"text":"t","timestamp":0})");
        QTest::newRow("missing text") << QByteArray(R"({"id":"a","embedding":[1],"timestamp":0})");
        QTest::newRow("timestamp text") << QByteArray(R"({"id":"a","embedding":[1],"text":"t","timestamp":"0"})");
    }
    void embeddingReadNeedsAllFourKeysWithTheirTypes()
    {
        QFETCH(QByteArray, json);
        QString error;
        QVERIFY(!EmbeddingData::fromJson(QJsonDocument::fromJson(json).object(), &error).has_value());
        QVERIFY(!error.isEmpty());
    }

    void timestampFromAnyStoredNumberStaysInRange()
    {
        // Stored timestamps come from files: absurd values are held at the range's ends.
        QVERIFY(Timestamp::fromReferenceSeconds(1e300) > Timestamp::fromUnixSeconds(1e12));
        QVERIFY(Timestamp::fromReferenceSeconds(-1e300) < Timestamp::fromUnixSeconds(-1e12));
        QCOMPARE(Timestamp::fromReferenceSeconds(std::nan("")), Timestamp::fromUnixSeconds(978307200));
        // Ordinary values keep every microsecond.
        QCOMPARE(Timestamp::fromReferenceSeconds(757000000.123456).unixMicros(), 1735307200123456LL);
    }

    void timestampConversionsSaturateAtTheInt64Edges()
    {
        constexpr qint64 lo = std::numeric_limits<qint64>::min();
        constexpr qint64 hi = std::numeric_limits<qint64>::max();
        QCOMPARE(Timestamp::fromWebKitMicros(lo).unixMicros(), lo);
        QCOMPARE(Timestamp::fromWebKitMicros(hi).unixMicros(), hi - Timestamp::kWebKitToUnixMicros);
        QCOMPARE(Timestamp::fromUnixMicros(hi).addSeconds(1).unixMicros(), hi);
        QCOMPARE(Timestamp::fromUnixMicros(lo).addSeconds(-1).unixMicros(), lo);
        QVERIFY(Timestamp::fromReferenceSeconds(9.3e12).unixMicros() > 9000000000000000000LL);
        QCOMPARE(Timestamp::fromDateTime(QDateTime::fromMSecsSinceEpoch(hi, QTimeZone::utc())).unixMicros(), hi);
        QCOMPARE(Timestamp::fromDateTime(QDateTime::fromMSecsSinceEpoch(lo / 2, QTimeZone::utc())).unixMicros(), lo);
        // Differences and the epoch shifts run in floating point, so the far ends compare
        // the right way round instead of wrapping.
        QVERIFY(Timestamp::fromUnixMicros(hi).secondsSince(Timestamp::fromUnixMicros(lo)) > 0);
        QVERIFY(Timestamp::fromUnixMicros(lo).referenceSeconds() < 0);
        QCOMPARE(Timestamp::fromUnixMicros(lo).floorUnixSeconds(), lo / 1000000 - 1);
        // The far ends still read as dates on the right side of the epoch.
        QVERIFY(Timestamp::fromUnixMicros(lo).toDateTime().date().year() < -200000);
        QVERIFY(Timestamp::fromUnixMicros(hi).toDateTime().date().year() > 200000);
    }

    void timestampKeepsMicroseconds()
    {
        const Timestamp t = Timestamp::fromWebKitMicros(13380000000000001LL);
        QCOMPARE(t.unixMicros(), 13380000000000001LL - 11644473600000000LL);
        QCOMPARE(t.toDateTime(), QDateTime::fromString("2024-12-30T02:40:00Z", Qt::ISODate));
        QCOMPARE(Timestamp::fromWebKitMicros(0).toDateTime(),
                 QDateTime::fromString("1601-01-01T00:00:00Z", Qt::ISODate));
    }
};

QTEST_GUILESS_MAIN(TestModels)
#include "tst_models.moc"
