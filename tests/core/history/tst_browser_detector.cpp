#include <QTest>
#include <memory>

#include "core/history/BrowserDetector.h"
#include "core/platform/Folders.h"
#include "fakes/TestEnvironment.h"

using namespace quorvi;
using namespace quorvi::testing;

Q_DECLARE_METATYPE(quorvi::BrowserPlatform)

class TestBrowserDetector : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each case builds a fake tree: paths under the applications root and under the home
    // folder (prefixed "~"). Expected rows are "Browser|application path|data folder below home".
    void detectsInstalledBrowsers_data()
    {
        QTest::addColumn<BrowserPlatform>("platform");
        QTest::addColumn<QStringList>("tree");
        QTest::addColumn<QStringList>("expected");

        const auto mac = BrowserPlatform::macOS;
        const auto lnx = BrowserPlatform::linuxDesktop;
        QTest::newRow("mac: nothing installed") << mac << QStringList() << QStringList();
        QTest::newRow("mac: only Chrome Canary")
            << mac << QStringList{"/Applications/Google Chrome Canary.app/"}
            << QStringList{"Chrome|/Applications/Google Chrome Canary.app|/Library/Application Support/Google/Chrome"};
        QTest::newRow("mac: Opera before Opera GX")
            << mac << QStringList{"/Applications/Opera GX.app/", "/Applications/Opera.app/"}
            << QStringList{"Opera|/Applications/Opera.app|/Library/Application Support/com.operasoftware.Opera"};
        QTest::newRow("mac: only Opera GX")
            << mac << QStringList{"/Applications/Opera GX.app/"}
            << QStringList{"Opera|/Applications/Opera GX.app|/Library/Application Support/com.operasoftware.Opera"};
        QTest::newRow("mac: Safari without its history file")
            << mac << QStringList{"/Applications/Safari.app/", "~/Library/Safari/Bookmarks.plist"} << QStringList();
        QTest::newRow("mac: Safari with its history file")
            << mac << QStringList{"/Applications/Safari.app/", "~/Library/Safari/History.db"}
            << QStringList{"Safari|/Applications/Safari.app|/Library/Safari"};
        QTest::newRow("mac: Firefox data folder is the Profiles folder")
            << mac << QStringList{"/Applications/Firefox Developer Edition.app/"}
            << QStringList{
                   "Firefox|/Applications/Firefox Developer Edition.app|/Library/Application Support/Firefox/Profiles"};
        QTest::newRow("mac: browsers in table order")
            << mac
            << QStringList{"/Applications/Vivaldi.app/", "/Applications/Arc.app/", "/Applications/Google Chrome.app/"}
            << QStringList{"Chrome|/Applications/Google Chrome.app|/Library/Application Support/Google/Chrome",
                           "Arc|/Applications/Arc.app|/Library/Application Support/Arc/User Data",
                           "Vivaldi|/Applications/Vivaldi.app|/Library/Application Support/Vivaldi"};
        QTest::newRow("mac: a bundle in the user's own Applications is not found")
            << mac << QStringList{"~/Applications/Google Chrome.app/"} << QStringList();
        QTest::newRow("mac: Linux places are not looked at")
            << mac << QStringList{"/usr/bin/google-chrome", "/usr/bin/firefox"} << QStringList();

        QTest::newRow("linux: nothing installed") << lnx << QStringList() << QStringList();
        QTest::newRow("linux: Chrome unstable under /opt")
            << lnx << QStringList{"/opt/google/chrome-unstable/chrome"}
            << QStringList{"Chrome|/opt/google/chrome-unstable/chrome|/.config/google-chrome"};
        QTest::newRow("linux: stable launcher first")
            << lnx << QStringList{"/usr/bin/google-chrome-beta", "/usr/bin/google-chrome-stable"}
            << QStringList{"Chrome|/usr/bin/google-chrome-stable|/.config/google-chrome"};
        QTest::newRow("linux: Debian's Firefox ESR") << lnx << QStringList{"/usr/bin/firefox-esr"}
                                                     << QStringList{"Firefox|/usr/bin/firefox-esr|/.mozilla/firefox"};
        QTest::newRow("linux: no Safari or Arc")
            << lnx << QStringList{"/Applications/Safari.app/", "~/Library/Safari/History.db", "/Applications/Arc.app/"}
            << QStringList();
        QTest::newRow("linux: every family in table order")
            << lnx
            << QStringList{"/usr/bin/vivaldi-snapshot", "/usr/bin/opera-developer",
                           "/opt/brave.com/brave-nightly/brave", "/usr/bin/microsoft-edge-dev",
                           "/usr/bin/firefox-nightly"}
            << QStringList{"Firefox|/usr/bin/firefox-nightly|/.mozilla/firefox",
                           "Edge|/usr/bin/microsoft-edge-dev|/.config/microsoft-edge",
                           "Brave|/opt/brave.com/brave-nightly/brave|/.config/BraveSoftware/Brave-Browser",
                           "Opera|/usr/bin/opera-developer|/.config/opera",
                           "Vivaldi|/usr/bin/vivaldi-snapshot|/.config/vivaldi"};

        // Snap and flatpak installs: the launcher and the data folder inside the sandbox.
        QTest::newRow("linux: Firefox snap")
            << lnx << QStringList{"/snap/bin/firefox", "~/snap/firefox/common/.mozilla/firefox/"}
            << QStringList{"Firefox|/snap/bin/firefox|/snap/firefox/common/.mozilla/firefox"};
        QTest::newRow("linux: a snap never started keeps its data folder")
            << lnx << QStringList{"/snap/bin/firefox"}
            << QStringList{"Firefox|/snap/bin/firefox|/snap/firefox/common/.mozilla/firefox"};
        QTest::newRow("linux: Vivaldi snap launcher names the app")
            << lnx << QStringList{"/snap/bin/vivaldi.vivaldi-stable", "~/snap/vivaldi/current/.config/vivaldi/"}
            << QStringList{"Vivaldi|/snap/bin/vivaldi.vivaldi-stable|/snap/vivaldi/current/.config/vivaldi"};
        QTest::newRow("linux: Brave snap in its revision home")
            << lnx << QStringList{"/snap/bin/brave", "~/snap/brave/current/.config/BraveSoftware/Brave-Browser/"}
            << QStringList{"Brave|/snap/bin/brave|/snap/brave/current/.config/BraveSoftware/Brave-Browser"};
        QTest::newRow("linux: Brave snap's common folder first")
            << lnx
            << QStringList{"/snap/bin/brave", "~/snap/brave/current/.config/BraveSoftware/Brave-Browser/",
                           "~/snap/brave/common/BraveSoftware/Brave-Browser/"}
            << QStringList{"Brave|/snap/bin/brave|/snap/brave/common/BraveSoftware/Brave-Browser"};
        QTest::newRow("linux: system-wide flatpak")
            << lnx
            << QStringList{"/var/lib/flatpak/exports/bin/com.google.Chrome",
                           "~/.var/app/com.google.Chrome/config/google-chrome/"}
            << QStringList{"Chrome|/var/lib/flatpak/exports/bin/com.google.Chrome|/.var/app/com.google.Chrome/config/"
                           "google-chrome"};
        QTest::newRow("linux: per-user flatpak")
            << lnx
            << QStringList{"~/.local/share/flatpak/exports/bin/com.opera.Opera",
                           "~/.var/app/com.opera.Opera/config/opera/"}
            << QStringList{
                   "Opera|~/.local/share/flatpak/exports/bin/com.opera.Opera|/.var/app/com.opera.Opera/config/opera"};
        QTest::newRow("linux: Edge flatpak's beta folder")
            << lnx
            << QStringList{"/var/lib/flatpak/exports/bin/com.microsoft.Edge",
                           "~/.var/app/com.microsoft.Edge/config/microsoft-edge-beta/"}
            << QStringList{"Edge|/var/lib/flatpak/exports/bin/com.microsoft.Edge|/.var/app/com.microsoft.Edge/config/"
                           "microsoft-edge-beta"};
        QTest::newRow("linux: Firefox flatpak with a persisted .mozilla")
            << lnx
            << QStringList{"/var/lib/flatpak/exports/bin/org.mozilla.firefox",
                           "~/.var/app/org.mozilla.firefox/.mozilla/firefox/"}
            << QStringList{"Firefox|/var/lib/flatpak/exports/bin/org.mozilla.firefox|/.var/app/org.mozilla.firefox/"
                           ".mozilla/firefox"};
        QTest::newRow("linux: Firefox flatpak in its configuration folder")
            << lnx
            << QStringList{"/var/lib/flatpak/exports/bin/org.mozilla.firefox",
                           "~/.var/app/org.mozilla.firefox/config/mozilla/firefox/"}
            << QStringList{"Firefox|/var/lib/flatpak/exports/bin/org.mozilla.firefox|/.var/app/org.mozilla.firefox/"
                           "config/mozilla/firefox"};
        QTest::newRow("linux: a sandbox's data without its launcher is no install")
            << lnx
            << QStringList{"~/.var/app/com.vivaldi.Vivaldi/config/vivaldi/", "~/snap/firefox/common/.mozilla/firefox/"}
            << QStringList();

        // Firefox's two folders of a native install.
        QTest::newRow("linux: Firefox in the configuration folder")
            << lnx << QStringList{"/usr/bin/firefox", "~/.config/mozilla/firefox/"}
            << QStringList{"Firefox|/usr/bin/firefox|/.config/mozilla/firefox"};
        QTest::newRow("linux: Firefox keeps ~/.mozilla where it exists")
            << lnx << QStringList{"/usr/bin/firefox", "~/.config/mozilla/firefox/", "~/.mozilla/firefox/"}
            << QStringList{"Firefox|/usr/bin/firefox|/.mozilla/firefox"};

        // One browser installed several ways: listed once, the first install in the order
        // native, snap, flatpak whose program and data folder both exist.
        QTest::newRow("linux: native and flatpak, both used")
            << lnx
            << QStringList{"/usr/bin/brave-browser", "~/.config/BraveSoftware/Brave-Browser/",
                           "/var/lib/flatpak/exports/bin/com.brave.Browser",
                           "~/.var/app/com.brave.Browser/config/BraveSoftware/Brave-Browser/"}
            << QStringList{"Brave|/usr/bin/brave-browser|/.config/BraveSoftware/Brave-Browser"};
        QTest::newRow("linux: native never started, flatpak used")
            << lnx
            << QStringList{"/usr/bin/brave-browser", "/var/lib/flatpak/exports/bin/com.brave.Browser",
                           "~/.var/app/com.brave.Browser/config/BraveSoftware/Brave-Browser/"}
            << QStringList{"Brave|/var/lib/flatpak/exports/bin/com.brave.Browser|/.var/app/com.brave.Browser/config/"
                           "BraveSoftware/Brave-Browser"};
        QTest::newRow("linux: snap before flatpak")
            << lnx
            << QStringList{"/snap/bin/firefox", "~/snap/firefox/common/.mozilla/firefox/",
                           "~/.local/share/flatpak/exports/bin/org.mozilla.firefox",
                           "~/.var/app/org.mozilla.firefox/.mozilla/firefox/"}
            << QStringList{"Firefox|/snap/bin/firefox|/snap/firefox/common/.mozilla/firefox"};
        QTest::newRow("linux: installed three ways, none started")
            << lnx
            << QStringList{"/var/lib/flatpak/exports/bin/org.mozilla.firefox", "/snap/bin/firefox",
                           "/usr/bin/firefox-esr"}
            << QStringList{"Firefox|/usr/bin/firefox-esr|/.mozilla/firefox"};
        QTest::newRow("linux: another browser's sandbox does not count")
            << lnx << QStringList{"/usr/bin/vivaldi", "~/.var/app/com.opera.Opera/config/opera/"}
            << QStringList{"Vivaldi|/usr/bin/vivaldi|/.config/vivaldi"};
    }
    void detectsInstalledBrowsers()
    {
        QFETCH(BrowserPlatform, platform);
        QFETCH(QStringList, tree);
        QFETCH(QStringList, expected);

        TestEnvironment env;
        for (const QString& path : tree) {
            const QString relative = path.startsWith('~') ? "home" + path.mid(1) : "root" + path;
            if (relative.endsWith('/'))
                env.makeDir(relative);
            else
                env.makeFile(relative, "x");
        }

        QStringList found;
        for (const BrowserInfo& info : BrowserDetector(platform).detectInstalledBrowsers()) {
            QVERIFY(info.isInstalled);
            QVERIFY(info.applicationPath && info.historyPath);
            QVERIFY2(info.historyPath->startsWith(env.home() + "/"), qPrintable(*info.historyPath));
            found << displayName(info.type) + '|' + QString(*info.applicationPath).replace(env.home(), "~") + '|'
                    + info.historyPath->mid(env.home().size());
        }
        QCOMPARE(found, expected);
        QCOMPARE(env.printed(), QStringList());
    }

    // The configuration folder comes from $XDG_CONFIG_HOME, wherever that points.
    void firefoxFollowsTheConfigurationFolder()
    {
        TestEnvironment env;
        env.makeFile("root/usr/bin/firefox", "x");
        env.makeDir("elsewhere/mozilla/firefox");
        platform::Folders::setXdgConfigHome(env.root() + "/elsewhere");
        const QList<BrowserInfo> found = BrowserDetector(BrowserPlatform::linuxDesktop).detectInstalledBrowsers();
        QCOMPARE(found.size(), 1);
        QCOMPARE(*found.first().historyPath, env.root() + "/elsewhere/mozilla/firefox");
    }

    void configurationFolderFromTheEnvironment_data()
    {
        QTest::addColumn<QByteArray>("value"); // empty: unset
        QTest::addColumn<QString>("expected"); // "~" stands for the home folder
        QTest::newRow("unset") << QByteArray() << "~/.config";
        QTest::newRow("absolute") << QByteArray("/srv/conf/") << "/srv/conf";
        QTest::newRow("relative is ignored") << QByteArray("conf") << "~/.config";
    }
    void configurationFolderFromTheEnvironment()
    {
        QFETCH(QByteArray, value);
        QFETCH(QString, expected);
        const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
        const bool wasSet = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
        platform::Folders::reset();
        platform::Folders::setHome("/home/someone");
        if (value.isEmpty())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", value);
        const QString folder = platform::Folders::xdgConfigHome();
        if (wasSet)
            qputenv("XDG_CONFIG_HOME", saved);
        else
            qunsetenv("XDG_CONFIG_HOME");
        platform::Folders::reset();
        QCOMPARE(folder, expected.replace("~", "/home/someone"));
    }

    void theBuildsOwnTableByDefault()
    {
#ifdef Q_OS_MACOS
        QCOMPARE(BrowserDetector().platform(), BrowserPlatform::macOS);
#else
        QCOMPARE(BrowserDetector().platform(), BrowserPlatform::linuxDesktop);
#endif
        QCOMPARE(BrowserDetector::shared().platform(), buildBrowserPlatform());
    }

    void readersFollowTheDetectorsTable()
    {
        TestEnvironment env;
        env.makeFile("home/.config/google-chrome/Default/History", "x");
        env.makeFile("home/Library/Application Support/Google/Chrome/Default/History", "x");
        env.makeFile("home/Library/Application Support/Google/Chrome/Profile 1/History", "x");

        const BrowserDetector onLinux(BrowserPlatform::linuxDesktop);
        const BrowserDetector onMac(BrowserPlatform::macOS);
        const std::unique_ptr<BrowserReader> a = onLinux.getBrowserReader(SupportedBrowser::chrome);
        const std::unique_ptr<BrowserReader> b = onLinux.getBrowserReader(SupportedBrowser::chrome);
        QVERIFY(a && b && a.get() != b.get());
        QCOMPARE(a->getAllProfiles().size(), 1);
        QCOMPARE(a->getAllProfiles().first().path, env.home() + "/.config/google-chrome/Default");
        QCOMPARE(onMac.getBrowserReader(SupportedBrowser::chrome)->getAllProfiles().size(), 2);

        // Every browser has a reader on both tables.
        for (SupportedBrowser browser : allSupportedBrowsers()) {
            QVERIFY(onLinux.getBrowserReader(browser));
            QVERIFY(onMac.getBrowserReader(browser));
        }
    }
};

QTEST_GUILESS_MAIN(TestBrowserDetector)
#include "tst_browser_detector.moc"
