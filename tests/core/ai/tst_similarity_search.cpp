/*
 * Tests similarity search. It covers the date phrases in a question, how they map to windows on
 * the local (Berlin) calendar, and how the store is filtered by those windows under a FakeClock.
 * It also covers cosine scoring, the 0.3 threshold, stable top-ten ordering, and agreement with a
 * straightforward sequential reference on large and adversarial inputs. The last test runs the
 * search through the engine: AiState gates it, the question is embedded by the fake server, and
 * elements stored while that request is in flight are still searched.
 */
#include <QTest>
#include <algorithm>
#include <cmath>
#include <random>

#include "AiTestSupport.h"
#include "core/ai/EmbeddingStore.h"
#include "core/ai/SimilaritySearch.h"
#include "fakes/FakeClock.h"
#include "fakes/WaitBounds.h"

using namespace quorvi;
using namespace quorvi::testing;

namespace {

// The text is always "doc " plus the id. The default time of 1.8e9 Unix seconds lets tests without
// date phrases ignore time altogether.
EmbeddingData element(const QString& id, const QList<double>& v, Timestamp t = Timestamp::fromUnixSeconds(1.8e9))
{
    return {id, v, QStringLiteral("doc ") + id, t};
}

StoredEmbeddings storeOf(const QList<EmbeddingData>& list)
{
    StoredEmbeddings s;
    for (const EmbeddingData& d : list)
        s.append(d);
    return s;
}

QStringList idsOf(const QList<EmbeddingData>& list)
{
    QStringList ids;
    for (const EmbeddingData& d : list)
        ids << d.id;
    return ids;
}

// The search as first principles put it: filter, score each, keep above 0.3, stable sort, ten.
QStringList literalSearch(const QList<EmbeddingData>& all, const QList<double>& q, const QString& question)
{
    QList<std::pair<double, QString>> scored;
    for (const EmbeddingData& d : SimilaritySearch::filterEmbeddingsByQuery(all, question)) {
        const double s = SimilaritySearch::cosineSimilarity(q, d.embedding);
        if (s > 0.3)
            scored.append({s, d.id});
    }
    std::stable_sort(scored.begin(), scored.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    QStringList ids;
    for (qsizetype i = 0; i < scored.size() && i < 10; ++i)
        ids << scored[i].second;
    return ids;
}

} // namespace

class TestSimilaritySearch : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { useBerlinTimeAndEnglish(); }

    // Matching ignores case and works on substrings: "TODAY" matches, and "recently" matches the
    // recent filter. When both "today" and "yesterday" appear, today wins.
    void datePhrases_data()
    {
        QTest::addColumn<QString>("question");
        QTest::addColumn<int>("filter");
        QTest::newRow("none") << "What did I read about rust?" << int(SimilaritySearch::DateFilter::none);
        QTest::newRow("today wins over yesterday") << "yesterday or TODAY?" << int(SimilaritySearch::DateFilter::today);
        QTest::newRow("this day") << "on this day" << int(SimilaritySearch::DateFilter::today);
        QTest::newRow("yesterday") << "Yesterday's pages" << int(SimilaritySearch::DateFilter::yesterday);
        QTest::newRow("past week") << "the past week" << int(SimilaritySearch::DateFilter::pastWeek);
        QTest::newRow("this month") << "this month" << int(SimilaritySearch::DateFilter::pastMonth);
        QTest::newRow("inside a longer word") << "my recently opened tabs" << int(SimilaritySearch::DateFilter::recent);
        QTest::newRow("lately") << "what have I watched lately" << int(SimilaritySearch::DateFilter::recent);
    }
    void datePhrases()
    {
        QFETCH(QString, question);
        QFETCH(int, filter);
        QCOMPARE(int(SimilaritySearch::dateFilterFor(question)), filter);
    }

    // "Today" begins at local midnight and "yesterday" is the whole previous local day. The other
    // filters set only a lower bound.
    void dateWindowsOnTheLocalCalendar()
    {
        using F = SimilaritySearch::DateFilter;
        // 00:30 local: "today" is the last half hour, "yesterday" the whole previous day.
        const Timestamp halfPast = berlin(2026, 12, 14, 0, 30);
        const auto today = SimilaritySearch::windowFor(F::today, halfPast);
        QVERIFY(today.contains(berlin(2026, 12, 14, 0, 0)));
        QVERIFY(!today.contains(berlin(2026, 12, 13, 23, 59, 59)));
        const auto yesterday = SimilaritySearch::windowFor(F::yesterday, halfPast);
        QVERIFY(yesterday.contains(berlin(2026, 12, 13, 0, 0)));
        QVERIFY(yesterday.contains(berlin(2026, 12, 13, 23, 59, 59)));
        QVERIFY(!yesterday.contains(berlin(2026, 12, 14, 0, 0)));
        QVERIFY(!yesterday.contains(berlin(2026, 12, 12, 23, 59, 59)));
        // A rolling week from a Monday reaches into the previous calendar week; across the
        // change to summer time it keeps the wall-clock time.
        const Timestamp monday = berlin(2026, 3, 30, 12, 0);
        const auto week = SimilaritySearch::windowFor(F::pastWeek, monday);
        QCOMPARE(week.from, std::optional(berlin(2026, 3, 23, 12, 0)));
        QVERIFY(!week.until);
        // One month before 31 March clamps to 28 February, the last day of February in 2026, and
        // keeps 9:15.
        QCOMPARE(SimilaritySearch::windowFor(F::pastMonth, berlin(2026, 3, 31, 9, 15)).from,
                 std::optional(berlin(2026, 2, 28, 9, 15)));
        // The recent filter reaches three days back: from Monday 30 March 12:00 it starts on 27
        // March at 12:00.
        QCOMPARE(SimilaritySearch::windowFor(F::recent, monday).from, std::optional(berlin(2026, 3, 27, 12, 0)));
        QVERIFY(!SimilaritySearch::windowFor(F::none, monday).from);
    }

    // With the clock at 00:30 on 14 December, "today" keeps a (00:10) and c (00:20) in their input
    // order. The recent window starts on 11 December at 00:30, so d (10 December) drops out.
    void filterKeepsOrderAndUsesTheClock()
    {
        FakeClock clock(berlin(2026, 12, 14, 0, 30));
        const QList<EmbeddingData> all
            = {element("a", {1}, berlin(2026, 12, 14, 0, 10)), element("b", {1}, berlin(2026, 12, 13, 12, 0)),
               element("c", {1}, berlin(2026, 12, 14, 0, 20)), element("d", {1}, berlin(2026, 12, 10, 8, 0))};
        QCOMPARE(idsOf(SimilaritySearch::filterEmbeddingsByQuery(all, "What did I do today")), QStringList({"a", "c"}));
        QCOMPARE(idsOf(SimilaritySearch::filterEmbeddingsByQuery(all, "yesterday")), QStringList({"b"}));
        QCOMPARE(idsOf(SimilaritySearch::filterEmbeddingsByQuery(all, "recent")), QStringList({"a", "b", "c"}));
        QCOMPARE(idsOf(SimilaritySearch::filterEmbeddingsByQuery(all, "anything")), QStringList({"a", "b", "c", "d"}));
    }

    // {1,0,0,0}·{3,9,3,1} = 3 and the norms are 1 and √100 = 10, which gives exactly 0.3. Vectors
    // of different lengths score 0, while a zero or empty vector gives 0/0, which is NaN.
    void cosineSimilarity()
    {
        QCOMPARE(SimilaritySearch::cosineSimilarity({1, 0, 0, 0}, {3, 9, 3, 1}), 0.3);
        QCOMPARE(SimilaritySearch::cosineSimilarity({1, 2}, {1, 2, 3}), 0.0);
        QVERIFY(std::isnan(SimilaritySearch::cosineSimilarity({0, 0}, {1, 2})));
        QVERIFY(std::isnan(SimilaritySearch::cosineSimilarity({}, {})));
        QCOMPARE(SimilaritySearch::cosineSimilarity({2, 0}, {-5, 0}), -1.0);
    }

    // Element s_i = {1, 0.1·i, 0, 0} scores 1/√(1 + 0.01·i²), which falls from 1 at s00 to about
    // 0.58 at s14, all above the threshold. Only ten are kept, so the list ends at s08, with the
    // twin listed right after s03.
    void thresholdOrderAndTopTen()
    {
        const Timestamp now = Timestamp::fromUnixSeconds(1.8e9);
        QList<EmbeddingData> all;
        all << element("exactly 0.3", {3, 9, 3, 1}) << element("just above", {3.00001, 9, 3, 1})
            << element("other length", {1, 0, 0}) << element("zero", {0, 0, 0, 0});
        // Fifteen above the threshold with falling scores, two of them equal.
        for (int i = 0; i < 15; ++i)
            all << element(QStringLiteral("s%1").arg(i, 2, 10, QLatin1Char('0')), {1, 0.1 * i, 0, 0});
        all << element("s03 twin", {1, 0.3, 0, 0});
        const QList<double> q{1, 0, 0, 0};
        const QStringList best = idsOf(SimilaritySearch::search(storeOf(all), q, "anything", now));
        QCOMPARE(best, QStringList({"s00", "s01", "s02", "s03", "s03 twin", "s04", "s05", "s06", "s07", "s08"}));
        // Among the first four elements, only "just above" passes: exactly 0.3 fails the strict
        // comparison, the element of another length scores 0, and the zero vector scores NaN.
        const QStringList lowOnly = idsOf(SimilaritySearch::search(storeOf(all.mid(0, 4)), q, "anything", now));
        QCOMPARE(lowOnly, QStringList({"just above"}));
        // A date filter that leaves nothing.
        QVERIFY(SimilaritySearch::search(storeOf(all), q, "today", now.addSeconds(1e7)).isEmpty());
    }

    // The question vector is 768 standard normal values from seed 3. Element i adds 0.04·(i % 23)
    // times the question to its noise, so scores run from near zero to strongly aligned. Every
    // 997th element from index 5 has 767 values and scores 0. Elements 2007, 3007 and so on up to
    // 8007 copy element 1007's vector to force ties. Spacing the elements 97 s apart covers about
    // ten days, so each question's date filter cuts the set at a different point.
    void inMemorySearchMatchesTheLiteralOne()
    {
        // Large enough to be scored in parallel slices, with ties and odd lengths mixed in.
        FakeClock clock(berlin(2026, 12, 14, 18, 0));
        std::mt19937 rng(3);
        std::normal_distribution<double> normal(0.0, 1.0);
        const QList<double> q = [&] {
            QList<double> v(768);
            for (double& x : v)
                x = normal(rng);
            return v;
        }();
        QList<EmbeddingData> all;
        for (int i = 0; i < 9000; ++i) {
            QList<double> v(i % 997 == 5 ? 767 : 768);
            for (qsizetype k = 0; k < v.size(); ++k)
                v[k] = normal(rng) + (k < 768 ? q[k] * 0.04 * (i % 23) : 0.0);
            if (i % 1000 == 7 && i > 1007)
                v = all[1007].embedding; // equal scores with element 1007
            all.append(element(QStringLiteral("e%1").arg(i), v, berlin(2026, 12, 14, 18, 0).addSeconds(-97.0 * i)));
        }
        const StoredEmbeddings store = storeOf(all);
        for (const QString& question :
             {QStringLiteral("anything"), QStringLiteral("this week"), QStringLiteral("today")}) {
            const QStringList expected = literalSearch(all, q, question);
            QVERIFY(!expected.isEmpty());
            // The fake clock is installed, so Clock::current() is the same 18:00 instant that
            // literalSearch's filter reads.
            QCOMPARE(idsOf(SimilaritySearch::search(store, q, question, platform::Clock::current())), expected);
        }
    }

    // Each score adds the products from the first value to the last: {1, 0, x, -x, 0} scores
    // less than {x, -x, 1, 0, 0} (1 + x rounds back to 1), however many elements are scored
    // at once. Elements of another length among them score nothing.
    void scoresAddTheProductsInTheValuesOrder()
    {
        FakeClock clock(berlin(2026, 12, 14, 18, 0));
        // With x = 2^-53, the A elements sum as 1 + 0 = 1, then 1 + x rounds to 1, then 1 − x = 1
        // − 2^-53. The B elements sum as x − x = 0, then 0 + 1 = 1. Both norms round to 1, so
        // every B scores just above every A. The C elements have four values against five and
        // score 0.
        const double x = std::ldexp(1.0, -53);
        QList<EmbeddingData> all;
        for (int i = 0; i < 12; ++i) {
            all.append(element(QStringLiteral("A%1").arg(i), {1, 0, x, -x, 0}));
            all.append(element(QStringLiteral("B%1").arg(i), {x, -x, 1, 0, 0}));
            if (i % 5 == 2)
                all.append(element(QStringLiteral("C%1").arg(i), {1, 1, 1, 1}));
        }
        const QList<double> q = {1, 1, 1, 1, 1};
        const QStringList expected = literalSearch(all, q, "anything");
        QCOMPARE(expected, QStringList({"B0", "B1", "B2", "B3", "B4", "B5", "B6", "B7", "B8", "B9"}));
        QCOMPARE(idsOf(SimilaritySearch::search(storeOf(all), q, "anything", platform::Clock::current())), expected);
    }

    void searchThroughTheEngine()
    {
        EngineFixture f;
        FakeClock clock(Timestamp::fromUnixSeconds(1.8e9));
        MainWindowModel& m = f.makeModel();
        EmbeddingStore& store = m.embeddingEngine().store();
        store.storeEmbedding({1, 0.5, 0, 0}, "second", Timestamp::fromUnixSeconds(1.7e9), "B");
        store.storeEmbedding({0, 1, 0, 0}, "unrelated", Timestamp::fromUnixSeconds(1.7e9), "X");
        f.server.setVectorFor("what about rust", {1, 0, 0, 0});

        auto search = [&](const QString& question) {
            std::optional<QList<EmbeddingData>> result;
            m.embeddingEngine().searchSimilarContent(question, this,
                                                     [&](const QList<EmbeddingData>& r) { result = r; });
            // QTRY_VERIFY returns early on failure, which cannot compile inside a lambda that
            // returns a list, so it runs inside a void lambda of its own.
            [&] { QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), kWorkTimeoutMs); }();
            return result.value_or(QList<EmbeddingData>());
        };

        // Without a tested server or without embeddings: empty, and no request.
        m.aiState().setHasEmbeddings(true);
        QVERIFY(search("what about rust").isEmpty());
        m.aiState().setHasEmbeddings(false);
        m.aiState().setOllamaAvailable(true);
        QVERIFY(search("what about rust").isEmpty());
        QCOMPARE(f.server.requestCount("/api/embeddings"), 0);

        m.aiState().setHasEmbeddings(true);
        // An element stored while the question is being embedded is found too.
        f.server.setEmbeddingDelay(100);
        std::optional<QList<EmbeddingData>> result;
        m.embeddingEngine().searchSimilarContent("what about rust", this,
                                                 [&](const QList<EmbeddingData>& r) { result = r; });
        // Stored after the call but before the delayed question embedding returns, A scores 1
        // against {1,0,0,0} and ranks ahead of B, which scores 1/√1.25 ≈ 0.89. X is orthogonal and
        // scores 0.
        store.storeEmbedding({1, 0, 0, 0}, "first", Timestamp::fromUnixSeconds(1.7e9), "A");
        QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), kWorkTimeoutMs);
        QCOMPARE(idsOf(*result), QStringList({"A", "B"}));
        QCOMPARE(result->first().text, QStringLiteral("first"));

        // A failed question embedding gives an empty result.
        f.server.setEmbeddingDelay(0);
        f.server.failEmbeddingAt(1);
        QVERIFY(search("what about rust").isEmpty());
        // A 200 whose body holds only an error object fails the question embedding, and the search
        // ends empty.
        f.server.setEmbeddingAnswer(FakeOllamaServer::Answer{200, "{\"error\":\"no\"}"});
        QVERIFY(search("what about rust").isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSimilaritySearch)
#include "tst_similarity_search.moc"
