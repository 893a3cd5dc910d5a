#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>
#include <vector>

#include "core/models/EmbeddingData.h"

namespace quorvi {

// The embedding store decoded in memory: the vectors in a few large contiguous blocks, each
// with its Euclidean norm worked out once, beside the identifiers, documents (UTF-8) and
// visit times. Elements keep their stored order; a vector never moves once stored.
//
// The values are doubles, as the JSON's numbers are: every stored number reads back exactly
// and every score is what it would be on the stored numbers.
//
// A copy shares the vectors with the original, which are never changed once stored (each
// copy appends into memory of its own), so it is cheap and may be read on another thread
// while the original goes on.
class StoredEmbeddings {
public:
    StoredEmbeddings() = default;
    StoredEmbeddings(const StoredEmbeddings& other);
    StoredEmbeddings& operator=(const StoredEmbeddings& other);
    StoredEmbeddings(StoredEmbeddings&&) noexcept = default;
    StoredEmbeddings& operator=(StoredEmbeddings&&) noexcept = default;

    qsizetype size() const { return qsizetype(m_stamps.size()); }
    bool isEmpty() const { return m_stamps.empty(); }

    const double* vector(qsizetype i) const { return m_vectors[size_t(i)]; }
    qsizetype dimension(qsizetype i) const { return m_dimensions[size_t(i)]; }
    // sqrt of the sum of the squares, added from the first element to the last.
    double norm(qsizetype i) const { return m_norms[size_t(i)]; }
    const QString& id(qsizetype i) const { return m_ids[i]; }
    QString text(qsizetype i) const { return QString::fromUtf8(m_texts[i]); }
    const QByteArray& utf8Text(qsizetype i) const { return m_texts[i]; }
    Timestamp timestamp(qsizetype i) const { return m_stamps[size_t(i)]; }

    EmbeddingData at(qsizetype i) const;
    QList<EmbeddingData> toList() const;

    // Room for this many more values in the current block (no memory is touched).
    void reserveValues(qsizetype values);
    void append(const QString& id, const double* vector, qsizetype dimension, const QByteArray& utf8Text,
                Timestamp timestamp);
    void append(const EmbeddingData& data);
    // Moves all of `other`'s elements to the end.
    void appendAll(StoredEmbeddings&& other);
    void clear();

    // Elements whose vectors lie one after another in `values` (the dimensions tell where each
    // ends), with their norms; every list holds one entry per element, and the dimensions add
    // up to `valueCount`.
    static StoredEmbeddings adopt(std::shared_ptr<double[]> values, qsizetype valueCount,
                                  std::vector<qsizetype> dimensions, std::vector<double> norms, QList<QString> ids,
                                  QList<QByteArray> texts, std::vector<Timestamp> stamps);

    // Memory for `count` values that is about to be written whole: taken in large pages where
    // the system offers them, and made resident at once rather than page by page.
    static std::shared_ptr<double[]> allocateValues(qsizetype count);

    // Bytes held by the vectors (for memory figures).
    qsizetype vectorBytes() const { return m_valueCount * qsizetype(sizeof(double)); }

    static double euclideanNorm(const double* v, qsizetype n);

private:
    struct Block {
        std::shared_ptr<double[]> data;
        qsizetype capacity = 0;
        qsizetype used = 0;
    };
    double* allocate(qsizetype n);

    std::vector<Block> m_blocks;
    std::vector<const double*> m_vectors;
    std::vector<qsizetype> m_dimensions;
    std::vector<double> m_norms;
    QList<QString> m_ids;
    QList<QByteArray> m_texts;
    std::vector<Timestamp> m_stamps;
    qsizetype m_valueCount = 0;
};

} // namespace quorvi
