#include "core/state/MainWindowModel.h"

#include "core/ai/EmbeddingEngine.h"
#include "core/history/BrowserDetector.h"
#include "core/platform/UserDefaults.h"
#include "core/state/ChatAssistant.h"
#include "core/state/HistoryBrowsing.h"
#include "core/state/HistoryLoading.h"
#include "core/state/ReportService.h"

#include <algorithm>

namespace quorvi {

MainWindowModel::MainWindowModel(std::optional<SupportedBrowser> preferredBrowser,
                                 QList<AdvancedBrowsingEntry> preloadedData, qint64 totalEntryCount,
                                 MainWindowServices services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_state(new MainWindowState(preferredBrowser, std::move(preloadedData), totalEntryCount, this))
{
    m_historyLoading = std::make_unique<HistoryLoading>(*this);
    m_historyBrowsing = std::make_unique<HistoryBrowsing>(*this);
    m_embeddingEngine = std::make_unique<EmbeddingEngine>(*this);
    m_chat = std::make_unique<ChatAssistant>(*this);
    m_reports = std::make_unique<ReportService>(*this);
    connect(m_state, &MainWindowState::changed, this, &MainWindowModel::onStateChanged);
}

MainWindowModel::~MainWindowModel() = default;

const BrowserDetector& MainWindowModel::detector() const
{
    return m_services.detector ? *m_services.detector : BrowserDetector::shared();
}

platform::UserDefaults& MainWindowModel::defaults() const
{
    return m_services.defaults ? *m_services.defaults : platform::UserDefaults::standard();
}

void MainWindowModel::onAppear()
{
    if (m_onScreen)
        return;
    m_onScreen = true;
    MainWindowState& state = *m_state;
    m_observedSection = state.selectedSection();
    m_observedProfileId = state.selectedProfile() ? std::optional<QString>(state.selectedProfile()->id)
                                                  : std::nullopt;

    m_historyLoading->detectInstalledBrowsers();
    m_chat->loadRecentChats();

    if (!state.preloadedData().isEmpty()) {
        const qint64 total = state.totalEntryCount();
        state.setHistoryEntries(state.preloadedData());
        state.setTotalAvailableEntries(total);
        const qint64 perPage = state.entriesPerPage();
        state.setTotalPages(int(std::max<qint64>(1, (total + perPage - 1) / perPage)));
        state.setCurrentPage(1);
        if (const auto preferred = state.preferredBrowser()) {
            state.setAllBrowserData({BrowserHistoryData{*preferred, 1, total,
                                                        state.preloadedData().first().visitTime, true}});
            state.setSelectedBrowserProfiles({displayName(*preferred)});
        }
        m_historyBrowsing->updateCategoriesFromRealData();
        if (state.selectedSection() == AppSection::report && !state.report())
            m_reports->generateWeeklyReport();
    }

    m_embeddingEngine->checkForOnboardingEmbeddings();
    if (state.hasEmbeddings() && state.isBackgroundSyncEnabled())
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

void MainWindowModel::onStateChanged(StateField field)
{
    if (!m_onScreen)
        return;
    if (field == StateField::selectedSection) {
        sectionChanged(m_state->selectedSection());
    } else if (field == StateField::selectedProfile) {
        const auto& profile = m_state->selectedProfile();
        profileIdChanged(profile ? std::optional<QString>(profile->id) : std::nullopt);
    }
}

void MainWindowModel::sectionChanged(AppSection section)
{
    if (section == m_observedSection)
        return;
    m_observedSection = section;
    if (section == AppSection::report && !m_state->report() && !m_state->historyEntries().isEmpty())
        m_reports->generateWeeklyReport();
}

void MainWindowModel::profileIdChanged(const std::optional<QString>& id)
{
    if (id == m_observedProfileId)
        return;
    m_observedProfileId = id;
    if (!id)
        return;
    if (m_state->previousProfileId() == id)
        return;
    m_state->setPreviousProfileId(id);
    if (m_state->selectedSection() == AppSection::report)
        m_reports->generateWeeklyReport();
}

} // namespace quorvi
