/*
 * Tests how EmbeddingDocument turns a browsing entry into one text for embedding, and checks each
 * helper that supplies a part of that text: time of day, domain and category descriptions, and URL
 * and title keywords. The expected dates assume Berlin time and English set in initTestCase. A
 * FakeClock fixed two hours after the visit makes the "Time context" part predictable. One test
 * also stores documents with extreme visit times through EmbeddingStore and reads them back.
 */
#include <QTest>
#include <limits>

#include "AiTestSupport.h"
#include "core/ai/EmbeddingDocument.h"
#include "core/ai/EmbeddingStore.h"
#include "core/platform/DateTexts.h"
#include "fakes/FakeClock.h"
#include "fakes/TestEnvironment.h"

using namespace quorvi;
using namespace quorvi::testing;

class TestEmbeddingDocument : public QObject {
    Q_OBJECT
private:
    // Builds the entry with a visit count of 1 and profile "Default", under browser "Chrome". The
    // title goes both into the row and to makeEntry, and the category defaults to Development.
    static AdvancedBrowsingEntry entry(const QString& title, const QString& url, const QString& domain, Timestamp visit,
                                       const QString& category = QStringLiteral("Development"))
    {
        BrowsingEntry row{url, title, visit, 1, QStringLiteral("Default")};
        return makeEntry(QStringLiteral("Chrome"), QStringLiteral("/p/Default"), row, title, domain, category);
    }

private Q_SLOTS:
    // Every expected date string in this class depends on this. visitedFollowsTheLocaleAndTimeZone
    // switches the locale to German and back itself.
    void initTestCase() { useBerlinTimeAndEnglish(); }

    void documentForFixedEntries_data()
    {
        QTest::addColumn<AdvancedBrowsingEntry>("entry");
        QTest::addColumn<QString>("expected");
        // Hour 10 falls in the 9–11 "morning" band, and the clock in the test reads 12:34:07,
        // which gives "2 hours ago".
        const Timestamp visit = berlin(2026, 12, 14, 10, 34, 7); // a Monday

        // Path pieces lose their hyphens ("rust-lang" becomes "rustlang"), and only the first
        // three are kept, so "master" is dropped. q gives a search term with its plus signs
        // intact, while tab is not a search key.
        QTest::newRow("all parts")
            << entry("GitHub - Rust async tutorial",
                     "https://github.com/rust-lang/async-book/tree/master?q=async+await&tab=1", "github.com", visit)
            << "Page title: GitHub - Rust async tutorial. Key topics: github, rust, async, tutorial. Website: "
               "github.com. "
               "Platform type: Software development platform for version control and collaboration. "
               "Activity category: Software development, programming, or technical content. "
               "Content indicators: rustlang, asyncbook, tree, search: async+await. "
               "Visited: Monday, December 14, 2026 at 10:34:07 AM. Time context: 2 hours ago. Day: Monday. "
               "Time of day: morning. Browser: Chrome. "
               "Full URL: https://github.com/rust-lang/async-book/tree/master?q=async+await&tab=1.";
        // A title equal to the domain adds neither "Page title" nor "Key topics". example.org has
        // no platform description, category "Other" becomes "other", and the bare "/" path gives
        // no content indicators.
        QTest::newRow("title equal to the domain, category Other, nothing in the URL")
            << entry("example.org", "https://example.org/", "example.org", visit, "Other")
            << "Website: example.org. Activity category: other. "
               "Visited: Monday, December 14, 2026 at 10:34:07 AM. Time context: 2 hours ago. Day: Monday. "
               "Time of day: morning. Browser: Chrome. Full URL: https://example.org/.";
        // A title of stop words alone still appears as "Page title" but gives no "Key topics". The
        // empty domain still prints "Website: .", the empty category drops the activity line, and
        // the unparsable URL adds no indicators.
        QTest::newRow("stop words only, empty category, unparsable URL")
            << entry("To be or do it", "not a url", "", visit, "")
            << "Page title: To be or do it. Website: . "
               "Visited: Monday, December 14, 2026 at 10:34:07 AM. Time context: 2 hours ago. Day: Monday. "
               "Time of day: morning. Browser: Chrome. Full URL: not a url.";
    }
    void documentForFixedEntries()
    {
        QFETCH(AdvancedBrowsingEntry, entry);
        QFETCH(QString, expected);
        // The clock must live across the call, because "Time context" is measured from it.
        FakeClock clock(berlin(2026, 12, 14, 12, 34, 7));
        QCOMPARE(EmbeddingDocument::createEnhancedEmbeddingText(entry), expected);
    }

    // Visit times at the far ends of the 64-bit range (a damaged history can hold them) make
    // a document and a stored element like any other, on the right side of the epoch.
    void visitTimesAtTheInt64EdgesAreDocumentedAndStored()
    {
        TestEnvironment env;
        FakeClock clock(berlin(2026, 7, 1, 12, 0, 0));
        // The first visit lies far before the epoch and the second far after it.
        for (const qint64 micros : {std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()}) {
            const Timestamp visit = Timestamp::fromUnixMicros(micros);
            const QString document
                = EmbeddingDocument::createEnhancedEmbeddingText(entry("t", "https://a.de/", "a.de", visit));
            QVERIFY(document.contains(QStringLiteral("Full URL: https://a.de/")));
            {
                EmbeddingStore store(env.defaults());
                store.replaceAll({});
                store.storeEmbedding({1.0}, document, visit, QStringLiteral("EDGE"));
            }
            const QList<EmbeddingData> read = EmbeddingStore(env.defaults()).getStoredEmbeddings();
            QCOMPARE(read.size(), 1);
            QCOMPARE(read[0].text, document);
            // True only for the positive edge, so neither extreme wraps to the other side of the
            // epoch when stored and read.
            QCOMPARE(read[0].timestamp > Timestamp(), micros > 0);
        }
    }

    void visitedFollowsTheLocaleAndTimeZone()
    {
        // At 23:05 the hour falls in the 20–23 "night" band.
        const Timestamp visit = berlin(2026, 7, 1, 23, 5, 9); // summer time
        QCOMPARE(DateTexts::completeDateTimeWithSeconds(visit),
                 QStringLiteral("Wednesday, July 1, 2026 at 11:05:09 PM"));
        // Set before the document is built, so the day name comes out in German.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        const QString german = DateTexts::completeDateTimeWithSeconds(visit);
        FakeClock clock(visit);
        const QString document
            = EmbeddingDocument::createEnhancedEmbeddingText(entry("x", "https://a.de/", "a.de", visit));
        // English is restored before any check, so a failing comparison cannot leave German behind
        // for later tests.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QCOMPARE(german, QStringLiteral("Mittwoch, 1. Juli 2026, 23:05:09"));
        QVERIFY(document.contains(QStringLiteral("Day: Mittwoch. Time of day: night.")));
    }

    void timeOfDay()
    {
        const QStringList expected
            = {"unknown time", "late night", "late night", "early morning", "early morning", "morning",
               "morning",      "midday",     "midday",     "afternoon",     "afternoon",     "evening",
               "evening",      "night",      "night",      "unknown time"};
        // -1 and 24 lie outside 0–23 and give "unknown time". Each other pair is the first and
        // last hour of one band: 0–5, 6–8, 9–11, 12–13, 14–16, 17–19 and 20–23.
        const QList<int> hours = {-1, 0, 5, 6, 8, 9, 11, 12, 13, 14, 16, 17, 19, 20, 23, 24};
        for (int i = 0; i < hours.size(); ++i)
            QCOMPARE(EmbeddingDocument::getTimeOfDayDescription(hours[i]), expected[i]);
    }

    void domainDescription_data()
    {
        QTest::addColumn<QString>("domain");
        QTest::addColumn<QString>("expected");
        // The table lookup ignores case but needs the whole domain, which is why gist.github.com
        // is no hit.
        QTest::newRow("table, any case") << "GitHub.com"
                                         << "Software development platform for version control and collaboration";
        QTest::newRow("subdomain is no table hit") << "gist.github.com"
                                                   << "";
        QTest::newRow("hacker news") << "news.ycombinator.com"
                                     << "Technology news and startup community";
        // This domain holds both "news" and "shop", and the news description wins, so the news
        // check comes first.
        QTest::newRow("news before shop") << "newsshop.example"
                                          << "News and current events website";
        QTest::newRow("broadcaster") << "bbc.co.uk"
                                     << "News and current events website";
        QTest::newRow("blog") << "myblog.net"
                              << "Blog or article publishing platform";
        QTest::newRow("store") << "bestbuy.com"
                               << "Online shopping or e-commerce website";
        QTest::newRow("docs") << "docs.python.org"
                              << "Documentation or support website";
        QTest::newRow("api") << "api.example.com"
                             << "Developer tools or API documentation";
        QTest::newRow("nothing") << "example.com"
                                 << "";
    }
    void domainDescription()
    {
        QFETCH(QString, domain);
        QFETCH(QString, expected);
        QCOMPARE(EmbeddingDocument::getDomainDescription(domain), expected);
    }

    void categoryContext()
    {
        // Lookup ignores case. "Other" maps to lowercase "other", and an empty category gives a
        // null string, so the document leaves out its activity line.
        QCOMPARE(EmbeddingDocument::getCategoryContext("Social Media"),
                 QStringLiteral("Social networking, communication, or community platforms"));
        QCOMPARE(EmbeddingDocument::getCategoryContext("REFERENCE"),
                 QStringLiteral("Reference materials, documentation, or informational content"));
        QCOMPARE(EmbeddingDocument::getCategoryContext("Other"), QStringLiteral("other"));
        QCOMPARE(EmbeddingDocument::getCategoryContext(""), QString());
    }

    void urlKeywords_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QStringList>("expected");
        // The space in the host makes the URL invalid, which gives no keywords at all.
        QTest::newRow("unparsable") << "http://exa mple.com/some/path" << QStringList();
        // "ab", "c" and "x" are too short, and neither page nor tab is a search key.
        QTest::newRow("short components, no search key") << "https://a.com/ab/c/x?page=2&tab=1" << QStringList();
        // Components of 3 to 19 characters are kept, as "one" below and this 19-character one
        // show, while the 20-character one is dropped.
        QTest::newRow("19 kept, 20 dropped")
            << "https://a.com/abcdefghijklmnopqrs/abcdefghijklmnopqrst" << QStringList{"abcdefghijklmnopqrs"};
        QTest::newRow("only the first three components")
            << "https://a.com/one/two/three/four" << QStringList{"one", "two", "three"};
        // After decoding, lowercasing removes nothing else. Non-ASCII letters, hyphens and
        // underscores are stripped, so "Café-Menu_2024" becomes "cafmenu2024", and the decoded
        // "~user" becomes "user".
        QTest::newRow("cleaning and percent-decoding")
            << "https://a.com/Caf%C3%A9-Menu_2024/%7Euser" << QStringList{"cafmenu2024", "user"};
        // The key match ignores case (Q). "query=late" is the fourth piece and is never looked at.
        QTest::newRow("search keys among the first three pieces")
            << "https://s.com/find?Q=hello%20world&x=1&term=ab&query=late"
            << QStringList{"find", "search: hello world"};
        QTest::newRow("fourth piece is not looked at") << "https://s.com/?a=1&b=2&c=3&q=missing" << QStringList();
        // A plus sign is not turned into a space, and an escape that does not decode to valid
        // UTF-8 leaves the value as written.
        QTest::newRow("plus stays, broken escape kept raw")
            << "https://s.com/?s=c++%C3%28&search=x=y" << QStringList{"search: c++%C3%28"};
        // The q value is dropped and the s value kept, so the length rule counts characters as
        // displayed, not UTF-16 units.
        QTest::newRow("search terms counted in characters as seen")
            << "https://s.com/"
               "?q=e%CC%81e%CC%81&s=%F0%9F%87%A9%F0%9F%87%AA%F0%9F%87%AB%F0%9F%87%B7%F0%9F%87%AE%F0%9F%87%B9"
            << QStringList{QString::fromUtf8("search: \U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7\U0001F1EE\U0001F1F9")};
        // An invalid escape makes the whole URL unparsable, so even the path word "find"-style
        // keywords are lost.
        QTest::newRow("invalid escape: no URL") << "https://s.com/?q=ab%zz" << QStringList();
        // Path words come first and keep their duplicates, and the search term is appended after
        // them.
        QTest::newRow("path words before search terms, duplicates kept")
            << "https://s.com/docs/docs?q=docs" << QStringList{"docs", "docs", "search: docs"};
    }
    void urlKeywords()
    {
        QFETCH(QString, url);
        QFETCH(QStringList, expected);
        QCOMPARE(EmbeddingDocument::analyzeUrlForKeywords(url), expected);
    }

    void titleKeywords_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("expected");
        // "the", "of" and "and" are stop words, and matching ignores case. The kept words are
        // lowercased.
        QTest::newRow("stop words and short words") << "The Art of War and the Way" << QStringList{"art", "war", "way"};
        // Non-ASCII letters and punctuation split words. "naïve's" becomes "na", "ve" and "s", all
        // too short to keep.
        QTest::newRow("punctuation and non-ASCII letters split words")
            << "Café—Menü: naïve's test" << QStringList{"caf", "men", "test"};
        // Repeats are dropped, and the first five distinct words are kept in the order they first
        // appear.
        QTest::newRow("distinct, at most five")
            << "alpha beta alpha gamma delta epsilon zeta" << QStringList{"alpha", "beta", "gamma", "delta", "epsilon"};
        QTest::newRow("line breaks and tabs") << "one\ntwo\tthree" << QStringList{"one", "two", "three"};
        QTest::newRow("nothing left") << "a an be it" << QStringList();
    }
    void titleKeywords()
    {
        QFETCH(QString, title);
        QFETCH(QStringList, expected);
        QCOMPARE(EmbeddingDocument::extractTitleKeywords(title), expected);
    }
};

QTEST_GUILESS_MAIN(TestEmbeddingDocument)
#include "tst_embedding_document.moc"
