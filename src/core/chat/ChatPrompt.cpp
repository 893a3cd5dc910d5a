#include "core/chat/ChatPrompt.h"

#include <QMap>
#include <QRegularExpression>

#include "core/history/UrlHelpers.h"
#include "core/platform/DateTexts.h"

namespace quorvi::ChatPrompt {

namespace {

constexpr const char* kOpening = "You are a browsing history analyst AI. Today is ";
constexpr const char* kQuestionLead = ".\n\nThe user asked: \"";
constexpr const char* kContextLead
    = "\"\n\nI've found the following relevant browsing history entries organized by website:\n\n";
constexpr const char* kInstructions
    = "\n\nANALYSIS INSTRUCTIONS:\n"
      "1. TEMPORAL ACCURACY: All timestamps are exact - use the specific dates and times shown\n"
      "2. PATTERN RECOGNITION: Look for browsing patterns, frequencies, and time-based behaviors\n"
      "3. CONTENT ANALYSIS: Analyze the types of content, websites, and activities\n"
      "4. CONTEXTUAL INSIGHT: Consider why someone might visit these sites and what it reveals about their "
      "interests/work\n\n"
      "RESPONSE GUIDELINES:\n"
      "- Be specific about dates and times when relevant (e.g., \"You visited GitHub at 3:28 PM on Monday, July "
      "14th\")\n"
      "- For \"today\" questions, focus ONLY on entries from ";
constexpr const char* kGuidelines
    = "\n- For pattern questions, analyze the chronological progression\n"
      "- Include actual website names when they support your analysis\n"
      "- If the context doesn't fully answer the question, say so honestly\n"
      "- Use clean, plain text without any markdown formatting, asterisks, or hashtags\n"
      "- Be conversational but precise\n"
      "- Answer only based on the data provided - do not make assumptions about websites not shown\n\n"
      "If the browsing data doesn't contain enough information to fully answer the question, explain what "
      "information is available and what might be missing. Do not use any asterisks, hashtags, or special "
      "formatting in your response.";

} // namespace

QString entryUrl(const QString& text)
{
    static const QLatin1String marker("Full URL: ");
    const qsizetype at = text.lastIndexOf(marker);
    if (at >= 0) {
        QString url = text.mid(at + marker.size());
        if (url.endsWith(QLatin1Char('.')))
            url.chop(1);
        url = url.trimmed();
        // Only web addresses name a website; "chrome://settings/" or "file:///..." do not.
        static const QRegularExpression web(QStringLiteral("^https?://"), QRegularExpression::CaseInsensitiveOption);
        return web.match(url).hasMatch() ? url : QString();
    }
    // Any Unicode white space ends the address, the no-break space included.
    static const QRegularExpression pattern(QStringLiteral("(https?://[^\\s]+)"),
                                            QRegularExpression::CaseInsensitiveOption
                                                | QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch match = pattern.match(text);
    return match.hasMatch() ? match.captured(1) : QString();
}

QList<ContextSection> contextSections(const QList<EmbeddingData>& hits, Timestamp now)
{
    // QMap orders QString keys by UTF-16 code unit, which is code point order for text
    // outside the surrogate range; domains of URLs stay well inside it.
    QMap<QString, QStringList> groups;
    for (const EmbeddingData& hit : hits) {
        const QString url = entryUrl(hit.text);
        const QString line = QStringLiteral("- ") + DateTexts::abbreviatedDateTime(hit.timestamp) + QStringLiteral(" (")
            + DateTexts::timeAgoDetailed(hit.timestamp, now) + QStringLiteral("): ") + hit.text
            + QStringLiteral("\n  URL: ") + url;
        groups[extractDomain(url)].append(line);
    }
    QList<ContextSection> sections;
    sections.reserve(groups.size());
    for (auto it = groups.cbegin(); it != groups.cend(); ++it) {
        const QString heading = it.key().isEmpty() ? QStringLiteral("Unknown Domain") : it.key();
        sections.append({it.key(), heading + QStringLiteral(":\n") + it.value().join(QLatin1Char('\n'))});
    }
    return sections;
}

QStringList sectionTexts(const QList<ContextSection>& sections)
{
    QStringList texts;
    texts.reserve(sections.size());
    for (const ContextSection& section : sections)
        texts.append(section.text);
    return texts;
}

QString buildPrompt(const QString& question, const QString& contextBlock, Timestamp now)
{
    const QString today = DateTexts::completeDateTime(now);
    return QLatin1String(kOpening) + today + QLatin1String(kQuestionLead) + question + QLatin1String(kContextLead)
        + contextBlock + QLatin1String(kInstructions) + today + QLatin1String(kGuidelines);
}

QString formatChatResponse(const QString& reply)
{
    QString text = reply;
    text.replace(QStringLiteral("**"), QString());
    text.replace(QStringLiteral("###"), QString());
    text.replace(QStringLiteral("##"), QString());
    text.replace(QStringLiteral("*"), QString());
    text.replace(QStringLiteral("\n\n\n"), QStringLiteral("\n\n"));
    return text.trimmed();
}

} // namespace quorvi::ChatPrompt
