// One question asked in the chat: from the send action to the generation request leaving the
// program, with the stand-in model server answering at once and a 10,000-record store loaded
// (the question is embedded, the store searched, the prompt built and sent).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <random>

#include "core/ai/EmbeddingDocument.h"
#include "core/ai/EmbeddingStore.h"
#include "core/platform/UserDefaults.h"
#include "core/state/ChatAssistant.h"
#include "core/state/EmbeddingEngine.h"
#include "core/state/MainWindowModel.h"
#include "fakes/FakeOllamaServer.h"

using namespace quorvi;
using namespace quorvi::testing;

namespace {

QList<EmbeddingData> makeRecords(int count)
{
    static const char* sites[] = {"github.com",       "stackoverflow.com", "www.youtube.com", "news.ycombinator.com",
                                  "en.wikipedia.org", "docs.python.org",   "www.amazon.com",  "medium.com"};
    static const char* words[] = {"rust",  "async", "tutorial", "review", "release", "notes",    "guide",
                                  "video", "music", "python",   "design", "kernel",  "database", "news"};
    std::mt19937_64 rng(42);
    const Timestamp newest = Timestamp::fromDateTime(QDateTime::currentDateTimeUtc());
    QList<EmbeddingData> records;
    records.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QString site = QString::fromLatin1(sites[rng() % 8]);
        const QString a = QString::fromLatin1(words[rng() % 14]);
        const QString b = QString::fromLatin1(words[rng() % 14]);
        const QString url = QStringLiteral("https://%1/%2/%3-%4").arg(site, a, b).arg(i);
        BrowsingEntry row{url, QStringLiteral("%1 %2 - a page about %1 and %2").arg(a, b), newest.addSeconds(-97.0 * i),
                          1, QStringLiteral("Default")};
        const QString domain = site.startsWith(QLatin1String("www.")) ? site.mid(4) : site;
        const AdvancedBrowsingEntry entry = makeEntry(QStringLiteral("Chrome"), QStringLiteral("/profiles/Default"),
                                                      row, row.title, domain, QStringLiteral("Development"));
        const QString text = EmbeddingDocument::createEnhancedEmbeddingText(entry);
        // The stand-in server's own vectors, so questions that share words score high.
        records.append({entry.idText(), FakeOllamaServer::vectorFor(text), text, entry.visitTime});
    }
    return records;
}

void BM_AskWarm10k(benchmark::State& state)
{
    QTemporaryDir dir;
    platform::UserDefaults defaults(dir.path() + QStringLiteral("/defaults.ini"));
    {
        EmbeddingStore store(defaults);
        store.replaceAll(makeRecords(10000));
        store.flush();
    }
    FakeOllamaServer server;
    if (!server.listen()) {
        state.SkipWithError("no server");
        return;
    }
    MainWindowServices services;
    services.defaults = &defaults;
    services.ollamaBaseUrl = server.baseUrl();
    MainWindowModel model(std::nullopt, {}, 0, services);
    model.aiState().setHasEmbeddings(true);
    model.aiState().setOllamaAvailable(true);
    ChatState& s = model.chatState();
    model.embeddingEngine().store().elements(); // loaded, as after the first question

    bool sent = false;
    QObject::connect(&server, &FakeOllamaServer::requestReceived, [&](const QByteArray&, const QByteArray& path) {
        if (path == "/api/generate")
            sent = true;
    });
    auto askOnce = [&] {
        sent = false;
        s.setChatInput(QStringLiteral("what did I read about rust async lately"));
        model.chat().sendChatMessage();
        while (!sent)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    };
    // Warm up: connections open, store in memory.
    askOnce();
    for (auto _ : state) {
        askOnce();
        state.PauseTiming();
        // Let the answer land and keep the conversation short.
        const qsizetype expected = s.chatMessages().size() + 1;
        QElapsedTimer wait;
        wait.start();
        while (s.chatMessages().size() < expected && wait.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        model.chat().clearChat();
        state.ResumeTiming();
    }
    state.counters["prompts"] = double(server.generatePrompts().size());
}

} // namespace

BENCHMARK(BM_AskWarm10k)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
