#include "core/chat/ChatText.h"

#include <QStringList>
#include <QUrl>

#include <algorithm>
#include <vector>

namespace quorvi::ChatText {

namespace {

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber();
}

// Appends the text with &, <, > and " written as entities, as QString::toHtmlEscaped does.
void appendEscaped(QString& out, QStringView text)
{
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'<': out += QLatin1String("&lt;"); break;
        case u'>': out += QLatin1String("&gt;"); break;
        case u'&': out += QLatin1String("&amp;"); break;
        case u'"': out += QLatin1String("&quot;"); break;
        default: out += c;
        }
    }
}

QString anchor(const QString& url, const QString& innerHtml)
{
    return QStringLiteral("<a href=\"") + url.toHtmlEscaped() + QStringLiteral("\">") + innerHtml
        + QStringLiteral("</a>");
}

// The first position at or after `from` that holds one character, for positions asked in
// rising order: a later question starts where the last answer was, so the line is read
// about once whatever the number of questions.
class NextOf {
public:
    NextOf(QStringView line, QChar c)
        : m_line(line)
        , m_char(c)
    {
    }
    qsizetype find(qsizetype from)
    {
        if (m_from < 0 || from < m_from || (m_found >= 0 && m_found < from)) {
            m_from = from;
            m_found = m_line.indexOf(m_char, from);
        }
        return m_found;
    }

private:
    QStringView m_line;
    QChar m_char;
    qsizetype m_from = -1;
    qsizetype m_found = -1;
};

// The ")" that closes a link's address starting at a position, nested pairs included.
// Built on first use from the line's parentheses alone: for each one, the next one after
// which the depth falls below what it was before it.
class ClosingParens {
public:
    explicit ClosingParens(QStringView line)
        : m_line(line)
    {
    }
    // The position of the closing ")", or -1 when there is none.
    qsizetype find(qsizetype from)
    {
        if (!m_built)
            build();
        // The first parenthesis at or after `from`.
        const auto first = std::lower_bound(m_positions.cbegin(), m_positions.cend(), from);
        if (first == m_positions.cend())
            return -1;
        const qsizetype k = first - m_positions.cbegin();
        return m_closing[k];
    }

private:
    void build()
    {
        m_built = true;
        for (qsizetype i = 0; i < m_line.size(); ++i) {
            if (m_line[i] == u'(' || m_line[i] == u')')
                m_positions.push_back(i);
        }
        // depth[k]: the depth before parenthesis k. From parenthesis k on, the address closes at
        // the first parenthesis j >= k that is a ")" with depth[j] == depth[k] (the depth falls
        // below depth[k] right after it). Scanning from the right with a stack keyed on depth
        // answers all of them at once.
        const qsizetype count = qsizetype(m_positions.size());
        std::vector<qsizetype> depth(size_t(count) + 1);
        for (qsizetype k = 0; k < count; ++k)
            depth[size_t(k) + 1] = depth[size_t(k)] + (m_line[m_positions[size_t(k)]] == u'(' ? 1 : -1);
        m_closing.assign(size_t(count), -1);
        // The nearest index t > k with depth[t] < depth[k], over depth[0..count].
        std::vector<qsizetype> stack;
        for (qsizetype t = count; t >= 0; --t) {
            while (!stack.empty() && depth[size_t(stack.back())] >= depth[size_t(t)])
                stack.pop_back();
            if (t < count && !stack.empty())
                m_closing[size_t(t)] = m_positions[size_t(stack.back()) - 1];
            stack.push_back(t);
        }
    }

    QStringView m_line;
    bool m_built = false;
    std::vector<qsizetype> m_positions;
    std::vector<qsizetype> m_closing;
};

// Where a run of backticks at least as long as a code span's opening run starts, searched
// after a position: the line's runs of backticks with a maximum tree over their lengths.
class BacktickRuns {
public:
    explicit BacktickRuns(QStringView line)
        : m_line(line)
    {
    }
    // The start of the first run beginning at or after `from` with at least `length`
    // backticks, or -1.
    qsizetype find(qsizetype from, qsizetype length)
    {
        if (!m_built)
            build();
        const auto first = std::lower_bound(m_starts.cbegin(), m_starts.cend(), from);
        if (first == m_starts.cend())
            return -1;
        const qsizetype index = first - m_starts.cbegin();
        // Most often the very next run closes the span.
        const qsizetype run = m_tree[size_t(m_leaves + index)] >= length ? index : firstAtLeast(index, length);
        return run < 0 ? -1 : m_starts[size_t(run)];
    }

private:
    void build()
    {
        m_built = true;
        std::vector<qsizetype> lengths;
        for (qsizetype i = 0; i < m_line.size();) {
            if (m_line[i] != u'`') {
                ++i;
                continue;
            }
            qsizetype end = i;
            while (end < m_line.size() && m_line[end] == u'`')
                ++end;
            m_starts.push_back(i);
            lengths.push_back(end - i);
            i = end;
        }
        m_leaves = 1;
        while (m_leaves < qsizetype(lengths.size()))
            m_leaves *= 2;
        m_tree.assign(size_t(2 * m_leaves), 0);
        std::copy(lengths.cbegin(), lengths.cend(), m_tree.begin() + m_leaves);
        for (qsizetype node = m_leaves - 1; node > 0; --node)
            m_tree[size_t(node)] = std::max(m_tree[size_t(2 * node)], m_tree[size_t(2 * node + 1)]);
    }

    // The first run at index >= `from` whose length is at least `length`, or -1.
    qsizetype firstAtLeast(qsizetype from, qsizetype length) const { return descend(1, 0, m_leaves, from, length); }
    qsizetype descend(qsizetype node, qsizetype begin, qsizetype end, qsizetype from, qsizetype length) const
    {
        if (end <= from || m_tree[size_t(node)] < length)
            return -1;
        if (end - begin == 1)
            return begin;
        const qsizetype middle = (begin + end) / 2;
        const qsizetype left = descend(2 * node, begin, middle, from, length);
        return left >= 0 ? left : descend(2 * node + 1, middle, end, from, length);
    }

    QStringView m_line;
    bool m_built = false;
    std::vector<qsizetype> m_starts;
    std::vector<qsizetype> m_tree;
    qsizetype m_leaves = 1;
};

// Inline Markdown of one line: code spans, links, autolinks, strong and emphasis; the rest
// escaped. Every search for a closing mark goes through the finders above, so a line full of
// unclosed "[", "<" or "`" is read a bounded number of times.
QString inlineHtml(QStringView line, bool linksAllowed)
{
    QString out;
    out.reserve(line.size());
    qsizetype i = 0;
    const qsizetype n = line.size();
    NextOf closeBracket(line, u']');
    NextOf spaceInAddress(line, u' ');
    NextOf closeAngle(line, u'>');
    NextOf spaceInAutolink(line, u' ');
    NextOf openAngle(line, u'<');
    ClosingParens parens(line);
    BacktickRuns backticks(line);
    while (i < n) {
        const QChar c = line[i];
        // A backslash keeps the punctuation after it as typed.
        if (c == u'\\' && i + 1 < n && line[i + 1].isPunct()) {
            appendEscaped(out, line.mid(i + 1, 1));
            i += 2;
            continue;
        }
        if (c == u'`') {
            qsizetype run = 1;
            while (i + run < n && line[i + run] == u'`')
                ++run;
            // The run reaches the end of its backticks, so a closing run of at least as many
            // starts at a later run.
            const qsizetype close = backticks.find(i + run, run);
            if (close > i + run) {
                out += QStringLiteral("<code>");
                appendEscaped(out, line.mid(i + run, close - i - run));
                out += QStringLiteral("</code>");
                i = close + run;
                continue;
            }
            out += QString(run, u'`');
            i += run;
            continue;
        }
        if (c == u'[' && linksAllowed) {
            const qsizetype closeText = closeBracket.find(i + 1);
            if (closeText > i && closeText + 1 < n && line[closeText + 1] == u'(') {
                const qsizetype closeUrl = parens.find(closeText + 2);
                const qsizetype space = closeUrl > 0 ? spaceInAddress.find(closeText + 2) : -1;
                if (closeUrl > 0 && (space < 0 || space >= closeUrl)) {
                    const QString url = line.mid(closeText + 2, closeUrl - closeText - 2).toString();
                    const QString text = inlineHtml(line.mid(i + 1, closeText - i - 1), false);
                    out += isOpenableLink(url) ? anchor(url, text) : text;
                    i = closeUrl + 1;
                    continue;
                }
            }
        }
        if (c == u'<' && linksAllowed) {
            const qsizetype close = closeAngle.find(i + 1);
            if (close > i) {
                const qsizetype space = spaceInAutolink.find(i + 1);
                // An address holding a "<" is never a valid URL; only the last "<" before a ">"
                // can open an autolink.
                const qsizetype inner = openAngle.find(i + 1);
                if ((space < 0 || space >= close) && (inner < 0 || inner >= close)) {
                    const QString url = line.mid(i + 1, close - i - 1).toString();
                    if (isOpenableLink(url)) {
                        out += anchor(url, url.toHtmlEscaped());
                        i = close + 1;
                        continue;
                    }
                }
            }
        }
        if (c == u'*' || c == u'_') {
            // The search stops at the next delimiter of the same kind, which the loop reaches
            // next anyway, so these searches read each part of the line about once.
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
        appendEscaped(out, line.mid(i, 1));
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

QString longAnswerText(const QString& text, qsizetype maxLine)
{
    const QString formatted = formatMessage(text);
    maxLine = std::max<qsizetype>(maxLine, 2);
    QString out;
    out.reserve(formatted.size());
    QStringView rest(formatted);
    while (true) {
        const qsizetype end = rest.indexOf(u'\n');
        QStringView line = end < 0 ? rest : rest.first(end);
        while (line.size() > maxLine) {
            // A blank at maxLine still leaves a piece of maxLine characters. The region
            // after the blank holds none, so the next search never reads it again.
            const qsizetype blank = line.first(maxLine + 1).lastIndexOf(u' ');
            if (blank > 0) {
                out += line.first(blank);
                line = line.sliced(blank + 1);
            } else {
                qsizetype cut = maxLine;
                if (line[cut].isLowSurrogate() && line[cut - 1].isHighSurrogate())
                    --cut;
                out += line.first(cut);
                line = line.sliced(cut);
            }
            out += u'\n';
        }
        out += line;
        if (end < 0)
            return out;
        out += u'\n';
        rest = rest.sliced(end + 1);
    }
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
