#pragma once

#include <QList>
#include <QObject>
#include <optional>

#include "core/models/AppEnums.h"
#include "core/models/Browser.h"
#include "core/models/HistoryEntry.h"
#include "core/models/StateFields.h"

namespace quorvi {

// The main window's own state: the three values it was built with, the section shown, the
// sidebar, and the browsers and profiles found on this computer.
// Lives on the GUI thread; every change is announced through changed().
class FrameState : public QObject {
    Q_OBJECT
public:
    enum class Field {
        selectedSection,
        selectedProfile,
        availableProfiles,
        installedBrowsers,
        sidebarVisible,
        previousProfileId,
    };
    Q_ENUM(Field)

    FrameState(std::optional<SupportedBrowser> preferredBrowser, QList<AdvancedBrowsingEntry> preloadedData,
               qint64 totalEntryCount, QObject* parent = nullptr);

    // Values the window was built with; they never change.
    const std::optional<SupportedBrowser>& preferredBrowser() const { return m_preferredBrowser; }
    const QList<AdvancedBrowsingEntry>& preloadedData() const { return m_preloadedData; }
    qint64 totalEntryCount() const { return m_totalEntryCount; }
    // The window was built from the onboarding's entries and pages through them: the loaded
    // history then holds one page of that list at a time.
    bool pagesPreparedEntries() const { return !m_preloadedData.isEmpty(); }

Q_SIGNALS:
    void changed(quorvi::FrameState::Field field);

private:
    std::optional<SupportedBrowser> m_preferredBrowser;
    QList<AdvancedBrowsingEntry> m_preloadedData;
    qint64 m_totalEntryCount = 0;

    QUORVI_STATE_FIELD(AppSection, selectedSection, SelectedSection, AppSection::history)
    QUORVI_STATE_FIELD_ALWAYS(std::optional<BrowserProfile>, selectedProfile, SelectedProfile)
    QUORVI_STATE_FIELD_ALWAYS(QList<BrowserProfile>, availableProfiles, AvailableProfiles)
    QUORVI_STATE_FIELD_ALWAYS(QList<BrowserInfo>, installedBrowsers, InstalledBrowsers)
    QUORVI_STATE_FIELD(bool, sidebarVisible, SidebarVisible, true)
    QUORVI_STATE_FIELD(std::optional<QString>, previousProfileId, PreviousProfileId)
};

} // namespace quorvi
