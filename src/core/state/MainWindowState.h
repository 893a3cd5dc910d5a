#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QTimer>
#include <optional>
#include <type_traits>

#include "core/models/AppEnums.h"
#include "core/models/Browser.h"
#include "core/models/Chat.h"
#include "core/models/HistoryEntry.h"
#include "core/models/WeeklyReport.h"

namespace quorvi {

// Every field of the main window's state, for change notifications.
enum class StateField {
    selectedSection,
    selectedProfile,
    availableProfiles,
    installedBrowsers,
    report,
    isLoading,
    recentChats,
    sidebarVisible,
    chatInput,
    previousProfileId,
    historyEntries,
    historySearchText,
    isLoadingHistory,
    selectedBrowserProfiles,
    allBrowserData,
    historyViewMode,
    historyCategories,
    selectedHistoryCategories,
    lastRefreshTime,
    currentPage,
    totalPages,
    totalAvailableEntries,
    isLoadingPage,
    hasEmbeddings,
    ollamaAvailable,
    lastEmbeddingSync,
    chatMessages,
    isWaitingForResponse,
    totalHistoryCount,
    embeddedHistoryCount,
    newHistoryCount,
    allBrowserHistoryEntries,
    embeddingCompletionRate,
    backgroundSyncTimer,
    isBackgroundSyncEnabled,
    lastBackgroundCheck,
    backgroundSyncInterval,
    newEntriesSinceLastSync,
};

// Declares a field with its getter and a setter that notifies when the value changes.
#define QUORVI_STATE_FIELD(Type, name, Name, ...)                                                          \
public:                                                                                                    \
    const Type& name() const { return m_##name; }                                                          \
    void set##Name(const Type& value)                                                                      \
    {                                                                                                      \
        if (m_##name == value)                                                                             \
            return;                                                                                        \
        m_##name = value;                                                                                  \
        Q_EMIT changed(StateField::name);                                                                  \
    }                                                                                                      \
                                                                                                           \
private:                                                                                                   \
    Type m_##name __VA_OPT__(= __VA_ARGS__);

// The same for values without equality: every set notifies.
#define QUORVI_STATE_FIELD_ALWAYS(Type, name, Name, ...)                                                   \
public:                                                                                                    \
    const Type& name() const { return m_##name; }                                                          \
    void set##Name(const Type& value)                                                                      \
    {                                                                                                      \
        m_##name = value;                                                                                  \
        Q_EMIT changed(StateField::name);                                                                  \
    }                                                                                                      \
                                                                                                           \
private:                                                                                                   \
    Type m_##name __VA_OPT__(= __VA_ARGS__);

// The main window's state: the three values it was built with and its view-state fields.
// Lives on the GUI thread; every change is announced through changed().
class MainWindowState : public QObject {
    Q_OBJECT
public:
    MainWindowState(std::optional<SupportedBrowser> preferredBrowser, QList<AdvancedBrowsingEntry> preloadedData,
                    qint64 totalEntryCount, QObject* parent = nullptr);

    // Values the window was built with; they never change.
    const std::optional<SupportedBrowser>& preferredBrowser() const { return m_preferredBrowser; }
    const QList<AdvancedBrowsingEntry>& preloadedData() const { return m_preloadedData; }
    qint64 totalEntryCount() const { return m_totalEntryCount; }

    // Fields that are never written.
    int entriesPerPage() const { return 100; }
    QString embeddingModel() const { return QStringLiteral("nomic-embed-text:latest"); }
    QString chatModel() const { return QStringLiteral("llama3.2:3b"); }

Q_SIGNALS:
    void changed(quorvi::StateField field);

private:
    std::optional<SupportedBrowser> m_preferredBrowser;
    QList<AdvancedBrowsingEntry> m_preloadedData;
    qint64 m_totalEntryCount = 0;

    QUORVI_STATE_FIELD(AppSection, selectedSection, SelectedSection, AppSection::history)
    QUORVI_STATE_FIELD_ALWAYS(std::optional<BrowserProfile>, selectedProfile, SelectedProfile)
    QUORVI_STATE_FIELD_ALWAYS(QList<BrowserProfile>, availableProfiles, AvailableProfiles)
    QUORVI_STATE_FIELD_ALWAYS(QList<BrowserInfo>, installedBrowsers, InstalledBrowsers)
    QUORVI_STATE_FIELD_ALWAYS(std::optional<WeeklyReport>, report, Report)
    QUORVI_STATE_FIELD(bool, isLoading, IsLoading, false)
    QUORVI_STATE_FIELD_ALWAYS(QList<RecentChatItem>, recentChats, RecentChats)
    QUORVI_STATE_FIELD(bool, sidebarVisible, SidebarVisible, true)
    QUORVI_STATE_FIELD(QString, chatInput, ChatInput)
    QUORVI_STATE_FIELD(std::optional<QString>, previousProfileId, PreviousProfileId)
    QUORVI_STATE_FIELD(QList<AdvancedBrowsingEntry>, historyEntries, HistoryEntries)
    QUORVI_STATE_FIELD(QString, historySearchText, HistorySearchText)
    QUORVI_STATE_FIELD(bool, isLoadingHistory, IsLoadingHistory, false)
    QUORVI_STATE_FIELD(QSet<QString>, selectedBrowserProfiles, SelectedBrowserProfiles)
    QUORVI_STATE_FIELD_ALWAYS(QList<BrowserHistoryData>, allBrowserData, AllBrowserData)
    QUORVI_STATE_FIELD(HistoryViewMode, historyViewMode, HistoryViewMode, HistoryViewMode::timeline)
    QUORVI_STATE_FIELD(QStringList, historyCategories, HistoryCategories)
    QUORVI_STATE_FIELD(QSet<QString>, selectedHistoryCategories, SelectedHistoryCategories)
    QUORVI_STATE_FIELD(Timestamp, lastRefreshTime, LastRefreshTime)
    QUORVI_STATE_FIELD(int, currentPage, CurrentPage, 1)
    QUORVI_STATE_FIELD(int, totalPages, TotalPages, 1)
    QUORVI_STATE_FIELD(qint64, totalAvailableEntries, TotalAvailableEntries, 0)
    QUORVI_STATE_FIELD(bool, isLoadingPage, IsLoadingPage, false)
    QUORVI_STATE_FIELD(bool, hasEmbeddings, HasEmbeddings, false)
    QUORVI_STATE_FIELD(bool, ollamaAvailable, OllamaAvailable, false)
    QUORVI_STATE_FIELD(std::optional<Timestamp>, lastEmbeddingSync, LastEmbeddingSync)
    QUORVI_STATE_FIELD_ALWAYS(QList<ChatMessage>, chatMessages, ChatMessages)
    QUORVI_STATE_FIELD(bool, isWaitingForResponse, IsWaitingForResponse, false)
    QUORVI_STATE_FIELD(qint64, totalHistoryCount, TotalHistoryCount, 0)
    QUORVI_STATE_FIELD(qint64, embeddedHistoryCount, EmbeddedHistoryCount, 0)
    QUORVI_STATE_FIELD(qint64, newHistoryCount, NewHistoryCount, 0)
    QUORVI_STATE_FIELD(QList<AdvancedBrowsingEntry>, allBrowserHistoryEntries, AllBrowserHistoryEntries)
    QUORVI_STATE_FIELD(double, embeddingCompletionRate, EmbeddingCompletionRate, 0.0)
    QUORVI_STATE_FIELD(QPointer<QTimer>, backgroundSyncTimer, BackgroundSyncTimer)
    QUORVI_STATE_FIELD(bool, isBackgroundSyncEnabled, IsBackgroundSyncEnabled, true)
    QUORVI_STATE_FIELD(std::optional<Timestamp>, lastBackgroundCheck, LastBackgroundCheck)
    QUORVI_STATE_FIELD(double, backgroundSyncInterval, BackgroundSyncInterval, 300.0)
    QUORVI_STATE_FIELD(qint64, newEntriesSinceLastSync, NewEntriesSinceLastSync, 0)
};

} // namespace quorvi
