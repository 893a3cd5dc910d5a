#pragma once

#include <QList>
#include <memory>

#include "core/history/BrowserReader.h"
#include "core/models/Browser.h"

namespace quorvi {

// Which supported browsers are installed, and which reader serves a browser. Holds no
// state; tests derive from it to hand out fake browsers and readers.
class BrowserDetector {
public:
    virtual ~BrowserDetector() = default;

    static const BrowserDetector& shared();

    // The installed browsers, in the order of the supported browsers.
    virtual QList<BrowserInfo> detectInstalledBrowsers() const;
    // A new reader for the browser.
    virtual std::unique_ptr<BrowserReader> getBrowserReader(SupportedBrowser browser) const;
};

} // namespace quorvi
