#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <new>
#include <unistd.h>

#include "EmbeddingStoreTestSupport.h"
#include "core/ai/EmbeddingJson.h"
#include "core/ai/EmbeddingJsonSlices.h"
#include "core/ai/EmbeddingStore.h"
#include "core/ai/EmbeddingThreads.h"
#include "fakes/TestEnvironment.h"

using namespace quorvi;
using namespace quorvi::testing;

// Large values read in slices on several threads.
class TestEmbeddingStoreSlices : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Slices start where an element begins: just after a "}," followed by "{" and one of the
    // four keys; the first and the last such place in a range.
    void elementBoundaries_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("first"); // offsets of the boundaries; -1 for none
        QTest::addColumn<int>("last");
        QTest::newRow("none") << QByteArray("{\"id\":\"a\"}") << -1 << -1;
        QTest::newRow("one") << QByteArray("{\"id\":1},{\"text\":2}") << 9 << 9;
        QTest::newRow("two") << QByteArray("{},{\"id\":1},{\"timestamp\":2}") << 3 << 12;
        QTest::newRow("at the very start") << QByteArray("},{\"embedding\":[]") << 2 << 2;
        QTest::newRow("an unknown key is no boundary") << QByteArray("},{\"x\":1},{\"id\":2") << 10 << 10;
        QTest::newRow("key cut off at the end") << QByteArray("},{\"id\"") << -1 << -1;
        QTest::newRow("key just fits") << QByteArray("},{\"id\":") << 2 << 2;
        QTest::newRow("closing brackets only") << QByteArray("}}}}") << -1 << -1;
        QTest::newRow("empty") << QByteArray() << -1 << -1;
    }
    void elementBoundaries()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, first);
        QFETCH(int, last);
        const char* begin = text.constData();
        const char* end = begin + text.size();
        const auto offset = [begin](const char* p) { return p ? int(p - begin) : -1; };
        QCOMPARE(offset(EmbeddingJson::detail::nextBoundary(begin, end)), first);
        QCOMPARE(offset(EmbeddingJson::detail::lastBoundary(begin, end)), last);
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

    // A run read a window at a time, as a file's value is, reads like the plain reading
    // whatever the windows' size. An element may hold a "},{" and a key outside any string (in
    // a key the reader skips); a window cut there makes the reading fail, never read wrong,
    // and the whole value is then read in one piece.
    void runsReadInWindowsLikeThePlainReading()
    {
        QByteArray json = "[";
        for (int i = 0; i < 3000; ++i) {
            QByteArray element;
            QList<double> v(24);
            for (int k = 0; k < v.size(); ++k)
                v[k] = std::sin(i * 0.7 + k) * 1e-2;
            QVERIFY(EmbeddingJson::appendElement(element, QStringLiteral("ID-%1").arg(i), v.constData(), v.size(),
                                                 QStringLiteral("doc %1").arg(i),
                                                 Timestamp::fromUnixSeconds(1.7e9 + i)));
            if (i % 7 == 3)
                element.insert(element.size() - 1,
                               ",\"extra\":[{\"a\":1},{\"id\":2,\"more\":\"" + QByteArray(300, 'x') + "\"}]");
            json += (i ? "," : "") + element;
        }
        json += "]";
        const QList<EmbeddingData> plain = readPlainly(json);
        QCOMPARE(plain.size(), 3000);
        const char* begin = json.constData() + 1;
        const char* end = json.constData() + json.size() - 1;
        bool someFailed = false;
        for (const qsizetype window : {qsizetype(2000), qsizetype(4096), qsizetype(50000), json.size()}) {
            StoredEmbeddings read;
            qsizetype n = 0;
            if (EmbeddingJson::detail::readRunInWindows(begin, end, &read, &n, window)) {
                QCOMPARE(n, 3000);
                compareLists(read.toList(), plain);
            } else {
                QVERIFY(window < json.size());
                someFailed = true;
            }
            qsizetype counted = 0;
            if (EmbeddingJson::detail::readRunInWindows(begin, end, nullptr, &counted, window))
                QCOMPARE(counted, 3000);
        }
        QVERIFY(someFailed); // a window was cut inside an element
        const auto decoded = EmbeddingJson::decode(json);
        QVERIFY(decoded.has_value());
        compareLists(decoded->toList(), plain);
    }

    // Memory runs out in a window's slice while the windows after it are being read: the read
    // throws it once the items that started have ended (the store reports the failed load),
    // and nothing of the windows is touched after that (a sanitizer build sees any touch).
    void aWindowThatFailsEndsTheReadOnceStartedItemsHave_data()
    {
        QTest::addColumn<bool>("fromAFile");
        QTest::addColumn<int>("failing"); // the item that fails, counted from 1; 0 for every one
        for (const bool fromAFile : {true, false}) {
            const char* where = fromAFile ? "from a file" : "in memory";
            QTest::addRow("%s, the first window", where) << fromAFile << 1;
            QTest::addRow("%s, a later window", where) << fromAFile << 20;
            QTest::addRow("%s, every window", where) << fromAFile << 0;
        }
    }
    void aWindowThatFailsEndsTheReadOnceStartedItemsHave()
    {
        QFETCH(bool, fromAFile);
        QFETCH(int, failing);
        QList<EmbeddingData> list;
        for (int i = 0; i < 2000; ++i)
            list.append({QStringLiteral("ID-%1").arg(i), QList<double>(16, std::sin(i) * 1e-2),
                         QStringLiteral("doc %1").arg(i), Timestamp::fromUnixSeconds(1.7e9 + i)});
        const QByteArray json = *EmbeddingJson::encode(list);
        constexpr qsizetype kWindow = 4096;
        QVERIFY(json.size() > 50 * kWindow);
        QTemporaryDir dir;
        const QString path = dir.filePath("value");
        QVERIFY(writeBytes(path, json));
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
        QVERIFY(fd >= 0);
        const auto closeFile = qScopeGuard([fd] { ::close(fd); });
        const auto read = [&]() -> QList<EmbeddingData> {
            if (fromAFile)
                return EmbeddingJson::readFile(fd, json.size(), true, kWindow).elements.toList();
            StoredEmbeddings elements;
            qsizetype n = 0;
            EmbeddingJson::detail::readRunInWindows(json.constData() + 1, json.constData() + json.size() - 1, &elements,
                                                    &n, kWindow);
            return elements.toList();
        };
        {
            std::atomic<int> items{0};
            EmbeddingThreads::setItemFault([&items, failing](qsizetype) {
                if (const int n = ++items; failing == 0 || n == failing)
                    throw std::bad_alloc();
            });
            const auto noFault = qScopeGuard([] { EmbeddingThreads::setItemFault({}); });
            QVERIFY_THROWS_EXCEPTION(std::bad_alloc, read());
        }
        compareLists(read(), list);
    }
};

QTEST_GUILESS_MAIN(TestEmbeddingStoreSlices)
#include "tst_embedding_store_slices.moc"
