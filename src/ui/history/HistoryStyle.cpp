#include "ui/history/HistoryStyle.h"

#include "ui/components/Theme.h"

namespace quorvi::ui::history {

QColor categoryColor(const QString& category)
{
    if (category == QLatin1String("Entertainment"))
        return Theme::systemOrange();
    if (category == QLatin1String("Development"))
        return Theme::systemGreen();
    if (category == QLatin1String("Search"))
        return Theme::systemBlue();
    if (category == QLatin1String("Shopping"))
        return Theme::systemPurple();
    if (category == QLatin1String("Social Media"))
        return Theme::systemPink();
    if (category == QLatin1String("News"))
        return Theme::systemRed();
    return Theme::gray();
}

namespace {
struct BrowserLook {
    const char* name;
    const char* symbol;
    qreal r, g, b;
};
constexpr BrowserLook kBrowserLooks[] = {
    {"chrome", "globe", 0.26, 0.52, 0.96}, {"safari", "safari", 0.0, 0.48, 1.0},
    {"firefox", "flame", 1.0, 0.42, 0.0},  {"edge", "e.square", 0.0, 0.55, 0.85},
    {"brave", "shield", 0.96, 0.42, 0.13}, {"arc", "arc.max", 0.45, 0.0, 1.0},
    {"opera", "o.circle", 1.0, 0.0, 0.24}, {"vivaldi", "v.circle", 0.93, 0.26, 0.35},
};

const BrowserLook* browserLook(const QString& browser)
{
    const QString key = browser.toLower();
    for (const BrowserLook& look : kBrowserLooks) {
        if (key == QLatin1String(look.name))
            return &look;
    }
    return nullptr;
}
} // namespace

QString getBrowserIcon(const QString& browser)
{
    const BrowserLook* look = browserLook(browser);
    return look ? QString::fromLatin1(look->symbol) : QStringLiteral("globe");
}

QColor getBrowserColor(const QString& browser)
{
    const BrowserLook* look = browserLook(browser);
    return look ? QColor::fromRgbF(float(look->r), float(look->g), float(look->b)) : Theme::gray();
}

QString titleText(const QString& title)
{
    return title.isEmpty() ? QStringLiteral("Untitled") : title;
}

} // namespace quorvi::ui::history
