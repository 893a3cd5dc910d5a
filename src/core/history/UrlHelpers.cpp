#include "core/history/UrlHelpers.h"

#include <QTextBoundaryFinder>
#include <QUrl>
#include <array>
#include <optional>
#include <vector>

namespace quorvi {

namespace {

// Characters a well-formed URL may hold (ASCII unreserved and reserved characters;
// "%" only as the start of an escape, checked separately).
bool isUrlCharacter(char16_t c)
{
    if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'))
        return true;
    switch (c) {
    case u'-':
    case u'.':
    case u'_':
    case u'~':
    case u':':
    case u'/':
    case u'?':
    case u'#':
    case u'[':
    case u']':
    case u'@':
    case u'!':
    case u'$':
    case u'&':
    case u'\'':
    case u'(':
    case u')':
    case u'*':
    case u'+':
    case u',':
    case u';':
    case u'=': return true;
    default: return false;
    }
}

bool isHexDigit(char16_t c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

bool isAllDigits(QStringView text)
{
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

// Whether a decoded host is a host name: letters (any script, for internationalised
// names), digits, "-", "_" and ".". Escapes can spell anything in a host; what decodes to
// markup, spaces, control characters, separators or broken UTF-8 (U+FFFD) is no name.
bool isHostName(const QString& host)
{
    if (host.isEmpty())
        return false;
    for (const char32_t u : host.toUcs4()) {
        if (u < 0x80) {
            const bool ok = (u >= U'a' && u <= U'z') || (u >= U'A' && u <= U'Z') || (u >= U'0' && u <= U'9')
                || u == U'-' || u == U'_' || u == U'.';
            if (!ok)
                return false;
        } else if (!QChar::isLetterOrNumber(u) && !QChar::isMark(u)) {
            return false;
        }
    }
    return true;
}

// Whether the text between an IP literal's brackets holds only what an address (IPv6, a
// zone as an escape, or a future form) is written with: letters, digits and ":.%-_~".
bool isIpLiteral(QStringView host)
{
    for (QChar c : host) {
        const char16_t u = c.unicode();
        const bool ok = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u':'
            || u == u'.' || u == u'%' || u == u'-' || u == u'_' || u == u'~';
        if (!ok)
            return false;
    }
    return true;
}

bool isSchemeText(QStringView s)
{
    if (s.isEmpty() || !((s.front() >= u'a' && s.front() <= u'z') || (s.front() >= u'A' && s.front() <= u'Z')))
        return false;
    for (QChar c : s) {
        const bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'+'
            || c == u'-' || c == u'.';
        if (!ok)
            return false;
    }
    return true;
}

// The host of a URL with a scheme (or a network-path reference) and an authority, exactly
// as written: no case folding, no decoding, no repairs. Nothing when the text is not a
// well-formed URL or has no authority with a non-empty host; checkCharacters also turns
// down any character outside a URL's ASCII set and malformed escapes. ipLiteral tells
// whether the host was written in brackets. QUrl is not used here: it lower-cases hosts
// and accepts malformed text in tolerant mode.
std::optional<QString> checkedHost(const QString& text, bool checkCharacters, bool* ipLiteral = nullptr)
{
    int hashes = 0;
    for (qsizetype i = 0; checkCharacters && i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c == u'%') {
            if (i + 2 >= text.size() || !isHexDigit(text.at(i + 1).unicode()) || !isHexDigit(text.at(i + 2).unicode()))
                return std::nullopt;
            i += 2;
            continue;
        }
        if (!isUrlCharacter(c))
            return std::nullopt;
        if (c == u'#' && ++hashes > 1)
            return std::nullopt;
    }

    const UrlParts parts = parseHost(text);
    if (parts.badScheme || !parts.hasAuthority)
        return std::nullopt;

    // Brackets belong to an IP literal in the authority only.
    const QStringView rest = QStringView(text).mid(parts.authorityEnd);
    if (rest.contains(u'[') || rest.contains(u']'))
        return std::nullopt;
    if (parts.userInfo.contains(u'[') || parts.userInfo.contains(u']'))
        return std::nullopt;

    QStringView port = parts.afterHost;
    if (!port.isEmpty()) {
        if (!port.startsWith(u':'))
            return std::nullopt;
        port = port.mid(1);
    }
    if (parts.host.startsWith(u'[')) {
        if (!parts.host.endsWith(u']'))
            return std::nullopt;
        const QStringView host = parts.host.mid(1, parts.host.size() - 2);
        if (host.isEmpty() || !isIpLiteral(host) || !isAllDigits(port))
            return std::nullopt;
        if (ipLiteral)
            *ipLiteral = true;
        return host.toString();
    }
    if (parts.host.contains(u'[') || parts.host.contains(u']') || port.contains(u'[') || port.contains(u']'))
        return std::nullopt;
    if (!isAllDigits(port) || parts.host.isEmpty())
        return std::nullopt;
    return parts.host.toString();
}

// The host of a well-formed URL, escapes decoded; the colons of an IP literal are left as
// they stand. Nothing when the decoded host is no host name.
std::optional<QString> strictHost(const QString& text)
{
    bool ipLiteral = false;
    const std::optional<QString> host = checkedHost(text, true, &ipLiteral);
    if (!host || ipLiteral)
        return host;
    QString decoded = QUrl::fromPercentEncoding(host->toUtf8());
    if (!isHostName(decoded))
        return std::nullopt;
    return decoded;
}

// The first n user-perceived characters of the text, or nothing when it has at most n.
std::optional<QString> firstCharacters(const QString& text, int n)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    qsizetype boundary = 0;
    while (count < n) {
        boundary = finder.toNextBoundary();
        if (boundary < 0 || boundary >= text.size())
            return std::nullopt;
        ++count;
    }
    return text.left(boundary);
}

struct CategoryGroup {
    const char* category;
    std::vector<const char*> keywords;
};

const std::array<CategoryGroup, 6>& categoryTable()
{
    static const std::array<CategoryGroup, 6> table = {{
        {"Entertainment",
         {"youtube", "netflix", "spotify", "twitch", "hulu", "disney", "prime", "video", "music", "tiktok", "imgur",
          "vimeo"}},
        {"Development", {"github", "stackoverflow", "developer", "gitlab", "bitbucket", "codepen",     "repl",
                         "coding", "programming",   "dev.to",    "npm",    "pypi",      "docker",      "kubernetes",
                         "aws",    "azure",         "firebase",  "vercel", "heroku",    "digitalocean"}},
        {"Search", {"google", "bing", "search", "duckduckgo", "yahoo", "yandex", "baidu"}},
        {"Shopping",
         {"amazon", "shop", "store", "ebay", "etsy", "walmart", "target", "bestbuy", "apple.com/store", "cart",
          "checkout", "buy"}},
        {"Social Media",
         {"facebook", "twitter", "instagram", "linkedin", "reddit", "discord", "slack", "telegram", "whatsapp",
          "snapchat", "pinterest", "tumblr", "mastodon"}},
        {"News",
         {"news", "bbc", "cnn", "nytimes", "guardian", "reuters", "ap.org", "npr", "wsj", "bloomberg", "techcrunch",
          "ars-technica", "wired", "theverge"}},
    }};
    return table;
}

} // namespace

const QStringList& categoryNames()
{
    static const QStringList names = {
        QStringLiteral("Entertainment"), QStringLiteral("Development"),  QStringLiteral("Search"),
        QStringLiteral("Shopping"),      QStringLiteral("Social Media"), QStringLiteral("News"),
        QStringLiteral("Other"),
    };
    return names;
}

UrlParts parseHost(QStringView text)
{
    UrlParts parts;
    // The scheme ends at a ":" before any "/", "?" or "#"; without one the text is a
    // relative reference, which has an authority only when it starts with "//".
    qsizetype pos = 0;
    qsizetype colon = 0;
    while (colon < text.size() && text[colon] != u':' && text[colon] != u'/' && text[colon] != u'?'
           && text[colon] != u'#')
        ++colon;
    if (colon < text.size() && text[colon] == u':') {
        if (!isSchemeText(text.first(colon))) {
            parts.badScheme = true;
            return parts;
        }
        parts.scheme = text.first(colon);
        pos = colon + 1;
    }

    if (!text.sliced(pos).startsWith(u"//"))
        return parts;
    pos += 2;
    // One pass to the end of the authority, noting the last "@" and the first ":" and "]"
    // after it.
    qsizetype end = pos;
    qsizetype at = -1;
    qsizetype portColon = -1;
    qsizetype close = -1;
    for (; end < text.size(); ++end) {
        const char16_t c = text[end].unicode();
        if (c == u'/' || c == u'?' || c == u'#')
            break;
        if (c == u'@') {
            at = end;
            portColon = close = -1;
        } else if (c == u':' && portColon < 0) {
            portColon = end;
        } else if (c == u']' && close < 0) {
            close = end;
        }
    }
    parts.hasAuthority = true;
    parts.authority = text.sliced(pos, end - pos);
    parts.authorityEnd = end;

    const qsizetype hostStart = at >= 0 ? at + 1 : pos;
    qsizetype hostEnd = end;
    if (hostStart < end && text[hostStart] == u'[') {
        if (close >= 0)
            hostEnd = close + 1;
    } else if (portColon >= 0) {
        hostEnd = portColon;
    }
    if (at >= 0)
        parts.userInfo = text.sliced(pos, at - pos);
    parts.host = text.sliced(hostStart, hostEnd - hostStart);
    parts.afterHost = text.sliced(hostEnd, end - hostEnd);
    return parts;
}

std::optional<QString> hostAsWritten(const QString& url)
{
    return checkedHost(url, false);
}

QString extractDomain(const QString& url)
{
    if (url.isEmpty())
        return QStringLiteral("Unknown");

    if (const std::optional<QString> host = strictHost(url)) {
        if (host->startsWith(QLatin1String("www.")))
            return host->mid(4);
        return *host;
    }

    QString text = url.toLower();
    text.remove(QStringLiteral("http://"));
    text.remove(QStringLiteral("https://"));
    text.remove(QStringLiteral("www."));
    if (const qsizetype slash = text.indexOf(u'/'); slash >= 0)
        return text.left(slash);
    if (const qsizetype question = text.indexOf(u'?'); question >= 0)
        return text.left(question);
    if (const std::optional<QString> head = firstCharacters(text, 50))
        return *head + QStringLiteral("...");
    return text;
}

QString categorizeURL(const QString& url)
{
    const QString lower = url.toLower();
    for (const CategoryGroup& group : categoryTable()) {
        for (const char* keyword : group.keywords) {
            if (lower.contains(QLatin1String(keyword)))
                return QString::fromLatin1(group.category);
        }
    }
    return QStringLiteral("Other");
}

} // namespace quorvi
