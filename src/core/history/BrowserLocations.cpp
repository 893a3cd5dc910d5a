#include "core/history/BrowserLocations.h"

#include <QHash>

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
          support + "/Google/Chrome", {}}},
        {SupportedBrowser::safari, {{"/Applications/Safari.app"}, "/Library/Safari", "/History.db"}},
        {SupportedBrowser::firefox,
         {{"/Applications/Firefox.app", "/Applications/Firefox Developer Edition.app",
           "/Applications/Firefox Beta.app"},
          support + "/Firefox/Profiles", {}}},
        {SupportedBrowser::edge,
         {{"/Applications/Microsoft Edge.app", "/Applications/Microsoft Edge Beta.app",
           "/Applications/Microsoft Edge Dev.app", "/Applications/Microsoft Edge Canary.app"},
          support + "/Microsoft Edge", {}}},
        {SupportedBrowser::brave,
         {{"/Applications/Brave Browser.app", "/Applications/Brave Browser Beta.app",
           "/Applications/Brave Browser Dev.app", "/Applications/Brave Browser Nightly.app"},
          support + "/BraveSoftware/Brave-Browser", {}}},
        {SupportedBrowser::arc, {{"/Applications/Arc.app"}, support + "/Arc/User Data", {}}},
        {SupportedBrowser::opera,
         {{"/Applications/Opera.app", "/Applications/Opera GX.app", "/Applications/Opera Beta.app",
           "/Applications/Opera Developer.app"},
          support + "/com.operasoftware.Opera", {}}},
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
           "/opt/google/chrome-unstable/chrome", "/usr/bin/google-chrome-canary",
           "/opt/google/chrome-canary/chrome"},
          "/.config/google-chrome", {}}},
        {SupportedBrowser::safari, {{}, {}, {}}},
        {SupportedBrowser::firefox,
         {{"/usr/bin/firefox", "/usr/bin/firefox-esr", "/opt/firefox/firefox", "/usr/bin/firefox-beta",
           "/usr/bin/firefox-devedition", "/usr/bin/firefox-nightly"},
          "/.mozilla/firefox", {}}},
        {SupportedBrowser::edge,
         {{"/usr/bin/microsoft-edge-stable", "/usr/bin/microsoft-edge", "/opt/microsoft/msedge/msedge",
           "/usr/bin/microsoft-edge-beta", "/opt/microsoft/msedge-beta/msedge", "/usr/bin/microsoft-edge-dev",
           "/opt/microsoft/msedge-dev/msedge"},
          "/.config/microsoft-edge", {}}},
        {SupportedBrowser::brave,
         {{"/usr/bin/brave-browser-stable", "/usr/bin/brave-browser", "/opt/brave.com/brave/brave",
           "/usr/bin/brave-browser-beta", "/opt/brave.com/brave-beta/brave", "/usr/bin/brave-browser-nightly",
           "/opt/brave.com/brave-nightly/brave"},
          "/.config/BraveSoftware/Brave-Browser", {}}},
        {SupportedBrowser::arc, {{}, {}, {}}},
        {SupportedBrowser::opera,
         {{"/usr/bin/opera", "/usr/bin/opera-beta", "/usr/bin/opera-developer"},
          "/.config/opera", {}}},
        {SupportedBrowser::vivaldi,
         {{"/usr/bin/vivaldi-stable", "/usr/bin/vivaldi", "/opt/vivaldi/vivaldi", "/usr/bin/vivaldi-snapshot",
           "/opt/vivaldi-snapshot/vivaldi"},
          "/.config/vivaldi", {}}},
    };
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

QString browserDataFolder(SupportedBrowser browser, BrowserPlatform platform)
{
    const QString& suffix = browserLocation(browser, platform).dataFolderSuffix;
    if (suffix.isEmpty())
        return {};
    return platform::Folders::home() + suffix;
}

} // namespace quorvi
