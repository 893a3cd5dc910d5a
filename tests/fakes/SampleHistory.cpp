#include "fakes/SampleHistory.h"

namespace quorvi::testing {

namespace {
struct Site {
    const char* title;
    const char* url;
    const char* domain;
    const char* category;
};

const Site kSites[] = {
    {"Lo-fi beats to study and relax to", "https://www.youtube.com/watch?v=5qap5aO4i9A", "youtube.com",
     "Entertainment"},
    {"qt/qtbase: Qt Base (Core, Gui, Widgets, Network, ...)", "https://github.com/qt/qtbase", "github.com",
     "Development"},
    {"sqlite3 open read-only database copy - Search", "https://www.google.com/search?q=sqlite3+open+read-only",
     "google.com", "Search"},
    {"Mechanical Keyboard, 75% Layout, Hot-Swappable", "https://www.amazon.com/dp/B0C1234567", "amazon.com",
     "Shopping"},
    {"r/programming - What is your favourite debugging story?", "https://www.reddit.com/r/programming/comments/1a2b3c/",
     "reddit.com", "Social Media"},
    {"Markets rally as inflation cools", "https://www.bbc.com/news/business-67123456", "bbc.com", "News"},
    {"The Rust Programming Language", "https://doc.rust-lang.org/book/ch04-01-what-is-ownership.html",
     "doc.rust-lang.org", "Other"},
    {"How to make QListView items uniform height?", "https://stackoverflow.com/questions/1234567/qlistview-uniform",
     "stackoverflow.com", "Development"},
    {"Stranger Things | Netflix Official Site", "https://www.netflix.com/title/80057281", "netflix.com",
     "Entertainment"},
    {"Weekend hiking trails near the lake", "https://www.alltrails.com/trail/us/lake-loop", "alltrails.com", "Other"},
    {"Inbox (3) - Mail", "https://mail.proton.me/u/0/inbox", "mail.proton.me", "Other"},
    {"Pull request #4821: Fix page window at the last pages", "https://gitlab.com/team/app/-/merge_requests/4821",
     "gitlab.com", "Development"},
    {"Discover Weekly", "https://open.spotify.com/playlist/37i9dQZEVXcQ9COmYvdajy", "open.spotify.com",
     "Entertainment"},
    {"Hacker News", "https://news.ycombinator.com/", "news.ycombinator.com", "News"},
    {"duckduckgo privacy browser comparison at DuckDuckGo", "https://duckduckgo.com/?q=privacy+browser+comparison",
     "duckduckgo.com", "Search"},
    {"Cart - Etsy", "https://www.etsy.com/cart", "etsy.com", "Shopping"},
    {"LinkedIn Feed", "https://www.linkedin.com/feed/", "linkedin.com", "Social Media"},
    {"", "https://www.wikipedia.org/", "wikipedia.org", "Other"},
    {"Docker Hub Container Image Library", "https://hub.docker.com/_/postgres", "hub.docker.com", "Development"},
    {"The Verge", "https://www.theverge.com/tech", "theverge.com", "News"},
    {"Bing Maps - Directions", "https://www.bing.com/maps?rtp=adr.Berlin", "bing.com", "Search"},
    {"Twitch - Live Chess Commentary", "https://www.twitch.tv/chess", "twitch.tv", "Entertainment"},
    {"Calendar - Week of 14 December", "https://calendar.example.org/week", "calendar.example.org", "Other"},
    {"Best Buy: Noise Cancelling Headphones", "https://www.bestbuy.com/site/headphones/abcat0204000.c", "bestbuy.com",
     "Shopping"},
};

const char* const kBrowsers[] = {"Chrome", "Chrome", "Edge", "Chrome", "Brave", "Safari", "Chrome", "Firefox"};
// Minutes between consecutive visits, repeated.
const int kGaps[] = {3, 7, 1, 12, 4, 26, 2, 9, 5, 41, 6, 3};
} // namespace

AdvancedBrowsingEntry sampleEntry(const QString& title, const QString& url, const QString& domain,
                                  const QString& category, Timestamp visitTime, const QString& browser)
{
    AdvancedBrowsingEntry e;
    e.id = entryIdentifier(browser, QStringLiteral("/fixture/Default"), url, visitTime);
    e.title = title;
    e.url = url;
    e.domain = domain;
    e.visitTime = visitTime;
    e.browser = browser;
    e.category = category;
    return e;
}

QList<AdvancedBrowsingEntry> sampleHistory(int count, Timestamp newest)
{
    constexpr int siteCount = int(std::size(kSites));
    QList<AdvancedBrowsingEntry> entries;
    entries.reserve(count);
    Timestamp time = newest;
    for (int i = 0; i < count; ++i) {
        // Step through the sites in an order that mixes categories.
        const Site& site = kSites[(i * 7) % siteCount];
        const QString browser = QString::fromLatin1(kBrowsers[i % int(std::size(kBrowsers))]);
        QString url = QString::fromUtf8(site.url);
        if (i >= siteCount)
            url += (url.contains(QLatin1Char('?')) ? QStringLiteral("&n=") : QStringLiteral("?n="))
                + QString::number(i);
        entries.append(sampleEntry(QString::fromUtf8(site.title), url, QString::fromUtf8(site.domain),
                                   QString::fromLatin1(site.category), time, browser));
        time = time.addSeconds(-60.0 * kGaps[i % int(std::size(kGaps))]);
    }
    return entries;
}

QList<AdvancedBrowsingEntry> plainHistory(const PlainHistory& shape)
{
    QList<AdvancedBrowsingEntry> entries;
    entries.reserve(shape.count);
    for (int i = 0; i < shape.count; ++i) {
        const BrowsingEntry row{shape.urlPrefix + QString::number(i),
                                shape.title.isEmpty() ? QStringLiteral("Page %1").arg(i) : shape.title,
                                shape.newest.addSeconds(-shape.stepSeconds * i), 1, QStringLiteral("Default")};
        entries.append(makeEntry(shape.browser, shape.profilePath, row, row.title, shape.domain, shape.category));
    }
    return entries;
}

} // namespace quorvi::testing
