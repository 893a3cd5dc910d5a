#include "core/ai/SimilaritySearch.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

#include "core/ai/EmbeddingThreads.h"
#include "core/platform/Clock.h"

namespace quorvi {

namespace {

// Moves `now` on the local calendar, keeping its microseconds.
Timestamp shifted(Timestamp now, int days, int months)
{
    const QDateTime local = now.toLocalDateTime();
    QDateTime moved = months ? local.addMonths(months) : local.addDays(days);
    if (!moved.isValid())
        return now;
    return now.addSeconds(double(moved.toMSecsSinceEpoch() - local.toMSecsSinceEpoch()) / 1000.0);
}

Timestamp startOfLocalDay(const QDate& day)
{
    return Timestamp::fromDateTime(day.startOfDay());
}

// The score of the element at `p`: its products with the question summed from the first
// value to the last.
double scoreOne(const StoredEmbeddings& store, qsizetype p, const double* q, qsizetype dimension, double questionNorm)
{
    if (store.dimension(p) != dimension)
        return 0.0;
    const double* a = store.vector(p);
    double s = 0.0;
    for (qsizetype k = 0; k < dimension; ++k)
        s += q[k] * a[k];
    return s / (questionNorm * store.norm(p));
}

// Scores the elements at positions [begin, end) of `positions` into `scores`.
void scoreRange(const StoredEmbeddings& store, const qsizetype* positions, double* scores, qsizetype count,
                const double* q, qsizetype dimension, double questionNorm)
{
    qsizetype i = 0;
#if defined(__SSE2__)
    // Eight elements at a time, two to a register: each lane adds one element's products in
    // the order of its values, as one at a time would, so every score is the same to the
    // last bit; with sixteen sums under way no add waits for the one before it.
    std::vector<double> twice(size_t(dimension) * 2); // each question value twice over
    for (qsizetype k = 0; k < dimension; ++k)
        twice[size_t(2 * k)] = twice[size_t(2 * k + 1)] = q[k];
    for (; i + 8 <= count; i += 8) {
        const double* v[8];
        bool same = true;
        for (int j = 0; j < 8; ++j) {
            same = same && store.dimension(positions[i + j]) == dimension;
            v[j] = store.vector(positions[i + j]);
        }
        if (!same) {
            for (int j = 0; j < 8; ++j)
                scores[i + j] = scoreOne(store, positions[i + j], q, dimension, questionNorm);
            continue;
        }
        __m128d s0 = _mm_setzero_pd(), s1 = _mm_setzero_pd(), s2 = _mm_setzero_pd(), s3 = _mm_setzero_pd();
        const auto add = [](__m128d& s, __m128d q0, __m128d q1, const double* a, const double* b, qsizetype k) {
            const __m128d x = _mm_loadu_pd(a + k);
            const __m128d y = _mm_loadu_pd(b + k);
            s = _mm_add_pd(s, _mm_mul_pd(q0, _mm_unpacklo_pd(x, y)));
            s = _mm_add_pd(s, _mm_mul_pd(q1, _mm_unpackhi_pd(x, y)));
        };
        qsizetype k = 0;
        for (; k + 2 <= dimension; k += 2) {
            if ((k & 7) == 0) {
                // Eight streams at once are more than the hardware's own look-ahead keeps up
                // with: ask for each one's values half a kilobyte ahead (a hint only, never
                // a fault, also past an element's end).
                for (const double* p : v)
                    _mm_prefetch(reinterpret_cast<const char*>(p + k + 64), _MM_HINT_T0);
            }
            const __m128d q0 = _mm_loadu_pd(twice.data() + 2 * k);
            const __m128d q1 = _mm_loadu_pd(twice.data() + 2 * k + 2);
            add(s0, q0, q1, v[0], v[1], k);
            add(s1, q0, q1, v[2], v[3], k);
            add(s2, q0, q1, v[4], v[5], k);
            add(s3, q0, q1, v[6], v[7], k);
        }
        if (k < dimension) {
            const __m128d q0 = _mm_set1_pd(q[k]);
            s0 = _mm_add_pd(s0, _mm_mul_pd(q0, _mm_set_pd(v[1][k], v[0][k])));
            s1 = _mm_add_pd(s1, _mm_mul_pd(q0, _mm_set_pd(v[3][k], v[2][k])));
            s2 = _mm_add_pd(s2, _mm_mul_pd(q0, _mm_set_pd(v[5][k], v[4][k])));
            s3 = _mm_add_pd(s3, _mm_mul_pd(q0, _mm_set_pd(v[7][k], v[6][k])));
        }
        double sums[8];
        _mm_storeu_pd(sums, s0);
        _mm_storeu_pd(sums + 2, s1);
        _mm_storeu_pd(sums + 4, s2);
        _mm_storeu_pd(sums + 6, s3);
        for (int j = 0; j < 8; ++j)
            scores[i + j] = sums[j] / (questionNorm * store.norm(positions[i + j]));
    }
#else
    // Four elements at a time, each summed in its own order: the same result as one at a
    // time, without waiting on one sum.
    for (; i + 4 <= count; i += 4) {
        const qsizetype p0 = positions[i], p1 = positions[i + 1], p2 = positions[i + 2], p3 = positions[i + 3];
        if (store.dimension(p0) != dimension || store.dimension(p1) != dimension || store.dimension(p2) != dimension
            || store.dimension(p3) != dimension)
            break;
        const double* a = store.vector(p0);
        const double* b = store.vector(p1);
        const double* c = store.vector(p2);
        const double* d = store.vector(p3);
        double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
        for (qsizetype k = 0; k < dimension; ++k) {
            s0 += q[k] * a[k];
            s1 += q[k] * b[k];
            s2 += q[k] * c[k];
            s3 += q[k] * d[k];
        }
        scores[i] = s0 / (questionNorm * store.norm(p0));
        scores[i + 1] = s1 / (questionNorm * store.norm(p1));
        scores[i + 2] = s2 / (questionNorm * store.norm(p2));
        scores[i + 3] = s3 / (questionNorm * store.norm(p3));
    }
#endif
    for (; i < count; ++i)
        scores[i] = scoreOne(store, positions[i], q, dimension, questionNorm);
}

} // namespace

SimilaritySearch::DateFilter SimilaritySearch::dateFilterFor(const QString& question)
{
    const QString q = question.toLower();
    auto has = [&q](const char* phrase) { return q.contains(QLatin1String(phrase)); };
    if (has("today") || has("this day"))
        return DateFilter::today;
    if (has("yesterday"))
        return DateFilter::yesterday;
    if (has("this week") || has("past week"))
        return DateFilter::pastWeek;
    if (has("this month") || has("past month"))
        return DateFilter::pastMonth;
    if (has("recent") || has("lately"))
        return DateFilter::recent;
    return DateFilter::none;
}

SimilaritySearch::Window SimilaritySearch::windowFor(DateFilter filter, Timestamp now)
{
    switch (filter) {
    case DateFilter::none: return {};
    case DateFilter::today: {
        const QDate day = now.toLocalDateTime().date();
        return {startOfLocalDay(day), startOfLocalDay(day.addDays(1))};
    }
    case DateFilter::yesterday: {
        const QDate day = shifted(now, -1, 0).toLocalDateTime().date();
        return {startOfLocalDay(day), startOfLocalDay(day.addDays(1))};
    }
    case DateFilter::pastWeek: return {shifted(now, -7, 0), std::nullopt};
    case DateFilter::pastMonth: return {shifted(now, 0, -1), std::nullopt};
    case DateFilter::recent: return {shifted(now, -3, 0), std::nullopt};
    }
    return {};
}

QList<EmbeddingData> SimilaritySearch::filterEmbeddingsByQuery(const QList<EmbeddingData>& embeddings,
                                                               const QString& query)
{
    const Window window = windowFor(dateFilterFor(query), platform::Clock::current());
    QList<EmbeddingData> kept;
    for (const EmbeddingData& e : embeddings) {
        if (window.contains(e.timestamp))
            kept.append(e);
    }
    return kept;
}

double SimilaritySearch::cosineSimilarity(const QList<double>& a, const QList<double>& b)
{
    if (a.size() != b.size())
        return 0.0;
    double dot = 0.0;
    for (qsizetype i = 0; i < a.size(); ++i)
        dot += a[i] * b[i];
    const double normA = StoredEmbeddings::euclideanNorm(a.constData(), a.size());
    const double normB = StoredEmbeddings::euclideanNorm(b.constData(), b.size());
    return dot / (normA * normB);
}

QList<qsizetype> SimilaritySearch::rank(const StoredEmbeddings& store, const QList<double>& question,
                                        const QString& query, Timestamp now)
{
    const Window window = windowFor(dateFilterFor(query), now);
    std::vector<qsizetype> positions;
    positions.reserve(size_t(store.size()));
    for (qsizetype i = 0; i < store.size(); ++i) {
        if (window.contains(store.timestamp(i)))
            positions.push_back(i);
    }
    if (positions.empty())
        return {};

    const qsizetype dimension = question.size();
    const double questionNorm = StoredEmbeddings::euclideanNorm(question.constData(), dimension);
    std::vector<double> scores(positions.size());
    const qsizetype total = qsizetype(positions.size());
    // Large stores are scored in one slice per thread, each a run of elements; the GUI
    // thread waits, so nothing changes the store meanwhile. Each score is worked out alone,
    // so the slicing never changes one.
    const qsizetype slices = sliceCount(total * std::max<qsizetype>(dimension, 1));
    if (slices < 2) {
        scoreRange(store, positions.data(), scores.data(), total, question.constData(), dimension, questionNorm);
    } else {
        const qsizetype perSlice = (total + slices - 1) / slices;
        EmbeddingThreads::forEach((total + perSlice - 1) / perSlice, [&](qsizetype slice) {
            const qsizetype begin = slice * perSlice;
            const qsizetype n = std::min(perSlice, total - begin);
            scoreRange(store, positions.data() + begin, scores.data() + begin, n, question.constData(), dimension,
                       questionNorm);
        });
    }

    std::vector<qsizetype> kept; // indices into positions
    for (qsizetype i = 0; i < total; ++i) {
        if (scores[size_t(i)] > kThreshold) // a score that is not a number never passes
            kept.push_back(i);
    }
    std::stable_sort(kept.begin(), kept.end(),
                     [&scores](qsizetype a, qsizetype b) { return scores[size_t(a)] > scores[size_t(b)]; });
    QList<qsizetype> best;
    for (qsizetype i = 0; i < qsizetype(kept.size()) && i < kMaxResults; ++i)
        best.append(positions[size_t(kept[size_t(i)])]);
    return best;
}

qsizetype SimilaritySearch::sliceCount(qsizetype values)
{
    constexpr qsizetype kSliceValues = qsizetype(1024) * 768; // less is not worth a thread
    return std::max<qsizetype>(1, std::min<qsizetype>(EmbeddingThreads::count(), values / kSliceValues));
}

QList<EmbeddingData> SimilaritySearch::search(const StoredEmbeddings& store, const QList<double>& question,
                                              const QString& query, Timestamp now)
{
    QList<EmbeddingData> results;
    for (qsizetype p : rank(store, question, query, now))
        results.append(store.at(p));
    return results;
}

} // namespace quorvi
