// The texts from history that views show: a visit's domain, the chat's context groups, and
// the literal rich text tool tips are given. None may turn outside text into markup.
#include <QTextDocument>
#include <cstdint>
#include <cstdlib>

#include "core/chat/ChatPrompt.h"
#include "core/history/UrlHelpers.h"
#include "core/platform/PlainText.h"

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

// What Qt treats as markup: a tag, or the "&lt;" it takes as a sign of one.
bool holdsMarkup(const QString& text)
{
    return text.contains(u'<') || text.contains(QLatin1String("&lt;"));
}

QString unescaped(QString text)
{
    text.replace(QLatin1String("&lt;"), QLatin1String("<"));
    text.replace(QLatin1String("&gt;"), QLatin1String(">"));
    text.replace(QLatin1String("&quot;"), QLatin1String("\""));
    text.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return text;
}

// A domain is cut from the URL or decoded from its host; decoding must not make markup.
// (The text rule lower-cases and removes markers, so a URL with "&" may spell "&lt;".)
void checkDomain(const QString& url, const QString& domain)
{
    if (!holdsMarkup(url) && !url.contains(u'&'))
        check(!holdsMarkup(domain) && !Qt::mightBeRichText(domain));
}

void checkLiteral(const QString& text)
{
    const QString tip = quorvi::platform::literalRichText(text);
    if (text.isEmpty()) {
        check(tip.isEmpty());
        return;
    }
    static const QLatin1String open("<p style=\"white-space:pre\">");
    static const QLatin1String close("</p>");
    check(tip.startsWith(open) && tip.endsWith(close) && Qt::mightBeRichText(tip));
    const QString body = tip.mid(open.size(), tip.size() - open.size() - close.size());
    check(!body.contains(u'<') && !body.contains(u'>') && !body.contains(u'"'));
    check(unescaped(body) == text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString domain = quorvi::extractDomain(text);
    checkDomain(text, domain);
    checkLiteral(text);
    checkLiteral(domain);

    // The chat groups its context by the domain of each excerpt's URL, a part of the text.
    const quorvi::Timestamp when = quorvi::Timestamp::fromUnixSeconds(1752500000);
    const QList<quorvi::EmbeddingData> hits
        = {{QStringLiteral("a"), {}, text, when}, {QStringLiteral("b"), {}, QStringLiteral("Full URL: ") + text, when}};
    for (const quorvi::ChatPrompt::ContextSection& section : quorvi::ChatPrompt::contextSections(hits, when)) {
        checkDomain(text, section.domain);
        checkLiteral(section.domain);
    }
    return 0;
}
