/*
 * Tests SettingsExport: the JSON snapshot of an AiState, the text it gives the last sync time, the
 * file name it proposes in different locales, and writing an object to disk. Timestamps are built
 * from fixed Unix values, so the expected texts are exact. The write tests check two cases. A
 * replaced file holds only the new pretty-printed contents, with no other file left beside it. A
 * failed write returns a reason and leaves the previous file intact.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>
#include <limits>
#include <unistd.h>

#include "core/ai/AiState.h"
#include "core/state/SettingsExport.h"
#include "fakes/FakeClock.h"

using namespace quorvi;

class TestSettingsExport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void snapshotHoldsTheEightFields()
    {
        // The fake clock is pinned for the whole test, so nothing in the snapshot depends on the
        // real time.
        testing::FakeClock clock(Timestamp::fromUnixSeconds(1'700'000'000));
        AiState state;
        QJsonObject fresh = SettingsExport::snapshot(state);
        // A fresh AiState already gives all eight keys, with the default model names, both flags
        // false and "Never" as its sync text.
        QCOMPARE(fresh.keys().size(), 8);
        QCOMPARE(fresh.value("chatModel").toString(), "llama3.2:3b");
        QCOMPARE(fresh.value("embeddingModel").toString(), "nomic-embed-text:latest");
        QCOMPARE(fresh.value("ollamaAvailable"), QJsonValue(false));
        QCOMPARE(fresh.value("hasEmbeddings"), QJsonValue(false));
        QCOMPARE(fresh.value("lastSync").toString(), "Never");

        state.setOllamaAvailable(true);
        state.setHasEmbeddings(true);
        state.setTotalHistoryCount(400);
        state.setEmbeddedHistoryCount(100);
        state.setEmbeddingCompletionRate(0.25);
        // The .75 of a second is dropped from the text: the expected seconds field is 09, not 10.
        state.setLastEmbeddingSync(Timestamp::fromUnixSeconds(1'741'183'629.75));
        const QJsonObject o = SettingsExport::snapshot(state);
        QCOMPARE(o.value("ollamaAvailable"), QJsonValue(true));
        QCOMPARE(o.value("totalHistoryCount").toInteger(), 400);
        QCOMPARE(o.value("embeddedHistoryCount").toInteger(), 100);
        QCOMPARE(o.value("embeddingCompletionRate").toDouble(), 0.25);
        QCOMPARE(o.value("lastSync").toString(), "2025-03-05 14:07:09 +0000");

        // The snapshot is a copy: later changes do not reach it.
        state.setLastEmbeddingSync(std::nullopt);
        QCOMPARE(o.value("lastSync").toString(), "2025-03-05 14:07:09 +0000");
    }

    void lastSyncBeforeTheEpochRoundsDown()
    {
        // Half a second before the epoch floors to the whole second before it; truncating toward
        // zero would print the epoch itself.
        QCOMPARE(SettingsExport::lastSyncText(Timestamp::fromUnixSeconds(-0.5)), "1969-12-31 23:59:59 +0000");
    }

    void proposedNameUsesTheAbbreviatedDateWithoutPathCharacters_data()
    {
        // Locales with different scripts and date orders; each must still give the prefix, the
        // extension and a non-empty date part with no slash or colon.
        QTest::addColumn<QString>("locale");
        QTest::newRow("en_US") << "en_US";
        QTest::newRow("de_DE") << "de_DE";
        QTest::newRow("fr_FR") << "fr_FR";
        QTest::newRow("ja_JP") << "ja_JP";
        QTest::newRow("fa_IR") << "fa_IR";
        QTest::newRow("nl_NL") << "nl_NL";
        QTest::newRow("C") << "C";
    }
    void proposedNameUsesTheAbbreviatedDateWithoutPathCharacters()
    {
        QFETCH(QString, locale);
        const QString name = SettingsExport::proposedFileName(QDate(2025, 3, 5), QLocale(locale));
        QVERIFY2(name.startsWith("quorvi_settings_"), qPrintable(name));
        QVERIFY2(name.endsWith(".json"), qPrintable(name));
        QVERIFY2(!name.contains('/') && !name.contains(':'), qPrintable(name));
        // Fails if the date part between prefix and extension came out empty.
        QVERIFY2(name.size() > QStringLiteral("quorvi_settings_.json").size(), qPrintable(name));
    }

    void proposedNameHasNoDoubledDotBeforeTheExtension_data()
    {
        // These locales are checked only where the date meets ".json": the name must not end in
        // two dots.
        QTest::addColumn<QString>("locale");
        QTest::newRow("ru_RU") << "ru_RU";
        QTest::newRow("uk_UA") << "uk_UA";
        QTest::newRow("sr_RS") << "sr_RS";
    }
    void proposedNameHasNoDoubledDotBeforeTheExtension()
    {
        QFETCH(QString, locale);
        const QString name = SettingsExport::proposedFileName(QDate(2025, 3, 5), QLocale(locale));
        QVERIFY2(name.endsWith(".json") && !name.endsWith("..json"), qPrintable(name));
    }

    void lastSyncAtTheInt64EdgesStaysOnItsSideOfTheEpoch()
    {
        // The extreme microsecond values lie about 292 thousand years on either side of the epoch,
        // so the low text has a negative year and the high one a year beginning with 29; a wrapped
        // conversion would put them on the wrong side.
        const QString low = SettingsExport::lastSyncText(Timestamp::fromUnixMicros(std::numeric_limits<qint64>::min()));
        const QString high
            = SettingsExport::lastSyncText(Timestamp::fromUnixMicros(std::numeric_limits<qint64>::max()));
        QVERIFY2(low.startsWith('-'), qPrintable(low));
        QVERIFY2(high.startsWith("29"), qPrintable(high));
    }

    // The date as the report writes its own (the C locale's too, not Qt's "5 Mar 2025").
    void namesReadLikeTheReportsAbbreviatedDate_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("name");
        QTest::newRow("en_US") << QLocale(QLocale::English, QLocale::UnitedStates)
                               << "quorvi_settings_Mar 5, 2025.json";
        // The C locale gives the same text as en_US.
        QTest::newRow("C") << QLocale::c() << "quorvi_settings_Mar 5, 2025.json";
        QTest::newRow("de_DE") << QLocale(QLocale::German, QLocale::Germany) << "quorvi_settings_5. März 2025.json";
    }
    void namesReadLikeTheReportsAbbreviatedDate()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, name);
        QCOMPARE(SettingsExport::proposedFileName(QDate(2025, 3, 5), locale), name);
    }

    void writeReplacesAnExistingFileAtomically()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("settings.json");
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        // The old contents are far longer than the new JSON, so a write that did not replace the
        // whole file would leave trailing bytes, and the parse below would fail.
        old.write("old contents that are longer than the new object will ever be ............................"
                  "......................................................................................");
        old.close();

        const QJsonObject object{{"chatModel", "llama3.2:3b"}, {"lastSync", "Never"}};
        // nullopt means success; otherwise the optional holds an error text.
        QCOMPARE(SettingsExport::write(path, object), std::nullopt);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        QCOMPARE(QJsonDocument::fromJson(bytes).object(), object);
        QVERIFY(bytes.contains("\n    \"chatModel\"")); // pretty-printed
        // Only the target remains in the folder, so no temporary or backup file is left behind.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"settings.json"});
    }

    void writeFailureGivesTheReasonAndKeepsTheOldFile()
    {
        // Owner permission bits do not stop root, so the failure could not be provoked.
        if (::geteuid() == 0)
            QSKIP("permissions do not bind root");
        QTemporaryDir dir;
        const QString path = dir.filePath("settings.json");
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("keep");
        old.close();
        // The folder becomes readable and searchable only, so nothing can be created or replaced
        // in it.
        QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));

        const auto error = SettingsExport::write(path, QJsonObject{{"a", 1}});
        // Write permission comes back before any check, because a failing QVERIFY returns at once
        // and QTemporaryDir must still be able to delete the folder.
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QVERIFY(error.has_value());
        QVERIFY(!error->isEmpty());
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("keep"));

        // A path whose parent folders do not exist is also reported as an error.
        QVERIFY(SettingsExport::write(dir.filePath("missing/folder/settings.json"), QJsonObject{}).has_value());
    }
};

QTEST_GUILESS_MAIN(TestSettingsExport)
#include "tst_settings_export.moc"
