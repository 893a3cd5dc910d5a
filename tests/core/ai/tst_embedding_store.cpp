#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <cmath>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/ai/EmbeddingCache.h"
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

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

ino_t inodeOf(const QString& path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

const QString kKeptLine
    = QStringLiteral("Stored embeddings ended in an unfinished write; kept the %1 complete elements and "
                     "repaired the file");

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
            store.storeEmbedding({0.5, -1.0, 2.25, 1e-7}, QStringLiteral("doc \"q\"\n/ü"),
                                 Timestamp::fromReferenceSeconds(0), QStringLiteral("ID-1"));
        } // the last store over the file finishes its write
        QCOMPARE(fileBytes(env.defaults().dataFilePath(EmbeddingStore::kKey)),
                 QByteArray("[{\"id\":\"ID-1\",\"embedding\":[0.5,-1,2.25,1e-07],\"text\":\"doc "
                            "\\\"q\\\"\\n/ü\",\"timestamp\":0}]"));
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
        QTest::addColumn<int>("kept"); // by the store, which mends a value cut off at its end
        QTest::newRow("empty array") << QByteArray("[]") << 0 << 0;
        QTest::newRow("spaces, integers, extra keys, escapes")
            << QByteArray(" [ {\"x\":{\"y\":[1,{\"z\":null}]},\"id\":\"a\",\"embedding\":[1, -2e3 ,0.25],"
                          "\"text\":\"tab\\tuni\\u00e9\\ud83d\\ude00\",\"timestamp\":-5.5,\"more\":true} ]\n")
            << 1 << 0;
        QTest::newRow("one element without text")
            << QByteArray("[{\"id\":\"a\",\"embedding\":[1],\"text\":\"t\",\"timestamp\":1},"
                          "{\"id\":\"b\",\"embedding\":[1],\"timestamp\":1}]")
            << -1 << 0;
        QTest::newRow("text element in vector")
            << QByteArray("[{\"id\":\"a\",\"embedding\":[1,\"2\"],\"text\":\"t\",\"timestamp\":1}]") << -1 << 0;
        QTest::newRow("timestamp as text")
            << QByteArray("[{\"id\":\"a\",\"embedding\":[1],\"text\":\"t\",\"timestamp\":\"1\"}]") << -1 << 0;
        QTest::newRow("not an array") << QByteArray("{\"id\":\"a\"}") << -1 << 0;
        QTest::newRow("trailing bytes") << QByteArray("[]x") << -1 << 0;
        QTest::newRow("bad number") << QByteArray("[{\"id\":\"a\",\"embedding\":[01],\"text\":\"t\",\"timestamp\":1}]")
                                    << -1 << 0;
        QTest::newRow("cut short") << QByteArray("[{\"id\":\"a\",\"embedding\":[1],\"text\":\"t\",\"timestamp\":1}")
                                   << -1 << 1;
        QTest::newRow("not JSON") << QByteArray("garbage") << -1 << 0;
        QTest::newRow("empty file") << QByteArray() << -1 << 0;
    }
    void storedFormReading()
    {
        QFETCH(QByteArray, json);
        QFETCH(int, count);
        QFETCH(int, kept);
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
        QCOMPARE(store.count(), qsizetype(std::max(count, kept)));
        QCOMPARE(store.getStoredEmbeddings().size(), qsizetype(std::max(count, kept)));
        QCOMPARE(env.printed().size(), kept > 0 ? 1 : 0);
    }

    // The reader takes every JSON text of the stored form, however it is spaced, ordered and
    // escaped, and refuses anything that is not JSON or not of that form.
    void jsonReaderStructure_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("count");
        const QByteArray tail = ",\"embedding\":[1],\"text\":\"t\",\"timestamp\":1}";
        QTest::newRow("keys in reverse order")
            << QByteArray("[{\"timestamp\":1,\"text\":\"t\",\"embedding\":[1],\"id\":\"a\"}]") << 1;
        QTest::newRow("white space of every kind everywhere") << QByteArray(
            " \r\n\t[ \n{ \"id\" :\t\"a\" ,\r\n\"embedding\" : [ 1 , 2 ] , \"text\" : \"t\" , \"timestamp\" : 1 }"
            " ,\n{\"timestamp\":2,\"id\":\"b\",\"text\":\"u\",\"embedding\":[ ]}\n]\t\r\n")
                                                              << 2;
        QTest::newRow("escaped key names")
            << QByteArray("[{\"\\u0069d\":\"a\",\"embedding\":[1],\"t\\u0065xt\":\"t\",\"timestamp\":1}]") << 1;
        QTest::newRow("unknown keys with every kind of value")
            << QByteArray("[{\"x\":[true,false,null,-1.5e-3,\"s\",{},[],{\"k\":[{\"j\":\"\\\"}\"}]}],\"id\":\"a\"")
                + tail + "]"
            << 1;
        QTest::newRow("empty vector") << QByteArray("[{\"id\":\"a\",\"embedding\":[],\"text\":\"\",\"timestamp\":0}]")
                                      << 1;
        QTest::newRow("100 levels of nesting in an unknown key")
            << QByteArray("[{\"x\":") + QByteArray(100, '[') + QByteArray(100, ']') + ",\"id\":\"a\"" + tail + "]" << 1;
        QTest::newRow("100,000 levels of nesting is refused safely")
            << QByteArray("[{\"x\":") + QByteArray(100000, '[') + QByteArray(100000, ']') + ",\"id\":\"a\"" + tail + "]"
            << -1;
        QTest::newRow("missing id") << QByteArray("[{\"embedding\":[1],\"text\":\"t\",\"timestamp\":1}]") << -1;
        QTest::newRow("missing embedding") << QByteArray("[{\"id\":\"a\",\"text\":\"t\",\"timestamp\":1}]") << -1;
        QTest::newRow("missing timestamp") << QByteArray("[{\"id\":\"a\",\"embedding\":[1],\"text\":\"t\"}]") << -1;
        QTest::newRow("id as a number") << QByteArray("[{\"id\":1") + tail + "]" << -1;
        QTest::newRow("text null") << QByteArray("[{\"id\":\"a\",\"embedding\":[1],\"text\":null,\"timestamp\":1}]")
                                   << -1;
        QTest::newRow("embedding an object")
            << QByteArray("[{\"id\":\"a\",\"embedding\":{},\"text\":\"t\",\"timestamp\":1}]") << -1;
        QTest::newRow("nested vector") << QByteArray(
            "[{\"id\":\"a\",\"embedding\":[[1]],\"text\":\"t\",\"timestamp\":1}]")
                                       << -1;
        QTest::newRow("empty object") << QByteArray("[{}]") << -1;
        QTest::newRow("element not an object") << QByteArray("[1]") << -1;
        QTest::newRow("element null") << QByteArray("[null]") << -1;
        QTest::newRow("array in an array") << QByteArray("[[{\"id\":\"a\"") + tail + "]]" << -1;
        QTest::newRow("top level a string") << QByteArray("\"[]\"") << -1;
        QTest::newRow("top level null") << QByteArray("null") << -1;
        QTest::newRow("trailing comma in the array") << QByteArray("[{\"id\":\"a\"") + tail + ",]" << -1;
        QTest::newRow("trailing comma in an element")
            << QByteArray("[{\"id\":\"a\",\"embedding\":[1],\"text\":\"t\",\"timestamp\":1,}]") << -1;
        QTest::newRow("trailing comma in the vector")
            << QByteArray("[{\"id\":\"a\",\"embedding\":[1,],\"text\":\"t\",\"timestamp\":1}]") << -1;
        QTest::newRow("missing comma between elements")
            << QByteArray("[{\"id\":\"a\"") + tail + "{\"id\":\"b\"" + tail + "]" << -1;
        QTest::newRow("missing colon") << QByteArray("[{\"id\" \"a\"") + tail + "]" << -1;
        QTest::newRow("unquoted key") << QByteArray("[{id:\"a\"") + tail + "]" << -1;
        QTest::newRow("single quotes") << QByteArray("[{'id':'a'") + tail + "]" << -1;
        QTest::newRow("bad literal in an unknown key") << QByteArray("[{\"x\":tru,\"id\":\"a\"") + tail + "]" << -1;
        QTest::newRow("two arrays") << QByteArray("[][]") << -1;
        QTest::newRow("a NUL byte after the array") << QByteArray("[]\0", 3) << -1;
        QTest::newRow("only white space") << QByteArray(" \n") << -1;
    }
    void jsonReaderStructure()
    {
        QFETCH(QByteArray, json);
        QFETCH(int, count);
        const auto decoded = EmbeddingJson::decode(json);
        QCOMPARE(decoded.has_value(), count >= 0);
        QCOMPARE(EmbeddingJson::count(json).value_or(-1), qsizetype(count));
        if (decoded) {
            QCOMPARE(decoded->size(), qsizetype(count));
            QCOMPARE(decoded->id(0), QStringLiteral("a"));
        }
    }

    void repeatedKeysCountWithTheirLastValue()
    {
        const QByteArray json = "[{\"id\":\"a\",\"text\":\"first\",\"embedding\":[1,2],\"timestamp\":1,"
                                "\"id\":\"b\",\"text\":\"second\",\"embedding\":[3],\"timestamp\":2}]";
        const auto decoded = EmbeddingJson::decode(json);
        QVERIFY(decoded);
        QCOMPARE(decoded->id(0), QStringLiteral("b"));
        QCOMPARE(decoded->text(0), QStringLiteral("second"));
        QCOMPARE(decoded->at(0).embedding, QList<double>({3}));
        QCOMPARE(decoded->timestamp(0), Timestamp::fromReferenceSeconds(2));

        // The same when the value is read from its file a window at a time.
        QTemporaryDir dir;
        const QString path = dir.filePath("value");
        QVERIFY(writeBytes(path, json));
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
        QVERIFY(fd >= 0);
        for (const qsizetype window : {16, 4096}) {
            const auto read = EmbeddingJson::readFile(fd, json.size(), true, window);
            QCOMPARE(read.status, EmbeddingJson::FileReading::Whole);
            QCOMPARE(read.count, 1);
            compareLists(read.elements.toList(), decoded->toList());
        }
        ::close(fd);
    }

    void jsonReaderStrings_data()
    {
        QTest::addColumn<QByteArray>("literal"); // the text value as it stands in the JSON
        QTest::addColumn<QString>("text");       // what it reads as; a null string when refused
        QTest::newRow("every short escape")
            << QByteArray("\\\"\\\\\\/\\b\\f\\n\\r\\t") << QStringLiteral("\"\\/\b\f\n\r\t");
        QTest::newRow("unicode escapes, either case")
            << QByteArray("\\u0041\\u00e9\\u20AC") << QStringLiteral("A\u00e9\u20ac");
        QTest::newRow("surrogate pair") << QByteArray("\\ud83d\\ude00!") << QString::fromUtf8("\U0001F600!");
        QTest::newRow("NUL escape") << QByteArray("a\\u0000b")
                                    << QString(QStringLiteral("a")) + QChar(0) + QStringLiteral("b");
        QTest::newRow("lone high surrogate") << QByteArray("\\ud800x") << QStringLiteral("\ufffdx");
        QTest::newRow("lone low surrogate") << QByteArray("\\udc00") << QStringLiteral("\ufffd");
        QTest::newRow("two high surrogates") << QByteArray("\\ud800\\ud800") << QStringLiteral("\ufffd\ufffd");
        QTest::newRow("high surrogate at the end") << QByteArray("x\\ud83d") << QStringLiteral("x\ufffd");
        QTest::newRow("raw UTF-8 of every length") << QByteArray("\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\x7f")
                                                   << QString::fromUtf8("\u00e9\u20ac\U0001F600\x7f");
        QTest::newRow("unknown escape") << QByteArray("\\x41") << QString();
        QTest::newRow("short unicode escape") << QByteArray("\\u12") << QString();
        QTest::newRow("non-hex unicode escape") << QByteArray("\\u12g4") << QString();
        QTest::newRow("raw tab") << QByteArray("a\tb") << QString();
        QTest::newRow("raw line feed") << QByteArray("a\nb") << QString();
        QTest::newRow("overlong UTF-8") << QByteArray("\xc0\x80") << QString();
        QTest::newRow("UTF-8 of a surrogate") << QByteArray("\xed\xa0\x80") << QString();
        QTest::newRow("UTF-8 above U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << QString();
        QTest::newRow("cut UTF-8 sequence") << QByteArray("\xe2\x82") << QString();
        QTest::newRow("stray continuation byte") << QByteArray("\x80") << QString();
        QTest::newRow("byte 0xFF") << QByteArray("\xff") << QString();
    }
    void jsonReaderStrings()
    {
        QFETCH(QByteArray, literal);
        QFETCH(QString, text);
        for (const bool inId : {false, true}) {
            const QByteArray json = inId
                ? "[{\"id\":\"" + literal + "\",\"embedding\":[1],\"text\":\"t\",\"timestamp\":1}]"
                : "[{\"id\":\"a\",\"embedding\":[1],\"text\":\"" + literal + "\",\"timestamp\":1}]";
            const auto decoded = EmbeddingJson::decode(json);
            QCOMPARE(decoded.has_value(), !text.isNull());
            QCOMPARE(EmbeddingJson::count(json).has_value(), !text.isNull());
            if (decoded)
                QCOMPARE(inId ? decoded->id(0) : decoded->text(0), text);
        }
    }

    void jsonReaderNumbers_data()
    {
        QTest::addColumn<QByteArray>("number");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<double>("value");
        QTest::newRow("zero") << QByteArray("0") << true << 0.0;
        QTest::newRow("negative zero") << QByteArray("-0") << true << -0.0;
        QTest::newRow("negative integer") << QByteArray("-42") << true << -42.0;
        QTest::newRow("integer beyond 64 bits")
            << QByteArray("123456789012345678901234567890") << true << 1.2345678901234568e29;
        QTest::newRow("fraction") << QByteArray("-0.015625") << true << -0.015625;
        QTest::newRow("exponent") << QByteArray("1.5e3") << true << 1500.0;
        QTest::newRow("capital exponent with sign") << QByteArray("25E+2") << true << 2500.0;
        QTest::newRow("negative exponent") << QByteArray("-2.5E-2") << true << -0.025;
        QTest::newRow("exponent with leading zeros") << QByteArray("1e-07") << true << 1e-7;
        QTest::newRow("largest double") << QByteArray("1.7976931348623157e308") << true << 1.7976931348623157e308;
        QTest::newRow("large through many digits") << QByteArray("10e307") << true << 1e308;
        QTest::newRow("smallest subnormal") << QByteArray("4.9e-324") << true << 4.9e-324;
        QTest::newRow("too small reads as zero") << QByteArray("1e-400") << true << 0.0;
        QTest::newRow("too small and negative") << QByteArray("-123e-500") << true << -0.0;
        QTest::newRow("zero with a huge exponent") << QByteArray("0.000e99999") << true << 0.0;
        QTest::newRow("too large") << QByteArray("1e400") << false << 0.0;
        QTest::newRow("too large and negative") << QByteArray("-1.8e308") << false << 0.0;
        QTest::newRow("too large through many digits") << QByteArray("1000e306") << false << 0.0;
        QTest::newRow("leading zero") << QByteArray("01") << false << 0.0;
        QTest::newRow("no digit after the point") << QByteArray("1.") << false << 0.0;
        QTest::newRow("no digit before the point") << QByteArray(".5") << false << 0.0;
        QTest::newRow("plus sign") << QByteArray("+1") << false << 0.0;
        QTest::newRow("empty exponent") << QByteArray("1e") << false << 0.0;
        QTest::newRow("exponent sign only") << QByteArray("1e+") << false << 0.0;
        QTest::newRow("minus only") << QByteArray("-") << false << 0.0;
        QTest::newRow("hexadecimal") << QByteArray("0x10") << false << 0.0;
        QTest::newRow("not a number") << QByteArray("NaN") << false << 0.0;
        QTest::newRow("infinity") << QByteArray("-Infinity") << false << 0.0;
        QTest::newRow("two points") << QByteArray("1.5.2") << false << 0.0;
    }
    void jsonReaderNumbers()
    {
        QFETCH(QByteArray, number);
        QFETCH(bool, valid);
        QFETCH(double, value);
        // The same number as a vector value and as the visit time, converted or only counted.
        const QByteArray inVector = "[{\"id\":\"a\",\"embedding\":[" + number + "],\"text\":\"t\",\"timestamp\":0}]";
        const QByteArray inStamp = "[{\"id\":\"a\",\"embedding\":[1],\"text\":\"t\",\"timestamp\":" + number + "}]";
        const QByteArray inUnknownKey
            = "[{\"x\":" + number + ",\"id\":\"a\",\"embedding\":[1],\"text\":\"t\",\"timestamp\":0}]";
        for (const QByteArray& json : {inVector, inStamp, inUnknownKey}) {
            QCOMPARE(EmbeddingJson::decode(json).has_value(), valid);
            QCOMPARE(EmbeddingJson::count(json).has_value(), valid);
        }
        if (valid) {
            const double read = EmbeddingJson::decode(inVector)->vector(0)[0];
            QCOMPARE(read, value);
            QCOMPARE(std::signbit(read), std::signbit(value));
        }
    }

    // A value cut short anywhere, or with any one byte spoilt, is read without reaching
    // outside its bytes; decoding and counting always agree.
    void damagedValuesAreReadSafely()
    {
        const QByteArray json
            = "[{\"id\":\"A\\u00e9\",\"embedding\":[1,-2.5e-3,0],\"text\":\"x\\\"y\\ud83d\\ude00\xc3\xa9\","
              "\"timestamp\":1.5,\"z\":[null,{\"k\":true}]},{\"timestamp\":-2,\"text\":\"\",\"embedding\":[],\"id\":"
              "\"B\"}]";
        QCOMPARE(EmbeddingJson::count(json), std::optional<qsizetype>(2));
        bool readable = false;
        auto read = [&readable](const QByteArray& bytes) {
            // An exact-size copy, so a read past the end is a read outside the allocation.
            std::unique_ptr<char[]> exact(new char[size_t(std::max<qsizetype>(bytes.size(), 1))]);
            std::memcpy(exact.get(), bytes.constData(), size_t(bytes.size()));
            const auto decoded = EmbeddingJson::decode(exact.get(), bytes.size());
            const auto counted = EmbeddingJson::count(exact.get(), bytes.size());
            QCOMPARE(counted.has_value(), decoded.has_value());
            if (decoded)
                QCOMPARE(*counted, decoded->size());
            readable = decoded.has_value();
        };
        for (qsizetype n = 0; n < json.size(); ++n) {
            read(json.left(n));
            QVERIFY2(!readable, qPrintable(QStringLiteral("prefix of %1 bytes").arg(n)));
        }
        for (qsizetype i = 0; i < json.size(); ++i) {
            for (const char c : {'"', '\\', '{', '}', '[', ']', ',', ':', '0', 'e', '-', '\x01', '\x80', '\xff'}) {
                QByteArray spoilt = json;
                spoilt[i] = c;
                read(spoilt);
                if (QTest::currentTestFailed())
                    return;
            }
        }
    }

    // Large values are read in slices on several threads; however a writer spaced or ordered
    // them, the result is the plain reading's.
    void largeValuesInOtherLayoutsReadLikeThePlainReading_data()
    {
        QTest::addColumn<int>("format");
        QTest::newRow("compact, keys sorted") << int(QJsonDocument::Compact);
        QTest::newRow("indented") << int(QJsonDocument::Indented);
    }
    void largeValuesInOtherLayoutsReadLikeThePlainReading()
    {
        QFETCH(int, format);
        QJsonArray array;
        for (int i = 0; i < 700; ++i) {
            QJsonArray v;
            for (int k = 0; k < 768; ++k)
                v.append(k % 5 ? std::cos(i * 0.11 + k) * 1e-3 : double(k - i));
            array.append(QJsonObject{{"id", QStringLiteral("ID-%1").arg(i)},
                                     {"embedding", v},
                                     {"text", QStringLiteral("doc %1 },{\"embedding\":[1]} \u00e9").arg(i)},
                                     {"timestamp", 7.5e8 + i}});
        }
        const QByteArray json = QJsonDocument(array).toJson(QJsonDocument::JsonFormat(format));
        QVERIFY(json.size() > 8 << 20);
        const auto decoded = EmbeddingJson::decode(json);
        QVERIFY(decoded.has_value());
        compareLists(decoded->toList(), readPlainly(json));
        QCOMPARE(EmbeddingJson::count(json), std::optional<qsizetype>(700));
    }

    // A value written elsewhere with much white space around its brackets stays valid JSON
    // when an element is appended to it on disk.
    void appendsToAValueWithMuchWhiteSpace_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("count");
        const QByteArray spaces(5000, ' ');
        QTest::newRow("empty array") << QByteArray("[" + spaces + "]" + QByteArray(5000, '\n')) << 0;
        QTest::newRow("one element") << QByteArray("[{\"id\":\"a\",\"embedding\":[1],\"text\":\"t\",\"timestamp\":1}"
                                                   + spaces + "\n]\r\n" + spaces)
                                     << 1;
    }
    void appendsToAValueWithMuchWhiteSpace()
    {
        QFETCH(QByteArray, json);
        QFETCH(int, count);
        TestEnvironment env;
        QVERIFY(env.defaults().setDataValue(EmbeddingStore::kKey, json));
        {
            EmbeddingStore store(env.defaults());
            QCOMPARE(store.count(), qsizetype(count));
            store.storeEmbedding({2}, "new", Timestamp(), "B");
        }
        const auto decoded = EmbeddingJson::decode(*env.defaults().dataValue(EmbeddingStore::kKey));
        QVERIFY(decoded.has_value());
        QCOMPARE(decoded->size(), qsizetype(count + 1));
        QCOMPARE(decoded->id(count), QStringLiteral("B"));
        QVERIFY(env.printed().isEmpty());
    }

    // Appends go to the end of the file in place, and the file is byte for byte the compact
    // array a rewrite of the whole list gives.
    void appendsWriteInPlaceTheSameBytesAsAWholeRewrite()
    {
        TestEnvironment env;
        const QString path = env.defaults().dataFilePath(EmbeddingStore::kKey);
        QList<EmbeddingData> expected{
            {"A", {0.1, -2.5e-8}, QStringLiteral("first \"é\"\n"), Timestamp::fromUnixSeconds(1.5)},
            {"B", {3, 4}, "second", Timestamp::fromReferenceSeconds(-7.25)}};
        EmbeddingStore store(env.defaults());
        QVERIFY(store.replaceAll(expected));
        store.flush();
        const ino_t inode = inodeOf(path);
        for (int i = 0; i < 5; ++i) {
            const EmbeddingData d{QStringLiteral("N%1").arg(i),
                                  {double(i) / 3, 1e300},
                                  QStringLiteral("n\u0001 %1").arg(i),
                                  Timestamp::fromUnixMicros(1700000000123456 + i)};
            store.storeEmbedding(d.embedding, d.text, d.timestamp, d.id);
            expected.append(d);
            if (i % 2)
                store.flush(); // some appends alone, some joined with the next
        }
        store.flush();
        QCOMPARE(fileBytes(path), *EmbeddingJson::encode(expected));
        QCOMPARE(inodeOf(path), inode); // the same file, not a copy renamed into place
        // A value written as a whole before reads the same after appends to it.
        compareLists(EmbeddingStore(env.defaults()).getStoredEmbeddings(), expected);
    }

    // An append cut off after any of its bytes (a crash, a power cut, a full disk) costs no
    // element stored before it: the next read keeps every complete element, says so in one
    // line and mends the file into the array those elements make.
    void appendCutOffAtEveryByteKeepsTheCompleteElements_data()
    {
        QTest::addColumn<int>("storedBefore");
        QTest::addColumn<int>("zeros"); // unwritten blocks after the cut read as zero bytes
        QTest::newRow("into an empty array") << 0 << 0;
        QTest::newRow("after two elements") << 2 << 0;
        QTest::newRow("after two elements, zeros after the cut") << 2 << 4096;
    }
    void appendCutOffAtEveryByteKeepsTheCompleteElements()
    {
        QFETCH(int, storedBefore);
        QFETCH(int, zeros);
        TestEnvironment env;
        const QString path = env.defaults().dataFilePath(EmbeddingStore::kKey);
        QList<EmbeddingData> list;
        for (int i = 0; i < storedBefore; ++i)
            list.append({QStringLiteral("ID-%1").arg(i),
                         {1.0 / (i + 3), -2e-7},
                         QStringLiteral("doc %1").arg(i),
                         Timestamp::fromUnixSeconds(1e9 + i)});
        const EmbeddingData added{QStringLiteral("NEW"),
                                  {0.5, -1e-300, 12345.678},
                                  QStringLiteral("é€😀 \"q\" \\ \u0001 },{\"id\":1]"),
                                  Timestamp::fromUnixSeconds(2e9 + 0.25)};
        QByteArray before;
        QByteArray after;
        {
            EmbeddingStore store(env.defaults());
            QVERIFY(store.replaceAll(list));
            store.flush();
            before = fileBytes(path);
            store.storeEmbedding(added.embedding, added.text, added.timestamp, added.id);
            store.flush();
            after = fileBytes(path);
        }
        QVERIFY(after.startsWith(before.chopped(1)));
        const QList<EmbeddingData> withAdded = list + QList<EmbeddingData>{added};
        QCOMPARE(after, *EmbeddingJson::encode(withAdded));
        const QByteArray appended = after.mid(before.size() - 1);
        for (qsizetype cut = 0; cut < appended.size(); ++cut) {
            QVERIFY(writeBytes(path, before.chopped(1) + appended.left(cut) + QByteArray(zeros, '\0')));
            // The new element counts once it is complete, even without the closing bracket.
            const bool complete = cut == appended.size() - 1;
            const QList<EmbeddingData>& kept = complete ? withAdded : list;
            {
                EmbeddingStore store(env.defaults());
                const QList<EmbeddingData> read = store.getStoredEmbeddings();
                compareLists(read, kept);
                if (QTest::currentTestFailed())
                    qWarning() << "cut after" << cut << "bytes";
                QCOMPARE(env.takePrinted(), QStringList{kKeptLine.arg(kept.size())});
                QCOMPARE(fileBytes(path), complete ? after : before);
            }
            QVERIFY(env.printed().isEmpty());
        }
        // After a mended cut, appends go on as usual.
        QVERIFY(writeBytes(path, before.chopped(1) + appended.left(appended.size() / 2)));
        {
            EmbeddingStore store(env.defaults());
            store.storeEmbedding(added.embedding, added.text, added.timestamp, added.id);
        }
        QCOMPARE(fileBytes(path), after);
        QCOMPARE(env.takePrinted().size(), 1);
    }

    // Damage that an interrupted append cannot leave is not mended: the value is unreadable
    // as before, and set aside at the next store.
    void damageOtherThanACutOffAppendIsNotMended_data()
    {
        QTest::addColumn<QByteArray>("json");
        const QByteArray a = "{\"id\":\"a\",\"embedding\":[1],\"text\":\"t\",\"timestamp\":1}";
        QTest::newRow("bytes after the closing bracket") << QByteArray("[" + a + "]x");
        QTest::newRow("a whole but invalid last element") << QByteArray("[" + a + ",{\"id\":\"b\"}");
        QTest::newRow("a damaged element before the cut")
            << QByteArray("[" + a + ",{\"id\":2," + a.mid(1) + ",{\"id\":\"c");
        QTest::newRow("something other than an element") << QByteArray("[" + a + ",x");
        QTest::newRow("no opening bracket") << a;
    }
    void damageOtherThanACutOffAppendIsNotMended()
    {
        QFETCH(QByteArray, json);
        TestEnvironment env;
        QVERIFY(env.defaults().setDataValue(EmbeddingStore::kKey, json));
        {
            EmbeddingStore store(env.defaults());
            QVERIFY(store.getStoredEmbeddings().isEmpty());
            QCOMPARE(store.count(), 0);
            QVERIFY(env.printed().isEmpty());
            QCOMPARE(env.defaults().dataValue(EmbeddingStore::kKey), std::optional(json));
            store.storeEmbedding({1}, "new", Timestamp(), "N");
        }
        QCOMPARE(env.defaults().dataValue(EmbeddingStore::kUnreadableKey), std::optional(json));
        QCOMPARE(readPlainly(*env.defaults().dataValue(EmbeddingStore::kKey)).size(), 1);
    }

    // Read a window at a time, however small, a value reads like the plain reading; an
    // element larger than the window is still read whole.
    void readingInWindowsLikeThePlainReading()
    {
        QList<EmbeddingData> list;
        for (int i = 0; i < 40; ++i)
            list.append({QStringLiteral("ID-%1").arg(i), QList<double>(i == 7 ? 3000 : 4, 0.125 * i),
                         QStringLiteral("doc },{\"id\": %1").arg(i), Timestamp::fromUnixSeconds(i)});
        const QByteArray json = *EmbeddingJson::encode(list);
        QTemporaryDir dir;
        const QString path = dir.filePath("value");
        for (const QByteArray& bytes : {json, json.chopped(40), QByteArray("  [ ]  "), QByteArray("[")}) {
            QVERIFY(writeBytes(path, bytes));
            const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
            QVERIFY(fd >= 0);
            const auto whole = EmbeddingJson::readFile(fd, bytes.size(), true, bytes.size() + 1);
            for (const qsizetype window : {64, 1000, 4096}) {
                const auto read = EmbeddingJson::readFile(fd, bytes.size(), true, window);
                QCOMPARE(read.status, whole.status);
                QCOMPARE(read.count, whole.count);
                QCOMPARE(read.intactLength, whole.intactLength);
                compareLists(read.elements.toList(), whole.elements.toList());
                QCOMPARE(EmbeddingJson::readFile(fd, bytes.size(), false, window).count, whole.count);
            }
            ::close(fd);
            if (bytes == json) {
                QCOMPARE(whole.status, EmbeddingJson::FileReading::Whole);
                compareLists(whole.elements.toList(), list);
            } else {
                QVERIFY(whole.status != EmbeddingJson::FileReading::Unreadable);
            }
        }
    }

    // The decoded cache beside the value only ever saves work: whatever happened to the value
    // or to the cache since it was made, a read gives what the value holds.
    void decodedCacheNeverChangesWhatIsRead_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("expected"); // elements read afterwards
        QTest::newRow("nothing") << "nothing" << 3;
        QTest::newRow("cache deleted") << "delete cache" << 3;
        QTest::newRow("cache of another value") << "other cache" << 3;
        QTest::newRow("cache damaged") << "damage cache" << 3;
        QTest::newRow("value rewritten, same size and time") << "edit value" << 3;
        QTest::newRow("value replaced") << "replace value" << 2;
        QTest::newRow("elements appended") << "append" << 5;
        QTest::newRow("torn append after the cached part") << "torn append" << 3;
    }

    void decodedCacheNeverChangesWhatIsRead()
    {
        QFETCH(QString, change);
        QFETCH(int, expected);
        const QList<EmbeddingData> first{{"A", {0.5, -1}, "a", Timestamp::fromUnixSeconds(1)},
                                         {"B", {2, 3}, "b", Timestamp::fromUnixSeconds(2)},
                                         {"C", {4, 5}, "c", Timestamp::fromUnixSeconds(3)}};
        const QList<EmbeddingData> other{{"X", {7, 8}, "x", Timestamp::fromUnixSeconds(4)},
                                         {"Y", {9, 1}, "y", Timestamp::fromUnixSeconds(5)}};
        TestEnvironment env;
        TestEnvironment elsewhere;
        const QString path = env.defaults().dataFilePath(EmbeddingStore::kKey);
        const QString cache = EmbeddingCache::pathFor(path);
        const auto readAfresh = [&](TestEnvironment& e) {
            EmbeddingStore store(e.defaults());
            return store.getStoredEmbeddings();
        };
        QVERIFY(env.defaults().setDataValue(EmbeddingStore::kKey, *EmbeddingJson::encode(first)));
        QVERIFY(elsewhere.defaults().setDataValue(EmbeddingStore::kKey, *EmbeddingJson::encode(other)));
        compareLists(readAfresh(env), first);
        readAfresh(elsewhere);
        QVERIFY(QFileInfo::exists(cache));

        if (change == "delete cache") {
            QVERIFY(QFile::remove(cache));
        } else if (change == "other cache") {
            QVERIFY(QFile::remove(cache));
            QVERIFY(
                QFile::copy(EmbeddingCache::pathFor(elsewhere.defaults().dataFilePath(EmbeddingStore::kKey)), cache));
        } else if (change == "damage cache") {
            QByteArray bytes = fileBytes(cache);
            bytes[bytes.size() - 3] = char(bytes[bytes.size() - 3] ^ 0x40); // inside the last vector
            QVERIFY(writeBytes(cache, bytes));
        } else if (change == "edit value") {
            struct stat before;
            QCOMPARE(::stat(QFile::encodeName(path).constData(), &before), 0);
            QByteArray bytes = fileBytes(path);
            bytes.replace("0.5,-1", "0.7,-1");
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QCOMPARE(f.write(bytes), bytes.size()); // in place: same file, same size
            f.close();
            const struct timespec times[2] = {before.st_atim, before.st_mtim};
            QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
        } else if (change == "replace value") {
            QVERIFY(env.defaults().setDataValue(EmbeddingStore::kKey, *EmbeddingJson::encode(other)));
        } else if (change == "append") {
            EmbeddingStore store(env.defaults());
            store.storeEmbedding({6, 6}, "d", Timestamp::fromUnixSeconds(6), "D");
            store.storeEmbedding({7, 7}, "e", Timestamp::fromUnixSeconds(7), "E");
            store.flush();
        } else if (change == "torn append") {
            QByteArray bytes = fileBytes(path);
            bytes.chop(1);
            bytes.append(",{\"id\":\"D\",\"embedding\":[6,");
            QVERIFY(writeBytes(path, bytes));
        }

        const QList<EmbeddingData> read = readAfresh(env);
        QCOMPARE(read.size(), expected);
        compareLists(read, readPlainly(fileBytes(path)));
        // The next read, with whatever cache the last one left, gives the same.
        compareLists(readAfresh(env), read);
        if (change == "torn append")
            QCOMPARE(env.printed().size() + elsewhere.printed().size(), 1); // whichever catches the lines
    }

    // The count and the decoded copy arrive later on the GUI thread; calls made meanwhile
    // wait for the same decode, and nothing runs for a context that is gone.
    void countAndDecodeArriveLater()
    {
        TestEnvironment env;
        QVERIFY(env.defaults().setDataValue(
            EmbeddingStore::kKey,
            *EmbeddingJson::encode(
                {{"A", {1}, "a", Timestamp()}, {"B", {2}, "b", Timestamp()}, {"C", {3}, "c", Timestamp()}})));
        EmbeddingStore store(env.defaults());
        qsizetype counted = -1;
        int loaded = 0;
        QObject context;
        auto gone = std::make_unique<QObject>();
        store.countLater(&context, [&](qsizetype n) { counted = n; });
        store.whenLoaded(&context, [&] { ++loaded; });
        store.whenLoaded(gone.get(), [&] { loaded += 100; });
        gone.reset();
        QCOMPARE(counted, -1); // never at once
        QTRY_COMPARE(counted, 3);
        QTRY_COMPARE(loaded, 1);
        store.storeEmbedding({4}, "d", Timestamp(), "D");
        store.countLater(&context, [&](qsizetype n) { counted = n; });
        QTRY_COMPARE(counted, 4);
        QCOMPARE(loaded, 1);
    }

    void textsThatAreNotValidUnicodeStillReadBack()
    {
        TestEnvironment env;
        EmbeddingStore store(env.defaults());
        const QString text = QStringLiteral("broken ") + QChar(0xD800) + QStringLiteral(" pair");
        store.storeEmbedding({1}, text, Timestamp(), "A");
        store.flush();
        const auto decoded = EmbeddingJson::decode(*env.defaults().dataValue(EmbeddingStore::kKey));
        QVERIFY(decoded.has_value());
        QCOMPARE(decoded->size(), 1);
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
        QCOMPARE(
            env.printed(),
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

    // A durable replacement reports once the new value is on disk, and otherwise reports the
    // system's reason and leaves the store as it was.
    void durableReplaceReportsItsOutcome()
    {
        TestEnvironment env;
        const QString path = env.defaults().dataFilePath(EmbeddingStore::kKey);
        const QList<EmbeddingData> before{{"A", {1, 2}, "one", Timestamp::fromUnixSeconds(1)}};
        QList<EmbeddingData> after;
        for (int i = 0; i < 20; ++i)
            after.append({QStringLiteral("N%1").arg(i), {double(i), 0.25}, "new", Timestamp::fromUnixSeconds(i)});
        QObject context;
        EmbeddingStore store(env.defaults());
        std::optional<QString> outcome;
        const auto replace = [&](const QList<EmbeddingData>& list) {
            outcome.reset();
            store.replaceAll(list, &context, [&outcome](const QString& error) { outcome = error; });
            QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), 30000);
        };

        replace(before);
        QCOMPARE(*outcome, QString());
        QCOMPARE(fileBytes(path), *EmbeddingJson::encode(before)); // on disk before `done` runs

        // The file cannot grow past a few bytes: the write fails, the old value stays.
        struct rlimit old;
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &old), 0);
        const auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = old;
        small.rlim_cur = 64;
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
        replace(after);
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &old), 0);
        ::signal(SIGXFSZ, oldHandler);
        QCOMPARE(*outcome, QString::fromLocal8Bit(std::strerror(EFBIG)));
        QCOMPARE(fileBytes(path), *EmbeddingJson::encode(before));
        compareLists(store.getStoredEmbeddings(), before);
        QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files), QStringList{EmbeddingStore::kKey});

        // A list that cannot be written as JSON.
        replace({{"X", {std::nan("")}, "bad", Timestamp::fromUnixSeconds(1)}});
        QVERIFY(!outcome->isEmpty());
        compareLists(store.getStoredEmbeddings(), before);

        // A folder that cannot be made: its name is taken by a file.
        TestEnvironment blocked;
        const QString blockedPath = blocked.defaults().dataFilePath(EmbeddingStore::kKey);
        QVERIFY(writeBytes(QFileInfo(blockedPath).absolutePath(), "file"));
        EmbeddingStore blockedStore(blocked.defaults());
        outcome.reset();
        blockedStore.replaceAll(after, &context, [&outcome](const QString& error) { outcome = error; });
        QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), 30000);
        QCOMPARE(*outcome, QString::fromLocal8Bit(std::strerror(ENOTDIR)));
        QCOMPARE(blockedStore.count(), 0);

        // Nothing runs once the context is gone.
        bool ran = false;
        {
            QObject gone;
            store.replaceAll(after, &gone, [&ran](const QString&) { ran = true; });
        }
        store.flush();
        QCOMPARE(fileBytes(path), *EmbeddingJson::encode(after));
        QCoreApplication::processEvents();
        QVERIFY(!ran);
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
