/*
 * Tests how ChatAnswering answers one question, and tests ChatPrompt's pure helpers. ask() points
 * an OllamaClient at a FakeOllamaServer and gives it a search callback that records the query and
 * returns fixed hits. It waits for the answer callback, then reads the /api/generate request from
 * the server's log to expose the prompt, the JSON body and the content type. initTestCase sets
 * Berlin time and English first, then starts FakeClock at now(), so every date and relative age in
 * the prompt is fixed. Data-driven tests cover URL extraction, group keys and reply cleaning.
 * Others cover the two apologies for failed, malformed, unreachable or overlong replies.
 */
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include "core/ai/AiTestSupport.h"
#include "core/ai/OllamaClient.h"
#include "core/chat/ChatAnswering.h"
#include "core/chat/ChatPrompt.h"
#include "fakes/FakeClock.h"
#include "fakes/FakeOllamaServer.h"
#include "fakes/WaitBounds.h"

using namespace quorvi;
using namespace quorvi::testing;

// The answering of one question: the grouping of the hits, the prompt, the generation
// request and the handling of its reply, against the stand-in model server.
class TestChatAnswering : public QObject {
    Q_OBJECT

    // A fixed "now": Monday, July 14, 2025, 3:28 PM in Berlin, also the clock's time.
    Timestamp now() const { return berlin(2025, 7, 14, 15, 28, 40); }
    std::optional<FakeClock> m_clock; // set once the time zone is

    static QString document(const QString& title, const QString& url)
    {
        return QStringLiteral("Title: ") + title + QStringLiteral(". Browser: Chrome. Full URL: ") + url
            + QLatin1Char('.');
    }

    // message stays nullopt until the answer callback runs; the other fields stay empty if no
    // generate request reached the server.
    struct Asked {
        std::optional<ChatMessage> message;
        QString prompt;
        QJsonObject body;
        QByteArray contentType;
    };

    Asked ask(FakeOllamaServer& server, const QList<EmbeddingData>& hits, const QString& question)
    {
        OllamaClient client(server.baseUrl());
        QString searched;
        ChatAnswering answering(client,
                                [&](const QString& q, QObject*, std::function<void(const QList<EmbeddingData>&)> done) {
                                    searched = q;
                                    done(hits);
                                });
        QObject context;
        Asked asked;
        answering.ask(question, QStringLiteral("llama3.2:3b"), &context,
                      [&](const ChatMessage& m) { asked.message = m; });
        // The QTRY and QCOMPARE macros end in a plain return on failure, which cannot compile in a
        // function returning Asked. Wrapping them in lambdas that are called at once keeps the
        // failure recorded and lets ask() carry on.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(asked.message.has_value(), kWorkTimeoutMs); }();
        [&] { QCOMPARE(searched, question); }();
        // If several generate requests were logged, the fields end up holding the last one.
        for (const FakeOllamaServer::Request& r : server.requests()) {
            if (r.path == "/api/generate") {
                asked.body = QJsonDocument::fromJson(r.body).object();
                asked.prompt = asked.body.value(QStringLiteral("prompt")).toString();
                asked.contentType = r.headers.value("content-type");
            }
        }
        return asked;
    }

private Q_SLOTS:
    void initTestCase()
    {
        useBerlinTimeAndEnglish();
        m_clock.emplace(now());
    }

    void promptHoldsGroupedHitsWithTheDates()
    {
        FakeOllamaServer server;
        QVERIFY(server.listen());
        // The reply carries bold marks, a heading, four line feeds and outer spaces, which the
        // check on the message content expects cleaned.
        server.setGenerateReply(QStringLiteral("  You read **Qt** docs.\n\n\n\nThen ## news.  "));
        // Groups sort by code point: upper case before lower case.
        const QList<EmbeddingData> hits = {
            {"1", {}, document("Pull requests", "https://github.com/qt/qtbase/pulls"), now().addSeconds(-300)},
            {"2", {}, QStringLiteral("A note without any address"), now().addSeconds(-90000)},
            {"3", {}, document("Home", "https://www.github.com"), now().addSeconds(-7200)},
            {"4", {}, document("Videos", "HTTPS://YouTube.com/watch?v=1"), now().addSeconds(-200000)},
        };
        // The leading spaces of the question are kept, both in the prompt and in the query passed
        // to search.
        const Asked asked = ask(server, hits, QStringLiteral("  what did I do today?"));

        const QString today = QStringLiteral("Monday, July 14, 2025 at 3:28 PM");
        const QString githubSection = QStringLiteral("github.com:\n- Jul 14, 2025 at 3:23 PM (5 minutes ago): ")
            + hits[0].text
            + QStringLiteral("\n  URL: https://github.com/qt/qtbase/pulls\n- Jul 14, 2025 at 1:28 PM (2 hours ago): ")
            + hits[2].text + QStringLiteral("\n  URL: https://www.github.com");
        // 90000 s is 25 hours, giving Jul 13 at 2:28 PM, "yesterday". A hit with no address keeps
        // an empty URL line.
        const QString unknownSection = QStringLiteral("Unknown:\n- Jul 13, 2025 at 2:28 PM (yesterday): A note "
                                                      "without any address\n  URL: ");
        // 200000 s is 55 h 33 min 20 s, giving Jul 12 at 7:55 AM. The host keeps its case, and
        // sections order by code point: 'U' < 'Y' < 'g'.
        const QString youtubeSection = QStringLiteral("YouTube.com:\n- Jul 12, 2025 at 7:55 AM (last Saturday): ")
            + hits[3].text + QStringLiteral("\n  URL: HTTPS://YouTube.com/watch?v=1");
        // The whole prompt is compared, so any change to its wording or spacing shows up here.
        const QString expected
            = QStringLiteral("You are a browsing history analyst AI. Today is ") + today
            + QStringLiteral(".\n\nThe user asked: \"  what did I do today?\"\n\nI've found the following relevant "
                             "browsing history entries organized by website:\n\n")
            + unknownSection + QStringLiteral("\n\n") + youtubeSection + QStringLiteral("\n\n") + githubSection
            + QStringLiteral(
                  "\n\nANALYSIS INSTRUCTIONS:\n1. TEMPORAL ACCURACY: All timestamps are exact - use the specific dates "
                  "and times shown\n2. PATTERN RECOGNITION: Look for browsing patterns, frequencies, and time-based "
                  "behaviors\n3. CONTENT ANALYSIS: Analyze the types of content, websites, and activities\n4. "
                  "CONTEXTUAL INSIGHT: Consider why someone might visit these sites and what it reveals about their "
                  "interests/work\n\nRESPONSE GUIDELINES:\n- Be specific about dates and times when relevant (e.g., "
                  "\"You visited GitHub at 3:28 PM on Monday, July 14th\")\n- For \"today\" questions, focus ONLY on "
                  "entries from ")
            + today
            + QStringLiteral(
                  "\n- For pattern questions, analyze the chronological progression\n- Include actual website names "
                  "when they support your analysis\n- If the context doesn't fully answer the question, say so "
                  "honestly\n- Use clean, plain text without any markdown formatting, asterisks, or hashtags\n- Be "
                  "conversational but precise\n- Answer only based on the data provided - do not make assumptions "
                  "about websites not shown\n\nIf the browsing data doesn't contain enough information to fully answer "
                  "the question, explain what information is available and what might be missing. Do not use any "
                  "asterisks, hashtags, or special formatting in your response.");
        QCOMPARE(asked.prompt, expected);

        // The wire format: three members, no streaming, JSON content type.
        QCOMPARE(asked.body.size(), 3);
        QCOMPARE(asked.body.value("model").toString(), "llama3.2:3b");
        QCOMPARE(asked.body.value("stream"), QJsonValue(false));
        QCOMPARE(asked.contentType, "application/json");

        QVERIFY(asked.message);
        QVERIFY(!asked.message->isUser);
        // The "**" marks and the "##" disappear; the latter leaves its two neighbouring spaces.
        // Four line feeds become three, and the outer spaces are trimmed.
        QCOMPARE(asked.message->content, "You read Qt docs.\n\n\nThen  news.");
        // The context sections are handed back in the same order they take in the prompt.
        QCOMPARE(asked.message->relevantContext, QStringList({unknownSection, youtubeSection, githubSection}));
    }

    void noHitsLeaveAnEmptyContextBlock()
    {
        FakeOllamaServer server;
        QVERIFY(server.listen());
        const Asked asked = ask(server, {}, QStringLiteral("   "));
        QVERIFY(asked.prompt.contains(QStringLiteral("The user asked: \"   \"")));
        // With no hits the context block is empty, leaving four line feeds between the header and
        // the instructions.
        QVERIFY(asked.prompt.contains(QStringLiteral("organized by website:\n\n\n\nANALYSIS INSTRUCTIONS:")));
        // An empty list rather than no value: compare the apology cases, where relevantContext is
        // unset.
        QCOMPARE(asked.message->relevantContext, QStringList());
        QCOMPARE(asked.message->content, "This answer comes from the stand-in model server.");
    }

    void repliesWithoutAnAnswerGiveAnApology_data()
    {
        QTest::addColumn<std::optional<FakeOllamaServer::Answer>>("answer");
        QTest::addColumn<QString>("apology");
        using A = FakeOllamaServer::Answer;
        const QString trouble = ChatAnswering::kTroubleApology;
        const QString sorry = ChatAnswering::kNoResponseApology;
        QTest::newRow("dropped connection") << std::optional<A>(A{std::nullopt, {}}) << trouble;
        QTest::newRow("html error page") << std::optional<A>(A{502, "<html><body>Bad gateway</body></html>"})
                                         << trouble;
        QTest::newRow("json list") << std::optional<A>(A{200, "[\"response\"]"}) << sorry;
        QTest::newRow("error object") << std::optional<A>(A{404, "{\"error\":\"model not found\"}"}) << sorry;
        QTest::newRow("response not text") << std::optional<A>(A{200, "{\"response\":42}"}) << sorry;
    }
    void repliesWithoutAnAnswerGiveAnApology()
    {
        QFETCH(std::optional<FakeOllamaServer::Answer>, answer);
        QFETCH(QString, apology);
        FakeOllamaServer server;
        QVERIFY(server.listen());
        server.setGenerateAnswer(answer);
        const QList<EmbeddingData> hits = {{"1", {}, document("A", "https://a.org/"), now()}};
        const Asked asked = ask(server, hits, QStringLiteral("q"));
        QCOMPARE(asked.message->content, apology);
        // Although a hit was found, an apology carries no context.
        QVERIFY(!asked.message->relevantContext.has_value());
    }

    void serverDownGivesTheTroubleApology()
    {
        // Nothing is expected to listen on port 1 of the loopback address, so the request fails
        // and the trouble apology follows.
        OllamaClient client(QUrl(QStringLiteral("http://127.0.0.1:1")));
        ChatAnswering answering(
            client, [](const QString&, QObject*, std::function<void(const QList<EmbeddingData>&)> done) { done({}); });
        QObject context;
        std::optional<ChatMessage> message;
        answering.ask(QStringLiteral("q"), QStringLiteral("m"), &context, [&](const ChatMessage& m) { message = m; });
        QTRY_VERIFY_WITH_TIMEOUT(message.has_value(), kWorkTimeoutMs);
        QCOMPARE(message->content, ChatAnswering::kTroubleApology);
    }

    // A generation that keeps dripping in ends with the apology once its deadline passes.
    void drippingGenerationGivesTheTroubleApology()
    {
        FakeOllamaServer server;
        QVERIFY(server.listen());
        // A 4000-character reply sent slowly, at 20 ms intervals, cannot finish before the 300 ms
        // deadline.
        server.setGenerateReply(QString(4000, u'x'));
        server.setDripIntervalMs(20);
        OllamaClient client(server.baseUrl());
        client.setDeadlineMs(300);
        ChatAnswering answering(
            client, [](const QString&, QObject*, std::function<void(const QList<EmbeddingData>&)> done) { done({}); });
        QObject context;
        std::optional<ChatMessage> message;
        answering.ask(QStringLiteral("q"), QStringLiteral("m"), &context, [&](const ChatMessage& m) { message = m; });
        QTRY_VERIFY_WITH_TIMEOUT(message.has_value(), kWorkTimeoutMs);
        QCOMPARE(message->content, ChatAnswering::kTroubleApology);
        // Some bytes did arrive, so the deadline cut off a transfer already under way, not only a
        // silent server.
        QVERIFY(server.drippedBytes() > 0);
    }

    void entryUrlTakesTheDocumentsLastPart_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("url");
        QTest::newRow("document") << document("T", "https://github.com/a?b=c") << "https://github.com/a?b=c";
        QTest::newRow("host only") << document("T", "https://github.com") << "https://github.com";
        QTest::newRow("url ending in a period") << document("T", "https://a.org/x.") << "https://a.org/x.";
        QTest::newRow("last marker wins")
            << QStringLiteral("Title: Full URL: fake. Full URL: https://b.org/.") << "https://b.org/";
        QTest::newRow("no marker, pattern") << "see HTTP://Example.com/x, then more"
                                            << "HTTP://Example.com/x,";
        QTest::newRow("nothing") << "just words"
                                 << "";
        QTest::newRow("ends at a no-break space")
            << QStringLiteral("see https://example.org\u00a0more") << "https://example.org";
        QTest::newRow("ends at an ideographic space") << QStringLiteral("https://a.org/x\u3000y") << "https://a.org/x";
        QTest::newRow("ends at a line separator") << QStringLiteral("https://a.org/x\u2028y") << "https://a.org/x";
        QTest::newRow("browser page") << document("Settings", "chrome://settings/") << "";
        QTest::newRow("local file") << document("Notes", "file:///home/me/notes.html") << "";
        QTest::newRow("upper-case web scheme") << document("T", "HTTPS://a.org/") << "HTTPS://a.org/";
    }
    void entryUrlTakesTheDocumentsLastPart()
    {
        QFETCH(QString, text);
        QFETCH(QString, url);
        QCOMPARE(ChatPrompt::entryUrl(text), url);
    }

    void groupKeys_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("key");
        QTest::newRow("web document") << document("T", "https://www.github.com/a") << "github.com";
        QTest::newRow("no-break space after the address")
            << QStringLiteral("see https://example.org\u00a0more") << "example.org";
        QTest::newRow("browser page") << document("Settings", "chrome://settings/") << "Unknown";
        QTest::newRow("local file") << document("Notes", "file:///home/me/notes.html") << "Unknown";
        QTest::newRow("no address") << "just words"
                                    << "Unknown";
    }
    void groupKeys()
    {
        QFETCH(QString, text);
        QFETCH(QString, key);
        const auto sections = ChatPrompt::contextSections({{"1", {}, text, now()}}, now());
        QCOMPARE(sections.size(), 1);
        QCOMPARE(sections.first().domain, key);
        // Each section's text begins with its key and a colon, which is how the prompt headers are
        // formed.
        QVERIFY(sections.first().text.startsWith(key + QStringLiteral(":\n")));
    }

    void hostOnlyUrlJoinsItsSite()
    {
        // A host-only address and one with a path on the same host share a single section.
        const QList<EmbeddingData> hits = {{"1", {}, document("Home", "https://github.com"), now()},
                                           {"2", {}, document("Repo", "https://github.com/qt"), now()}};
        const auto sections = ChatPrompt::contextSections(hits, now());
        QCOMPARE(sections.size(), 1);
        QCOMPARE(sections.first().domain, "github.com");
    }

    void cleaning_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("cleaned");
        QTest::newRow("bold and four line feeds") << "A **word**\n\n\n\nnext"
                                                  << "A word\n\n\nnext";
        QTest::newRow("six line feeds") << "a\n\n\n\n\n\nb"
                                        << "a\n\n\n\nb";
        QTest::newRow("headings") << "### Title\n## Sub\n# One"
                                  << "Title\n Sub\n# One";
        QTest::newRow("single stars") << "*a* b * c"
                                      << "a b  c";
        QTest::newRow("trimmed") << " \n\t text \n "
                                 << "text";
        QTest::newRow("empty") << ""
                               << "";
    }
    void cleaning()
    {
        QFETCH(QString, reply);
        QFETCH(QString, cleaned);
        QCOMPARE(ChatPrompt::formatChatResponse(reply), cleaned);
    }
};

QTEST_GUILESS_MAIN(TestChatAnswering)
#include "tst_chat_answering.moc"
