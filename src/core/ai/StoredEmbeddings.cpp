#include "core/ai/StoredEmbeddings.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quorvi {

namespace {
// Values per block when a block fills up: about 1,300 vectors of 768 values.
constexpr qsizetype kBlockValues = qsizetype(1) << 20;
} // namespace

StoredEmbeddings::StoredEmbeddings(const StoredEmbeddings& other)
{
    *this = other;
}

StoredEmbeddings& StoredEmbeddings::operator=(const StoredEmbeddings& other)
{
    if (this == &other)
        return *this;
    StoredEmbeddings copy;
    copy.reserveValues(other.m_valueCount);
    for (qsizetype i = 0; i < other.size(); ++i)
        copy.append(other.id(i), other.vector(i), other.dimension(i), other.m_texts[i], other.timestamp(i));
    *this = std::move(copy);
    return *this;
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

void StoredEmbeddings::reserveValues(qsizetype values)
{
    if (!m_blocks.empty() && m_blocks.back().capacity - m_blocks.back().used >= values)
        return;
    Block block;
    block.capacity = std::max<qsizetype>(values, 1);
    // Only the pages written to become resident.
    block.data.reset(new double[size_t(block.capacity)]);
    m_blocks.push_back(std::move(block));
}

double* StoredEmbeddings::allocate(qsizetype n)
{
    if (m_blocks.empty() || m_blocks.back().capacity - m_blocks.back().used < n)
        reserveValues(std::max(n, kBlockValues));
    Block& block = m_blocks.back();
    double* out = block.data.get() + block.used;
    block.used += n;
    return out;
}

void StoredEmbeddings::append(const QString& id, const double* vector, qsizetype dimension, const QByteArray& utf8Text,
                              Timestamp timestamp)
{
    double* target = allocate(dimension);
    if (dimension > 0)
        std::memcpy(target, vector, size_t(dimension) * sizeof(double));
    m_vectors.push_back(target);
    m_dimensions.push_back(dimension);
    m_norms.push_back(euclideanNorm(vector, dimension));
    m_ids.append(id);
    m_texts.append(utf8Text);
    m_stamps.push_back(timestamp);
    m_valueCount += dimension;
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
        *this = std::move(other);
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
    m_vectors.insert(m_vectors.end(), other.m_vectors.begin(), other.m_vectors.end());
    m_dimensions.insert(m_dimensions.end(), other.m_dimensions.begin(), other.m_dimensions.end());
    m_norms.insert(m_norms.end(), other.m_norms.begin(), other.m_norms.end());
    m_ids.append(std::move(other.m_ids));
    m_texts.append(std::move(other.m_texts));
    m_stamps.insert(m_stamps.end(), other.m_stamps.begin(), other.m_stamps.end());
    m_valueCount += other.m_valueCount;
    other.clear();
}

StoredEmbeddings StoredEmbeddings::adopt(std::unique_ptr<double[]> values, qsizetype valueCount,
                                         std::vector<qsizetype> dimensions, std::vector<double> norms,
                                         QList<QString> ids, QList<QByteArray> texts, std::vector<Timestamp> stamps)
{
    StoredEmbeddings out;
    const double* next = values.get();
    out.m_vectors.reserve(dimensions.size());
    for (const qsizetype d : dimensions) {
        out.m_vectors.push_back(next);
        next += d;
    }
    Block block;
    block.data = std::move(values);
    block.capacity = valueCount;
    block.used = valueCount;
    out.m_blocks.push_back(std::move(block));
    out.m_dimensions = std::move(dimensions);
    out.m_norms = std::move(norms);
    out.m_ids = std::move(ids);
    out.m_texts = std::move(texts);
    out.m_stamps = std::move(stamps);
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
