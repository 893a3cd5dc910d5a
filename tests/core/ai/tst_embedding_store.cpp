#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <QTimeZone>
#include <cmath>

#include "core/ai/EmbeddingJson.h"
#include "core/ai/EmbeddingStore.h"
#include "fakes/TestEnvironment.h"

using namespace quorvi;
using namespace quorvi::testing;

namespace {

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The store read back the plain way, element by element.
QList<EmbeddingData> readPlainly(const QByteArray& json)
{
    QList<EmbeddingData> out;
    for (const QJsonValue& v : QJsonDocument::fromJson(json).array())
        out.append(*EmbeddingData::fromJson(v.toObject()));
    return out;
}

void compareLists(const QList<EmbeddingData>& actual, const QList<EmbeddingData>& expected)
{
    QCOMPARE(actual.size(), expected.size());
    for (qsizetype i = 0; i < actual.size(); ++i) {
        QCOMPARE(actual[i].id, expected[i].id);
        QCOMPARE(actual[i].text, expected[i].text);
        QCOMPARE(actual[i].timestamp, expected[i].timestamp);
        QCOMPARE(actual[i].embedding, expected[i].embedding);
    }
}

} // namespace

class TestEmbeddingStore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void absentKeyReadsEmptyAndFirstStoreWritesOneElement()
    {
        TestEnvironment env;
        {
            EmbeddingStore store(env.defaults());
            QVERIFY(store.getStoredEmbeddings().isEmpty());
            QCOMPARE(store.count(), 0);
            store.storeEmbedding({0.5, -1.0, 2.25, 1e-7}, QStringLiteral("doc \"q\"\n/ü"), Timestamp::fromReferenceSeconds(0),
                                 QStringLiteral("ID-1"));
        } // the last store over the file finishes its write
        QCOMPARE(fileBytes(env.defaults().dataFilePath(EmbeddingStore::kKey)),
                 QByteArray("[{\"id\":\"ID-1\",\"embedding\":[0.5,-1,2.25,1e-07],\"text\":\"doc \\\"q\\\"\\n/ü\",\"timestamp\":0}]"));
        // The value lives beside the settings file, not in it.
        QVERIFY(env.defaults().contains(EmbeddingStore::kKey));
        env.defaults().sync();
        QVERIFY(!fileBytes(env.defaults().fileName()).contains("ID-1"));

        EmbeddingStore again(env.defaults());
        const QList<EmbeddingData> read = again.getStoredEmbeddings();
        QCOMPARE(read.size(), 1);
        QCOMPARE(read[0].timestamp.toDateTime(), QDateTime(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc()));
        QCOMPARE(read[0].text, QStringLiteral("doc \"q\"\n/ü"));
        QCOMPARE(read[0].embedding, QList<double>({0.5, -1.0, 2.25, 1e-7}));
        QVERIFY(env.printed().isEmpty());
    }

    void elementsKeepStoredOrderAndDuplicates()
    {
        TestEnvironment env;
        EmbeddingStore store(env.defaults());
        store.storeEmbedding({1}, "a", Timestamp::fromUnixSeconds(3), "X");
        store.storeEmbedding({2}, "b", Timestamp::fromUnixSeconds(2), "Y");
        store.storeEmbedding({3}, "c", Timestamp::fromUnixSeconds(1), "X");
        QStringList ids;
        for (const EmbeddingData& d : store.getStoredEmbeddings())
            ids << d.id + d.text;
        QCOMPARE(ids, QStringList({"Xa", "Yb", "Xc"}));
        QCOMPARE(store.storedIds(), QSet<QString>({"X", "Y"}));
        store.flush();
        QStringList onDisk;
        for (const EmbeddingData& d : readPlainly(fileBytes(env.defaults().dataFilePath(EmbeddingStore::kKey))))
            onDisk << d.id + d.text;
        QCOMPARE(onDisk, ids);
        // Unrelated settings never rewrite the value.
        const QDateTime modified = QFileInfo(env.defaults().dataFilePath(EmbeddingStore::kKey)).lastModified();
        env.defaults().setBool("BackgroundSyncEnabled", false);
        env.defaults().sync();
        QCOMPARE(QFileInfo(env.defaults().dataFilePath(EmbeddingStore::kKey)).lastModified(), modified);
    }

    void storedFormReading_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("count");
        QTest::newRow("empty array") << QByteArray("[]") << 0;
        QTest::newRow("spaces, integers, extra keys, escapes")
            << QByteArray(" [ {\"x\":{\"y\":[1,{\"z\":null}]},\"id\":\"a\",\"embedding\":[1, -2e3 ,0.25],"
                          "\"text\":\"tab\\tuni\\u00e9\\ud83d\\ude00\",\"timestamp\":-5.5,\"more\":true} ]\n")
            << 1;
        QTest::newRow("one element without text") << QByteArray("[{\"id\":\"a\",\"embedding\":[1],\"text\":\"t\",\"timestamp\":1},"
                                                                 "{\"id\":\"b\",\"embedding\":[1],\"timestamp\":1}]")
                                                   << -1;
        QTest::newRow("text element in vector") << QByteArray("[{\"id\":\"a\",\"embedding\":[1,\"2\"],\"text\":\"t\",\"timestamp\":1}]") << -1;
        QTest::newRow("timestamp as text") << QByteArray("[{\"id\":\"a\",\"embedding\":[1],\"text\":\"t\",\"timestamp\":\"1\"}]") << -1;
        QTest::newRow("not an array") << QByteArray("{\"id\":\"a\"}") << -1;
        QTest::newRow("trailing bytes") << QByteArray("[]x") << -1;
        QTest::newRow("bad number") << QByteArray("[{\"id\":\"a\",\"embedding\":[01],\"text\":\"t\",\"timestamp\":1}]") << -1;
        QTest::newRow("cut short") << QByteArray("[{\"id\":\"a\",\"embedding\":[1],\"text\":\"t\",\"timestamp\":1}") << -1;
        QTest::newRow("not JSON") << QByteArray("garbage") << -1;
        QTest::newRow("empty file") << QByteArray() << -1;
    }
    void storedFormReading()
    {
        QFETCH(QByteArray, json);
        QFETCH(int, count);
        const auto decoded = EmbeddingJson::decode(json);
        QCOMPARE(decoded.has_value(), count >= 0);
        QCOMPARE(EmbeddingJson::count(json).value_or(-1), qsizetype(count));
        if (decoded && count == 1) {
            QCOMPARE(decoded->text(0), QString::fromUtf8("tab\tuni\u00e9\U0001F600"));
            QCOMPARE(decoded->at(0).embedding, QList<double>({1, -2000, 0.25}));
            QCOMPARE(decoded->timestamp(0), Timestamp::fromReferenceSeconds(-5.5));
        }
        // Through the store: undecodable values read as empty, silently.
        TestEnvironment env;
        QVERIFY(env.defaults().setDataValue(EmbeddingStore::kKey, json));
        EmbeddingStore store(env.defaults());
        QCOMPARE(store.count(), qsizetype(std::max(count, 0)));
        QCOMPARE(store.getStoredEmbeddings().size(), qsizetype(std::max(count, 0)));
        QVERIFY(env.printed().isEmpty());
    }

    void unreadableValueIsSetAsideBeforeTheNextStore()
    {
        TestEnvironment env;
        const QByteArray broken = "[{\"id\":\"a\",\"embedding\":[1],\"timestamp\":1}]";
        env.defaults().setDataValue(EmbeddingStore::kKey, broken);
        {
            EmbeddingStore store(env.defaults());
            QVERIFY(store.getStoredEmbeddings().isEmpty());
            store.storeEmbedding({1, 2}, "new", Timestamp::fromReferenceSeconds(1), "N");
            store.storeEmbedding({3, 4}, "newer", Timestamp::fromReferenceSeconds(2), "M");
            QCOMPARE(store.count(), 2);
        }
        QCOMPARE(env.printed(),
                 QStringList{"Stored embeddings could not be read; they were set aside under ChatEmbeddings.unreadable"});
        QCOMPARE(env.defaults().dataValue(EmbeddingStore::kUnreadableKey), std::optional(broken));
        const QList<EmbeddingData> now = readPlainly(*env.defaults().dataValue(EmbeddingStore::kKey));
        QCOMPARE(now.size(), 2);
        QCOMPARE(now[0].id, QStringLiteral("N"));
    }

    void valueThatIsNotFiniteIsNotStored()
    {
        TestEnvironment env;
        EmbeddingStore store(env.defaults());
        store.storeEmbedding({1}, "kept", Timestamp(), "A");
        store.storeEmbedding({1, std::nan("")}, "dropped", Timestamp(), "B");
        store.storeEmbedding({INFINITY}, "dropped", Timestamp(), "C");
        QCOMPARE(store.count(), 1);
        store.flush();
        QCOMPARE(readPlainly(*env.defaults().dataValue(EmbeddingStore::kKey)).size(), 1);
    }

    void replaceAllAndWritesFromElsewhereAreSeen()
    {
        TestEnvironment env;
        EmbeddingStore store(env.defaults());
        QVERIFY(store.replaceAll({{"A", {1, 2}, "one", Timestamp::fromUnixSeconds(1)},
                                  {"B", {3, 4}, "two", Timestamp::fromUnixSeconds(2)}}));
        store.storeEmbedding({5, 6}, "three", Timestamp::fromUnixSeconds(3), "C");
        QCOMPARE(store.count(), 3);
        store.flush();
        QCOMPARE(readPlainly(*env.defaults().dataValue(EmbeddingStore::kKey)).size(), 3);
        // Another writer replaces the value: the next read sees it.
        QVERIFY(env.defaults().setDataValue(EmbeddingStore::kKey,
                                            "[{\"id\":\"Z\",\"embedding\":[9],\"text\":\"other\",\"timestamp\":0}]"));
        QCOMPARE(store.count(), 1);
        QCOMPARE(store.getStoredEmbeddings().first().id, QStringLiteral("Z"));
        env.defaults().remove(EmbeddingStore::kKey);
        QVERIFY(!env.defaults().contains(EmbeddingStore::kKey));
        QCOMPARE(store.count(), 0);
    }

    void storesOverTheSameDefaultsShareOneCopy()
    {
        TestEnvironment env;
        EmbeddingStore first(env.defaults());
        EmbeddingStore second(env.defaults());
        first.storeEmbedding({1, 2}, "a", Timestamp(), "A");
        QCOMPARE(second.count(), 1); // before the write is durable
        second.storeEmbedding({3, 4}, "b", Timestamp(), "B");
        first.flush();
        QCOMPARE(readPlainly(*env.defaults().dataValue(EmbeddingStore::kKey)).size(), 2);
    }

    void dataValuesStayInTheirFolder()
    {
        TestEnvironment env;
        const QString folder = QFileInfo(env.defaults().dataFilePath(EmbeddingStore::kKey)).absolutePath();
        for (const QString& key : {QStringLiteral(".."), QStringLiteral("../x"), QStringLiteral("a/b"), QString()}) {
            const QFileInfo file(env.defaults().dataFilePath(key));
            QCOMPARE(file.absolutePath(), folder);
            QVERIFY(file.fileName() != QStringLiteral("..") && !file.fileName().isEmpty());
        }
        QVERIFY(env.defaults().setDataValue("../x", "one"));
        QCOMPARE(env.defaults().dataValue("../x"), std::optional(QByteArray("one")));
        QVERIFY(env.defaults().contains("../x"));
        env.defaults().remove("../x");
        QVERIFY(!env.defaults().dataValue("../x").has_value());
    }

    void largeValuesReadInSlicesLikeThePlainReading()
    {
        // Documents holding the element separator in every form a string allows.
        QList<EmbeddingData> list;
        for (int i = 0; i < 900; ++i) {
            QList<double> v(768);
            for (int k = 0; k < 768; ++k)
                v[k] = std::sin(i * 0.37 + k * 1.3) / (k + 1);
            const QString text = QStringLiteral("doc %1 },{\"id\":\"fake\"} ends with },{").arg(i);
            list.append({QStringLiteral("ID-%1").arg(i), v, i % 3 ? text : text + QStringLiteral("},{"),
                         Timestamp::fromUnixSeconds(1.7e9 + i * 0.125)});
        }
        const QByteArray json = *EmbeddingJson::encode(list);
        QVERIFY(json.size() > 8 << 20); // large enough to be read in slices
        const auto decoded = EmbeddingJson::decode(json);
        QVERIFY(decoded.has_value());
        compareLists(decoded->toList(), readPlainly(json));
        compareLists(decoded->toList(), list);
        QCOMPARE(EmbeddingJson::count(json), std::optional<qsizetype>(900));

        // One broken element far inside still makes the whole value unreadable.
        QByteArray broken = json;
        const qsizetype at = broken.indexOf("\"text\"", broken.size() / 2);
        broken.replace(at, 6, "\"txet\"");
        QVERIFY(!EmbeddingJson::decode(broken).has_value());
        QVERIFY(!EmbeddingJson::count(broken).has_value());
    }
};

QTEST_GUILESS_MAIN(TestEmbeddingStore)
#include "tst_embedding_store.moc"
