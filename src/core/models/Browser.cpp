#include "core/models/Browser.h"

namespace quorvi {

const QList<SupportedBrowser>& allSupportedBrowsers()
{
    static const QList<SupportedBrowser> all = {
        SupportedBrowser::chrome, SupportedBrowser::safari, SupportedBrowser::firefox, SupportedBrowser::edge,
        SupportedBrowser::brave,  SupportedBrowser::arc,    SupportedBrowser::opera,   SupportedBrowser::vivaldi,
    };
    return all;
}

QString displayName(SupportedBrowser browser)
{
    switch (browser) {
    case SupportedBrowser::chrome: return QStringLiteral("Chrome");
    case SupportedBrowser::safari: return QStringLiteral("Safari");
    case SupportedBrowser::firefox: return QStringLiteral("Firefox");
    case SupportedBrowser::edge: return QStringLiteral("Edge");
    case SupportedBrowser::brave: return QStringLiteral("Brave");
    case SupportedBrowser::arc: return QStringLiteral("Arc");
    case SupportedBrowser::opera: return QStringLiteral("Opera");
    case SupportedBrowser::vivaldi: return QStringLiteral("Vivaldi");
    }
    return {};
}

std::optional<SupportedBrowser> browserFromDisplayName(const QString& name)
{
    for (SupportedBrowser b : allSupportedBrowsers()) {
        if (displayName(b) == name)
            return b;
    }
    return std::nullopt;
}

} // namespace quorvi
