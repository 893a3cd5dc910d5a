#include "core/ai/StoredEmbeddings.h"

#include <QMutex>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/platform/LargePages.h"

namespace quorvi {

namespace {
// Values per block when a block fills up: about 1,300 vectors of 768 values.
constexpr qsizetype kBlockValues = qsizetype(1) << 20;
// Bytes per block of identifiers and documents.
constexpr qsizetype kCharBlockBytes = qsizetype(1) << 20;
// Shared values: large blocks of 32 MiB, handed out in runs of 128 KiB (21 vectors of 768).
constexpr qsizetype kSharedBlockValues = qsizetype(4) << 20;
constexpr qsizetype kSharedRunValues = qsizetype(16) << 10;

// Memory for `count` values. Large blocks are mapped directly and asked for huge pages, so
// that first writes fault a few large pages instead of many small ones. Pages become resident
// as they are first written, by whichever thread writes them: nothing holds the process's
// memory map for the whole block at once.
std::shared_ptr<double[]> valueMemory(qsizetype count)
{
    const size_t bytes = size_t(std::max<qsizetype>(count, 1)) * sizeof(double);
    if (bytes >= (size_t(4) << 20)) {
        if (void* p = platform::mapLargePages(bytes))
            return std::shared_ptr<double[]>(static_cast<double*>(p),
                                             [bytes](double* q) { platform::unmapLargePages(q, bytes); });
    }
    return std::shared_ptr<double[]>(new double[bytes / sizeof(double)]);
}
} // namespace

class StoredEmbeddings::SharedValues {
public:
    // A run of at least `count` values: a block that shares the memory of a larger one.
    Block take(qsizetype count)
    {
        const qsizetype n = std::max(count, kSharedRunValues);
        QMutexLocker lock(&m_mutex);
        if (m_capacity - m_used < n) {
            m_capacity = std::max(n, kSharedBlockValues);
            m_used = 0;
            m_data = valueMemory(m_capacity);
        }
        Block run;
        run.data = std::shared_ptr<double[]>(m_data, m_data.get() + m_used);
        run.capacity = n;
        m_used += n;
        return run;
    }

private:
    QMutex m_mutex;
    std::shared_ptr<double[]> m_data;
    qsizetype m_capacity = 0;
    qsizetype m_used = 0;
};

std::shared_ptr<StoredEmbeddings::SharedValues> StoredEmbeddings::shareValues()
{
    return std::make_shared<SharedValues>();
}

void StoredEmbeddings::takeValuesFrom(std::shared_ptr<SharedValues> values)
{
    m_shared = std::move(values);
}

StoredEmbeddings::StoredEmbeddings(const StoredEmbeddings& other)
    : m_blocks(other.m_blocks)
    , m_charBlocks(other.m_charBlocks)
    , m_chunks(other.m_chunks)
    , m_size(other.m_size)
    , m_lastChunkShared((other.m_size & (kChunkEntries - 1)) != 0)
    , m_valueCount(other.m_valueCount)
{
    // The blocks and chunks are shared: this copy appends into ones of its own.
    for (Block& block : m_blocks)
        block.capacity = block.used;
    for (CharBlock& block : m_charBlocks)
        block.capacity = block.used;
}

StoredEmbeddings& StoredEmbeddings::operator=(const StoredEmbeddings& other)
{
    if (this != &other)
        *this = StoredEmbeddings(other);
    return *this;
}

std::shared_ptr<double[]> StoredEmbeddings::allocateValues(qsizetype count)
{
    return valueMemory(count);
}

EmbeddingData StoredEmbeddings::at(qsizetype i) const
{
    EmbeddingData d;
    d.id = id(i);
    const double* v = vector(i);
    d.embedding = QList<double>(v, v + dimension(i));
    d.text = text(i);
    d.timestamp = timestamp(i);
    return d;
}

QList<EmbeddingData> StoredEmbeddings::toList() const
{
    QList<EmbeddingData> out;
    out.reserve(size());
    for (qsizetype i = 0; i < size(); ++i)
        out.append(at(i));
    return out;
}

StoredEmbeddings StoredEmbeddings::fromList(const QList<EmbeddingData>& list)
{
    StoredEmbeddings out;
    qsizetype values = 0;
    for (const EmbeddingData& d : list)
        values += d.embedding.size();
    out.reserveValues(values);
    for (const EmbeddingData& d : list)
        out.append(d);
    return out;
}

void StoredEmbeddings::reserveValues(qsizetype values)
{
    if (!m_blocks.empty() && m_blocks.back().capacity - m_blocks.back().used >= values)
        return;
    if (m_shared) {
        m_blocks.push_back(m_shared->take(std::max<qsizetype>(values, 1)));
        return;
    }
    Block block;
    block.capacity = std::max<qsizetype>(values, 1);
    // Only the pages written to become resident.
    block.data = valueMemory(block.capacity);
    m_blocks.push_back(std::move(block));
}

double* StoredEmbeddings::allocate(qsizetype n)
{
    if (m_blocks.empty() || m_blocks.back().capacity - m_blocks.back().used < n)
        reserveValues(m_shared ? n : std::max(n, kBlockValues));
    Block& block = m_blocks.back();
    double* out = block.data.get() + block.used;
    block.used += n;
    return out;
}

StoredEmbeddings::Span StoredEmbeddings::store(QByteArrayView bytes)
{
    const qsizetype n = bytes.size();
    if (m_charBlocks.empty() || m_charBlocks.back().capacity - m_charBlocks.back().used < n) {
        CharBlock block;
        block.capacity = std::max(n, kCharBlockBytes);
        block.data.reset(new char[size_t(block.capacity)]);
        m_charBlocks.push_back(std::move(block));
    }
    CharBlock& block = m_charBlocks.back();
    if (n > 0)
        std::memcpy(block.data.get() + block.used, bytes.data(), size_t(n));
    const Span span{block.used, qint32(n), qint32(m_charBlocks.size() - 1)};
    block.used += n;
    return span;
}

void StoredEmbeddings::append(const QString& id, const double* vector, qsizetype dimension, QByteArrayView utf8Text,
                              Timestamp timestamp)
{
    appendUtf8(QByteArrayView(id.toUtf8()), vector, dimension, utf8Text, timestamp);
}

void StoredEmbeddings::appendUtf8(QByteArrayView utf8Id, const double* vector, qsizetype dimension,
                                  QByteArrayView utf8Text, Timestamp timestamp)
{
    double* target = allocate(dimension);
    if (dimension > 0)
        std::memcpy(target, vector, size_t(dimension) * sizeof(double));
    Entry e;
    e.vector = target;
    e.dimension = dimension;
    e.norm = euclideanNorm(vector, dimension);
    e.id = store(utf8Id);
    e.text = store(utf8Text);
    e.stamp = timestamp;
    push(e);
    m_valueCount += dimension;
}

void StoredEmbeddings::push(const Entry& entry)
{
    const qsizetype at = m_size & (kChunkEntries - 1);
    if (at == 0) {
        m_chunks.emplace_back(new Entry[size_t(kChunkEntries)]);
    } else if (m_lastChunkShared) {
        // The entries so far into a chunk of this store's own.
        std::shared_ptr<Entry[]> own(new Entry[size_t(kChunkEntries)]);
        std::copy(m_chunks.back().get(), m_chunks.back().get() + at, own.get());
        m_chunks.back() = std::move(own);
    }
    m_lastChunkShared = false;
    m_chunks.back()[size_t(at)] = entry;
    ++m_size;
}

void StoredEmbeddings::append(const EmbeddingData& data)
{
    append(data.id, data.embedding.constData(), data.embedding.size(), data.text.toUtf8(), data.timestamp);
}

void StoredEmbeddings::appendAll(StoredEmbeddings&& other)
{
    if (other.isEmpty())
        return;
    if (isEmpty()) {
        // Appends go on taking their memory where they did.
        std::shared_ptr<SharedValues> shared = std::move(m_shared);
        *this = std::move(other);
        m_shared = std::move(shared);
        return;
    }
    // Blocks move without moving their values, so the vector pointers stay valid. The last
    // block stays the one appends go to.
    std::vector<Block> blocks = std::move(other.m_blocks);
    if (!m_blocks.empty()) {
        Block tail = std::move(m_blocks.back());
        m_blocks.pop_back();
        for (Block& b : blocks)
            m_blocks.push_back(std::move(b));
        m_blocks.push_back(std::move(tail));
    } else {
        m_blocks = std::move(blocks);
    }
    // The other's text blocks come after this one's; appends go to a new block.
    const qint32 base = qint32(m_charBlocks.size());
    for (CharBlock& block : m_charBlocks)
        block.capacity = block.used;
    for (CharBlock& block : other.m_charBlocks)
        m_charBlocks.push_back(std::move(block));
    for (qsizetype i = 0; i < other.size(); ++i) {
        Entry e = other.entry(i);
        e.id.block += base;
        e.text.block += base;
        push(e);
    }
    m_valueCount += other.m_valueCount;
    other.clear();
}

StoredEmbeddings StoredEmbeddings::adopt(std::shared_ptr<double[]> values, qsizetype valueCount,
                                         std::vector<qsizetype> dimensions, std::vector<double> norms,
                                         std::shared_ptr<char[]> strings, qsizetype stringBytes, std::vector<Span> ids,
                                         std::vector<Span> texts, std::vector<Timestamp> stamps)
{
    StoredEmbeddings out;
    const double* next = values.get();
    out.m_chunks.reserve((dimensions.size() + size_t(kChunkEntries) - 1) / size_t(kChunkEntries));
    for (size_t i = 0; i < dimensions.size(); ++i) {
        Entry e;
        e.vector = next;
        e.dimension = dimensions[i];
        e.norm = norms[i];
        e.id = ids[i];
        e.id.block = 0;
        e.text = texts[i];
        e.text.block = 0;
        e.stamp = stamps[i];
        out.push(e);
        next += dimensions[i];
    }
    Block block;
    block.data = std::move(values);
    block.capacity = valueCount;
    block.used = valueCount;
    out.m_blocks.push_back(std::move(block));
    CharBlock chars;
    chars.data = std::move(strings);
    chars.capacity = stringBytes;
    chars.used = stringBytes;
    out.m_charBlocks.push_back(std::move(chars));
    out.m_valueCount = valueCount;
    return out;
}

void StoredEmbeddings::clear()
{
    *this = StoredEmbeddings();
}

double StoredEmbeddings::euclideanNorm(const double* v, qsizetype n)
{
    double sum = 0.0;
    for (qsizetype i = 0; i < n; ++i)
        sum += v[i] * v[i];
    return std::sqrt(sum);
}

} // namespace quorvi
