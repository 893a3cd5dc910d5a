/*
 * Builds the text that is embedded for one browsing-history entry: labelled parts drawn from its
 * title, domain, category, URL, visit time and browser, joined as sentences.
 * createEnhancedEmbeddingText is the entry point and calls the other members for each part: title
 * keywords, a domain description, a category sentence, words taken from the URL, and a time-of-day
 * phrase. The anonymous-namespace helpers decode percent escapes, test for ASCII letters and
 * digits, and count user-perceived characters for those members. Nothing is kept between calls
 * except the function-local lookup tables, which are built on their first use.
 */
#include "core/ai/EmbeddingDocument.h"

#include <QDateTime>
#include <QSet>
#include <QStringDecoder>
#include <QTextBoundaryFinder>
#include <QUrl>
#include <optional>

#include "core/platform/HexDigit.h"
#include "core/platform/DateTexts.h"

namespace quorvi {

namespace {

// Decodes %XX escapes into UTF-8 text; nothing when an escape or the UTF-8 is broken.
std::optional<QString> percentDecoded(const QString& text)
{
    // The escapes are decoded into bytes first and only then read as UTF-8, so an escaped
    // multi-byte character comes out whole: "%C3%A9" becomes the bytes C3 A9 and then "é".
    QByteArray bytes;
    const QByteArray raw = text.toUtf8();
    bytes.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const char c = raw.at(i);
        if (c != '%') {
            bytes.append(c);
            continue;
        }
        // An escape needs two more bytes after the '%'. For "ab%4" (size 4) at i = 2, 2 + 2 >= 4
        // fails the whole text, and so does a trailing '%'.
        if (i + 2 >= raw.size())
            return std::nullopt;
        const int h = hexDigitValue(raw.at(i + 1));
        const int l = hexDigitValue(raw.at(i + 2));
        if (h < 0 || l < 0)
            return std::nullopt;
        // The two digits form one byte, high digit first: digits 2 and 15 give 47.
        bytes.append(char(h * 16 + l));
        // Skips the two digits just consumed, so the loop's ++i lands on the byte after the
        // escape.
        i += 2;
    }
    // The decoder is stateless and is checked with hasError, so bytes that are not valid UTF-8
    // reject the whole text instead of being replaced. For example, a lone "%FF" gives nothing.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return decoded;
}

// Only ASCII counts here, so accented or non-Latin letters are treated like punctuation by
// extractTitleKeywords.
bool isAsciiLetterOrDigit(char32_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Characters as a reader sees them: a letter with its combining marks, a flag or an emoji
// sequence counts once.
qsizetype characterCount(const QString& s)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s);
    qsizetype n = 0;
    // The finder starts at position 0 and toNextBoundary returns -1 after the last boundary, so
    // each character is counted once and an empty string counts 0. An "e" followed by a combining
    // accent counts 1, not 2.
    while (finder.toNextBoundary() > 0)
        ++n;
    return n;
}

} // namespace

// Parts whose helper returns empty are left out. The title and its key topics appear only when the
// title is non-empty and differs from the domain. The parts are joined with ". " and one final '.'
// is added.
QString EmbeddingDocument::createEnhancedEmbeddingText(const AdvancedBrowsingEntry& entry)
{
    QStringList parts;
    if (!entry.title.isEmpty() && entry.title != entry.domain) {
        parts << QStringLiteral("Page title: ") + entry.title;
        const QStringList keywords = extractTitleKeywords(entry.title);
        if (!keywords.isEmpty())
            parts << QStringLiteral("Key topics: ") + keywords.join(QStringLiteral(", "));
    }
    parts << QStringLiteral("Website: ") + entry.domain;
    const QString description = getDomainDescription(entry.domain);
    if (!description.isEmpty())
        parts << QStringLiteral("Platform type: ") + description;
    const QString context = getCategoryContext(entry.category);
    if (!context.isEmpty())
        parts << QStringLiteral("Activity category: ") + context;
    const QStringList urlWords = analyzeUrlForKeywords(entry.url);
    if (!urlWords.isEmpty())
        parts << QStringLiteral("Content indicators: ") + urlWords.join(QStringLiteral(", "));
    // The local time is used only for the hour; the other date texts are given the original
    // visitTime.
    const QDateTime local = entry.visitTime.toLocalDateTime();
    parts << QStringLiteral("Visited: ") + DateTexts::completeDateTimeWithSeconds(entry.visitTime);
    parts << QStringLiteral("Time context: ") + DateTexts::getRelativeTimeDescription(entry.visitTime);
    parts << QStringLiteral("Day: ") + DateTexts::weekdayName(entry.visitTime);
    parts << QStringLiteral("Time of day: ") + getTimeOfDayDescription(local.time().hour());
    parts << QStringLiteral("Browser: ") + entry.browser;
    parts << QStringLiteral("Full URL: ") + entry.url;
    return parts.join(QStringLiteral(". ")) + QLatin1Char('.');
}

// Hours 0–23 fall into seven consecutive bands. Any other value, such as the -1 that an invalid
// QTime gives for its hour, yields "unknown time".
QString EmbeddingDocument::getTimeOfDayDescription(int hour)
{
    if (hour >= 0 && hour <= 5)
        return QStringLiteral("late night");
    if (hour >= 6 && hour <= 8)
        return QStringLiteral("early morning");
    if (hour >= 9 && hour <= 11)
        return QStringLiteral("morning");
    if (hour >= 12 && hour <= 13)
        return QStringLiteral("midday");
    if (hour >= 14 && hour <= 16)
        return QStringLiteral("afternoon");
    if (hour >= 17 && hour <= 19)
        return QStringLiteral("evening");
    if (hour >= 20 && hour <= 23)
        return QStringLiteral("night");
    return QStringLiteral("unknown time");
}

QString EmbeddingDocument::getDomainDescription(const QString& domain)
{
    static const QHash<QString, QString> sites = {
        {QStringLiteral("github.com"),
         QStringLiteral("Software development platform for version control and collaboration")},
        {QStringLiteral("stackoverflow.com"), QStringLiteral("Programming questions and answers community")},
        {QStringLiteral("youtube.com"), QStringLiteral("Video sharing and streaming platform")},
        {QStringLiteral("netflix.com"), QStringLiteral("Video streaming service for movies and TV shows")},
        {QStringLiteral("spotify.com"), QStringLiteral("Music streaming and podcast platform")},
        {QStringLiteral("google.com"), QStringLiteral("Search engine and web services")},
        {QStringLiteral("amazon.com"), QStringLiteral("Online shopping and e-commerce marketplace")},
        {QStringLiteral("facebook.com"), QStringLiteral("Social networking platform")},
        {QStringLiteral("twitter.com"), QStringLiteral("Social media and microblogging service")},
        {QStringLiteral("linkedin.com"), QStringLiteral("Professional networking platform")},
        {QStringLiteral("reddit.com"), QStringLiteral("Social news aggregation and discussion website")},
        {QStringLiteral("wikipedia.org"), QStringLiteral("Free online encyclopedia")},
        {QStringLiteral("medium.com"), QStringLiteral("Online publishing platform for articles and blogs")},
        {QStringLiteral("news.ycombinator.com"), QStringLiteral("Technology news and startup community")},
        {QStringLiteral("apple.com"), QStringLiteral("Technology company website for Apple products")},
        {QStringLiteral("microsoft.com"), QStringLiteral("Technology company website for Microsoft products")},
    };
    const QString lower = domain.toLower();
    const auto hit = sites.constFind(lower);
    if (hit != sites.constEnd())
        return hit.value();
    auto containsAny = [&lower](std::initializer_list<const char*> words) {
        for (const char* w : words) {
            if (lower.contains(QLatin1String(w)))
                return true;
        }
        return false;
    };
    // The groups are tried in order and the first substring hit anywhere in the domain wins.
    // "devblog.example" gets the blog description, not the developer one, and "docs.github.com"
    // gets the documentation one. Nothing matched gives an empty string, which drops the "Platform
    // type" part.
    if (containsAny({"news", "bbc", "cnn"}))
        return QStringLiteral("News and current events website");
    if (containsAny({"blog", "medium"}))
        return QStringLiteral("Blog or article publishing platform");
    if (containsAny({"shop", "store", "buy"}))
        return QStringLiteral("Online shopping or e-commerce website");
    if (containsAny({"doc", "help", "support"}))
        return QStringLiteral("Documentation or support website");
    if (containsAny({"dev", "api"}))
        return QStringLiteral("Developer tools or API documentation");
    return QString();
}

QString EmbeddingDocument::getCategoryContext(const QString& category)
{
    static const QHash<QString, QString> sentences = {
        {QStringLiteral("development"), QStringLiteral("Software development, programming, or technical content")},
        {QStringLiteral("entertainment"), QStringLiteral("Entertainment, videos, music, or media content")},
        {QStringLiteral("search"), QStringLiteral("Search engines and web search activities")},
        {QStringLiteral("shopping"), QStringLiteral("Online shopping, e-commerce, or product browsing")},
        {QStringLiteral("social media"), QStringLiteral("Social networking, communication, or community platforms")},
        {QStringLiteral("news"), QStringLiteral("News, current events, or information websites")},
        {QStringLiteral("education"), QStringLiteral("Learning, educational content, or academic resources")},
        {QStringLiteral("productivity"), QStringLiteral("Work tools, productivity apps, or business resources")},
        {QStringLiteral("reference"), QStringLiteral("Reference materials, documentation, or informational content")},
    };
    const QString lower = category.toLower();
    // An unknown category is returned lowercased as its own context, for example "Games" becomes
    // "games". An empty category stays empty, and its part is then dropped.
    return sentences.value(lower, lower);
}

QStringList EmbeddingDocument::analyzeUrlForKeywords(const QString& url)
{
    QStringList keywords;
    if (url.isEmpty())
        return keywords;
    // A URL that strict parsing rejects yields no keywords at all, not even ones from its query.
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid())
        return keywords;

    int looked = 0;
    const QStringList components = parsed.path(QUrl::FullyEncoded).split(QLatin1Char('/'));
    for (const QString& raw : components) {
        if (raw.isEmpty())
            continue;
        // Only the first three non-empty path components are used. The empty components from a
        // leading '/' or from "//" are not counted.
        if (looked++ == 3)
            break;
        // A component whose escapes are broken is used undecoded. After lowercasing, only a–z and
        // 0–9 are kept, so "Hello-World_2024" becomes "helloworld2024", while "%C3%A9t%C3%A9"
        // decodes to "été" and leaves just "t".
        const QString component = percentDecoded(raw).value_or(raw).toLower();
        QString cleaned;
        for (char32_t c : component.toUcs4()) {
            if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
                cleaned += QChar(char16_t(c));
        }
        // Because only ASCII is left, the size counts characters. Words of 3 to 19 are kept, so
        // the "t" above is dropped.
        if (cleaned.size() >= 3 && cleaned.size() <= 19)
            keywords << cleaned;
    }

    if (parsed.hasQuery()) {
        const QStringList pieces = parsed.query(QUrl::FullyEncoded).split(QLatin1Char('&'));
        static const QSet<QString> keys = {QStringLiteral("q"), QStringLiteral("search"), QStringLiteral("query"),
                                           QStringLiteral("s"), QStringLiteral("term")};
        // Only the first three query pieces are checked, and the key is matched
        // case-insensitively. A piece must split into exactly key and value, so "q=a=b" and a bare
        // "q" are skipped.
        for (qsizetype i = 0; i < pieces.size() && i < 3; ++i) {
            const QStringList pair = pieces.at(i).split(QLatin1Char('='));
            if (pair.size() != 2 || !keys.contains(pair.at(0).toLower()))
                continue;
            // The value keeps its case and its '+' signs, because only %XX escapes are decoded.
            // Its length is counted in user-perceived characters, and from 3 to 49 are accepted.
            const QString value = percentDecoded(pair.at(1)).value_or(pair.at(1));
            const qsizetype n = characterCount(value);
            if (n >= 3 && n <= 49)
                keywords << QStringLiteral("search: ") + value;
        }
    }
    return keywords;
}

// Returns up to five distinct words in title order. Example: "The C++ Guide: C++ Basics" becomes
// "the c   guide  c   basics", and that gives "guide" and "basics".
QStringList EmbeddingDocument::extractTitleKeywords(const QString& title)
{
    static const QSet<QString> stopWords = {
        "the", "a",    "an", "and",  "or",  "but",  "in",    "on",    "at",     "to",    "for",
        "of",  "with", "by", "is",   "are", "was",  "were",  "be",    "been",   "being", "have",
        "has", "had",  "do", "does", "did", "will", "would", "could", "should",
    };
    QString cleaned;
    for (char32_t c : title.toLower().toUcs4()) {
        // Unicode spaces are kept as they are and act as separators in the split below. Every
        // other character that is not an ASCII letter or digit becomes a plain space.
        const bool keep = isAsciiLetterOrDigit(c) || QChar::isSpace(c);
        if (keep)
            cleaned += QString::fromUcs4(&c, 1);
        else
            cleaned += QLatin1Char(' ');
    }
    QStringList pieces;
    QString current;
    for (QChar c : cleaned) {
        if (c.isSpace()) {
            if (!current.isEmpty())
                pieces << current;
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.isEmpty())
        pieces << current;
    QStringList words;
    for (const QString& piece : pieces) {
        // Pieces under three characters, stop words and repeats are skipped, and the first
        // occurrence of a word is the one kept.
        if (piece.size() < 3 || stopWords.contains(piece) || words.contains(piece))
            continue;
        words << piece;
        if (words.size() == 5)
            break;
    }
    return words;
}

} // namespace quorvi
