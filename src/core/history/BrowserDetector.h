#pragma once

#include <QList>
#include <memory>

#include "core/history/BrowserLocations.h"
#include "core/history/BrowserReader.h"
#include "core/models/Browser.h"

namespace quorvi {

// Which supported browsers are installed, and which reader serves a browser. Holds no
// state beyond the table of locations it uses (the build's own unless a test picks
// one); tests derive from it to hand out fake browsers and readers.
class BrowserDetector {
public:
    BrowserDetector();
    explicit BrowserDetector(BrowserPlatform platform);
    virtual ~BrowserDetector() = default;

    static const BrowserDetector& shared();

    // The installed browsers, in the order of the supported browsers.
    virtual QList<BrowserInfo> detectInstalledBrowsers() const;
    // A new reader for the browser.
    virtual std::unique_ptr<BrowserReader> getBrowserReader(SupportedBrowser browser) const;

    BrowserPlatform platform() const { return m_platform; }

private:
    BrowserInfo probe(SupportedBrowser browser) const;

    BrowserPlatform m_platform;
};

} // namespace quorvi
