#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "core/models/Browser.h"

namespace quorvi {

// Which table of browser locations applies: the one of macOS or the one of Linux
// desktops. A build uses its own; tests pick either to run both on any machine.
enum class BrowserPlatform {
    macOS,
    linuxDesktop
};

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

// Where a path of an install starts: the applications root (system-wide paths, written
// absolute), the home folder, or the user's configuration folder ($XDG_CONFIG_HOME).
enum class PathBase {
    applicationsRoot,
    home,
    xdgConfigHome
};

struct BrowserPath {
    PathBase base;
    QString suffix; // begins with "/"
};

// One way a browser is installed: native package, snap or flatpak.
struct BrowserInstall {
    // Programs whose presence shows the install, tested in this order.
    QList<BrowserPath> programs;
    // The folders it may keep its profiles in, in order of preference; the first that
    // exists is used, the first of all when none does.
    QList<BrowserPath> dataFolders;
};

// Every install of the browser on the platform, in the fixed order native, snap,
// flatpak. On macOS only the bundles of the table above.
QList<BrowserInstall> browserInstalls(SupportedBrowser browser, BrowserPlatform platform);

// The full path to test for existence, formed from the current folders.
QString fullPath(const BrowserPath& path);
// The path as reported: a system-wide path as written in the table, the others in full.
QString shownPath(const BrowserPath& path);

// An install found on disk.
struct FoundInstall {
    QString applicationPath; // as shownPath() gives it
    QStringList dataFolders; // full paths, never empty; the first is the main one
};

// The install whose data is read: the first install, in the fixed order, whose program
// and data folder both exist (its dataFolders are then every candidate that exists);
// failing that, the first install whose program exists, with its first data folder.
// Nothing when no program exists (or, for Safari, when its history file is missing).
std::optional<FoundInstall> findInstalledBrowser(SupportedBrowser browser, BrowserPlatform platform);

// The data folders a reader lists: those of findInstalledBrowser(); without an installed
// program, the existing data folders of the first install that has any, else the native
// install's first data folder. Formed anew on every call; empty when the browser has no
// data folder on the platform.
QStringList browserDataFolders(SupportedBrowser browser, BrowserPlatform platform);

// The first of browserDataFolders(), formed anew on every call; empty when the browser
// has no data folder on the platform.
QString browserDataFolder(SupportedBrowser browser, BrowserPlatform platform);

} // namespace quorvi
