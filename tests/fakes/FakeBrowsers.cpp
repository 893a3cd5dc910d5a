/*
 * Test doubles for browser history. The detector reports the browsers a test marks as installed
 * and hands out readers built from the profiles it stores for each browser. Each reader serves
 * those rows a page at a time by offset and limit. The detector counts its calls so a test can
 * check how often a caller re-detects or re-reads. makeRows builds synthetic history for them.
 */
#include "fakes/FakeBrowsers.h"

#include <algorithm>

namespace quorvi::testing {

FakeBrowserReader::FakeBrowserReader(QList<Profile> profiles)
    : m_profiles(std::move(profiles))
{
}

QList<BrowserProfile> FakeBrowserReader::getAllProfiles() const
{
    QList<BrowserProfile> out;
    for (const Profile& p : m_profiles)
        out.append(p.profile);
    return out;
}

HistoryReadResult FakeBrowserReader::readHistory(const BrowserProfile& profile, qint64 limit, qint64 offset) const
{
    // Profiles are matched by path alone. An unknown path gives an empty, default-built result.
    for (const Profile& p : m_profiles) {
        if (p.profile.path != profile.path)
            continue;
        QList<BrowsingEntry> out;
        // A negative offset counts as 0, and a limit of 0 or less yields no rows. For example, 5
        // rows with offset 3 and limit 10 give rows 3 and 4.
        for (qint64 i = std::max<qint64>(offset, 0); i < p.rows.size() && qint64(out.size()) < limit; ++i) {
            BrowsingEntry row = p.rows.at(i);
            // Each row takes the requested profile's name, whatever name it was stored with.
            row.profileName = profile.name;
            out.append(row);
        }
        return {out, {}};
    }
    return {};
}

void FakeBrowserDetector::setInstalled(const QList<SupportedBrowser>& browsers)
{
    m_installed = browsers;
}

void FakeBrowserDetector::setProfiles(SupportedBrowser browser, const QList<FakeBrowserReader::Profile>& profiles)
{
    m_profiles.insert(browser, profiles);
}

void FakeBrowserDetector::addProfile(SupportedBrowser browser, const QString& name, const QString& path,
                                     const QList<BrowsingEntry>& rows)
{
    // The folder serves as both path fields, so readHistory finds these rows by it.
    BrowserProfile profile{path, name, browser, path};
    m_profiles[browser].append({profile, rows});
}

QList<BrowserInfo> FakeBrowserDetector::detectInstalledBrowsers() const
{
    ++detectCalls;
    QList<BrowserInfo> out;
    // Output follows the order of allSupportedBrowsers, not the order given to setInstalled.
    for (SupportedBrowser b : allSupportedBrowsers()) {
        if (!m_installed.contains(b))
            continue;
        out.append(BrowserInfo{b, true, QStringLiteral("/Applications/%1.app").arg(displayName(b)),
                               QStringLiteral("/fake/%1").arg(displayName(b))});
    }
    return out;
}

std::unique_ptr<BrowserReader> FakeBrowserDetector::getBrowserReader(SupportedBrowser browser) const
{
    ++readerCalls;
    // The reader holds its own list of the current profiles, so later setProfiles calls don't
    // change a reader already handed out. A browser with no stored profiles gets an empty list.
    return std::make_unique<FakeBrowserReader>(m_profiles.value(browser));
}

QList<BrowsingEntry> makeRows(int count, Timestamp newest, const QString& urlPrefix, const QString& profileName)
{
    QList<BrowsingEntry> rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i) {
        // Row i is 60·i seconds before newest. For example, count 3 gives newest, newest−60s and
        // newest−120s, with URLs ending 0, 1 and 2.
        rows.append(BrowsingEntry{urlPrefix + QString::number(i), QStringLiteral("Page %1").arg(i),
                                  newest.addSeconds(-60.0 * i), 1, profileName});
    }
    return rows;
}

} // namespace quorvi::testing
