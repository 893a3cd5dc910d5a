#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

#include "core/history/BrowserLocations.h"
#include "core/history/HistoryReadResult.h"
#include "core/models/HistoryEntry.h"

namespace quorvi {

// A profile's display name from the text of its "Preferences" file: the profile's name
// (unless it is the default "Person 1"), its local name, the account's given name or full
// name; nothing when the text holds none of them.
std::optional<QString> profileNameFromPreferences(const QByteArray& preferences);

// Knows the Chromium profile layout and its "History" database: lists Chrome's profiles,
// named from their "Preferences" files, and reads one profile's visits newest first from
// a private read-only copy of its database. Holds no state beyond its base folder.
class ChromeHistoryReader {
public:
    // Base folder: Chrome's data folder below the home folder of the build's table.
    ChromeHistoryReader();
    explicit ChromeHistoryReader(BrowserPlatform platform);

    // The "Default" profile first when it holds "History", then every "Profile " folder
    // holding "History", in directory order. Never fails.
    QList<ChromeProfile> getAllProfiles() const;
    // At most limit visits after skipping the offset newest ones, newest first. On failure
    // prints one line and returns the visits read before it with the error.
    HistoryReadResult readHistory(const ChromeProfile& profile, qint64 limit, qint64 offset) const;
    // The rows of readHistory() alone.
    QList<BrowsingEntry> getDetailedHistory(const ChromeProfile& profile, qint64 limit, qint64 offset) const;

private:
    // The display name of a numbered profile folder (from its Preferences file, else from
    // the folder name).
    static QString getProfileName(const QString& profilePath, const QString& fallback);

    QString m_chromeBasePath;
};

} // namespace quorvi
