#pragma once

#include <QObject>
#include <QUrl>
#include <memory>
#include <optional>

#include "core/ai/AiState.h"
#include "core/services/AppServices.h"
#include "core/state/ChatState.h"
#include "core/state/FrameState.h"
#include "core/state/HistoryState.h"
#include "core/state/ReportState.h"

namespace quorvi {

class BrowserDetector;
namespace platform {
class UserDefaults;
}

class HistoryLoading;
class HistoryBrowsing;
class EmbeddingEngine;
class ChatAssistant;
class ReportService;

// The main window reaches outside itself through the application's services.
using MainWindowServices = AppServices;

// The main window without its widgets: the state of each subsystem and the operations
// working on it. Views read the state they show, follow its changes and call the operations.
class MainWindowModel : public QObject {
    Q_OBJECT
public:
    MainWindowModel(std::optional<SupportedBrowser> preferredBrowser, QList<AdvancedBrowsingEntry> preloadedData,
                    qint64 totalEntryCount, MainWindowServices services = {}, QObject* parent = nullptr);
    ~MainWindowModel() override;

    FrameState& frameState() { return *m_frame; }
    const FrameState& frameState() const { return *m_frame; }
    HistoryState& historyState() { return *m_history; }
    const HistoryState& historyState() const { return *m_history; }
    AiState& aiState() { return *m_ai; }
    const AiState& aiState() const { return *m_ai; }
    ChatState& chatState() { return *m_chat; }
    const ChatState& chatState() const { return *m_chat; }
    ReportState& reportState() { return *m_report; }
    const ReportState& reportState() const { return *m_report; }

    const BrowserDetector& detector() const;
    platform::UserDefaults& defaults() const;

    HistoryLoading& historyLoading() { return *m_historyLoading; }
    HistoryBrowsing& historyBrowsing() { return *m_historyBrowsing; }
    EmbeddingEngine& embeddingEngine() { return *m_embeddingEngine; }
    ChatAssistant& chat() { return *m_chatAssistant; }
    ReportService& reports() { return *m_reports; }

    // The window came on screen: the start-up sequence, in order: browsers and profiles,
    // the sample recent chats, the onboarding's entries when there are any, the stored
    // embedding state, the background sync, and the model server probe. From here on
    // the window reacts to changes of the selected section and the selected profile.
    void onAppear();
    // The window went off screen: the background sync stops and the reactions end.
    void onDisappear();
    bool isOnScreen() const { return m_onScreen; }

private:
    void onFrameChanged(FrameState::Field field);
    void sectionChanged(AppSection section);
    void profileIdChanged(const std::optional<QString>& id);

    MainWindowServices m_services;
    // Child QObjects.
    FrameState* m_frame = nullptr;
    HistoryState* m_history = nullptr;
    AiState* m_ai = nullptr;
    ChatState* m_chat = nullptr;
    ReportState* m_report = nullptr;
    // In the order of their construction; each may use those above it.
    std::unique_ptr<ReportService> m_reports;
    std::unique_ptr<HistoryLoading> m_historyLoading;
    std::unique_ptr<HistoryBrowsing> m_historyBrowsing;
    std::unique_ptr<EmbeddingEngine> m_embeddingEngine;
    std::unique_ptr<ChatAssistant> m_chatAssistant;

    bool m_onScreen = false;
    // The values the two change reactions last saw.
    AppSection m_observedSection = AppSection::history;
    std::optional<QString> m_observedProfileId;
};

} // namespace quorvi
