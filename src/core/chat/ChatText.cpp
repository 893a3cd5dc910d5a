#include "core/chat/ChatText.h"

#include <QStringList>
#include <QUrl>

namespace quorvi::ChatText {

namespace {

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber();
}

QString escaped(QStringView text)
{
    return text.toString().toHtmlEscaped();
}

QString anchor(const QString& url, const QString& innerHtml)
{
    return QStringLiteral("<a href=\"") + url.toHtmlEscaped() + QStringLiteral("\">") + innerHtml
        + QStringLiteral("</a>");
}

// The position of the ")" that closes a link's address starting at `from`, nested pairs
// included; -1 when there is none.
qsizetype closingParen(QStringView line, qsizetype from)
{
    int depth = 0;
    for (qsizetype i = from; i < line.size(); ++i) {
        if (line[i] == u'(') {
            ++depth;
        } else if (line[i] == u')') {
            if (depth == 0)
                return i;
            --depth;
        }
    }
    return -1;
}

// Inline Markdown of one line: code spans, links, autolinks, strong and emphasis; the rest escaped.
QString inlineHtml(QStringView line, bool linksAllowed)
{
    QString out;
    qsizetype i = 0;
    const qsizetype n = line.size();
    while (i < n) {
        const QChar c = line[i];
        // A backslash keeps the punctuation after it as typed.
        if (c == u'\\' && i + 1 < n && line[i + 1].isPunct()) {
            out += escaped(line.mid(i + 1, 1));
            i += 2;
            continue;
        }
        if (c == u'`') {
            qsizetype run = 1;
            while (i + run < n && line[i + run] == u'`')
                ++run;
            const QString fence(run, u'`');
            const qsizetype close = line.indexOf(fence, i + run);
            if (close > i + run) {
                out += QStringLiteral("<code>") + escaped(line.mid(i + run, close - i - run))
                    + QStringLiteral("</code>");
                i = close + run;
                continue;
            }
            out += fence;
            i += run;
            continue;
        }
        if (c == u'[' && linksAllowed) {
            const qsizetype closeText = line.indexOf(u']', i + 1);
            if (closeText > i && closeText + 1 < n && line[closeText + 1] == u'(') {
                const qsizetype closeUrl = closingParen(line, closeText + 2);
                const QStringView url
                    = closeUrl > 0 ? line.mid(closeText + 2, closeUrl - closeText - 2) : QStringView();
                if (closeUrl > 0 && !url.contains(u' ')) {
                    const QString text = inlineHtml(line.mid(i + 1, closeText - i - 1), false);
                    out += isOpenableLink(url.toString()) ? anchor(url.toString(), text) : text;
                    i = closeUrl + 1;
                    continue;
                }
            }
        }
        if (c == u'<' && linksAllowed) {
            const qsizetype close = line.indexOf(u'>', i + 1);
            if (close > i) {
                const QString url = line.mid(i + 1, close - i - 1).toString();
                if (!url.contains(u' ') && isOpenableLink(url)) {
                    out += anchor(url, url.toHtmlEscaped());
                    i = close + 1;
                    continue;
                }
            }
        }
        if (c == u'*' || c == u'_') {
            const bool strong = i + 1 < n && line[i + 1] == c;
            const QString delimiter(strong ? 2 : 1, c);
            const qsizetype start = i + delimiter.size();
            const bool opens = start < n && !line[start].isSpace() && (c == u'*' || i == 0 || !isWordChar(line[i - 1]));
            const qsizetype close = opens ? line.indexOf(delimiter, start + 1) : -1;
            const bool closes = close > start && !line[close - 1].isSpace()
                && (c == u'*' || close + delimiter.size() >= n || !isWordChar(line[close + delimiter.size()]));
            if (closes) {
                const QString tag = strong ? QStringLiteral("b") : QStringLiteral("i");
                out += QLatin1Char('<') + tag + QLatin1Char('>')
                    + inlineHtml(line.mid(start, close - start), linksAllowed) + QStringLiteral("</") + tag
                    + QLatin1Char('>');
                i = close + delimiter.size();
                continue;
            }
            out += delimiter;
            i += delimiter.size();
            continue;
        }
        out += escaped(line.mid(i, 1));
        ++i;
    }
    return out;
}

} // namespace

QString formatMessage(const QString& text)
{
    if (!text.startsWith(QLatin1Char('#')))
        return text;
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (lines.size() < 2)
        return text;
    return lines.mid(1).join(QLatin1Char('\n'));
}

QString answerHtml(const QString& text)
{
    QStringList lines;
    for (QStringView line : QStringView(text).split(u'\n'))
        lines.append(inlineHtml(line, true));
    return QStringLiteral("<div style=\"white-space: pre-wrap;\">") + lines.join(QStringLiteral("<br>"))
        + QStringLiteral("</div>");
}

bool isOpenableLink(const QString& url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.host().isEmpty())
        return false;
    const QString scheme = parsed.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

} // namespace quorvi::ChatText
