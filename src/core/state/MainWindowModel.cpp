#include "core/state/MainWindowModel.h"

#include "core/ai/EmbeddingEngine.h"
#include "core/history/BrowserDetector.h"
#include "core/platform/UserDefaults.h"
#include "core/state/ChatAssistant.h"
#include "core/state/HistoryBrowsing.h"
#include "core/state/HistoryLoading.h"
#include "core/state/ReportService.h"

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

} // namespace quorvi
