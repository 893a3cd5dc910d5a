/*
 * Drives the chat flow through ChatAssistant against the fixture's server. A question goes in
 * through ChatState's input and sendChatMessage, the answer comes back asynchronously, and a
 * finished conversation is filed into the recent-chat list. Every test gets a fresh FakeClock set
 * to kNow and a fresh EngineFixture with embeddings marked present, so no state carries from one
 * test to the next. Because answers arrive later, the checks wait with QTRY_COMPARE_WITH_TIMEOUT
 * bounded by kWorkTimeoutMs. The static RecentChats helpers are also called directly to check the
 * list cap, the newest-first order and preview truncation.
 */
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QScopeGuard>
#include <QTest>
#include <QThreadPool>
#include <algorithm>
#include <new>

#include "core/ai/AiTestSupport.h"
#include "core/ai/EmbeddingStore.h"
#include "core/ai/EmbeddingThreads.h"
#include "core/ai/SimilaritySearch.h"
#include "core/chat/ChatAnswering.h"
#include "core/chat/RecentChats.h"
#include "core/state/ChatAssistant.h"
#include "fakes/WaitBounds.h"

using namespace quorvi;
using namespace quorvi::testing;

// The conversation on screen and the recent-chat list, driven through the window's chat
// operations against the stand-in model server.
class TestChatConversation : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeClock> clock;
    // Owns the model and the server the tests talk to; init rebuilds it for every test.
    std::unique_ptr<EngineFixture> fx;
    // Set once in initTestCase; every test's clock starts here, so expected titles, dates and
    // sample ages are all derived from it.
    Timestamp kNow;

    ChatState& state() { return fx->model->chatState(); }
    ChatAssistant& chat() { return fx->model->chat(); }

    // The input must be set before sending, because sendChatMessage reads the question from
    // ChatState.
    void ask(const QString& question)
    {
        state().setChatInput(question);
        chat().sendChatMessage();
    }

    // Builds non-user messages with fresh ids and no context, so RecentChats::filed can be fed a
    // conversation without running one.
    static QList<ChatMessage> messages(const QStringList& contents)
    {
        QList<ChatMessage> list;
        for (const QString& c : contents)
            list.append(ChatMessage{QUuid::createUuid(), c, false, {}, std::nullopt});
        return list;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // A fixed zone and locale make the filed title deterministic: 15:28 in Berlin is written
        // "3:28 PM" below.
        useBerlinTimeAndEnglish();
        kNow = berlin(2025, 7, 14, 15, 28);
    }
    void init()
    {
        // The clock is made before the fixture, and cleanup resets them in the reverse order.
        clock = std::make_unique<FakeClock>(kNow);
        fx = std::make_unique<EngineFixture>();
        fx->makeModel();
        // Without this flag no question is sent, as nothingIsSentWithoutInputOrEmbeddings shows.
        fx->aiState().setHasEmbeddings(true);
    }
    void cleanup()
    {
        fx.reset();
        clock.reset();
    }

    void askingAppendsQuestionThenAnswerAndFilesTheChat()
    {
        // Fills the list with the three samples first, so filing this chat makes four, with the
        // new one at index 0 and the first sample at index 1.
        chat().loadRecentChats();
        // The leading blanks are kept verbatim in the stored message, as the check below shows.
        ask(QStringLiteral("  what did I read?"));
        // The question is taken at once; the input is free for the next one.
        QCOMPARE(state().chatMessages().size(), 1);
        QCOMPARE(state().chatMessages()[0].content, "  what did I read?");
        QVERIFY(state().chatMessages()[0].isUser);
        QVERIFY(state().isWaitingForResponse());
        QCOMPARE(state().chatInput(), "");

        QTRY_COMPARE_WITH_TIMEOUT(state().chatMessages().size(), 2, kWorkTimeoutMs);
        const ChatMessage answer = state().chatMessages()[1];
        QVERIFY(!answer.isUser);
        QCOMPARE(answer.content, "This answer comes from the stand-in model server.");
        // No context list is attached to this answer.
        QCOMPARE(answer.relevantContext, QStringList());
        QVERIFY(!state().isWaitingForResponse());
        QCOMPARE(fx->server.generatePrompts().size(), 1);

        QCOMPARE(state().recentChats().size(), 4);
        // The title comes from the clock's time at filing; the preview comes from the newest
        // message, the answer.
        QCOMPARE(state().recentChats()[0].title, "Chat Jul 14, 2025 at 3:28 PM");
        QCOMPARE(state().recentChats()[0].preview, "This answer comes from the stand-in model server.");
        QCOMPARE(state().recentChats()[1].title, "Top websites this week");
    }

    void apologyIsNotFiled()
    {
        // A 200 reply with body "[]" makes the answer kNoResponseApology, and a conversation
        // ending in that apology is not filed.
        fx->server.setGenerateAnswer(FakeOllamaServer::Answer{200, "[]"});
        ask(QStringLiteral("q"));
        QTRY_COMPARE_WITH_TIMEOUT(state().chatMessages().size(), 2, kWorkTimeoutMs);
        QCOMPARE(state().chatMessages()[1].content, ChatAnswering::kNoResponseApology);
        QVERIFY(state().recentChats().isEmpty());
        QVERIFY(!state().isWaitingForResponse());
    }

    void nothingIsSentWithoutInputOrEmbeddings()
    {
        // With empty input nothing happens; with embeddings off, the input "q" is left in place
        // and no message is added.
        chat().sendChatMessage();
        fx->aiState().setHasEmbeddings(false);
        ask(QStringLiteral("q"));
        QVERIFY(state().chatMessages().isEmpty());
        QCOMPARE(state().chatInput(), "q");
        // A question that is sent afterwards is the only one the server sees.
        fx->aiState().setHasEmbeddings(true);
        ask(QStringLiteral("marker"));
        QTRY_COMPARE_WITH_TIMEOUT(state().chatMessages().size(), 2, kWorkTimeoutMs);
        // Exactly one generate request means neither refused attempt reached the server.
        QCOMPARE(fx->server.requestCount("/api/generate"), 1);
        QVERIFY(fx->server.generatePrompts().constFirst().contains(QStringLiteral("\"marker\"")));
    }

    // Columns: the operation that replaces the conversation, the messages left once the late reply
    // arrives, and the recent chats filed. New chat files the pending question and empties the
    // conversation; clear files nothing; opening an item files the question and shows only the
    // loaded notice.
    void answerForAReplacedConversationIsDropped_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("messagesAfter");
        QTest::addColumn<int>("filed");
        QTest::newRow("new chat") << "new" << 0 << 1;
        QTest::newRow("clear") << "clear" << 0 << 0;
        QTest::newRow("open item") << "open" << 1 << 1;
    }
    void answerForAReplacedConversationIsDropped()
    {
        QFETCH(QString, operation);
        QFETCH(int, messagesAfter);
        QFETCH(int, filed);
        ask(QStringLiteral("first question"));
        if (operation == "new")
            chat().startNewChat();
        else if (operation == "clear")
            chat().clearChat();
        else
            chat().loadChat(RecentChatItem{QUuid::createUuid(), QStringLiteral("Old"), QString(), kNow});
        // Each operation ends the wait at once, before the reply has come back.
        QVERIFY(!state().isWaitingForResponse());
        // Wait until the generation's reply has been handled (and dropped).
        int generated = 0;
        // A dropped reply adds no message, so finished generate replies are counted on the
        // client's QNetworkAccessManager to know it was handled.
        auto* network = fx->engine().client().findChild<QNetworkAccessManager*>();
        QVERIFY(network);
        connect(network, &QNetworkAccessManager::finished, this,
                [&](QNetworkReply* reply) { generated += reply->url().path() == QLatin1String("/api/generate"); });
        QTRY_COMPARE_WITH_TIMEOUT(generated, 1, kWorkTimeoutMs);
        // The late answer did not land in the new conversation and did not file it again.
        QCOMPARE(state().chatMessages().size(), messagesAfter);
        QCOMPARE(state().recentChats().size(), filed);
        QVERIFY(!state().isWaitingForResponse());
    }

    void searchThatFailsIsAnsweredWithTheApology()
    {
        // A store large enough to be scored on the store's threads, one slice a thread: two
        // elements and a question of as many values as make two slices.
        QThreadPool* threads = EmbeddingThreads::pool();
        // The pool size is saved and restored at scope exit, so later tests see the pool as it
        // was.
        const int threadCount = threads->maxThreadCount();
        const auto restoreThreads = qScopeGuard([threads, threadCount] { threads->setMaxThreadCount(threadCount); });
        // At least two threads, so each slice can run on its own thread.
        threads->setMaxThreadCount(std::max(threadCount, 2));
        // 1024 × 768 = 786432 values; two elements of that length make 1572864 values, which the
        // next check requires to give at least two slices.
        const qsizetype dimension = qsizetype(1024) * 768;
        QVERIFY(SimilaritySearch::sliceCount(2 * dimension) >= 2);
        EmbeddingStore& store = fx->engine().store();
        store.storeEmbedding({1, 0}, QStringLiteral("one"), kNow, QStringLiteral("A"));
        store.storeEmbedding({0, 1}, QStringLiteral("two"), kNow, QStringLiteral("B"));
        QList<double> vector(dimension, 0.0);
        vector[0] = 1;
        // The server returns this vector only for exactly this question text.
        fx->server.setVectorFor(QStringLiteral("what did I read?"), vector);
        fx->aiState().setOllamaAvailable(true);

        // Every scored item throws bad_alloc; the guard clears the fault at scope exit even when a
        // check fails.
        EmbeddingThreads::setItemFault([](qsizetype) { throw std::bad_alloc(); });
        const auto noFault = qScopeGuard([] { EmbeddingThreads::setItemFault({}); });
        ask(QStringLiteral("what did I read?"));
        QTRY_COMPARE_WITH_TIMEOUT(state().chatMessages().size(), 2, kWorkTimeoutMs);
        // The failed search is answered with kTroubleApology and nothing is filed; one embedding
        // request was made and generation was never asked.
        QCOMPARE(state().chatMessages()[1].content, ChatAnswering::kTroubleApology);
        QVERIFY(!state().chatMessages()[1].isUser);
        QVERIFY(!state().isWaitingForResponse());
        QVERIFY(state().recentChats().isEmpty());
        QCOMPARE(fx->server.requestCount("/api/embeddings"), 1);
        QCOMPARE(fx->server.requestCount("/api/generate"), 0);
    }

    void twoQuestionsBothGetAnswers()
    {
        ask(QStringLiteral("one"));
        // Sent while the first is still pending; both get answered and the list ends with two
        // entries.
        ask(QStringLiteral("two"));
        QTRY_COMPARE_WITH_TIMEOUT(state().chatMessages().size(), 4, kWorkTimeoutMs);
        QCOMPARE(state().recentChats().size(), 2);
        QVERIFY(!state().isWaitingForResponse());
    }

    // The steps share one state, and each step's checks depend on the steps before it.
    void conversationOperations()
    {
        // New Chat on an empty conversation files nothing and empties the input.
        state().setChatInput(QStringLiteral("draft"));
        chat().startNewChat();
        QVERIFY(state().recentChats().isEmpty());
        QCOMPARE(state().chatInput(), "");

        // Opening an item from an empty conversation files nothing.
        const RecentChatItem item{QUuid::createUuid(), QStringLiteral("Browser comparison"), QString(), kNow};
        // Loading replaces the conversation with a single non-user notice that names the item's
        // title.
        chat().loadChat(item);
        QVERIFY(state().recentChats().isEmpty());
        QCOMPARE(state().chatMessages().size(), 1);
        QCOMPARE(state().chatMessages()[0].content, "Previous chat loaded: Browser comparison");
        QVERIFY(!state().chatMessages()[0].isUser);

        // Opening another files the notice conversation first.
        state().setChatInput(QStringLiteral("kept"));
        // The notice makes the conversation non-empty, so it is filed first with the notice as
        // preview; unlike startNewChat and clearChat, loadChat leaves the input alone.
        chat().loadChat(item);
        QCOMPARE(state().recentChats().size(), 1);
        QCOMPARE(state().recentChats()[0].preview, "Previous chat loaded: Browser comparison");
        QCOMPARE(state().chatInput(), "kept");

        // Clear empties conversation and input, files nothing.
        state().setIsWaitingForResponse(true);
        chat().clearChat();
        QVERIFY(state().chatMessages().isEmpty());
        QCOMPARE(state().chatInput(), "");
        QVERIFY(!state().isWaitingForResponse());
        QCOMPARE(state().recentChats().size(), 1);

        // Clear All leaves the conversation alone.
        chat().loadChat(item);
        // Only the list is emptied; the one-message conversation from loadChat stays.
        chat().clearRecentChats();
        QVERIFY(state().recentChats().isEmpty());
        QCOMPARE(state().chatMessages().size(), 1);
    }

    void samplesReplaceTheList()
    {
        // A second load replaces the samples rather than appending: still three items, with new
        // ids. The newest is dated an hour before kNow and the last a day before it.
        chat().loadRecentChats();
        const QUuid first = state().recentChats()[0].id;
        chat().loadRecentChats();
        const auto& list = state().recentChats();
        QCOMPARE(list.size(), 3);
        QVERIFY(list[0].id != first);
        QCOMPARE(list[2].title, "Browsing patterns");
        QCOMPARE(list[2].preview, "Daily browsing activity insights");
        QCOMPARE(list[0].date, kNow.addSeconds(-3600));
        QCOMPARE(list[2].date, kNow.addSeconds(-86400));
    }

    void listKeepsTheTenNewestFirst()
    {
        QList<RecentChatItem> list;
        // Files twelve one-message conversations, one second apart. The list keeps the ten newest
        // first, so the previews run from "11" down to "2", and "0" and "1" are dropped.
        for (int i = 0; i < 12; ++i)
            list = RecentChats::filed(list, messages({QString::number(i)}), kNow.addSeconds(i));
        QCOMPARE(list.size(), 10);
        QCOMPARE(list.first().preview, "11");
        QCOMPARE(list.last().preview, "2");
        QCOMPARE(list.first().date, kNow.addSeconds(11));
        // An empty conversation is not filed.
        QCOMPARE(RecentChats::filed(list, {}, kNow).size(), 10);
        // The preview is of the newest message.
        QCOMPARE(RecentChats::filed({}, messages({"old", "new"}), kNow).first().preview, "new");
    }

    // Previews keep up to 50 characters; longer content is cut to 50 followed by "...". Each flag
    // is two code points (four UTF-16 units), so the flags row is 200 units long yet counts as 50
    // characters and is kept whole.
    void previewCountsCharactersAsReadersDo_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("preview");
        const QString fifty(50, u'a');
        QTest::newRow("50") << fifty << fifty;
        QTest::newRow("51") << fifty + "b" << fifty + "...";
        QTest::newRow("80") << QString(80, u'x') << QString(50, u'x') + "...";
        // Fifty flags (each two code points) are fifty characters.
        QString flags;
        for (int i = 0; i < 50; ++i)
            flags += QStringLiteral("\U0001F1E9\U0001F1EA");
        QTest::newRow("flags") << flags << flags;
        QTest::newRow("flags and more") << flags + "!" << flags + "...";
        QTest::newRow("empty") << ""
                               << "";
    }
    void previewCountsCharactersAsReadersDo()
    {
        QFETCH(QString, content);
        QFETCH(QString, preview);
        QCOMPARE(RecentChats::preview(content), preview);
    }
};

// A core application with no GUI still runs the event loop that the QTRY waits need for network
// replies.
QTEST_GUILESS_MAIN(TestChatConversation)
#include "tst_chat_conversation.moc"
