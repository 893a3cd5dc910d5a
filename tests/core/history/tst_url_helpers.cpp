#include <QTest>

#include "core/history/UrlHelpers.h"

using namespace quorvi;

class TestUrlHelpers : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void extractDomain_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("domain");

        QTest::newRow("empty") << ""
                               << "Unknown";
        QTest::newRow("www host, path and query") << "https://www.example.com/a/b?q=1"
                                                  << "example.com";
        QTest::newRow("port dropped") << "http://localhost:8080/index.html"
                                      << "localhost";
        QTest::newRow("browser page") << "chrome://settings/"
                                      << "settings";
        QTest::newRow("user info dropped") << "https://ann:pw@www.site.org/"
                                           << "site.org";
        QTest::newRow("host case kept") << "https://Docs.Example.COM/x"
                                        << "Docs.Example.COM";
        QTest::newRow("upper-case www kept") << "https://WWW.Example.com/"
                                             << "WWW.Example.com";
        QTest::newRow("only a leading www") << "https://a.www.example.com/"
                                            << "a.www.example.com";
        QTest::newRow("ip literal") << "http://[::1]:3000/cb"
                                    << "::1";
        QTest::newRow("host without path") << "https://example.com"
                                           << "example.com";
        QTest::newRow("fragment") << "https://example.com#top"
                                  << "example.com";

        // Texts without an authority, or not well-formed, take the text rule.
        QTest::newRow("no scheme") << "www.Example.com/path/x"
                                   << "example.com";
        QTest::newRow("no scheme, query") << "Example.com?q=1"
                                          << "example.com";
        QTest::newRow("slash before question mark") << "Example.com?q=1/2"
                                                    << "example.com?q=1";
        QTest::newRow("blank page") << "About:Blank"
                                    << "about:blank";
        QTest::newRow("empty host") << "file:///tmp/x.html"
                                    << "file:";
        QTest::newRow("starts with slash") << "/just/a/path"
                                           << "";
        QTest::newRow("space makes it malformed") << "https://Exa mple.com/a"
                                                  << "exa mple.com";
        QTest::newRow("bad port") << "http://Host:abc/"
                                  << "host:abc";
        QTest::newRow("bad port after an ip literal") << "http://[::1]:x/"
                                                      << "[::1]:x";
        QTest::newRow("markers removed anywhere") << "Go http://www.Y.com and https://Z"
                                                  << "go y.com and z";
        QTest::newRow("bad escape") << "HTTPS://WWW.X.COM/%zz"
                                    << "x.com";
        // Escapes in a host are decoded when they spell a host name (an internationalised
        // one included); what decodes to anything else is no domain and takes the text rule,
        // which leaves the escapes as written.
        QTest::newRow("escaped idn host")
            << "https://%E4%BE%8B%E3%81%88.jp/a" << QString::fromUtf8("\xe4\xbe\x8b\xe3\x81\x88.jp");
        QTest::newRow("escaped letters") << "http://www.%41bc.com:81/"
                                         << "Abc.com";
        QTest::newRow("punycode host") << "https://xn--bcher-kva.example/"
                                       << "xn--bcher-kva.example";
        QTest::newRow("underscore and digits") << "http://my_host-1.example.net./x"
                                               << "my_host-1.example.net.";
        QTest::newRow("ipv4 with user and port") << "ftp://u@192.168.0.1:21/"
                                                 << "192.168.0.1";
        QTest::newRow("ipv6 with zone") << "http://[fe80::1%25eth0]/"
                                        << "fe80::1%25eth0";
        QTest::newRow("escaped markup") << "http://%3Cimg%20src=%22%2Fdev%2Fzero%22%3E/"
                                        << "%3cimg%20src=%22%2fdev%2fzero%22%3e";
        QTest::newRow("escaped markup with user and port") << "https://me@%3Cb%3Ex%3C%2Fb%3E:443/p"
                                                           << "me@%3cb%3ex%3c%2fb%3e:443";
        QTest::newRow("escaped space") << "http://a%20b.com/"
                                       << "a%20b.com";
        QTest::newRow("escaped control character") << "http://a%0Ab.com/"
                                                   << "a%0ab.com";
        QTest::newRow("broken utf-8") << "http://%FF.com/"
                                      << "%ff.com";
        QTest::newRow("sub-delimiters in a host") << "http://A&lt;B/"
                                                  << "a&lt;b";
        QTest::newRow("entity in an ip literal") << "http://[&lt;img]/"
                                                 << "[&lt;img]";
        QTest::newRow("50 characters kept") << QString(50, u'a') << QString(50, u'a');
        QTest::newRow("51 characters cut") << QString(51, u'B') << QString(50, u'b') + "...";
        // Fifty user-perceived characters, each two code units.
        const QString accented = QString::fromUtf8("e\xcc\x81");
        QTest::newRow("cut by perceived characters") << accented.repeated(51) << accented.repeated(50) + "...";
        QTest::newRow("50 perceived characters kept") << accented.repeated(50) << accented.repeated(50);
    }
    void extractDomain()
    {
        QFETCH(QString, url);
        QFETCH(QString, domain);
        QCOMPARE(quorvi::extractDomain(url), domain);
    }

    void hostAsWritten_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<std::optional<QString>>("expected");
        QTest::newRow("case, www and escapes kept")
            << "https://www.Ex%41mple.com/a" << std::optional<QString>("www.Ex%41mple.com");
        QTest::newRow("user info and port dropped")
            << "https://ann:pw@Host.example:8443/x" << std::optional<QString>("Host.example");
        QTest::newRow("ip literal") << "http://[fe80::1%25eth0]:3000/" << std::optional<QString>("fe80::1%25eth0");
        QTest::newRow("network path") << "//Host.example/x" << std::optional<QString>("Host.example");
        QTest::newRow("characters not checked")
            << "https://Bücher.Example/café" << std::optional<QString>("Bücher.Example");
        QTest::newRow("no authority") << "mailto:ann@example.com" << std::optional<QString>();
        QTest::newRow("empty host") << "file:///tmp/x.html" << std::optional<QString>();
        QTest::newRow("bad port") << "http://Host:abc/" << std::optional<QString>();
    }
    void hostAsWritten()
    {
        QFETCH(QString, url);
        QFETCH(std::optional<QString>, expected);
        QCOMPARE(quorvi::hostAsWritten(url), expected);
    }

    // The one split of a URL's start that every caller applies its own rule to: the
    // history's host checks, the report's domain key and the sign-in callback. Expected:
    // scheme, "scheme://authority", user info, host, what follows the host (missing
    // trailing ones empty).
    void parseHost_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("badScheme");
        using L = QStringList;

        QTest::newRow("user, port, path, query, fragment")
            << "https://ann:pw@www.Example.com:8443/a?b#c"
            << L{"https", "https://ann:pw@www.Example.com:8443", "ann:pw", "www.Example.com", ":8443"} << false;
        QTest::newRow("letter case kept") << "QuOrVi://user@AuTh:8080/p?q"
                                          << L{"QuOrVi", "QuOrVi://user@AuTh:8080", "user", "AuTh", ":8080"} << false;
        QTest::newRow("query ends the authority")
            << "https://example.com?q=1/2" << L{"https", "https://example.com", "", "example.com"} << false;
        QTest::newRow("fragment ends the authority")
            << "https://example.com#top" << L{"https", "https://example.com", "", "example.com"} << false;
        QTest::newRow("last @ ends the user info")
            << "http://a@b@Host:1/" << L{"http", "http://a@b@Host:1", "a@b", "Host", ":1"} << false;
        QTest::newRow("port not checked")
            << "http://Host:abc:1/" << L{"http", "http://Host:abc:1", "", "Host", ":abc:1"} << false;
        QTest::newRow("ipv6 with port") << "http://[::1]:8080/" << L{"http", "http://[::1]:8080", "", "[::1]", ":8080"}
                                        << false;
        QTest::newRow("ipv6 with zone") << "http://[fe80::1%25eth0]/"
                                        << L{"http", "http://[fe80::1%25eth0]", "", "[fe80::1%25eth0]"} << false;
        QTest::newRow("text after an ip literal")
            << "http://[::1]x:1/" << L{"http", "http://[::1]x:1", "", "[::1]", "x:1"} << false;
        QTest::newRow("unclosed ip literal")
            << "http://u@[::1:80/x" << L{"http", "http://u@[::1:80", "u", "[::1:80"} << false;
        QTest::newRow("brackets in the user info") << "http://[u]@h/" << L{"http", "http://[u]@h", "[u]", "h"} << false;
        QTest::newRow("empty authority") << "file:///tmp/x.html" << L{"file", "file://"} << false;
        QTest::newRow("port without host") << "http://:80/" << L{"http", "http://:80", "", "", ":80"} << false;
        QTest::newRow("user info without host") << "http://u@/" << L{"http", "http://u@", "u"} << false;
        QTest::newRow("characters not checked")
            << "https://Bü cher/" << L{"https", "https://Bü cher", "", "Bü cher"} << false;
        QTest::newRow("network path") << "//Host.example:80/x" << L{"", "//Host.example:80", "", "Host.example", ":80"}
                                      << false;
        QTest::newRow("no authority") << "mailto:ann@example.com" << L{"mailto"} << false;
        QTest::newRow("one slash") << "http:/example.com" << L{"http"} << false;
        QTest::newRow("no scheme") << "www.Example.com/path" << L{} << false;
        QTest::newRow("colon after a slash") << "a/b://c" << L{} << false;
        QTest::newRow("empty") << "" << L{} << false;
        QTest::newRow("colon first") << "://host/" << L{} << true;
        QTest::newRow("scheme starts with a digit") << "1http://host/" << L{} << true;
        QTest::newRow("scheme with an underscore") << "ht_tp://host/" << L{} << true;
        QTest::newRow("scheme with a non-ASCII letter") << "hé://host/" << L{} << true;
        QTest::newRow("scheme with plus, minus and dot")
            << "a+b-c.d://h" << L{"a+b-c.d", "a+b-c.d://h", "", "h"} << false;
    }
    void parseHost()
    {
        QFETCH(QString, url);
        QFETCH(QStringList, expected);
        expected.resize(5);
        const UrlParts parts = quorvi::parseHost(url);
        QTEST(parts.badScheme, "badScheme");
        const QStringList actual = {parts.scheme.toString(), QStringView(url).first(parts.authorityEnd).toString(),
                                    parts.userInfo.toString(), parts.host.toString(), parts.afterHost.toString()};
        QCOMPARE(actual, expected);
        // The prefix is the scheme, ":" where there is one, "//" and the authority.
        QCOMPARE(parts.hasAuthority, !expected[1].isEmpty());
        QCOMPARE(parts.authority.toString(), expected[1].mid(parts.scheme.isEmpty() ? 2 : parts.scheme.size() + 3));
    }

    void categorizeURL_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("category");

        QTest::newRow("streaming before search") << "https://www.google.com/search?q=netflix+shows"
                                                 << "Entertainment";
        QTest::newRow("lawsuit holds aws") << "https://example.org/lawsuit-filed"
                                           << "Development";
        QTest::newRow("capitals") << "HTTPS://GITHUB.COM/QT"
                                  << "Development";
        QTest::newRow("news in path") << "https://example.org/news/today"
                                      << "News";
        QTest::newRow("search") << "https://duckduckgo.com/?q=x"
                                << "Search";
        QTest::newRow("shopping") << "https://www.ebay.com/itm/1"
                                  << "Shopping";
        QTest::newRow("computer store") << "https://www.apple.com/store"
                                        << "Shopping";
        QTest::newRow("social") << "https://www.reddit.com/r/cpp"
                                << "Social Media";
        QTest::newRow("developer community") << "https://dev.to/post"
                                             << "Development";
        QTest::newRow("no keyword") << "https://example.org/about"
                                    << "Other";
        QTest::newRow("empty") << ""
                               << "Other";
    }
    void categorizeURL()
    {
        QFETCH(QString, url);
        QFETCH(QString, category);
        QCOMPARE(quorvi::categorizeURL(url), category);
        QVERIFY(categoryNames().contains(category));
    }

    void categoryNamesInOrder()
    {
        QCOMPARE(categoryNames(),
                 QStringList({"Entertainment", "Development", "Search", "Shopping", "Social Media", "News", "Other"}));
    }
};

QTEST_GUILESS_MAIN(TestUrlHelpers)
#include "tst_url_helpers.moc"
