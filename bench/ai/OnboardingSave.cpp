// BM_OnboardingSave100k: the first-run onboarding of a user whose Chrome history holds 100,000
// visits, in the program's window (signed in, past its splash screen) shown off screen, with
// the onboarding's pauses set to zero but for the one after "Chat Ready!": the browser
// choice, the history load and the size choice (100,000 entries) read the History file
// through the program's own reader; the embedding page then embeds every entry through the
// stand-in model server (on a thread of the benchmark's process, answering with vectors as a
// real embedding model writes them), stores them and shows "Chat Ready!", and the window
// hands over to the main window. As soon as the main window is shown (its fade-in ended and
// the model server's first answer in), a question over the whole store is asked in the chat
// section. The onboarding goes on until the program rests: the main window's store is in
// memory, the question's answer is laid out on screen, the history section holds its entries
// and loads none and the decoded cache of the store is written. A GapMeter runs on the GUI thread the whole
// time.
//
// Counters: max_gap_ms, the longest stop of the GUI thread from the moment the last vector
// is taken in until the program rests (the store's write of the whole run, "Chat Ready!",
// the hand-over and the main window's first work), and end_s, that time;
// handover_max_gap_ms, the longest stop from "Chat Ready!" on screen until the main window
// is shown; run_max_gap_ms, the longest stop before the last vector; first_question_ms, the
// time from the main window shown until the answer to the question is laid out; rss_peak_MB,
// the peak resident memory over the whole onboarding until the program rests, and
// rss_after_MB, what is resident then, as the program leaves it. Peak and resident memory
// are the onboarding's own: each onboarding runs in a fresh process of this program (started
// with a hidden argument) that writes its figures to standard output. The same onboarding
// with an empty history, so nothing to store, is measured beside it for reference
// (nostore_max_gap_ms from its run's start until it rests, with the question answered over
// its empty store; nostore_rss_after_MB).
#include "OnboardingSave.h"

#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <utility>

#include "HistoryFiles.h"
#include "common/FirstPaint.h"
#include "common/GapMeter.h"
#include "common/Largest.h"
#include "common/ModelServerThread.h"
#include "common/ProcessMemory.h"
#include "core/ai/AiState.h"
#include "core/ai/EmbeddingCache.h"
#include "core/ai/EmbeddingStore.h"
#include "core/auth/SupabaseAuthManager.h"
#include "core/history/BrowserDetector.h"
#include "core/onboarding/EmbeddingRun.h"
#include "core/onboarding/OnboardingFlow.h"
#include "core/platform/Clock.h"
#include "core/platform/Folders.h"
#include "core/platform/UserDefaults.h"
#include "core/state/ChatAssistant.h"
#include "core/state/ChatState.h"
#include "core/state/EmbeddingEngine.h"
#include "core/state/HistoryState.h"
#include "core/state/MainWindowModel.h"
#include "core/state/RootFlow.h"
#include "fakes/FakeOllamaServer.h"
#include "ui/onboarding/BrowserChoicePage.h"
#include "ui/onboarding/EmbeddingGenerationView.h"
#include "ui/onboarding/HistorySelectionView.h"
#include "ui/onboarding/OnboardingBrowserCard.h"
#include "ui/onboarding/OnboardingView.h"
#include "ui/shell/AppRootView.h"
#include "ui/shell/ModernContentView.h"

namespace quorvi::bench {

namespace {

constexpr int kVisits = 100000;
// A new page every tenth visit; the others return to a page seen before.
constexpr int kVisitsPerUrl = 10;

const QString kChildOption = QStringLiteral("--onboarding-child=");
const QString kServerOption = QStringLiteral("--onboarding-server=");
const QByteArray kFigureLine = "onboarding-figure ";
const QByteArray kErrorLine = "onboarding-error ";

// The machine of a user with Chrome installed: the program below the applications root,
// its "Default" profile below the home folder with a History file holding `visits` visits,
// the newest a minute ago, the oldest a year ago (none for an empty history). The History is
// written with the browser's own tables, made once per run and only read (through copies)
// by the onboardings.
class UserMachine {
public:
    explicit UserMachine(int visits)
    {
        QDir().mkpath(applicationsRoot() + QStringLiteral("/usr/bin"));
        QFile program(applicationsRoot() + QStringLiteral("/usr/bin/google-chrome-stable"));
        const QString profile = home() + QStringLiteral("/.config/google-chrome/Default");
        m_ready = QDir().mkpath(profile) && program.open(QIODevice::WriteOnly)
            && writeHistory(profile + QStringLiteral("/History"), visits);
    }

    bool isReady() const { return m_ready; }
    QString root() const { return m_dir.path(); }
    QString applicationsRoot() const { return root() + QStringLiteral("/system"); }
    QString home() const { return root() + QStringLiteral("/home"); }

private:
    static bool writeHistory(const QString& path, int visits);

    QTemporaryDir m_dir;
    bool m_ready = false;
};

// Visits in time order. As in the browser's own file, a page gets its row in urls on its
// first visit; every tenth visit opens a new page, the others return to a popular page or to
// one opened lately.
bool UserMachine::writeHistory(const QString& path, int visits)
{
    static const char* const hosts[]
        = {"github.com",       "stackoverflow.com", "www.youtube.com",   "news.ycombinator.com",
           "en.wikipedia.org", "docs.python.org",   "www.amazon.com",    "medium.com",
           "www.reddit.com",   "www.google.com",    "doc.rust-lang.org", "www.bbc.com",
           "www.netflix.com",  "www.linkedin.com",  "open.spotify.com",  "developer.mozilla.org"};
    static const char* const words[]
        = {"rust",    "async",   "tutorial", "review", "release", "notes",   "guide",   "video",  "music",
           "python",  "design",  "kernel",   "news",   "garden",  "recipe",  "travel",  "budget", "camera",
           "history", "physics", "chess",    "hiking", "coffee",  "startup", "privacy", "linux",  "database"};
    constexpr int kHosts = int(std::size(hosts));
    constexpr int kWords = int(std::size(words));

    ChromiumHistoryWriter history(path);

    const int urls = (visits + kVisitsPerUrl - 1) / kVisitsPerUrl;
    std::vector<int> visitCounts(size_t(urls) + 1, 0);
    std::vector<qint64> lastVisit(size_t(urls) + 1, 0);
    std::mt19937_64 random(42);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    // Chromium's visit times: microseconds since 1601.
    const qint64 newest = platform::Clock::current().addSeconds(-60.0).unixMicros() + Timestamp::kWebKitToUnixMicros;
    const qint64 span = 365LL * 86400 * 1000000;
    int opened = 0;
    for (int i = 0; history.ok() && i < visits; ++i) {
        int page;
        if (i % kVisitsPerUrl == 0)
            page = ++opened;
        else if (unit(random) < 0.5)
            page = 1 + int(std::pow(unit(random), 3.0) * opened); // popular pages
        else
            page = opened - int(std::pow(unit(random), 2.0) * std::min(opened, 500)); // recent pages
        page = std::clamp(page, 1, opened);
        const qint64 time = newest - span + span / visits * (i + 1) - qint64(unit(random) * 1e6);
        ++visitCounts[size_t(page)];
        lastVisit[size_t(page)] = time;
        const qint64 transition = 805306368 + int(unit(random) * 8); // a link, its chain's start and end
        history.addVisit(page, time, transition, qint64(unit(random) * 120e6));
    }
    for (int id = 1; history.ok() && id <= opened; ++id) {
        const char* host = hosts[id % kHosts];
        const char* a = words[(id * 7) % kWords];
        const char* b = words[(id * 13 + 5) % kWords];
        const char* c = words[(id * 3 + 11) % kWords];
        const QByteArray text = QStringLiteral("https://%1/%2/%3-%4-%5?ref=feed").arg(host, a, b, c).arg(id).toUtf8();
        QString title = QStringLiteral("%1 and %2: notes on %3, part %4").arg(a, b, c).arg(id % 40 + 1);
        title[0] = title[0].toUpper();
        history.addUrl(id, text, title.toUtf8(), visitCounts[size_t(id)], lastVisit[size_t(id)]);
    }
    return history.finish();
}

UserMachine& machineWithHistory()
{
    static UserMachine machine(kVisits);
    return machine;
}

UserMachine& machineWithoutHistory()
{
    static UserMachine machine(0);
    return machine;
}

// A question over the whole store: no date in it narrows the search.
const QString kQuestion = QStringLiteral("what did I read about rust");

// What one onboarding gave.
struct OnboardingFigures {
    double maxGapMs = 0;      // from the last vector until the program rests
    double handOverGapMs = 0; // from "Chat Ready!" until the main window
    double runMaxGapMs = 0;   // before the last vector
    double firstQuestionMs = 0;
    double peakMb = 0;
    double afterMb = 0;
    double endSeconds = 0;
    double entries = 0; // the entries embedded
};

// The figures as the child writes them, one to a line.
const std::pair<const char*, double OnboardingFigures::*> kFigureNames[] = {
    {"max_gap_ms", &OnboardingFigures::maxGapMs},        {"handover_max_gap_ms", &OnboardingFigures::handOverGapMs},
    {"run_max_gap_ms", &OnboardingFigures::runMaxGapMs}, {"first_question_ms", &OnboardingFigures::firstQuestionMs},
    {"rss_peak_MB", &OnboardingFigures::peakMb},         {"rss_after_MB", &OnboardingFigures::afterMb},
    {"end_s", &OnboardingFigures::endSeconds},           {"entries", &OnboardingFigures::entries},
};

// One onboarding in this process, as a user goes through it: Chrome chosen, 100,000 entries
// (or, over an empty history, the nothing there is) handed to the embedding page, and the
// question asked as soon as the main window shows.
int runOnboarding(const QString& machineRoot, const QUrl& server)
{
    const auto failed = [](const QString& why) {
        std::printf("%s%s\n", kErrorLine.constData(), qPrintable(why));
        std::fflush(stdout);
        return 1;
    };
    QTemporaryDir own; // the user's settings and the program's temporary files
    platform::Folders::setApplicationsRoot(machineRoot + QStringLiteral("/system"));
    platform::Folders::setHome(machineRoot + QStringLiteral("/home"));
    platform::Folders::setXdgConfigHome(machineRoot + QStringLiteral("/home/.config"));
    platform::Folders::setTemporary(own.path());
    platform::UserDefaults defaults(own.filePath(QStringLiteral("defaults.ini")));
    // The window's flow reads the onboarding's flag from the standard defaults.
    platform::UserDefaults::setStandard(&defaults);
    const BrowserDetector detector;
    if (const QList<BrowserInfo> browsers = detector.detectInstalledBrowsers();
        browsers.size() != 1 || browsers.first().type != SupportedBrowser::chrome)
        return failed(QStringLiteral("Chrome was not found"));
    AppServices services;
    services.detector = &detector;
    services.defaults = &defaults;
    services.ollamaBaseUrl = server;
    // No pause is waited for but the one that shows "Chat Ready!" before the main window.
    platform::Delays delays = platform::Delays::uniform(0);
    delays.embeddingHandOver = platform::Delays::standard().embeddingHandOver;
    platform::Delays::set(delays);
    SupabaseAuthManager auth(defaults);
    auth.takeOverUser(SupabaseUser{QStringLiteral("u1"), QStringLiteral("ada@example.org"),
                                   QStringLiteral("Ada Lovelace"), std::nullopt, QStringLiteral("google"), std::nullopt,
                                   std::nullopt});

    ProcessMemory::resetPeak();
    ui::AppRootView root(auth, services);
    root.resize(1280, 860);
    GapMeter meter(&root);
    QEventLoop loop;
    std::optional<QString> error;
    OnboardingFigures figures;
    bool vectorsTaken = false;
    bool chatReadyShown = false;
    bool ready = false;
    QElapsedTimer end;
    ui::OnboardingView* view = nullptr;
    EmbeddingRun* run = nullptr;
    QTimer fadeCheck;
    fadeCheck.setInterval(10);
    // The main window, from its fade-in's end until the program rests.
    ui::ModernContentView* window = nullptr;
    QElapsedTimer sinceShown;
    bool storeReady = false;
    bool asked = false;
    bool answerArrived = false;
    bool laidOut = false;
    const QString cachePath = EmbeddingCache::pathFor(defaults.dataFilePath(EmbeddingStore::kKey));
    // The decoded cache is written on the store's threads: looked for now and then.
    QTimer restCheck;
    restCheck.setInterval(20);

    const auto fail = [&](const QString& why) {
        if (!error)
            error = why;
        loop.quit();
    };
    const auto chatReady = [&] {
        if (!vectorsTaken)
            return fail(QStringLiteral("\"Chat Ready!\" showed before every vector was taken in"));
        chatReadyShown = true;
        figures.maxGapMs = meter.takeLongestMs();
        figures.entries = double(run->historyData().size());
    };
    // At rest: the store in memory, the answer laid out, the history section's entries in
    // and (over a store) its decoded cache written.
    const auto quitWhenRested = [&] {
        const bool stored = figures.entries > 0;
        if (ready || !window || !storeReady || !laidOut || window->model().historyState().isLoadingHistory()
            || (stored && (!QFileInfo::exists(cachePath) || window->model().historyState().historyEntries().isEmpty())))
            return;
        restCheck.stop();
        figures.maxGapMs = std::max(figures.maxGapMs, meter.takeLongestMs());
        figures.endSeconds = double(end.nsecsElapsed()) / 1e9;
        figures.afterMb = ProcessMemory::residentMegabytes();
        figures.peakMb = ProcessMemory::peakMegabytes();
        ready = true;
        loop.quit();
    };
    // The question, once the main window is shown and the model server has answered its first
    // call (before that the chat answers without a search).
    const auto ask = [&] {
        if (asked || !window || !sinceShown.isValid() || !window->model().aiState().ollamaAvailable())
            return;
        asked = true;
        window->model().frameState().setSelectedSection(AppSection::chat);
        window->model().chatState().setChatInput(kQuestion);
        window->model().chat().sendChatMessage();
        if (window->model().chatState().chatMessages().isEmpty())
            fail(QStringLiteral("the chat did not take the question"));
    };
    // The answer is laid out once the conversation holds it and the window has painted since.
    const auto chatChanged = [&] {
        const ChatState& chat = window->model().chatState();
        if (!asked || answerArrived || chat.isWaitingForResponse() || chat.chatMessages().isEmpty()
            || chat.chatMessages().last().isUser)
            return;
        answerArrived = true;
        // The model server's answer, not an apology (that the question was embedded, so its
        // search ran over the store, the server's records tell).
        if (!chat.chatMessages().last().relevantContext)
            return fail(QStringLiteral("the question was not answered"));
        new FirstPaint(window, [&] {
            laidOut = true;
            figures.firstQuestionMs = double(sinceShown.nsecsElapsed()) / 1e6;
            quitWhenRested();
        });
    };
    const auto mainWindowShown = [&] {
        if (!chatReadyShown)
            return fail(QStringLiteral("the main window came before \"Chat Ready!\""));
        figures.handOverGapMs = meter.takeLongestMs();
        figures.maxGapMs = std::max(figures.maxGapMs, figures.handOverGapMs);
        sinceShown.start();
        window = qobject_cast<ui::ModernContentView*>(root.screenWidget());
        MainWindowModel& model = window->model();
        QObject::connect(&model.aiState(), &AiState::changed, &loop, ask);
        QObject::connect(&model.chatState(), &ChatState::changed, &loop, chatChanged);
        QObject::connect(&model.historyState(), &HistoryState::changed, &loop, quitWhenRested);
        model.embeddingEngine().store().whenLoaded(&loop, [&] {
            storeReady = true;
            quitWhenRested();
        });
        QObject::connect(&restCheck, &QTimer::timeout, &loop, quitWhenRested);
        restCheck.start();
        ask();
    };
    // Once the run holds a vector for every entry (over no entries: once it starts).
    const auto runChanged = [&] {
        if (run->errorMessage())
            return fail(*run->errorMessage());
        if (vectorsTaken || !run->isGeneratingEmbeddings() || !run->hasEntries()
            || run->processedEntries() != run->historyData().size())
            return;
        vectorsTaken = true;
        figures.runMaxGapMs = meter.takeLongestMs();
        end.start();
    };
    const auto click = [&root](QAbstractButton* button) {
        // Later, as a user's click comes: not from within the page change.
        QTimer::singleShot(0, &root, [button = QPointer<QAbstractButton>(button)] {
            if (button)
                button->click();
        });
    };
    const auto choose = [&](OnboardingFlow::Page page) {
        QWidget* current = view->currentPage();
        if (auto* choice = qobject_cast<ui::BrowserChoicePage*>(current)) {
            click(choice->cards().first());
            click(qobject_cast<QAbstractButton*>(choice->continueButton()));
        } else if (auto* size = qobject_cast<ui::HistorySelectionView*>(current)) {
            for (ui::HistoryTimeRangeOption* option : size->options())
                if (option->timeRange() == HistoryTimeRange::count100k && option->isEnabled())
                    click(option);
            // The button is made again with each choice: the one there after it.
            QTimer::singleShot(0, &root, [view = QPointer<ui::OnboardingView>(view), click] {
                if (auto* size = view ? qobject_cast<ui::HistorySelectionView*>(view->currentPage()) : nullptr)
                    click(size->confirmButton());
            });
        } else if (auto* embedding = qobject_cast<ui::EmbeddingGenerationView*>(current)) {
            run = view->flow().embeddingRun();
            QObject::connect(run, &EmbeddingRun::changed, &loop, runChanged);
            runChanged();
            QLabel* title = nullptr;
            for (QLabel* label : embedding->findChildren<QLabel*>())
                if (label->text() == QStringLiteral("Chat Ready!"))
                    title = label;
            if (!title)
                return fail(QStringLiteral("the embedding page has no \"Chat Ready!\""));
            new FirstPaint(title, chatReady);
        } else if (page != OnboardingFlow::Page::historyLoad) {
            fail(QStringLiteral("an unknown page"));
        }
    };
    // The main window is shown once its fade-in has ended.
    QObject::connect(&fadeCheck, &QTimer::timeout, &loop, [&] {
        if (root.isFading())
            return;
        fadeCheck.stop();
        if (qobject_cast<ui::ModernContentView*>(root.screenWidget()))
            mainWindowShown();
        else
            fail(QStringLiteral("no main window"));
    });
    QObject::connect(&root, &ui::AppRootView::screenChanged, &loop, [&](RootFlow::Screen screen) {
        if (screen == RootFlow::Screen::onboarding) {
            view = qobject_cast<ui::OnboardingView*>(root.screenWidget());
            if (!view)
                return fail(QStringLiteral("no onboarding"));
            QObject::connect(&view->flow(), &OnboardingFlow::pageChanged, &loop, choose);
            choose(view->flow().currentPage());
        } else if (screen == RootFlow::Screen::mainWindow) {
            fadeCheck.start();
        } else {
            fail(QStringLiteral("an unexpected screen"));
        }
    });
    QTimer::singleShot(30 * 60 * 1000, &loop, [&] { fail(QStringLiteral("the onboarding did not finish in time")); });

    meter.start();
    root.show();
    loop.exec();
    meter.stop();
    platform::UserDefaults::setStandard(nullptr);
    if (!ready)
        return failed(error.value_or(QStringLiteral("the onboarding stopped")));
    for (const auto& [name, field] : kFigureNames)
        std::printf("%s%s %.17g\n", kFigureLine.constData(), name, figures.*field);
    std::fflush(stdout);
    return 0;
}

// One onboarding in a fresh process of this program, over the machine's history.
std::optional<OnboardingFigures> onboardInFreshProcess(const UserMachine& machine, const QUrl& server, QString& error)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {kChildOption + machine.root(), kServerOption + server.toString()});
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit) {
        error = QStringLiteral("the onboarding's process did not end normally");
        return std::nullopt;
    }
    OnboardingFigures figures;
    int found = 0;
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        if (line.startsWith(kErrorLine)) {
            error = QString::fromUtf8(line.mid(kErrorLine.size()));
            return std::nullopt;
        }
        if (!line.startsWith(kFigureLine))
            continue;
        const QList<QByteArray> parts = line.mid(kFigureLine.size()).split(' ');
        for (const auto& [name, field] : kFigureNames)
            if (parts.value(0) == name) {
                figures.*field = parts.value(1).toDouble();
                ++found;
            }
    }
    if (child.exitCode() != 0 || found != int(std::size(kFigureNames))) {
        error = QStringLiteral("the onboarding's process gave no figures");
        return std::nullopt;
    }
    return figures;
}

void BM_OnboardingSave100k(benchmark::State& state)
{
    const UserMachine& full = machineWithHistory();
    const UserMachine& empty = machineWithoutHistory();
    if (!full.isReady() || !empty.isReady()) {
        state.SkipWithError("cannot write the History files");
        return;
    }
    ModelServerThread server([](testing::FakeOllamaServer& s) { s.setModelLikeVectors(true); });
    if (!server.isListening()) {
        state.SkipWithError("no server");
        return;
    }
    std::vector<OnboardingFigures> onboardings;
    std::vector<OnboardingFigures> references;
    for (auto _ : state) {
        QString error;
        const std::optional<OnboardingFigures> onboarding = onboardInFreshProcess(full, server.url(), error);
        state.PauseTiming();
        bool searched = false;
        server.onServerThread(
            [&searched](testing::FakeOllamaServer& s) { searched = s.embeddedPrompts().contains(kQuestion); });
        const std::optional<OnboardingFigures> reference
            = onboarding ? onboardInFreshProcess(empty, server.url(), error) : std::nullopt;
        // The server's records of the requests are not kept from one onboarding to the next.
        server.onServerThread([](testing::FakeOllamaServer& s) { s.clearRecords(); });
        state.ResumeTiming();
        if (!onboarding || !reference) {
            state.SkipWithError(qPrintable(error));
            break;
        }
        if (onboarding->entries != kVisits || reference->entries != 0) {
            state.SkipWithError("the onboarding did not embed the entries it was meant to");
            break;
        }
        if (!searched) {
            state.SkipWithError("the question was not searched");
            break;
        }
        onboardings.push_back(*onboarding);
        references.push_back(*reference);
    }
    state.counters["max_gap_ms"] = largest(onboardings, &OnboardingFigures::maxGapMs);
    state.counters["handover_max_gap_ms"] = largest(onboardings, &OnboardingFigures::handOverGapMs);
    state.counters["run_max_gap_ms"] = largest(onboardings, &OnboardingFigures::runMaxGapMs);
    state.counters["first_question_ms"] = largest(onboardings, &OnboardingFigures::firstQuestionMs);
    state.counters["rss_peak_MB"] = largest(onboardings, &OnboardingFigures::peakMb);
    state.counters["rss_after_MB"] = onboardings.empty() ? 0 : onboardings.back().afterMb;
    state.counters["end_s"] = largest(onboardings, &OnboardingFigures::endSeconds);
    state.counters["nostore_max_gap_ms"] = largest(references, &OnboardingFigures::maxGapMs);
    state.counters["nostore_rss_after_MB"] = references.empty() ? 0 : references.back().afterMb;
}

} // namespace

void registerOnboardingSaveBenchmarks()
{
    benchmark::RegisterBenchmark("BM_OnboardingSave100k", BM_OnboardingSave100k)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->UseRealTime();
}

std::optional<int> runOnboardingChild(const QStringList& arguments)
{
    QString root;
    QUrl server;
    for (const QString& argument : arguments) {
        if (argument.startsWith(kChildOption))
            root = argument.mid(kChildOption.size());
        else if (argument.startsWith(kServerOption))
            server = QUrl(argument.mid(kServerOption.size()));
    }
    if (root.isEmpty())
        return std::nullopt;
    return runOnboarding(root, server);
}

} // namespace quorvi::bench
