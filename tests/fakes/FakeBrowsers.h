#pragma once

#include <QHash>
#include <QList>
#include <QMap>
#include <memory>

#include "core/history/BrowserDetector.h"

namespace quorvi::testing {

// A browser reader that answers from lists set by the test.
class FakeBrowserReader : public BrowserReader {
public:
    struct Profile {
        BrowserProfile profile;
        QList<BrowsingEntry> rows; // newest first
    };
    explicit FakeBrowserReader(QList<Profile> profiles);

    QList<BrowserProfile> getAllProfiles() const override;
    HistoryReadResult readHistory(const BrowserProfile& profile, qint64 limit, qint64 offset) const override;

private:
    QList<Profile> m_profiles;
};

// A detector whose installed browsers and profiles the test sets. Readers it hands out
// answer from the same data; a browser without data gets a reader with no profiles.
class FakeBrowserDetector : public BrowserDetector {
public:
    void setInstalled(const QList<SupportedBrowser>& browsers);
    void setProfiles(SupportedBrowser browser, const QList<FakeBrowserReader::Profile>& profiles);
    // Convenience: one profile whose folder is `path` with the given rows.
    void addProfile(SupportedBrowser browser, const QString& name, const QString& path,
                    const QList<BrowsingEntry>& rows);

    QList<BrowserInfo> detectInstalledBrowsers() const override;
    std::unique_ptr<BrowserReader> getBrowserReader(SupportedBrowser browser) const override;

    // How often each operation ran (to check what a caller re-reads).
    mutable int detectCalls = 0;
    mutable int readerCalls = 0;

private:
    QList<SupportedBrowser> m_installed;
    QHash<SupportedBrowser, QList<FakeBrowserReader::Profile>> m_profiles;
};

// Rows newest first: `count` visits of distinct URLs one minute apart, ending at `newest`.
QList<BrowsingEntry> makeRows(int count, Timestamp newest,
                              const QString& urlPrefix = QStringLiteral("https://site.example/page"),
                              const QString& profileName = QStringLiteral("Default"));

} // namespace quorvi::testing
