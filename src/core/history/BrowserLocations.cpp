#include "core/history/BrowserLocations.h"

#include <QHash>
#include <algorithm>

#include "core/history/DirectoryListing.h"
#include "core/platform/Folders.h"

namespace quorvi {

namespace {

using Table = QHash<SupportedBrowser, BrowserLocation>;

Table macTable()
{
    const QString support = QStringLiteral("/Library/Application Support");
    return {
        {SupportedBrowser::chrome,
         {{"/Applications/Google Chrome.app", "/Applications/Google Chrome Beta.app",
           "/Applications/Google Chrome Dev.app", "/Applications/Google Chrome Canary.app"},
          support + "/Google/Chrome",
          {}}},
        {SupportedBrowser::safari, {{"/Applications/Safari.app"}, "/Library/Safari", "/History.db"}},
        {SupportedBrowser::firefox,
         {{"/Applications/Firefox.app", "/Applications/Firefox Developer Edition.app",
           "/Applications/Firefox Beta.app"},
          support + "/Firefox/Profiles",
          {}}},
        {SupportedBrowser::edge,
         {{"/Applications/Microsoft Edge.app", "/Applications/Microsoft Edge Beta.app",
           "/Applications/Microsoft Edge Dev.app", "/Applications/Microsoft Edge Canary.app"},
          support + "/Microsoft Edge",
          {}}},
        {SupportedBrowser::brave,
         {{"/Applications/Brave Browser.app", "/Applications/Brave Browser Beta.app",
           "/Applications/Brave Browser Dev.app", "/Applications/Brave Browser Nightly.app"},
          support + "/BraveSoftware/Brave-Browser",
          {}}},
        {SupportedBrowser::arc, {{"/Applications/Arc.app"}, support + "/Arc/User Data", {}}},
        {SupportedBrowser::opera,
         {{"/Applications/Opera.app", "/Applications/Opera GX.app", "/Applications/Opera Beta.app",
           "/Applications/Opera Developer.app"},
          support + "/com.operasoftware.Opera",
          {}}},
        {SupportedBrowser::vivaldi, {{"/Applications/Vivaldi.app"}, support + "/Vivaldi", {}}},
    };
}

// The places the browsers' own Linux packages install to: launchers under /usr/bin and
// the program folders under /opt, stable build first, then beta, dev/unstable and
// nightly/snapshot builds. Every variant shares its stable build's data folder.
Table linuxTable()
{
    return {
        {SupportedBrowser::chrome,
         {{"/usr/bin/google-chrome-stable", "/usr/bin/google-chrome", "/opt/google/chrome/chrome",
           "/usr/bin/google-chrome-beta", "/opt/google/chrome-beta/chrome", "/usr/bin/google-chrome-unstable",
           "/opt/google/chrome-unstable/chrome", "/usr/bin/google-chrome-canary", "/opt/google/chrome-canary/chrome"},
          "/.config/google-chrome",
          {}}},
        {SupportedBrowser::safari, {{}, {}, {}}},
        {SupportedBrowser::firefox,
         {{"/usr/bin/firefox", "/usr/bin/firefox-esr", "/opt/firefox/firefox", "/usr/bin/firefox-beta",
           "/usr/bin/firefox-devedition", "/usr/bin/firefox-nightly"},
          "/.mozilla/firefox",
          {}}},
        {SupportedBrowser::edge,
         {{"/usr/bin/microsoft-edge-stable", "/usr/bin/microsoft-edge", "/opt/microsoft/msedge/msedge",
           "/usr/bin/microsoft-edge-beta", "/opt/microsoft/msedge-beta/msedge", "/usr/bin/microsoft-edge-dev",
           "/opt/microsoft/msedge-dev/msedge"},
          "/.config/microsoft-edge",
          {}}},
        {SupportedBrowser::brave,
         {{"/usr/bin/brave-browser-stable", "/usr/bin/brave-browser", "/opt/brave.com/brave/brave",
           "/usr/bin/brave-browser-beta", "/opt/brave.com/brave-beta/brave", "/usr/bin/brave-browser-nightly",
           "/opt/brave.com/brave-nightly/brave"},
          "/.config/BraveSoftware/Brave-Browser",
          {}}},
        {SupportedBrowser::arc, {{}, {}, {}}},
        {SupportedBrowser::opera,
         {{"/usr/bin/opera", "/usr/bin/opera-beta", "/usr/bin/opera-developer"}, "/.config/opera", {}}},
        {SupportedBrowser::vivaldi,
         {{"/usr/bin/vivaldi-stable", "/usr/bin/vivaldi", "/opt/vivaldi/vivaldi", "/usr/bin/vivaldi-snapshot",
           "/opt/vivaldi-snapshot/vivaldi"},
          "/.config/vivaldi",
          {}}},
    };
}

BrowserPath fromRoot(const QString& path)
{
    return {PathBase::applicationsRoot, path};
}

BrowserPath fromHome(const QString& path)
{
    return {PathBase::home, path};
}

// A snap's launcher lies in /snap/bin, named after the snap, or "<snap>.<app>" when the
// app is named otherwise. Inside the snap $HOME is ~/snap/<snap>/<revision> (reached
// through ~/snap/<snap>/current) unless the snap moves it, e.g. to ~/snap/<snap>/common.
BrowserInstall snap(const QString& command, const QStringList& homeFolders)
{
    BrowserInstall install;
    install.programs = {fromRoot(QStringLiteral("/snap/bin/") + command)};
    for (const QString& folder : homeFolders)
        install.dataFolders.append(fromHome(folder));
    return install;
}

// A flatpak exports a launcher named after its app id into the system-wide installation
// and into the user's own; its $XDG_CONFIG_HOME is ~/.var/app/<id>/config, and a folder
// it keeps with --persist=<dir> is ~/.var/app/<id>/<dir>. The folders are given below
// ~/.var/app/<id>.
BrowserInstall flatpak(const QString& appId, const QStringList& sandboxFolders)
{
    BrowserInstall install;
    install.programs = {fromRoot(QStringLiteral("/var/lib/flatpak/exports/bin/") + appId),
                        fromHome(QStringLiteral("/.local/share/flatpak/exports/bin/") + appId)};
    for (const QString& folder : sandboxFolders)
        install.dataFolders.append(fromHome(QStringLiteral("/.var/app/") + appId + folder));
    return install;
}

// The snap and flatpak installs on Linux, snap first, for the browsers that ship that
// way. Each location comes from the package's own manifest or documentation:
// - snap folders, launchers and $HOME: https://snapcraft.io/docs/environment-variables,
//   https://snapcraft.io/docs/data-locations, https://snapcraft.io/docs/snapcraft-yaml-reference
// - flatpak installations and exported launchers: https://github.com/flatpak/flatpak/wiki/Filesystem
//   (system-wide /var/lib/flatpak, per user ~/.local/share/flatpak, each with exports/bin/<id>);
//   $XDG_CONFIG_HOME and --persist: https://docs.flatpak.org/en/latest/conventions.html,
//   https://docs.flatpak.org/en/latest/sandbox-permissions.html
// - Chrome: no snap from Google; flatpak com.google.Chrome keeps Chrome's own
//   google-chrome folder: https://github.com/flathub/com.google.Chrome (com.google.Chrome.yaml)
// - Firefox snap: HOME is $SNAP_USER_COMMON, https://github.com/canonical/firefox-snap
//   (snapcraft.yaml); flatpak org.mozilla.firefox persists .mozilla,
//   https://searchfox.org/mozilla-central/source/taskcluster/docker/firefox-flatpak/runme.sh;
//   newer releases prefer $XDG_CONFIG_HOME/mozilla/firefox when ~/.mozilla does not exist,
//   https://firefox-source-docs.mozilla.org/code-quality/lint/linters/dot-mozilla-reference.html
// - Edge: no snap from Microsoft; flatpak com.microsoft.Edge ships the beta build
//   (cobalt.ini ConfigDir=microsoft-edge-beta), earlier the dev build (apply_extra.sh
//   unpacks msedge-dev): https://github.com/flathub/com.microsoft.Edge
// - Brave snap: the snap's snapcraft.yaml (https://snapcraft.io/brave) leaves $HOME alone
//   and sets BRAVE_CONFIG_HOME to $SNAP_USER_COMMON; flatpak com.brave.Browser:
//   cobalt.ini ConfigDir=BraveSoftware/Brave-Browser, https://github.com/flathub/com.brave.Browser
// - Opera: flatpak com.opera.Opera, cobalt.ini ConfigDir=opera,
//   https://github.com/flathub/com.opera.Opera (no manifest of the opera snap is published)
// - Vivaldi snap: app vivaldi-stable, $HOME left alone, https://github.com/vivaldi/snapcraft
//   (snapcraft.yaml); flatpak com.vivaldi.Vivaldi: cobalt.ini Name=vivaldi,
//   https://github.com/flathub/com.vivaldi.Vivaldi
QList<BrowserInstall> linuxPackagedInstalls(SupportedBrowser browser)
{
    switch (browser) {
    case SupportedBrowser::chrome:
        return {flatpak(QStringLiteral("com.google.Chrome"), {QStringLiteral("/config/google-chrome")})};
    case SupportedBrowser::firefox:
        return {snap(QStringLiteral("firefox"), {QStringLiteral("/snap/firefox/common/.mozilla/firefox")}),
                flatpak(QStringLiteral("org.mozilla.firefox"),
                        {QStringLiteral("/.mozilla/firefox"), QStringLiteral("/config/mozilla/firefox")})};
    case SupportedBrowser::edge:
        return {flatpak(QStringLiteral("com.microsoft.Edge"),
                        {QStringLiteral("/config/microsoft-edge-beta"), QStringLiteral("/config/microsoft-edge-dev")})};
    case SupportedBrowser::brave:
        return {snap(QStringLiteral("brave"),
                     {QStringLiteral("/snap/brave/common/BraveSoftware/Brave-Browser"),
                      QStringLiteral("/snap/brave/current/.config/BraveSoftware/Brave-Browser")}),
                flatpak(QStringLiteral("com.brave.Browser"), {QStringLiteral("/config/BraveSoftware/Brave-Browser")})};
    case SupportedBrowser::opera:
        return {flatpak(QStringLiteral("com.opera.Opera"), {QStringLiteral("/config/opera")})};
    case SupportedBrowser::vivaldi:
        return {
            snap(QStringLiteral("vivaldi.vivaldi-stable"), {QStringLiteral("/snap/vivaldi/current/.config/vivaldi")}),
            flatpak(QStringLiteral("com.vivaldi.Vivaldi"), {QStringLiteral("/config/vivaldi")})};
    case SupportedBrowser::safari:
    case SupportedBrowser::arc: break;
    }
    return {};
}

bool exists(const BrowserPath& path)
{
    return pathExists(fullPath(path));
}

} // namespace

BrowserPlatform buildBrowserPlatform()
{
#ifdef Q_OS_MACOS
    return BrowserPlatform::macOS;
#else
    return BrowserPlatform::linuxDesktop;
#endif
}

const BrowserLocation& browserLocation(SupportedBrowser browser, BrowserPlatform platform)
{
    static const Table mac = macTable();
    static const Table onLinux = linuxTable();
    const Table& table = platform == BrowserPlatform::macOS ? mac : onLinux;
    return *table.find(browser);
}

QList<BrowserInstall> browserInstalls(SupportedBrowser browser, BrowserPlatform platform)
{
    const BrowserLocation& location = browserLocation(browser, platform);
    QList<BrowserInstall> installs;
    if (location.applicationPaths.isEmpty())
        return installs;
    BrowserInstall native;
    for (const QString& application : location.applicationPaths)
        native.programs.append(fromRoot(application));
    native.dataFolders.append(fromHome(location.dataFolderSuffix));
    if (platform == BrowserPlatform::macOS)
        return {native};
    // Firefox keeps using ~/.mozilla/firefox where it exists and otherwise starts its
    // profiles in the configuration folder.
    if (browser == SupportedBrowser::firefox)
        native.dataFolders.append({PathBase::xdgConfigHome, QStringLiteral("/mozilla/firefox")});
    installs.append(native);
    installs.append(linuxPackagedInstalls(browser));
    return installs;
}

QString fullPath(const BrowserPath& path)
{
    switch (path.base) {
    case PathBase::applicationsRoot: return platform::Folders::applicationsRoot() + path.suffix;
    case PathBase::home: return platform::Folders::home() + path.suffix;
    case PathBase::xdgConfigHome: return platform::Folders::xdgConfigHome() + path.suffix;
    }
    return path.suffix;
}

QString shownPath(const BrowserPath& path)
{
    return path.base == PathBase::applicationsRoot ? path.suffix : fullPath(path);
}

std::optional<FoundInstall> findInstalledBrowser(SupportedBrowser browser, BrowserPlatform platform)
{
    const QString requiredFile = browserLocation(browser, platform).requiredDataFile;
    std::optional<FoundInstall> fallback;
    for (const BrowserInstall& install : browserInstalls(browser, platform)) {
        const auto program = std::find_if(install.programs.cbegin(), install.programs.cend(), exists);
        if (program == install.programs.cend())
            continue;
        QStringList existing;
        for (const BrowserPath& folder : install.dataFolders) {
            const QString path = fullPath(folder);
            if (pathExists(path))
                existing.append(path);
        }
        // Safari counts only with its history file.
        if (!requiredFile.isEmpty()) {
            if (existing.isEmpty() || !pathExists(existing.first() + requiredFile))
                continue;
        }
        if (!existing.isEmpty())
            return FoundInstall{shownPath(*program), existing};
        if (!fallback)
            fallback = FoundInstall{shownPath(*program), {fullPath(install.dataFolders.first())}};
    }
    return fallback;
}

QStringList browserDataFolders(SupportedBrowser browser, BrowserPlatform platform)
{
    if (const auto found = findInstalledBrowser(browser, platform))
        return found->dataFolders;
    const QList<BrowserInstall> installs = browserInstalls(browser, platform);
    for (const BrowserInstall& install : installs) {
        QStringList existing;
        for (const BrowserPath& folder : install.dataFolders) {
            if (exists(folder))
                existing.append(fullPath(folder));
        }
        if (!existing.isEmpty())
            return existing;
    }
    if (installs.isEmpty())
        return {};
    return {fullPath(installs.first().dataFolders.first())};
}

QString browserDataFolder(SupportedBrowser browser, BrowserPlatform platform)
{
    return browserDataFolders(browser, platform).value(0);
}

} // namespace quorvi
