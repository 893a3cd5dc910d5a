/*
 * Tests the grammar of the stored embedding JSON through EmbeddingJson::decode,
 * EmbeddingJson::count, EmbeddingJson::readFile and an EmbeddingStore loaded from a test
 * environment. Most tests are data-driven: a _data function lists rows, and the matching test
 * fetches each row and checks that decoding and counting accept or refuse the same bytes.
 * Structure, strings, numbers, repeated keys and damaged input each get their own test. The
 * store-level test writes the value through the environment's defaults before the store is built,
 * then checks the element count it exposes and the lines it printed.
 */
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

#include "EmbeddingStoreTestSupport.h"
#include "core/ai/EmbeddingJson.h"
#include "core/ai/EmbeddingStore.h"
#include "fakes/TestEnvironment.h"

using namespace quorvi;
using namespace quorvi::testing;

// The grammar of the stored JSON: what the reader takes and what it refuses.
class TestEmbeddingStoreGrammar : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Column count is the number of elements that both decode and count should report, with -1 for
    // a refused value.
    void storedFormReading_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("kept"); // by the store, which mends a value cut off at its end
        QTest::newRow("empty array") << QByteArray("[]") << 0 << 0;
        // The unknown keys x and more are skipped whatever they hold, -2e3 reads as -2000, and the
        // escaped surrogate pair joins into U+1F600; storedFormReading checks these values.
        QTest::newRow("spaces, integers, extra keys, escapes")
            << QByteArray(" [ {\"x\":{\"y\":[1,{\"z\":null}]},\"id\":\"a\",\"embedding\":[1, -2e3 ,0.25],"
                          "\"text\":\"tab\\tuni\\u00e9\\ud83d\\ude00\",\"timestamp\":-5.5,\"more\":true} ]\n")
            << 1 << 0;
        // One bad element refuses the whole array: the first element is valid, yet count is -1 and
        // the store keeps nothing.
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
        // Only the closing bracket is missing, so both readers refuse it, but the store keeps the
        // one complete element and prints one line.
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
        // Decoding and counting are both held to the same count, so neither may accept bytes the
        // other refuses.
        const auto decoded = EmbeddingJson::decode(json);
        QCOMPARE(decoded.has_value(), count >= 0);
        QCOMPARE(EmbeddingJson::count(json).value_or(-1), qsizetype(count));
        // Only the escape row has count 1, so these checks run just for it.
        if (decoded && count == 1) {
            QCOMPARE(decoded->text(0), QString::fromUtf8("tab\tuni\u00e9\U0001F600"));
            QCOMPARE(decoded->at(0).embedding, QList<double>({1, -2000, 0.25}));
            // The stored timestamp is reference seconds: -5.5 in the JSON must equal
            // Timestamp::fromReferenceSeconds(-5.5).
            QCOMPARE(decoded->timestamp(0), Timestamp::fromReferenceSeconds(-5.5));
        }
        // Through the store: undecodable values read as empty, silently.
        TestEnvironment env;
        // The value must be in place before the store is constructed, because the store reads it
        // then.
        QVERIFY(env.defaults().setDataValue(EmbeddingStore::kKey, json));
        EmbeddingStore store(env.defaults());
        // Refused rows have count -1 and accepted rows have kept 0, so std::max picks whichever
        // applies; for the cut-short row, max(-1, 1) gives 1.
        QCOMPARE(store.count(), qsizetype(std::max(count, kept)));
        QCOMPARE(store.getStoredEmbeddings().size(), qsizetype(std::max(count, kept)));
        // Exactly one printed line when the store mended a cut value, and none otherwise, even for
        // refused values.
        QCOMPARE(env.printed().size(), kept > 0 ? 1 : 0);
    }

    // The reader takes every JSON text of the stored form, however it is spaced, ordered and
    // escaped, and refuses anything that is not JSON or not of that form.
    void jsonReaderStructure_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("count");
        // tail finishes an element after its id, so each row only varies what comes before it.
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
        // Deep nesting inside a skipped key is still accepted at 100 levels.
        QTest::newRow("100 levels of nesting in an unknown key")
            << QByteArray("[{\"x\":") + QByteArray(100, '[') + QByteArray(100, ']') + ",\"id\":\"a\"" + tail + "]" << 1;
        // At 100,000 levels the value must be refused rather than crash the reader.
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
        // All four known keys are required, so an empty object is refused like one with a missing
        // key.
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
        // The explicit length 3 keeps the NUL byte in the array, so the reader must treat it as a
        // trailing byte.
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
        // Every accepted row here puts id a first, so this one check fits them all.
        if (decoded) {
            QCOMPARE(decoded->size(), qsizetype(count));
            QCOMPARE(decoded->id(0), QStringLiteral("a"));
        }
    }

    // When a key repeats within one element, its last value wins for each of id, text, embedding
    // and timestamp.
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
        // A 16-byte window is far smaller than this value, so the reader must carry state across
        // many window boundaries; 4096 bytes covers it in one read.
        for (const qsizetype window : {16, 4096}) {
            const auto read = EmbeddingJson::readFile(fd, json.size(), true, window);
            QCOMPARE(read.status, EmbeddingJson::FileReading::Whole);
            QCOMPARE(read.count, 1);
            compareLists(read.elements.toList(), decoded->toList());
        }
        ::close(fd);
    }

    // Each literal is put raw between the quotes of a string value; a null QString in the text
    // column marks a refused literal.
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
        // Lone or misordered surrogate escapes are not refused; each unpaired one reads as U+FFFD.
        QTest::newRow("lone high surrogate") << QByteArray("\\ud800x") << QStringLiteral("\ufffdx");
        QTest::newRow("lone low surrogate") << QByteArray("\\udc00") << QStringLiteral("\ufffd");
        QTest::newRow("two high surrogates") << QByteArray("\\ud800\\ud800") << QStringLiteral("\ufffd\ufffd");
        QTest::newRow("high surrogate at the end") << QByteArray("x\\ud83d") << QStringLiteral("x\ufffd");
        QTest::newRow("raw UTF-8 of every length") << QByteArray("\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\x7f")
                                                   << QString::fromUtf8("\u00e9\u20ac\U0001F600\x7f");
        // From here on every literal is refused: unknown or malformed escapes, raw control
        // characters and invalid UTF-8.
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
        // Each literal is tried as the id and as the text, so both string fields follow the same
        // rules.
        for (const bool inId : {false, true}) {
            const QByteArray json = inId
                ? "[{\"id\":\"" + literal + "\",\"embedding\":[1],\"text\":\"t\",\"timestamp\":1}]"
                : "[{\"id\":\"a\",\"embedding\":[1],\"text\":\"" + literal + "\",\"timestamp\":1}]";
            const auto decoded = EmbeddingJson::decode(json);
            // Refusal of the literal must refuse the whole value, in both readers.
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
        // Integers too long for 64 bits are not refused; they read as the nearest double.
        QTest::newRow("integer beyond 64 bits")
            << QByteArray("123456789012345678901234567890") << true << 1.2345678901234568e29;
        QTest::newRow("fraction") << QByteArray("-0.015625") << true << -0.015625;
        QTest::newRow("exponent") << QByteArray("1.5e3") << true << 1500.0;
        QTest::newRow("capital exponent with sign") << QByteArray("25E+2") << true << 2500.0;
        QTest::newRow("negative exponent") << QByteArray("-2.5E-2") << true << -0.025;
        QTest::newRow("exponent with leading zeros") << QByteArray("1e-07") << true << 1e-7;
        QTest::newRow("largest double") << QByteArray("1.7976931348623157e308") << true << 1.7976931348623157e308;
        // 10e307 equals 1e308, which is in range even though the mantissa has more digits than
        // one.
        QTest::newRow("large through many digits") << QByteArray("10e307") << true << 1e308;
        QTest::newRow("smallest subnormal") << QByteArray("4.9e-324") << true << 4.9e-324;
        // Underflow reads as zero and keeps its sign, so -123e-500 must give -0.0.
        QTest::newRow("too small reads as zero") << QByteArray("1e-400") << true << 0.0;
        QTest::newRow("too small and negative") << QByteArray("-123e-500") << true << -0.0;
        QTest::newRow("zero with a huge exponent") << QByteArray("0.000e99999") << true << 0.0;
        // Overflow is refused rather than read as infinity, including 1000e306, which is 1e309.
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
        // Even a number that is only skipped must be valid, so all three placements are accepted
        // or refused together.
        for (const QByteArray& json : {inVector, inStamp, inUnknownKey}) {
            QCOMPARE(EmbeddingJson::decode(json).has_value(), valid);
            QCOMPARE(EmbeddingJson::count(json).has_value(), valid);
        }
        if (valid) {
            // The decoded value is checked only from the vector placement.
            const double read = EmbeddingJson::decode(inVector)->vector(0)[0];
            QCOMPARE(read, value);
            // QCOMPARE treats 0.0 and -0.0 as equal, so the sign is checked on its own.
            QCOMPARE(std::signbit(read), std::signbit(value));
        }
    }

    // A value cut short anywhere, or with any one byte spoilt, is read without reaching
    // outside its bytes; decoding and counting always agree.
    void damagedValuesAreReadSafely()
    {
        // The sample holds escapes, a surrogate pair, raw UTF-8, a nested unknown key and a second
        // element with its keys reversed, so damage reaches every part of the grammar.
        const QByteArray json
            = "[{\"id\":\"A\\u00e9\",\"embedding\":[1,-2.5e-3,0],\"text\":\"x\\\"y\\ud83d\\ude00\xc3\xa9\","
              "\"timestamp\":1.5,\"z\":[null,{\"k\":true}]},{\"timestamp\":-2,\"text\":\"\",\"embedding\":[],\"id\":"
              "\"B\"}]";
        // The intact value must count two elements before any damage is tried.
        QCOMPARE(EmbeddingJson::count(json), std::optional<qsizetype>(2));
        bool readable = false;
        auto read = [&readable](const QByteArray& bytes) {
            // An exact-size copy, so a read past the end is a read outside the allocation.
            std::unique_ptr<char[]> exact(new char[size_t(std::max<qsizetype>(bytes.size(), 1))]);
            std::memcpy(exact.get(), bytes.constData(), size_t(bytes.size()));
            const auto decoded = EmbeddingJson::decode(exact.get(), bytes.size());
            const auto counted = EmbeddingJson::count(exact.get(), bytes.size());
            // Counting and decoding must agree on each input, and on the number of elements when
            // it is accepted.
            QCOMPARE(counted.has_value(), decoded.has_value());
            if (decoded)
                QCOMPARE(*counted, decoded->size());
            readable = decoded.has_value();
        };
        // The closing bracket is the last byte, so no proper prefix, including the empty one, may
        // be accepted.
        for (qsizetype n = 0; n < json.size(); ++n) {
            read(json.left(n));
            QVERIFY2(!readable, qPrintable(QStringLiteral("prefix of %1 bytes").arg(n)));
        }
        // Each byte in turn is replaced by each listed character, covering structural characters,
        // digits, a control byte and bytes that cannot start or end valid UTF-8.
        for (qsizetype i = 0; i < json.size(); ++i) {
            for (const char c : {'"', '\\', '{', '}', '[', ']', ',', ':', '0', 'e', '-', '\x01', '\x80', '\xff'}) {
                QByteArray spoilt = json;
                spoilt[i] = c;
                // Only agreement is asserted here, since some replacements still leave valid JSON,
                // such as one digit swapped for 0.
                read(spoilt);
                // Stopping at the first failure keeps one fault from being reported once for each
                // of the thousands of spoilt copies.
                if (QTest::currentTestFailed())
                    return;
            }
        }
    }
};

// The tests need no GUI, so the runner is built on a core application.
QTEST_GUILESS_MAIN(TestEmbeddingStoreGrammar)
#include "tst_embedding_store_grammar.moc"
