#include "ui/components/BrowserSymbol.h"

#include "ui/components/Theme.h"

namespace quorvi::ui {

QString browserSymbolName(SupportedBrowser browser)
{
    switch (browser) {
    case SupportedBrowser::chrome: return QStringLiteral("globe.americas.fill");
    case SupportedBrowser::safari: return QStringLiteral("safari.fill");
    case SupportedBrowser::firefox: return QStringLiteral("flame.fill");
    case SupportedBrowser::edge: return QStringLiteral("globe");
    case SupportedBrowser::brave: return QStringLiteral("shield.fill");
    case SupportedBrowser::arc: return QStringLiteral("circle.hexagongrid");
    case SupportedBrowser::opera: return QStringLiteral("circle.hexagongrid.fill");
    case SupportedBrowser::vivaldi: return QStringLiteral("music.note");
    }
    return {};
}

QColor browserSymbolColor(SupportedBrowser browser)
{
    switch (browser) {
    case SupportedBrowser::chrome:
    case SupportedBrowser::edge: return Theme::systemBlue();
    case SupportedBrowser::safari: return Theme::systemCyan();
    case SupportedBrowser::firefox:
    case SupportedBrowser::brave: return Theme::systemOrange();
    case SupportedBrowser::arc: return Theme::systemPurple();
    case SupportedBrowser::opera:
    case SupportedBrowser::vivaldi: return Theme::systemRed();
    }
    return Theme::systemBlue();
}

} // namespace quorvi::ui
