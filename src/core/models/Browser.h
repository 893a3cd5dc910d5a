#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "core/models/Timestamp.h"

namespace quorvi {

// The eight supported browsers, in their fixed order.
enum class SupportedBrowser {
    chrome,
    safari,
    firefox,
    edge,
    brave,
    arc,
    opera,
    vivaldi
};

// Every browser in declaration order.
const QList<SupportedBrowser>& allSupportedBrowsers();
// The display name ("Chrome", "Safari", ...).
QString displayName(SupportedBrowser browser);
// The browser whose display name equals the text exactly, searched in declaration order.
std::optional<SupportedBrowser> browserFromDisplayName(const QString& name);

inline size_t qHash(SupportedBrowser b, size_t seed = 0)
{
    return ::qHash(int(b), seed);
}

// A detected browser.
struct BrowserInfo {
    SupportedBrowser type = SupportedBrowser::chrome;
    bool isInstalled = false;
    std::optional<QString> applicationPath;
    std::optional<QString> historyPath; // the data folder under which the profiles lie
};

// One profile of one browser. Profiles are told apart by id.
struct BrowserProfile {
    QString id;
    QString name;
    SupportedBrowser browser = SupportedBrowser::chrome;
    QString path; // the profile's folder
};

// A per-browser history summary.
struct BrowserHistoryData {
    SupportedBrowser browser = SupportedBrowser::chrome;
    qint64 profileCount = 0;
    qint64 totalEntries = 0;
    std::optional<Timestamp> lastActivity;
    bool isInstalled = true;
};

} // namespace quorvi
