#include <QTest>
#include <algorithm>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "core/history/BrowserDetector.h"
#include "core/history/ChromeHistoryReader.h"
#include "fakes/TestEnvironment.h"

using namespace quorvi;
using namespace quorvi::testing;

Q_DECLARE_METATYPE(quorvi::BrowserPlatform)
Q_DECLARE_METATYPE(quorvi::SupportedBrowser)

namespace {

const QString kMacSupport = QStringLiteral("~/Library/Application Support");

// Creates the files of a fake tree: "~/..." below the home folder, other paths below the
// applications root; a trailing "/" makes a folder.
void buildTree(TestEnvironment& env, const QStringList& tree)
{
    for (const QString& path : tree) {
        const QString relative = path.startsWith('~') ? "home" + path.mid(1) : "root" + path;
        if (relative.endsWith('/'))
            env.makeDir(relative);
        else
            env.makeFile(relative, "x");
    }
}

// "id|name|path" with the home folder written as "~".
QStringList describe(const TestEnvironment& env, const QList<BrowserProfile>& profiles, SupportedBrowser browser)
{
    QStringList rows;
    for (const BrowserProfile& p : profiles) {
        if (p.browser != browser)
            rows << "wrong browser";
        QString row = p.id + '|' + p.name + '|' + p.path;
        rows << row.replace(env.home(), "~");
    }
    return rows;
}

} // namespace

class TestProfileDiscovery : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void listsProfiles_data()
    {
        QTest::addColumn<BrowserPlatform>("platform");
        QTest::addColumn<SupportedBrowser>("browser");
        QTest::addColumn<QStringList>("tree");
        QTest::addColumn<QStringList>("expected"); // default profile first, the rest in any order

        const auto mac = BrowserPlatform::macOS;
        const auto lnx = BrowserPlatform::linuxDesktop;
        const QString edge = kMacSupport + "/Microsoft Edge";
        const QString brave = kMacSupport + "/BraveSoftware/Brave-Browser";
        const QString arc = kMacSupport + "/Arc/User Data";
        const QString vivaldi = kMacSupport + "/Vivaldi";
        const QString opera = kMacSupport + "/com.operasoftware.Opera";
        const QString chrome = kMacSupport + "/Google/Chrome";
        const QString firefox = kMacSupport + "/Firefox/Profiles";

        QTest::newRow("Edge without a data folder") << mac << SupportedBrowser::edge << QStringList() << QStringList();
        QTest::newRow("Brave: Default without History")
            << mac << SupportedBrowser::brave << QStringList{brave + "/Default/", brave + "/Profile 1/History"}
            << QStringList{"Profile 1|Profile 1|" + brave + "/Profile 1"};
        QTest::newRow("Arc: only \"Profile \" folders")
            << mac << SupportedBrowser::arc
            << QStringList{arc + "/Profile 2/History",      arc + "/Profile 10/History", arc + "/Guest Profile/History",
                           arc + "/System Profile/History", arc + "/Profile/History",    arc + "/profile 3/History",
                           arc + "/Profile 4/Preferences"}
            << QStringList{"Profile 10|Profile 10|" + arc + "/Profile 10", "Profile 2|Profile 2|" + arc + "/Profile 2"};
        QTest::newRow("Vivaldi: default first")
            << mac << SupportedBrowser::vivaldi
            << QStringList{vivaldi + "/Profile 3/History", vivaldi + "/Default/History"}
            << QStringList{"vivaldi-default|Default|" + vivaldi + "/Default",
                           "Profile 3|Profile 3|" + vivaldi + "/Profile 3"};
        QTest::newRow("Edge: default id") << mac << SupportedBrowser::edge << QStringList{edge + "/Default/History"}
                                          << QStringList{"edge-default|Default|" + edge + "/Default"};
        QTest::newRow("Opera: the data folder itself")
            << mac << SupportedBrowser::opera << QStringList{opera + "/History", opera + "/Default/History"}
            << QStringList{"opera-default|Default|" + opera};
        QTest::newRow("Opera: sub-folders never looked at")
            << mac << SupportedBrowser::opera << QStringList{opera + "/Default/History"} << QStringList();
        QTest::newRow("Safari with History.db")
            << mac << SupportedBrowser::safari << QStringList{"~/Library/Safari/History.db"}
            << QStringList{"safari-default|Safari|~/Library/Safari"};
        QTest::newRow("Safari without History.db")
            << mac << SupportedBrowser::safari << QStringList{"~/Library/Safari/Bookmarks.plist"} << QStringList();
        QTest::newRow("Firefox: folders holding places.sqlite")
            << mac << SupportedBrowser::firefox
            << QStringList{firefox + "/a1.default-release/places.sqlite", firefox + "/b2.work/places.sqlite",
                           firefox + "/c3.empty/", firefox + "/profiles.ini"}
            << QStringList{"a1.default-release|Firefox Profile|" + firefox + "/a1.default-release",
                           "b2.work|Firefox Profile|" + firefox + "/b2.work"};
        QTest::newRow("Chrome: full paths as ids")
            << mac << SupportedBrowser::chrome
            << QStringList{chrome + "/Default/History", chrome + "/Profile 1/History",
                           chrome + "/Guest Profile/History"}
            << QStringList{chrome + "/Default|Default|" + chrome + "/Default",
                           chrome + "/Profile 1|Profile 1|" + chrome + "/Profile 1"};
        QTest::newRow("Chrome: no data folder") << mac << SupportedBrowser::chrome << QStringList() << QStringList();

        QTest::newRow("linux: Chrome")
            << lnx << SupportedBrowser::chrome
            << QStringList{"~/.config/google-chrome/Default/History", "~/.config/google-chrome/Profile 2/History"}
            << QStringList{"~/.config/google-chrome/Default|Default|~/.config/google-chrome/Default",
                           "~/.config/google-chrome/Profile 2|Profile 2|~/.config/google-chrome/Profile 2"};
        QTest::newRow("linux: Brave") << lnx << SupportedBrowser::brave
                                      << QStringList{"~/.config/BraveSoftware/Brave-Browser/Default/History"}
                                      << QStringList{
                                             "brave-default|Default|~/.config/BraveSoftware/Brave-Browser/Default"};
        QTest::newRow("linux: Opera") << lnx << SupportedBrowser::opera << QStringList{"~/.config/opera/History"}
                                      << QStringList{"opera-default|Default|~/.config/opera"};
        QTest::newRow("linux: Firefox") << lnx << SupportedBrowser::firefox
                                        << QStringList{"~/.mozilla/firefox/x9.default-esr/places.sqlite",
                                                       "~/.mozilla/firefox/profiles.ini",
                                                       "~/.mozilla/firefox/Crash Reports/"}
                                        << QStringList{
                                               "x9.default-esr|Firefox Profile|~/.mozilla/firefox/x9.default-esr"};
        QTest::newRow("linux: no Safari")
            << lnx << SupportedBrowser::safari << QStringList{"~/Library/Safari/History.db"} << QStringList();
        QTest::newRow("linux: no Arc") << lnx << SupportedBrowser::arc << QStringList{arc + "/Default/History"}
                                       << QStringList();

        // Profiles of snap, flatpak and configuration-folder installs.
        QTest::newRow("linux: Firefox in the configuration folder")
            << lnx << SupportedBrowser::firefox
            << QStringList{"~/.config/mozilla/firefox/n1.default-release/places.sqlite",
                           "~/.config/mozilla/firefox/profiles.ini"}
            << QStringList{"n1.default-release|Firefox Profile|~/.config/mozilla/firefox/n1.default-release"};
        QTest::newRow("linux: Firefox's two folders, a name in both")
            << lnx << SupportedBrowser::firefox
            << QStringList{"/usr/bin/firefox", "~/.mozilla/firefox/o1.old/places.sqlite",
                           "~/.mozilla/firefox/same.default/places.sqlite",
                           "~/.config/mozilla/firefox/n2.new/places.sqlite",
                           "~/.config/mozilla/firefox/same.default/places.sqlite"}
            << QStringList{
                   "o1.old|Firefox Profile|~/.mozilla/firefox/o1.old",
                   "same.default|Firefox Profile|~/.mozilla/firefox/same.default",
                   "n2.new|Firefox Profile|~/.config/mozilla/firefox/n2.new",
                   "~/.config/mozilla/firefox/same.default|Firefox Profile|~/.config/mozilla/firefox/same.default"};
        QTest::newRow("linux: Firefox snap")
            << lnx << SupportedBrowser::firefox
            << QStringList{"/snap/bin/firefox", "~/snap/firefox/common/.mozilla/firefox/s1.default/places.sqlite"}
            << QStringList{"s1.default|Firefox Profile|~/snap/firefox/common/.mozilla/firefox/s1.default"};
        QTest::newRow("linux: Firefox flatpak, both sandbox folders")
            << lnx << SupportedBrowser::firefox
            << QStringList{"~/.local/share/flatpak/exports/bin/org.mozilla.firefox",
                           "~/.var/app/org.mozilla.firefox/.mozilla/firefox/f1.default/places.sqlite",
                           "~/.var/app/org.mozilla.firefox/config/mozilla/firefox/f2.default/places.sqlite"}
            << QStringList{
                   "f1.default|Firefox Profile|~/.var/app/org.mozilla.firefox/.mozilla/firefox/f1.default",
                   "f2.default|Firefox Profile|~/.var/app/org.mozilla.firefox/config/mozilla/firefox/f2.default"};
        QTest::newRow("linux: a sandbox's profiles are listed without its launcher")
            << lnx << SupportedBrowser::firefox
            << QStringList{"~/snap/firefox/common/.mozilla/firefox/s1.default/places.sqlite"}
            << QStringList{"s1.default|Firefox Profile|~/snap/firefox/common/.mozilla/firefox/s1.default"};
        QTest::newRow("linux: Chrome flatpak")
            << lnx << SupportedBrowser::chrome
            << QStringList{"/var/lib/flatpak/exports/bin/com.google.Chrome",
                           "~/.var/app/com.google.Chrome/config/google-chrome/Default/History"}
            << QStringList{"~/.var/app/com.google.Chrome/config/google-chrome/Default|Default|~/.var/app/"
                           "com.google.Chrome/config/google-chrome/Default"};
        QTest::newRow("linux: Vivaldi snap")
            << lnx << SupportedBrowser::vivaldi
            << QStringList{"/snap/bin/vivaldi.vivaldi-stable", "~/snap/vivaldi/current/.config/vivaldi/Default/History",
                           "~/snap/vivaldi/current/.config/vivaldi/Profile 1/History"}
            << QStringList{"vivaldi-default|Default|~/snap/vivaldi/current/.config/vivaldi/Default",
                           "Profile 1|Profile 1|~/snap/vivaldi/current/.config/vivaldi/Profile 1"};
        QTest::newRow("linux: Opera per-user flatpak")
            << lnx << SupportedBrowser::opera
            << QStringList{"~/.local/share/flatpak/exports/bin/com.opera.Opera",
                           "~/.var/app/com.opera.Opera/config/opera/History"}
            << QStringList{"opera-default|Default|~/.var/app/com.opera.Opera/config/opera"};
        QTest::newRow("linux: Brave installed twice, native used")
            << lnx << SupportedBrowser::brave
            << QStringList{"/usr/bin/brave-browser", "~/.config/BraveSoftware/Brave-Browser/Default/History",
                           "/var/lib/flatpak/exports/bin/com.brave.Browser",
                           "~/.var/app/com.brave.Browser/config/BraveSoftware/Brave-Browser/Default/History"}
            << QStringList{"brave-default|Default|~/.config/BraveSoftware/Brave-Browser/Default"};
        QTest::newRow("linux: Brave installed twice, only the flatpak used")
            << lnx << SupportedBrowser::brave
            << QStringList{"/usr/bin/brave-browser", "/var/lib/flatpak/exports/bin/com.brave.Browser",
                           "~/.var/app/com.brave.Browser/config/BraveSoftware/Brave-Browser/Default/History"}
            << QStringList{
                   "brave-default|Default|~/.var/app/com.brave.Browser/config/BraveSoftware/Brave-Browser/Default"};
    }
    void listsProfiles()
    {
        QFETCH(BrowserPlatform, platform);
        QFETCH(SupportedBrowser, browser);
        QFETCH(QStringList, tree);
        QFETCH(QStringList, expected);

        TestEnvironment env;
        buildTree(env, tree);
        QStringList found
            = describe(env, BrowserDetector(platform).getBrowserReader(browser)->getAllProfiles(), browser);
        // The default profile leads; the others come in directory order, whatever that is.
        if (!expected.isEmpty() && expected.first().contains("|Default|") && !found.isEmpty()) {
            QCOMPARE(found.first(), expected.first());
            found.removeFirst();
            expected.removeFirst();
        }
        found.sort();
        expected.sort();
        QCOMPARE(found, expected);
        QCOMPARE(env.printed(), QStringList());
    }

    void chromeProfileNames_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QByteArray>("preferences"); // empty: no file
        QTest::addColumn<QString>("name");

        QTest::newRow("profile name") << "Profile 1" << QByteArray(R"({"profile":{"name":"Work"}})") << "Work";
        QTest::newRow("Person 1 gives way to the local name")
            << "Profile 1" << QByteArray(R"({"profile":{"name":"Person 1","local_profile_name":"Home"}})") << "Home";
        QTest::newRow("account given name")
            << "Profile 1" << QByteArray(R"({"profile":{"name":""},"account_info":[{"given_name":"Bo"}]})") << "Bo";
        QTest::newRow("account full name")
            << "Profile 1" << QByteArray(R"({"account_info":[{"given_name":"","full_name":"Ann Lee"}]})") << "Ann Lee";
        QTest::newRow("Google given name")
            << "Profile 1" << QByteArray(R"({"profile":{"name":"Person 1","gaia_given_name":"Cy"}})") << "Cy";
        QTest::newRow("spaces count as a name") << "Profile 1" << QByteArray(R"({"profile":{"name":"   "}})") << "   ";
        QTest::newRow("a number is no name") << "Profile 4" << QByteArray(R"({"profile":{"name":5}})") << "Profile 4";
        QTest::newRow("only the first account")
            << "Profile 5" << QByteArray(R"({"account_info":[{"given_name":""},{"given_name":"Di"}]})") << "Profile 5";
        QTest::newRow("accounts must all be objects")
            << "Profile 6" << QByteArray(R"({"account_info":[{"given_name":"Ed"},"x"]})") << "Profile 6";
        QTest::newRow("malformed file") << "Profile 7" << QByteArray("{\"profile\":") << "Profile 7";
        QTest::newRow("top level not an object")
            << "Profile 8" << QByteArray(R"([{"profile":{"name":"X"}}])") << "Profile 8";
        QTest::newRow("no file") << "Profile 3" << QByteArray() << "Profile 3";
        QTest::newRow("leading zeros") << "Profile 007" << QByteArray() << "Profile 7";
        QTest::newRow("plus sign") << "Profile +3" << QByteArray() << "Profile 3";
        QTest::newRow("minus sign") << "Profile -02" << QByteArray() << "Profile -2";
        QTest::newRow("not a number") << "Profile X" << QByteArray() << "Profile X";
        QTest::newRow("two numbers") << "Profile 1 2" << QByteArray() << "Profile 1 2";
        QTest::newRow("sign alone") << "Profile -" << QByteArray() << "Profile -";
        QTest::newRow("beyond 64 bits") << "Profile 99999999999999999999" << QByteArray()
                                        << "Profile 99999999999999999999";
    }
    void chromeProfileNames()
    {
        QFETCH(QString, folder);
        QFETCH(QByteArray, preferences);
        QFETCH(QString, name);

        TestEnvironment env;
        const QString base = "home/Library/Application Support/Google/Chrome/" + folder;
        env.makeFile(base + "/History", "x");
        if (!preferences.isEmpty())
            env.makeFile(base + "/Preferences", preferences);
        const QList<ChromeProfile> profiles = ChromeHistoryReader(BrowserPlatform::macOS).getAllProfiles();
        QCOMPARE(profiles.size(), 1);
        QCOMPARE(profiles.first().name, name);
        QCOMPARE(profiles.first().path, env.root() + '/' + base);
    }

    void defaultIsNamedDefaultWhateverItsPreferences()
    {
        TestEnvironment env;
        env.makeFile("home/.config/google-chrome/Default/History", "x");
        env.makeFile("home/.config/google-chrome/Default/Preferences", R"({"profile":{"name":"Work"}})");
        const QList<ChromeProfile> profiles = ChromeHistoryReader(BrowserPlatform::linuxDesktop).getAllProfiles();
        QCOMPARE(profiles.size(), 1);
        QCOMPARE(profiles.first().name, "Default");
    }

    // A data folder that exists but cannot be listed (here: a plain file) prints the
    // browser's line; Chrome stays silent.
    void unlistableDataFolder_data()
    {
        QTest::addColumn<SupportedBrowser>("browser");
        QTest::addColumn<QString>("dataFolder");
        QTest::addColumn<QString>("line");
        QTest::newRow("Vivaldi") << SupportedBrowser::vivaldi << "Vivaldi"
                                 << "Error reading Vivaldi profiles: ";
        QTest::newRow("Edge") << SupportedBrowser::edge << "Microsoft Edge"
                              << "Error reading Edge profiles: ";
        QTest::newRow("Brave") << SupportedBrowser::brave << "BraveSoftware/Brave-Browser"
                               << "Error reading Brave profiles: ";
        QTest::newRow("Arc") << SupportedBrowser::arc << "Arc/User Data"
                             << "Error reading Arc profiles: ";
        QTest::newRow("Firefox") << SupportedBrowser::firefox << "Firefox/Profiles"
                                 << "Error reading Firefox profiles: ";
        QTest::newRow("Chrome") << SupportedBrowser::chrome << "Google/Chrome"
                                << "";
    }
    void unlistableDataFolder()
    {
        QFETCH(SupportedBrowser, browser);
        QFETCH(QString, dataFolder);
        QFETCH(QString, line);

        TestEnvironment env;
        env.makeFile("home/Library/Application Support/" + dataFolder, "not a folder");
        const auto reader = BrowserDetector(BrowserPlatform::macOS).getBrowserReader(browser);
        QCOMPARE(reader->getAllProfiles().size(), 0);
        const QStringList printed = env.printed();
        if (line.isEmpty()) {
            QCOMPARE(printed, QStringList());
        } else {
            QCOMPARE(printed.size(), 1);
            QVERIFY2(printed.first().startsWith(line) && printed.first().size() > line.size(),
                     qPrintable(printed.first()));
        }
    }

    void unreadableFolderKeepsTheDefaultProfile()
    {
        if (::geteuid() == 0)
            QSKIP("folder permissions do not bind the superuser");
        TestEnvironment env;
        const QString folder = env.makeDir("home/Library/Application Support/Vivaldi");
        env.makeFile("home/Library/Application Support/Vivaldi/Default/History", "x");
        ::chmod(QFile::encodeName(folder).constData(), 0300); // enter but not list
        const QList<BrowserProfile> profiles
            = BrowserDetector(BrowserPlatform::macOS).getBrowserReader(SupportedBrowser::vivaldi)->getAllProfiles();
        ::chmod(QFile::encodeName(folder).constData(), 0700);
        QCOMPARE(profiles.size(), 1);
        QCOMPARE(profiles.first().id, "vivaldi-default");
        QCOMPARE(env.printed().size(), 1);
        QVERIFY(env.printed().first().startsWith("Error reading Vivaldi profiles: "));
    }
};

QTEST_GUILESS_MAIN(TestProfileDiscovery)
#include "tst_profile_discovery.moc"
