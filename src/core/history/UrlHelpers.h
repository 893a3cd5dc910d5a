#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

namespace quorvi {

// The seven category names, in their fixed order.
const QStringList& categoryNames();

// A URL text's scheme and authority as written, split into views of the text: no case
// folding, no decoding, no checks but the scheme's characters. What each part must be is
// the caller's rule.
struct UrlParts {
    // The text starts with ":", or what stands before its scheme's ":" is no scheme (a
    // letter, then letters, digits, "+", "-" or "."); nothing else is set then.
    bool badScheme = false;
    // Before the first ":" when it comes before any "/", "?" or "#"; empty without one (a
    // relative reference).
    QStringView scheme;
    // "//" follows the scheme, or starts a text without one.
    bool hasAuthority = false;
    // From there up to the first "/", "?" or "#".
    QStringView authority;
    // The authority before its last "@".
    QStringView userInfo;
    // After the user info: up to the first ":", or an IP literal from "[" up to and with
    // the first "]" (all of it when there is none).
    QStringView host;
    // The rest of the authority: ":port", or whatever follows an IP literal.
    QStringView afterHost;
    // Where the authority ends (the length of "scheme://authority"); 0 without one.
    qsizetype authorityEnd = 0;
};
// The one parser of a URL's scheme and authority. The views point into text.
UrlParts parseHost(QStringView text);

// The URL's host without a leading "www."; texts without a host fall back to a text rule.
QString extractDomain(const QString& url);
// The host of a URL text's authority ("scheme://user@host:port/..." or "//host/..."),
// exactly as written: letter case, escapes and a leading "www." kept, the brackets of an
// IP literal dropped. Nothing without such an authority or with an empty host. The
// text's characters are not checked; callers check the URL as a whole.
std::optional<QString> hostAsWritten(const QString& url);
// One of the seven category names, by the first keyword found in the URL.
QString categorizeURL(const QString& url);

} // namespace quorvi
