#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "core/ai/StoredEmbeddings.h"
#include "core/models/EmbeddingData.h"

namespace quorvi {

// Finds the stored entries most like a question: narrows them by the first date phrase in
// the question, scores them by cosine similarity against the question's vector and keeps
// the ten best above 0.3, best first (equal scores in stored order).
class SimilaritySearch {
public:
    static constexpr double kThreshold = 0.3;
    static constexpr qsizetype kMaxResults = 10;

    // The date phrases, in the order they are looked for in the lower-cased question.
    enum class DateFilter {
        none,
        today,
        yesterday,
        pastWeek,
        pastMonth,
        recent
    };
    static DateFilter dateFilterFor(const QString& question);

    // The instants a date filter keeps: at or after `from`, before `until`; computed on the
    // local calendar from `now`.
    struct Window {
        std::optional<Timestamp> from;
        std::optional<Timestamp> until;
        bool contains(Timestamp t) const { return (!from || t >= *from) && (!until || t < *until); }
    };
    static Window windowFor(DateFilter filter, Timestamp now);

    // The elements the question's date phrase keeps, in their order (clock's now).
    static QList<EmbeddingData> filterEmbeddingsByQuery(const QList<EmbeddingData>& embeddings, const QString& query);
    // The dot product over the product of the two Euclidean norms, summed from the first
    // element to the last; 0 for vectors of different lengths, not a number when a norm is 0.
    static double cosineSimilarity(const QList<double>& a, const QList<double>& b);

    // The search over the store in memory, positions of the results best first.
    static QList<qsizetype> rank(const StoredEmbeddings& store, const QList<double>& question, const QString& query,
                                 Timestamp now);
    // How many slices the scoring of `values` vector values is cut into: runs of elements of
    // equal count, each scored on one of the store's threads (one: on the calling thread).
    static qsizetype sliceCount(qsizetype values);

    // The same as stored elements.
    static QList<EmbeddingData> search(const StoredEmbeddings& store, const QList<double>& question,
                                       const QString& query, Timestamp now);
};

} // namespace quorvi
