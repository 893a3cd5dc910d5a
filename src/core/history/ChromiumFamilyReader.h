#pragma once

#include "core/history/BrowserLocations.h"
#include "core/history/BrowserReader.h"
#include "core/history/ChromeHistoryReader.h"

namespace quorvi {

// What the Chromium-family readers share: history reads go through a ChromeHistoryReader
// (any folder holding a Chromium "History" database is read, whichever browser it
// belongs to), and profiles are listed by folder name: "Default" first, then every
// "Profile " folder, each holding "History".
class ChromiumFamilyReader : public BrowserReader {
public:
    QList<BrowserProfile> getAllProfiles() const override;
    HistoryReadResult readHistory(const BrowserProfile& profile, qint64 limit, qint64 offset) const override;

    SupportedBrowser browser() const { return m_browser; }
    BrowserPlatform platform() const { return m_platform; }

protected:
    // defaultId is the id of the "Default" profile ("edge-default", ...).
    ChromiumFamilyReader(SupportedBrowser browser, QString defaultId, BrowserPlatform platform);

    const ChromeHistoryReader& chromeReader() const { return m_chromeReader; }

private:
    SupportedBrowser m_browser;
    QString m_defaultId;
    BrowserPlatform m_platform;
    ChromeHistoryReader m_chromeReader;
};

} // namespace quorvi
