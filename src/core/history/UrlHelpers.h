#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace quorvi {

// The seven category names, in their fixed order.
const QStringList& categoryNames();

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
