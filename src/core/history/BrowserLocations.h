#pragma once

#include <QString>
#include <QStringList>

#include "core/models/Browser.h"

namespace quorvi {

// Which table of browser locations applies: the one of macOS or the one of Linux
// desktops. A build uses its own; tests pick either to run both on any machine.
enum class BrowserPlatform { macOS, linuxDesktop };

// The table of the operating system this program was built for.
BrowserPlatform buildBrowserPlatform();

// Where one browser lives on one platform.
struct BrowserLocation {
    // Absolute application paths tested in this order (first hit wins); tested below
    // platform::Folders::applicationsRoot(). Empty when the browser has no build there.
    QStringList applicationPaths;
    // Appended to the home folder to form the data folder; empty when there is none.
    QString dataFolderSuffix;
    // A file that must also exist in the data folder for the browser to count as
    // installed (Safari's history database); empty when none is required.
    QString requiredDataFile;
};

const BrowserLocation& browserLocation(SupportedBrowser browser, BrowserPlatform platform);

// platform::Folders::home() followed by the browser's data-folder suffix, formed anew on
// every call; empty when the browser has no data folder on the platform.
QString browserDataFolder(SupportedBrowser browser, BrowserPlatform platform);

} // namespace quorvi
