#include "core/state/MainWindowModel.h"

#include "core/history/BrowserDetector.h"
#include "core/platform/UserDefaults.h"
#include "core/state/ChatAssistant.h"
#include "core/state/EmbeddingEngine.h"
#include "core/state/HistoryBrowsing.h"
#include "core/state/HistoryLoading.h"
#include "core/state/ReportService.h"

namespace quorvi {

MainWindowModel::MainWindowModel(std::optional<SupportedBrowser> preferredBrowser,
                                 QList<AdvancedBrowsingEntry> preloadedData, qint64 totalEntryCount,
                                 MainWindowServices services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_frame(new FrameState(preferredBrowser, std::move(preloadedData), totalEntryCount, this))
    , m_history(new HistoryState(this))
    , m_ai(new AiState(this))
    , m_chat(new ChatState(this))
    , m_report(new ReportState(this))
{
    m_reports = std::make_unique<ReportService>(*m_frame, *m_history, *m_report);
    m_historyLoading = std::make_unique<HistoryLoading>(*m_frame, *m_history, detector(), *m_reports);
    m_historyBrowsing = std::make_unique<HistoryBrowsing>(*m_frame, *m_history, *m_historyLoading, detector());
    m_embeddingEngine = std::make_unique<EmbeddingEngine>(*m_ai, *m_history, preferredBrowser, defaults(), detector(),
                                                          m_services.ollamaBaseUrl);
    EmbeddingEngine& engine = *m_embeddingEngine;
    m_chatAssistant = std::make_unique<ChatAssistant>(
        *m_chat, *m_ai, engine.client(),
        [&engine](const QString& question, QObject* context, auto done, auto failed) {
            engine.searchSimilarContent(question, context, std::move(done), std::move(failed));
        });
    connect(m_frame, &FrameState::changed, this, &MainWindowModel::onFrameChanged);
}

MainWindowModel::~MainWindowModel() = default;

const BrowserDetector& MainWindowModel::detector() const
{
    return m_services.resolvedDetector();
}

platform::UserDefaults& MainWindowModel::defaults() const
{
    return m_services.resolvedDefaults();
}

void MainWindowModel::onAppear()
{
    if (m_onScreen)
        return;
    m_onScreen = true;
    m_observedSection = m_frame->selectedSection();
    m_observedProfileId
        = m_frame->selectedProfile() ? std::optional<QString>(m_frame->selectedProfile()->id) : std::nullopt;

    m_historyLoading->detectInstalledBrowsers();
    m_chatAssistant->loadRecentChats();
    if (m_historyLoading->takeOverOnboardingEntries() && m_frame->selectedSection() == AppSection::report)
        m_reports->generateWhenMissing();

    m_embeddingEngine->checkForOnboardingEmbeddings();
    if (m_ai->hasEmbeddings() && m_ai->isBackgroundSyncEnabled())
        m_embeddingEngine->startBackgroundSync();
    m_embeddingEngine->probeOllamaAvailability();
}

void MainWindowModel::onDisappear()
{
    if (!m_onScreen)
        return;
    m_onScreen = false;
    m_embeddingEngine->stopBackgroundSync();
}

void MainWindowModel::onFrameChanged(FrameState::Field field)
{
    if (!m_onScreen)
        return;
    if (field == FrameState::Field::selectedSection) {
        sectionChanged(m_frame->selectedSection());
    } else if (field == FrameState::Field::selectedProfile) {
        const auto& profile = m_frame->selectedProfile();
        profileIdChanged(profile ? std::optional<QString>(profile->id) : std::nullopt);
    }
}

void MainWindowModel::sectionChanged(AppSection section)
{
    if (section == m_observedSection)
        return;
    m_observedSection = section;
    if (section == AppSection::report)
        m_reports->generateWhenMissing();
}

void MainWindowModel::profileIdChanged(const std::optional<QString>& id)
{
    if (id == m_observedProfileId)
        return;
    m_observedProfileId = id;
    if (!id)
        return;
    if (m_frame->previousProfileId() == id)
        return;
    m_frame->setPreviousProfileId(id);
    if (m_frame->selectedSection() == AppSection::report)
        m_reports->generateWeeklyReport();
}

} // namespace quorvi
