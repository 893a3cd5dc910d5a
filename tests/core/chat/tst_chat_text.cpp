/*
 * Checks how ChatText shows answers. formatMessage drops a leading heading line, and answerHtml
 * escapes all text and turns a small set of inline Markdown into HTML. isOpenableLink decides
 * which link schemes may be opened, and longAnswerText breaks long answers into bounded plain-text
 * lines. Several tests feed inputs of many megabytes, so a formatter that rescanned the rest of a
 * line for every mark would take far longer than these tests allow.
 */
#include <QTest>

#include "core/chat/ChatText.h"

using namespace quorvi;

// How answers are shown: the heading rule and the safe inline Markdown.
class TestChatText : public QObject {
    Q_OBJECT

    static QString body(const QString& html)
    {
        // Strips the wrapper div that answerHtml puts around its output; chopped(6) removes the
        // six characters of "</div>". Text without the wrapper is returned unchanged.
        const QString open = QStringLiteral("<div style=\"white-space: pre-wrap;\">");
        return html.startsWith(open) ? html.mid(open.size()).chopped(6) : html;
    }

private Q_SLOTS:
    void headingLineIsDropped_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        // The first line goes only when it starts with '#' in column zero and text follows it;
        // blank lines in the rest are then dropped. A heading alone, a heading followed only by
        // line feeds, or a '#' after a blank keeps the text unchanged.
        QTest::newRow("heading, lines, blank") << "# Title\nline one\n\nline two"
                                               << "line one\nline two";
        QTest::newRow("glued heading") << "##Summary\nbody"
                                       << "body";
        QTest::newRow("heading alone") << "# Title"
                                       << "# Title";
        QTest::newRow("heading then line feeds") << "#\n\n\n"
                                                 << "#\n\n\n";
        QTest::newRow("heading not first") << "intro\n# Title\nbody"
                                           << "intro\n# Title\nbody";
        QTest::newRow("blank before hash") << " # Title\nbody"
                                           << " # Title\nbody";
        QTest::newRow("empty") << ""
                               << "";
    }
    void headingLineIsDropped()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(ChatText::formatMessage(text), shown);
    }

    void answerMarkup_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("html");
        // All raw HTML is escaped first. Only links whose address passes isOpenableLink become
        // anchors; javascript or file links, and addresses holding a quote, shrink to their text.
        // Balanced parentheses stay in an address, and underscores inside a word are not emphasis.
        QTest::newRow("plain") << "a & b"
                               << "a &amp; b";
        QTest::newRow("raw html is text") << "<b>x</b><img src=x onerror=y>"
                                          << "&lt;b&gt;x&lt;/b&gt;&lt;img src=x onerror=y&gt;";
        QTest::newRow("line breaks") << "one\ntwo"
                                     << "one<br>two";
        QTest::newRow("code") << "run `ls <dir>` now"
                              << "run <code>ls &lt;dir&gt;</code> now";
        QTest::newRow("https link") << "see [GitHub](https://github.com/qt)"
                                    << "see <a href=\"https://github.com/qt\">GitHub</a>";
        QTest::newRow("javascript link") << "[click](javascript:alert(1))"
                                         << "click";
        QTest::newRow("file link") << "[f](file:///etc/passwd)"
                                   << "f";
        QTest::newRow("quote in url") << "[x](https://a.org/\"onmouseover=\")"
                                      << "x";
        QTest::newRow("parens in url") << "[w](https://en.wikipedia.org/wiki/C_(language))"
                                       << "<a href=\"https://en.wikipedia.org/wiki/C_(language)\">w</a>";
        QTest::newRow("autolink") << "<https://a.org/x>"
                                  << "<a href=\"https://a.org/x\">https://a.org/x</a>";
        QTest::newRow("mailto autolink") << "<mailto:a@b.c>"
                                         << "&lt;mailto:a@b.c&gt;";
        QTest::newRow("bare url stays text") << "https://a.org"
                                             << "https://a.org";
        QTest::newRow("emphasis") << "_word_ and __strong__"
                                  << "<i>word</i> and <b>strong</b>";
        QTest::newRow("snake_case") << "my_var_name"
                                    << "my_var_name";
        // A code span closes only at a backtick run of the same length: the triple opener skips
        // the single and double runs inside.
        QTest::newRow("code span skips shorter runs") << "``` a ` b `` c ``` d"
                                                      << "<code> a ` b `` c </code> d";
        // The single opener closes at the first backtick of the triple run, leaving two backticks
        // as text.
        QTest::newRow("code span closes inside a longer run") << "`a```b"
                                                              << "<code>a</code>``b";
        // An address that never closes leaves the whole link literal, yet a valid link later on
        // the line is still converted.
        QTest::newRow("unclosed link address") << "[a](b (c) d"
                                               << "[a](b (c) d";
        QTest::newRow("link after an unclosed one") << "[a](x [b](https://a.org)"
                                                    << "[a](x <a href=\"https://a.org\">b</a>";
        QTest::newRow("html in link text") << "[<i>x</i>](https://a.org)"
                                           << "<a href=\"https://a.org\">&lt;i&gt;x&lt;/i&gt;</a>";
    }
    void answerMarkup()
    {
        QFETCH(QString, text);
        QFETCH(QString, html);
        QCOMPARE(body(ChatText::answerHtml(text)), html);
    }

    void openableLinks_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("openable");
        // The scheme is compared case-insensitively, and an address with no host is refused.
        QTest::newRow("https") << "https://github.com" << true;
        QTest::newRow("http upper") << "HTTP://Example.com/x" << true;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("no host") << "https://" << false;
        QTest::newRow("relative") << "/x" << false;
    }
    void openableLinks()
    {
        QFETCH(QString, url);
        QFETCH(bool, openable);
        QCOMPARE(ChatText::isOpenableLink(url), openable);
    }

    // Lines full of marks that never close are read a bounded number of times: each of
    // these took minutes when every mark searched the rest of the line.
    void unclosedMarksFormatInLinearTime_data()
    {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("html");
        QTest::newRow("brackets") << "["
                                  << "[";
        QTest::newRow("angles") << "<"
                                << "&lt;";
        QTest::newRow("angles with text") << "<<a "
                                          << "&lt;&lt;a ";
        QTest::newRow("links with spaces") << "[](( "
                                           << "[](( ";
        QTest::newRow("links without a close") << "[a](("
                                               << "[a](("; // nested opens never close
        QTest::newRow("strong without a close") << "**a *b "
                                                << "**a *b ";
    }
    void unclosedMarksFormatInLinearTime()
    {
        QFETCH(QString, unit);
        QFETCH(QString, html);
        // 4 MiB of text divided by the unit length; for "[a]((", 4194304 / 5 gives 838860 copies.
        // The expected output repeats the unit's HTML the same number of times, so each copy is
        // formatted on its own.
        const qsizetype repeats = 4 * 1024 * 1024 / unit.size();
        const QString text = unit.repeated(repeats);
        QCOMPARE(body(ChatText::answerHtml(text)), html.repeated(repeats));
    }

    // Runs of backticks that grow shorter never find a partner; the search for each is not
    // a scan of the rest of the line.
    void unmatchedCodeFencesFormatInLinearTime()
    {
        QString text;
        // Runs from 3000 backticks down to 1, so each length appears once and no run ever has a
        // partner; the output equals the input, since backticks, blanks and 'x' need no escaping.
        for (int run = 3000; run > 0; --run)
            text += QString(run, u'`') + QStringLiteral(" x ");
        QCOMPARE(body(ChatText::answerHtml(text)), text);
    }

    // Long answers are shown as plain text with no line longer than a bound.
    void longAnswerLinesAreBroken_data()
    {
        // With a limit of 5, a line breaks at the last blank within reach and that blank becomes a
        // line feed. With no usable blank it is cut hard every 5 units; a leading blank is not
        // used as a break. A surrogate pair that would straddle the cut moves to the next line,
        // and one that exactly fills the fifth unit stays.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("short lines kept") << "ab\ncd\n\nefghi"
                                          << "ab\ncd\n\nefghi";
        QTest::newRow("markup kept as typed") << "*a*"
                                              << "*a*";
        QTest::newRow("at the last blank") << "abc def ghi"
                                           << "abc\ndef\nghi";
        QTest::newRow("blank right after the limit") << "abcde fgh"
                                                     << "abcde\nfgh";
        QTest::newRow("blank on each side of the limit") << "ab cde fgh"
                                                         << "ab\ncde\nfgh";
        QTest::newRow("no blank") << "abcdefghijk"
                                  << "abcde\nfghij\nk";
        QTest::newRow("leading blank only") << " abcdefg"
                                            << " abcd\nefg";
        QTest::newRow("blank then a long word") << "ab cdefghij"
                                                << "ab\ncdefg\nhij";
        QTest::newRow("pair not split") << "abcd\U0001F600e"
                                        << "abcd\n\U0001F600e";
        QTest::newRow("pair ends the piece") << "abc\U0001F600e"
                                             << "abc\U0001F600\ne";
        QTest::newRow("heading dropped first") << "# Title\nabc def ghi\n\nj"
                                               << "abc\ndef\nghi\nj";
    }
    void longAnswerLinesAreBroken()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(ChatText::longAnswerText(text, 5), shown);
    }

    // Lines of many megabytes are broken in one pass, with or without blanks.
    void longAnswerLinesBreakInLinearTime()
    {
        // 32 Mi copies of 'x' with no blank are cut hard: one line feed between each pair of full
        // pieces, the first right after kLongAnswerLineLength characters.
        const qsizetype size = 32 * 1024 * 1024;
        const QString solid(size, u'x');
        const QString solidShown = ChatText::longAnswerText(solid);
        QCOMPARE(solidShown.size(), size + size / ChatText::kLongAnswerLineLength - 1);
        QCOMPARE(solidShown.indexOf(u'\n'), ChatText::kLongAnswerLineLength);

        // A blank every so often: each piece ends at the last blank within its reach.
        const QString words = QStringLiteral("a").repeated(ChatText::kLongAnswerLineLength - 1) + u' ';
        const QString spaced = words.repeated(size / words.size());
        QString expected = spaced;
        expected.replace(u' ', u'\n');
        expected.chop(1);
        QCOMPARE(ChatText::longAnswerText(spaced.chopped(1)), expected);
    }
};

// Runs the tests as a core application with no GUI.
QTEST_GUILESS_MAIN(TestChatText)
#include "tst_chat_text.moc"
