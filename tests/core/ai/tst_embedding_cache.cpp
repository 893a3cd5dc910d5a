#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QTest>
#include <cmath>
#include <fcntl.h>
#include <limits>
#include <optional>
#include <unistd.h>

#include "EmbeddingStoreTestSupport.h"
#include "core/ai/EmbeddingCache.h"
#include "core/ai/EmbeddingJson.h"
#include "core/ai/EmbeddingStore.h"
#include "fakes/TestEnvironment.h"

using namespace quorvi;
using namespace quorvi::testing;

namespace {

// `count` elements of `dimension` values whose first value is 1000 + their index, with the
// document "<word> <index>" (the index in three digits).
QList<EmbeddingData> numbered(int count, int dimension, const QString& word)
{
    QList<EmbeddingData> list;
    for (int i = 0; i < count; ++i) {
        QList<double> embedding{1000.0 + i};
        for (int k = 1; k < dimension; ++k)
            embedding.append(std::sqrt(double(i * dimension + k + 2)));
        list.append({QStringLiteral("ID-%1").arg(i), embedding,
                     QStringLiteral("%1 %2").arg(word).arg(i, 3, 10, QChar('0')), Timestamp::fromUnixSeconds(1e9 + i)});
    }
    return list;
}

QString storePath(TestEnvironment& env)
{
    return env.defaults().dataFilePath(EmbeddingStore::kKey);
}

// A start that reads the store once: it leaves the decoded cache, written by the time the
// store is gone.
void readOnce(TestEnvironment& env)
{
    EmbeddingStore store(env.defaults());
    store.elements();
}

// What the cache beside the value gives for it as it is now.
std::optional<EmbeddingCache::Covered> cachedFor(const QString& json)
{
    const int fd = ::open(QFile::encodeName(json).constData(), O_RDONLY);
    if (fd < 0)
        return std::nullopt;
    auto covered = EmbeddingCache::read(EmbeddingCache::pathFor(json), fd, QFileInfo(json).size());
    ::close(fd);
    return covered;
}

EmbeddingCache::Header headerOf(const QString& cache)
{
    EmbeddingCache::Header h{};
    QFile file(cache);
    if (file.open(QIODevice::ReadOnly))
        file.read(reinterpret_cast<char*>(&h), sizeof h);
    return h;
}

// Writes the header with the fingerprint that makes it whole.
bool putHeader(const QString& cache, EmbeddingCache::Header h)
{
    h.headerHash = EmbeddingCache::headerHash(h);
    QFile file(cache);
    return file.open(QIODevice::ReadWrite)
        && file.write(reinterpret_cast<const char*>(&h), sizeof h) == qint64(sizeof h);
}

} // namespace

// The decoded cache beside the stored value is used only where it is right, and a start
// with any cache reads what the value holds.
class TestEmbeddingCache : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A header whose fingerprint matches but whose counts no file of its size can hold is
    // refused before anything is set aside for them; a start with it reads the JSON, answers,
    // and leaves a right cache.
    void countsTheFileCannotHoldAreRefused_data()
    {
        QTest::addColumn<QString>("forged");
        QTest::newRow("2^40 elements") << "count 2^40";
        QTest::newRow("the largest count") << "count max";
        QTest::newRow("one element more than the records hold") << "count past the records";
        QTest::newRow("2^40 values") << "values 2^40";
        QTest::newRow("2^40 bytes of identifiers and documents") << "meta 2^40";
        QTest::newRow("a covered part longer than the value") << "covered past the value";
    }
    void countsTheFileCannotHoldAreRefused()
    {
        QFETCH(QString, forged);
        TestEnvironment env;
        const QString path = storePath(env);
        const QString cache = EmbeddingCache::pathFor(path);
        const QList<EmbeddingData> list = numbered(20, 4, QStringLiteral("text"));
        QVERIFY(env.defaults().setDataValue(EmbeddingStore::kKey, *EmbeddingJson::encode(list)));
        readOnce(env);
        QVERIFY(cachedFor(path).has_value());

        EmbeddingCache::Header h = headerOf(cache);
        if (forged == "count 2^40")
            h.count = qint64(1) << 40;
        else if (forged == "count max")
            h.count = std::numeric_limits<qint64>::max();
        else if (forged == "count past the records")
            h.count = h.metaBytes / (8 + 8 + 8 + 4 + 4) + 1;
        else if (forged == "values 2^40")
            h.valueCount = qint64(1) << 40;
        else if (forged == "meta 2^40")
            h.metaBytes = qint64(1) << 40;
        else if (forged == "covered past the value")
            h.coveredLength = QFileInfo(path).size() + 1;
        QVERIFY(putHeader(cache, h));
        QVERIFY(!cachedFor(path).has_value());

        {
            EmbeddingStore store(env.defaults());
            QObject context;
            bool loaded = false;
            store.whenLoaded(&context, [&loaded] { loaded = true; });
            QTRY_VERIFY(loaded);
            compareLists(store.getStoredEmbeddings(), list);
        } // and the store goes away as usual
        const auto rebuilt = cachedFor(path);
        QVERIFY(rebuilt.has_value());
        compareLists(rebuilt->elements.toList(), list);
        QVERIFY(env.printed().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestEmbeddingCache)
#include "tst_embedding_cache.moc"
