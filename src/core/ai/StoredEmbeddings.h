#pragma once

#include <QByteArray>
#include <QByteArrayView>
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
// Identifiers and documents are kept as UTF-8 in a few large blocks too and become texts
// only when asked for (a search result), so that a store of many elements costs a few
// allocations, not several per element.
//
// A copy shares the vectors, texts and what is kept of each element with the original, none
// of which changes once stored (each copy appends into memory of its own), so it costs a few
// hundred pointers whatever the size, and may be read on another thread while the original
// goes on.
class StoredEmbeddings {
public:
    StoredEmbeddings() = default;
    StoredEmbeddings(const StoredEmbeddings& other);
    StoredEmbeddings& operator=(const StoredEmbeddings& other);
    StoredEmbeddings(StoredEmbeddings&&) noexcept = default;
    StoredEmbeddings& operator=(StoredEmbeddings&&) noexcept = default;

    qsizetype size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }

    const double* vector(qsizetype i) const { return entry(i).vector; }
    qsizetype dimension(qsizetype i) const { return entry(i).dimension; }
    // sqrt of the sum of the squares, added from the first element to the last.
    double norm(qsizetype i) const { return entry(i).norm; }
    QString id(qsizetype i) const { return QString::fromUtf8(utf8Id(i)); }
    QString text(qsizetype i) const { return QString::fromUtf8(utf8Text(i)); }
    QByteArrayView utf8Id(qsizetype i) const { return view(entry(i).id); }
    QByteArrayView utf8Text(qsizetype i) const { return view(entry(i).text); }
    Timestamp timestamp(qsizetype i) const { return entry(i).stamp; }

    EmbeddingData at(qsizetype i) const;
    QList<EmbeddingData> toList() const;
    static StoredEmbeddings fromList(const QList<EmbeddingData>& list);

    // Room for this many more values in the current block (no memory is touched).
    void reserveValues(qsizetype values);

    // Memory that the vectors of several stores filled side by side (the slices of one read,
    // each on a thread of its own) are taken from: runs of a fraction of a large page each,
    // cut from a few large blocks, so that a store that holds few vectors does not leave most
    // of a large page resident and unused at its end. Safe to use from several threads.
    class SharedValues;
    static std::shared_ptr<SharedValues> shareValues();
    // The vectors appended from now on take their memory from `values`.
    void takeValuesFrom(std::shared_ptr<SharedValues> values);
    void append(const QString& id, const double* vector, qsizetype dimension, QByteArrayView utf8Text,
                Timestamp timestamp);
    void appendUtf8(QByteArrayView utf8Id, const double* vector, qsizetype dimension, QByteArrayView utf8Text,
                    Timestamp timestamp);
    void append(const EmbeddingData& data);
    // Moves all of `other`'s elements to the end.
    void appendAll(StoredEmbeddings&& other);
    void clear();

    // Where an element's identifier or document lies in a block of UTF-8 bytes.
    struct Span {
        qint64 offset = 0;
        qint32 length = 0;
        qint32 block = 0;
    };
    // Elements whose vectors lie one after another in `values` (the dimensions tell where each
    // ends), with their norms, and whose identifiers and documents lie at the spans given in
    // `strings` (of `stringBytes` bytes; their `block` is ignored); every list holds one entry
    // per element, and the dimensions add up to `valueCount`.
    static StoredEmbeddings adopt(std::shared_ptr<double[]> values, qsizetype valueCount,
                                  std::vector<qsizetype> dimensions, std::vector<double> norms,
                                  std::shared_ptr<char[]> strings, qsizetype stringBytes, std::vector<Span> ids,
                                  std::vector<Span> texts, std::vector<Timestamp> stamps);

    // Memory for `count` values that is about to be written whole: taken in large pages where
    // the system offers them. Pages become resident as they are written, so writers on
    // several threads fault them in side by side.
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
    struct CharBlock {
        std::shared_ptr<char[]> data;
        qsizetype capacity = 0;
        qsizetype used = 0;
    };
    // What is kept of one element.
    struct Entry {
        const double* vector = nullptr;
        qsizetype dimension = 0;
        double norm = 0.0;
        Span id;
        Span text;
        Timestamp stamp;
    };
    // The entries lie in chunks of a fixed size that never move, so that copies share them.
    static constexpr int kChunkShift = 12;
    static constexpr qsizetype kChunkEntries = qsizetype(1) << kChunkShift;
    const Entry& entry(qsizetype i) const
    {
        return m_chunks[size_t(i >> kChunkShift)][size_t(i & (kChunkEntries - 1))];
    }
    void push(const Entry& entry);
    double* allocate(qsizetype n);
    Span store(QByteArrayView bytes);
    QByteArrayView view(const Span& span) const
    {
        return QByteArrayView(m_charBlocks[size_t(span.block)].data.get() + span.offset, span.length);
    }

    std::vector<Block> m_blocks;
    std::vector<CharBlock> m_charBlocks;
    std::vector<std::shared_ptr<Entry[]>> m_chunks;
    qsizetype m_size = 0;
    // The last chunk is shared with the store this one was copied from, which goes on
    // filling it: this one appends into a chunk of its own.
    bool m_lastChunkShared = false;
    qsizetype m_valueCount = 0;
    std::shared_ptr<SharedValues> m_shared;
};

} // namespace quorvi
