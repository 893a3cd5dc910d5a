#pragma once

#include <QObject>
#include <QUrl>
#include <memory>
#include <optional>

#include "core/state/MainWindowState.h"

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

// What the main window's operations reach outside the window. Tests replace them.
struct MainWindowServices {
    const BrowserDetector* detector = nullptr;  // nullptr: BrowserDetector::shared()
    platform::UserDefaults* defaults = nullptr; // nullptr: UserDefaults::standard()
    QUrl ollamaBaseUrl = QUrl(QStringLiteral("http://127.0.0.1:11434"));
};

// The main window without its widgets: its state and the operations of each subsystem
// working on it. Views read the state and call the operations.
class MainWindowModel : public QObject {
    Q_OBJECT
public:
    MainWindowModel(std::optional<SupportedBrowser> preferredBrowser, QList<AdvancedBrowsingEntry> preloadedData,
                    qint64 totalEntryCount, MainWindowServices services = {}, QObject* parent = nullptr);
    ~MainWindowModel() override;

    MainWindowState& state() { return *m_state; }
    const MainWindowState& state() const { return *m_state; }

    const BrowserDetector& detector() const;
    platform::UserDefaults& defaults() const;
    const MainWindowServices& services() const { return m_services; }

    HistoryLoading& historyLoading() { return *m_historyLoading; }
    HistoryBrowsing& historyBrowsing() { return *m_historyBrowsing; }
    EmbeddingEngine& embeddingEngine() { return *m_embeddingEngine; }
    ChatAssistant& chat() { return *m_chat; }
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
    void onStateChanged(StateField field);
    void sectionChanged(AppSection section);
    void profileIdChanged(const std::optional<QString>& id);

    MainWindowServices m_services;
    MainWindowState* m_state = nullptr; // child QObject
    std::unique_ptr<HistoryLoading> m_historyLoading;
    std::unique_ptr<HistoryBrowsing> m_historyBrowsing;
    std::unique_ptr<EmbeddingEngine> m_embeddingEngine;
    std::unique_ptr<ChatAssistant> m_chat;
    std::unique_ptr<ReportService> m_reports;

    bool m_onScreen = false;
    // The values the two change reactions last saw.
    AppSection m_observedSection = AppSection::history;
    std::optional<QString> m_observedProfileId;
};

} // namespace quorvi
