/*
 * Tests the local HTTP server that receives the sign-in redirect: its static request parser, its
 * fixed success and failure pages, and its live behaviour over loopback sockets. Parser cases are
 * table rows fed straight to CallbackServer::process. The live tests start a server on port 0 and
 * connect QTcpSocket clients from this same thread, so every wait must turn the event loop or the
 * server never runs. Each handler records the callback URL and keeps the Answer it is given. A
 * test can then decide when, and whether, a sign-in succeeds, and compare the page each client
 * received.
 */
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <QUrlQuery>

#include "core/auth/CallbackServer.h"
#include "fakes/TestEnvironment.h"
#include "fakes/WaitBounds.h"

using namespace quorvi;
using quorvi::testing::kWorkTimeoutMs;

// Each private slot is one test case; rows from a matching _data slot run the same slot once per
// row.
class TestCallbackServer : public QObject {
    Q_OBJECT

    // Sends raw bytes to the server and reads what comes back until it closes.
    static QByteArray exchange(const QHostAddress& host, quint16 port, const QByteArray& request)
    {
        // A blocking connect is enough here: the listening socket accepts in the kernel, so the
        // server's thread need not run yet.
        QTcpSocket socket;
        socket.connectToHost(host, port);
        // The sentinel text lets a caller tell a refused or timed-out connection from any reply;
        // the IPv6 check below relies on it.
        if (!socket.waitForConnected(3000))
            return "<no connection>";
        socket.write(request);
        // Writing only queues the bytes; they go out while readUntilClosed turns the event loop.
        return readUntilClosed(socket);
    }
    // The server runs on this thread: keep the event loop turning until it closes.
    static QByteArray readUntilClosed(QTcpSocket& socket)
    {
        // Bytes are gathered on each turn of the loop, because a reply can arrive in several
        // pieces before the server closes.
        QByteArray reply;
        (void)QTest::qWaitFor(
            [&] {
                reply += socket.readAll();
                // The wait ends once the server has closed the connection. If the limit passes
                // first, the result is ignored and the partial reply is returned, so the caller's
                // comparison reports the failure.
                return socket.state() != QAbstractSocket::ConnectedState;
            },
            kWorkTimeoutMs);
        // Bytes that arrived in the same turn as the close are still buffered, so one last read
        // collects them.
        return reply + socket.readAll();
    }

private Q_SLOTS:
    // Each row pairs a raw request with the reply column and the callback URL expected from
    // CallbackServer::process with port 3000.
    void requests_data()
    {
        QTest::addColumn<QByteArray>("request");
        // A row with "later" must yield a callback URL; the other two kinds must yield none.
        QTest::addColumn<QByteArray>("reply"); // "later" (the handler answers), "404" or "" (none)
        QTest::addColumn<QString>("callback");
        // Callback URLs are rebuilt on localhost with the port given to process, whatever Host
        // header the request carried.
        const QString base = QStringLiteral("http://localhost:3000");
        QTest::newRow("code") << QByteArray("GET /auth/callback?code=abc HTTP/1.1\r\nHost: x\r\n\r\n")
                              << QByteArray("later") << base + "/auth/callback?code=abc";
        // Bare line feeds must end lines just as CRLF does.
        QTest::newRow("line feed only") << QByteArray("GET /auth/callback?code=abc HTTP/1.1\nHost: x\n\n")
                                        << QByteArray("later") << base + "/auth/callback?code=abc";
        QTest::newRow("code after other parameters")
            << QByteArray("GET /auth/callback?state=1&code=x-y HTTP/1.1\r\n\r\n") << QByteArray("later")
            << base + "/auth/callback?state=1&code=x-y";
        // A browser's icon request must be refused with a 404, without a callback.
        QTest::newRow("favicon") << QByteArray("GET /favicon.ico HTTP/1.1\r\n\r\n") << QByteArray("404") << QString();
        // A redirect that carries an error instead of a code still counts as a callback, so the
        // handler can report the failure.
        QTest::newRow("error redirect without description")
            << QByteArray("GET /auth/callback?error=access_denied&error_code=403 HTTP/1.1\r\n\r\n")
            << QByteArray("later") << base + "/auth/callback?error=access_denied&error_code=403";
        QTest::newRow("error redirect with description")
            << QByteArray("GET /auth/callback?error=access_denied&error_code=403&error_description=User+denied "
                          "HTTP/1.1\r\n\r\n")
            << QByteArray("later")
            << base + "/auth/callback?error=access_denied&error_code=403&error_description=User+denied";
        // With both a code and an error present, the whole query is still handed on unchanged.
        QTest::newRow("code and error") << QByteArray("GET /auth/callback?code=abc&error=server_error HTTP/1.1\r\n\r\n")
                                        << QByteArray("later") << base + "/auth/callback?code=abc&error=server_error";
        QTest::newRow("neither code nor error")
            << QByteArray("GET /auth/callback HTTP/1.1\r\n\r\n") << QByteArray("404") << QString();
        QTest::newRow("error on another path")
            << QByteArray("GET /other?error=x HTTP/1.1\r\n\r\n") << QByteArray("404") << QString();
        // A byte that is not valid UTF-8 in a header must not spoil a valid request line.
        QTest::newRow("Latin-1 byte in a cookie")
            << QByteArray("GET /auth/callback?code=abc HTTP/1.1\r\nCookie: name=Andr\xe9\r\n\r\n")
            << QByteArray("later") << base + "/auth/callback?code=abc";
        // Headers cut off partway through a multi-byte sequence still leave a complete request
        // line to use.
        QTest::newRow("headers cut inside a character")
            << QByteArray("GET /auth/callback?code=abc HTTP/1.1\r\nX-Note: \xe2\x9c") << QByteArray("later")
            << base + "/auth/callback?code=abc";
        // When the request line itself ends mid-sequence, the incomplete bytes are dropped and the
        // parameter before them is kept with an empty value.
        QTest::newRow("request line cut inside a character")
            << QByteArray("GET /auth/callback?code=abc&x=\xe2\x9c") << QByteArray("later")
            << base + "/auth/callback?code=abc&x=";
        // Only a code or an error makes a callback; tokens on the callback path are refused.
        QTest::newRow("tokens instead of a code")
            << QByteArray("GET /auth/callback?access_token=t&refresh_token=r HTTP/1.1\r\n\r\n") << QByteArray("404")
            << QString();
        // An empty code is treated as no code.
        QTest::newRow("empty code") << QByteArray("GET /auth/callback?code= HTTP/1.1\r\n\r\n") << QByteArray("404")
                                    << QString();
        QTest::newRow("code on another path")
            << QByteArray("GET /other?code=abc HTTP/1.1\r\n\r\n") << QByteArray("404") << QString();
        // A doubled space yields an empty path, which matches nothing, so the reply is a 404.
        QTest::newRow("two spaces: empty path")
            << QByteArray("GET  /auth/callback?code=abc HTTP/1.1\r\n\r\n") << QByteArray("404") << QString();
        // A request line with no path gets neither a page nor a callback: the reply column is
        // empty.
        QTest::newRow("one word") << QByteArray("GET\r\n\r\n") << QByteArray() << QString();
        QTest::newRow("not UTF-8") << QByteArray("GET /auth/callback?code=\xff\xfe HTTP/1.1\r\n\r\n") << QByteArray()
                                   << QString();
        // Only a path may name the callback; an absolute URL in that place is refused.
        QTest::newRow("absolute URL as path")
            << QByteArray("GET http://evil.example/auth/callback?code=1 HTTP/1.1\r\n\r\n") << QByteArray("404")
            << QString();
    }
    void requests()
    {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, reply);
        QFETCH(QString, callback);
        // process works on the bytes alone, with no server or socket, so each row runs
        // synchronously.
        const CallbackServer::Outcome outcome = CallbackServer::process(request, 3000);
        // An empty reply means the page is left for later, when the handler answers.
        if (reply == "404")
            QVERIFY(outcome.reply.startsWith("HTTP/1.1 404 Not Found\r\n"));
        else
            QVERIFY(outcome.reply.isEmpty());
        // Together these two checks require a callback exactly for the "later" rows, and only for
        // rows that name a URL.
        QCOMPARE(outcome.callback.has_value(), !callback.isEmpty());
        QCOMPARE(outcome.callback.has_value(), reply == "later");
        // FullyEncoded keeps percent-encoding and plus signs as sent, so the row's text can be
        // compared byte for byte.
        if (outcome.callback)
            QCOMPARE(outcome.callback->toString(QUrl::FullyEncoded), callback);
    }

    void failurePageSaysTheSignInDidNotComplete()
    {
        // The status line ends in a bare line feed, the same style the success page is checked for
        // below.
        QVERIFY(CallbackServer::failurePage.startsWith("HTTP/1.1 200 OK\n"));
        QVERIFY(CallbackServer::failurePage.contains("The sign-in did not complete"));
        QVERIFY(!CallbackServer::failurePage.contains("Successful"));
    }

    // The success page is pinned byte for byte: 17 pieces when split on line feeds means 16 line
    // feeds and no trailing one.
    void successPageIsTheFixedText()
    {
        const QList<QByteArray> lines = CallbackServer::successPage.split('\n');
        QCOMPARE(lines.size(), 17);
        QVERIFY(!CallbackServer::successPage.contains('\r'));
        QVERIFY(!CallbackServer::successPage.endsWith('\n'));
        // Index 13 is the fourteenth line, the heading; its leading bytes must match exactly.
        QCOMPARE(lines.at(13), QByteArray("    <h1 class=\"success\">\xE2\x9C\x85 Authentication Successful!</h1>"));
        // The next line must begin with exactly 20 spaces before its tag.
        QVERIFY(lines.at(14).startsWith(QByteArray(20, ' ') + "<p>"));
    }

    // Each row lists the handler's answers in order, whether the server is destroyed before they
    // are given, and the page the browser must end up with.
    void answerDecidesThePage_data()
    {
        QTest::addColumn<QList<bool>>("answers"); // what the handler answers, in order
        QTest::addColumn<bool>("serverGoneFirst");
        QTest::addColumn<QByteArray>("page");
        QTest::newRow("signed in") << QList<bool>{true} << false << CallbackServer::successPage;
        QTest::newRow("not signed in") << QList<bool>{false} << false << CallbackServer::failurePage;
        QTest::newRow("the first answer counts") << QList<bool>{false, true} << false << CallbackServer::failurePage;
        QTest::newRow("server gone before the answer") << QList<bool>{true} << true << CallbackServer::successPage;
        // With no answer at all, the page comes from the answer limit, which is set short below
        // for this row.
        QTest::newRow("no answer within the limit") << QList<bool>{} << false << CallbackServer::failurePage;
    }
    void answerDecidesThePage()
    {
        QFETCH(QList<bool>, answers);
        QFETCH(bool, serverGoneFirst);
        QFETCH(QByteArray, page);
        CallbackServer::Answer answer;
        auto server = std::make_unique<CallbackServer>(
            [&](const QUrl&, const CallbackServer::Answer& given) { answer = given; }, 0);
        // 200 ms lets the empty row end quickly; 60000 ms keeps the limit out of the way when
        // answers are given.
        server->setAnswerLimit(answers.isEmpty() ? 200 : 60000);
        QVERIFY(server->start());
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, server->port());
        QVERIFY(socket.waitForConnected(3000));
        socket.write("GET /auth/callback?code=abc HTTP/1.1\r\n\r\n");
        // A default Answer is false, so this waits until the handler has been called with the
        // request.
        QTRY_VERIFY_WITH_TIMEOUT(bool(answer), kWorkTimeoutMs);
        // Destroying the server before answering checks that the Answer still reaches the browser:
        // the row expects the success page.
        if (serverGoneFirst)
            server.reset();
        // Answers after the first are given too, but the row expects only the first to decide the
        // page.
        for (const bool signedIn : answers)
            answer(signedIn);
        QCOMPARE(readUntilClosed(socket), page);
    }

    void servesBothLoopbackAddressesAndCallsBack()
    {
        // The env object is kept for the whole test.
        testing::TestEnvironment env;
        QList<QUrl> calls;
        // Port 0 makes the system pick a free port, read back through port().
        CallbackServer server(
            [&](const QUrl& url, const CallbackServer::Answer& answer) {
                calls << url;
                answer(true);
            },
            0);
        server.start();
        QVERIFY(server.isListening());
        const quint16 port = server.port();
        // Connecting over IPv4 must give the success page, because the handler answers true at
        // once.
        const QByteArray page = exchange(QHostAddress::LocalHost, port, "GET /auth/callback?code=v4 HTTP/1.1\r\n\r\n");
        QCOMPARE(page, CallbackServer::successPage);
        QCOMPARE(calls.size(), 1);
        // The callback URL names localhost and the server's port, not the address the client used.
        QCOMPARE(calls.first().toString(), QStringLiteral("http://localhost:%1/auth/callback?code=v4").arg(port));

        // Over IPv6 the same port must reach the same server when the machine has an IPv6
        // loopback.
        const QByteArray v6
            = exchange(QHostAddress::LocalHostIPv6, port, "GET /auth/callback?code=v6 HTTP/1.1\r\n\r\n");
        if (v6 != "<no connection>") { // machines without IPv6 have only the IPv4 listener
            QCOMPARE(v6, CallbackServer::successPage);
            QCOMPARE(calls.size(), 2);
        }
        // A non-callback request on the same server gets a 404 and must not reach the handler, so
        // the count stays where it was.
        QVERIFY(
            exchange(QHostAddress::LocalHost, port, "GET /favicon.ico HTTP/1.1\r\n\r\n").startsWith("HTTP/1.1 404"));
        QCOMPARE(calls.size(), v6 == "<no connection>" ? 1 : 2);

        // After stop, nothing listens on the port, so a new connection must fail within a second.
        server.stop();
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(!socket.waitForConnected(1000));
    }

    void requestLineInPiecesIsReadWhole()
    {
        QList<QUrl> calls;
        // The handler never answers, so the request stays held and the test looks only at the URL.
        CallbackServer server([&](const QUrl& url, const CallbackServer::Answer&) { calls << url; }, 0);
        server.start();
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, server.port());
        QVERIFY(socket.waitForConnected(3000));
        // The request line is sent in two parts, so the server must keep the first part until a
        // line end arrives.
        socket.write("GET /auth/call");
        socket.flush();
        // Waiting until the server counts the connection, then turning the loop once, lets the
        // first part be read by itself before the rest is sent.
        QTRY_COMPARE_WITH_TIMEOUT(server.openConnections(), 1, kWorkTimeoutMs);
        QCoreApplication::processEvents(); // a chance for the first piece to be read on its own
        socket.write("back?code=split HTTP/1.1\r\n\r\n");
        QTRY_COMPARE_WITH_TIMEOUT(calls.size(), 1, kWorkTimeoutMs);
        // The URL must hold the whole path, joined from both parts.
        QVERIFY(calls.first().toString().endsWith("/auth/callback?code=split"));
    }

    // A client that connects and sends nothing must be dropped by the server once the idle limit
    // passes.
    void silentConnectionIsClosedAtTheIdleLimit()
    {
        CallbackServer server([](const QUrl&, const CallbackServer::Answer&) {}, 0);
        // 200 ms keeps the test short; the client never writes.
        server.setIdleLimit(200);
        server.start();
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, server.port());
        QVERIFY(socket.waitForConnected(3000));
        QTRY_COMPARE_WITH_TIMEOUT(socket.state(), QAbstractSocket::UnconnectedState, kWorkTimeoutMs);
    }

    void oversizedRequestIsCutAt8192Bytes()
    {
        // No line end within the limit: the cut request line holds no complete request.
        QList<QUrl> calls;
        CallbackServer server(
            [&](const QUrl& url, const CallbackServer::Answer& answer) {
                calls << url;
                answer(true);
            },
            0);
        server.start();
        // The prefix before the padding is 32 bytes, so the first 8192 bytes hold it followed by
        // 8160 of the padding letters, and no space after the path.
        const QByteArray huge = "GET /auth/callback?code=abc&pad=" + QByteArray(9000, 'a') + " HTTP/1.1\r\n\r\n";
        const QByteArray reply = exchange(QHostAddress::LocalHost, server.port(), huge);
        // The first 8192 bytes are one word-less tail: a path with the code, cut short.
        QCOMPARE(reply, CallbackServer::successPage);
        QCOMPARE(calls.size(), 1);
        // The request's first 8192 bytes minus the 4 of "GET " leave an 8188-byte path, all ASCII
        // and so unchanged when encoded, after the scheme, host and port.
        QCOMPARE(calls.first().toString(QUrl::FullyEncoded).size(),
                 QStringLiteral("http://localhost:%1").arg(server.port()).size() + 8192 - 4);
    }

    // The second server asks for the port the first already holds, so its start must fail.
    void busyPortIsReported()
    {
        testing::TestEnvironment env;
        CallbackServer first([](const QUrl&, const CallbackServer::Answer&) {}, 0);
        QVERIFY(first.start());
        CallbackServer second([](const QUrl&, const CallbackServer::Answer&) {}, first.port());
        QVERIFY(!second.start());
        // The failure must be kept for callers and also printed, with the prefix checked below as
        // the first printed line.
        QVERIFY(!second.startError().isEmpty());
        QVERIFY(!env.printed().isEmpty());
        QVERIFY(env.printed().first().startsWith("Failed to start callback server: "));
    }

    // Callbacks c0, c1 and c2 come one after another while the first one's exchange runs;
    // the handler's answers to whichever it holds decide what happens to the others.
    void callbacksDuringAnExchangeWaitTheirTurn_data()
    {
        // "fail" and "succeed" give the held Answer false or true; "leave" drops the held client;
        // "server gone" destroys the server.
        QTest::addColumn<QStringList>("steps"); // "fail", "succeed", "leave", "server gone"
        QTest::addColumn<int>("answerLimit");
        QTest::addColumn<QStringList>("handed"); // the codes that reach the handler, in order
        QTest::addColumn<QList<QByteArray>>("pages");
        const QByteArray ok = CallbackServer::successPage;
        const QByteArray no = CallbackServer::failurePage;
        // Each false answer lets the next waiting callback reach the handler, until one signs in.
        QTest::newRow("each failure hands on the next")
            << QStringList{"fail", "fail", "succeed"} << 60000 << QStringList{"c0", "c1", "c2"}
            << QList<QByteArray>{no, no, ok};
        // Once a sign-in succeeds, callbacks still waiting get the failure page without reaching
        // the handler.
        QTest::newRow("a sign-in turns the waiting away")
            << QStringList{"succeed"} << 60000 << QStringList{"c0"} << QList<QByteArray>{ok, no, no};
        QTest::newRow("a sign-in after a failure")
            << QStringList{"fail", "succeed"} << 60000 << QStringList{"c0", "c1"} << QList<QByteArray>{no, ok, no};
        // A browser that leaves ends nothing: its exchange runs on, and only its end lets
        // the next one in.
        QTest::newRow("the held one's browser leaves, its exchange fails")
            << QStringList{"leave", "fail", "succeed"} << 60000 << QStringList{"c0", "c1"}
            << QList<QByteArray>{QByteArray(), ok, no};
        QTest::newRow("the held one's browser leaves, its exchange signs in")
            << QStringList{"leave", "succeed"} << 60000 << QStringList{"c0"} << QList<QByteArray>{QByteArray(), no, no};
        // The held Answer still delivers its page after the server is destroyed; the waiting
        // clients get the failure page.
        QTest::newRow("server gone during the exchange")
            << QStringList{"server gone", "succeed"} << 60000 << QStringList{"c0"} << QList<QByteArray>{ok, no, no};
        // Nor does the held one's limit: the exchange still runs, and those behind it are
        // told at their own limits.
        QTest::newRow("no answer: each told at its limit")
            << QStringList{} << 300 << QStringList{"c0"} << QList<QByteArray>{no, no, no};
    }
    void callbacksDuringAnExchangeWaitTheirTurn()
    {
        QFETCH(QStringList, steps);
        QFETCH(int, answerLimit);
        QFETCH(QStringList, handed);
        QFETCH(QList<QByteArray>, pages);
        QStringList calls;
        QList<CallbackServer::Answer> answers;
        auto server = std::make_unique<CallbackServer>(
            [&](const QUrl& url, const CallbackServer::Answer& answer) {
                // Only the code value is recorded, so c0, c1 and c2 can be compared with the rows.
                calls << QUrlQuery(url).queryItemValue("code");
                answers << answer;
            },
            0);
        server->setAnswerLimit(answerLimit);
        QVERIFY(server->start());
        std::vector<std::unique_ptr<QTcpSocket>> clients;
        // One buffer per client, filled as bytes arrive and completed after each closes.
        QList<QByteArray> received(3);
        for (int i = 0; i < 3; ++i) {
            clients.push_back(std::make_unique<QTcpSocket>());
            QTcpSocket* client = clients.back().get();
            // Bytes are read on arrival because the connection may close before the final check,
            // and a client aborted by the test is no longer open to read.
            connect(client, &QTcpSocket::readyRead, this, [&received, client, i] { received[i] += client->readAll(); });
            client->connectToHost(QHostAddress::LocalHost, server->port());
            QVERIFY(client->waitForConnected(3000));
            // Each request goes out only after the previous one is settled, so the codes reach the
            // server in order.
            client->write("GET /auth/callback?code=c" + QByteArray::number(i) + " HTTP/1.1\r\n\r\n");
            // Read: handed to the handler, waiting, or (under the short limit) told already.
            auto read = [&] {
                // A client counts once it has reached the handler or has been disconnected; those
                // still waiting are counted by the server's own total.
                int count = server->waitingCallbacks();
                for (int j = 0; j <= i; ++j)
                    count += calls.contains("c" + QString::number(j))
                            || clients.at(j)->state() != QAbstractSocket::ConnectedState
                        ? 1
                        : 0;
                return count;
            };
            // The loop moves on only when all clients so far are settled; for i = 1 that means
            // two.
            QTRY_COMPARE_WITH_TIMEOUT(read(), i + 1, kWorkTimeoutMs);
        }
        // While an exchange runs, only c0 may have reached the handler.
        if (!steps.isEmpty())
            QCOMPARE(calls, QStringList{"c0"});
        for (const QString& step : steps) {
            // The number of calls so far names the held client: the last one handed is at index
            // before - 1.
            const qsizetype before = calls.size();
            if (step == "fail" || step == "succeed")
                answers.last()(step == "succeed");
            else if (step == "leave") {
                clients.at(before - 1)->abort();
                // By the time a later request is answered the listener has seen it go.
                QVERIFY(exchange(QHostAddress::LocalHost, server->port(), "GET /favicon.ico HTTP/1.1\r\n\r\n")
                            .startsWith("HTTP/1.1 404"));
            } else if (step == "server gone")
                server.reset();
            // A failure must hand the next waiting callback to the handler.
            if (step == "fail")
                QTRY_COMPARE_WITH_TIMEOUT(calls.size(), before + 1, kWorkTimeoutMs);
        }
        // Every client must be closed by the server in the end, whatever the row.
        for (const auto& client : clients)
            QTRY_COMPARE_WITH_TIMEOUT(client->state(), QAbstractSocket::UnconnectedState, kWorkTimeoutMs);
        for (int i = 0; i < 3; ++i) {
            // An aborted client is no longer open, and its buffer stays empty.
            if (clients.at(i)->isOpen())
                received[i] += clients.at(i)->readAll();
        }
        QCOMPARE(received, pages);
        QCOMPARE(calls, handed);
    }

    // A callback that waited its turn for long still has the whole answer limit for its own
    // exchange. c0's answer limit is short; c1 waits behind it; c2 waits too and, told at
    // its limit (longer than c1's wait limit and shorter than what c1's exchange has left),
    // marks the moment c1's exchange ends with a sign-in.
    void callbackHandedOnHasTheWholeAnswerLimit()
    {
        QStringList calls;
        QList<CallbackServer::Answer> answers;
        CallbackServer server(
            [&](const QUrl& url, const CallbackServer::Answer& answer) {
                calls << QUrlQuery(url).queryItemValue("code");
                answers << answer;
            },
            0);
        QVERIFY(server.start());
        std::vector<std::unique_ptr<QTcpSocket>> clients;
        QList<QByteArray> received(3);
        // Each callback takes the limit set just before its request, so c0 gets 300 ms, c1 1000 ms
        // and c2 1500 ms.
        const int limits[] = {300, 1000, 1500};
        for (int i = 0; i < 3; ++i) {
            server.setAnswerLimit(limits[i]);
            clients.push_back(std::make_unique<QTcpSocket>());
            QTcpSocket* client = clients.back().get();
            connect(client, &QTcpSocket::readyRead, this, [&received, client, i] { received[i] += client->readAll(); });
            client->connectToHost(QHostAddress::LocalHost, server.port());
            QVERIFY(client->waitForConnected(3000));
            client->write("GET /auth/callback?code=c" + QByteArray::number(i) + " HTTP/1.1\r\n\r\n");
            // Each request must either reach the handler or wait before the next one is sent.
            QTRY_COMPARE_WITH_TIMEOUT(calls.size() + server.waitingCallbacks(), i + 1, kWorkTimeoutMs);
        }
        // This is the limit in force when c1 is handed on below.
        server.setAnswerLimit(2000);
        // c0's browser is told at its limit; its exchange then fails, and c1's starts.
        QTRY_COMPARE_WITH_TIMEOUT(clients.at(0)->state(), QAbstractSocket::UnconnectedState, kWorkTimeoutMs);
        QCOMPARE(calls, QStringList{"c0"});
        answers.at(0)(false);
        // Handing on happens inside the answer call: c1 reaches the handler without any turn of
        // the event loop.
        QCOMPARE(calls, (QStringList{"c0", "c1"}));
        // c2 is told at its own limit while c1's exchange is still open.
        QTRY_COMPARE_WITH_TIMEOUT(clients.at(2)->state(), QAbstractSocket::UnconnectedState, kWorkTimeoutMs);
        // c1 signs in only after c2 has been told; it must still get the success page.
        answers.at(1)(true);
        QTRY_COMPARE_WITH_TIMEOUT(clients.at(1)->state(), QAbstractSocket::UnconnectedState, kWorkTimeoutMs);
        QCOMPARE(
            received,
            (QList<QByteArray>{CallbackServer::failurePage, CallbackServer::successPage, CallbackServer::failurePage}));
        QCOMPARE(calls, (QStringList{"c0", "c1"}));
    }

    // Beyond the waiting allowed, a callback is told at once that the sign-in did not
    // complete, as while an exchange runs it always was.
    void waitingCallbacksAreBounded()
    {
        QStringList calls;
        QList<CallbackServer::Answer> answers;
        CallbackServer server(
            [&](const QUrl& url, const CallbackServer::Answer& answer) {
                calls << QUrlQuery(url).queryItemValue("code");
                answers << answer;
            },
            0);
        QVERIFY(server.start());
        std::vector<std::unique_ptr<QTcpSocket>> clients;
        // kMaxWaiting + 2 clients: c0 is handed to the handler, the next kMaxWaiting wait, and the
        // last one is beyond the bound.
        for (int i = 0; i <= CallbackServer::kMaxWaiting + 1; ++i) {
            clients.push_back(std::make_unique<QTcpSocket>());
            clients.back()->connectToHost(QHostAddress::LocalHost, server.port());
            QVERIFY(clients.back()->waitForConnected(3000));
            clients.back()->write("GET /auth/callback?code=c" + QByteArray::number(i) + " HTTP/1.1\r\n\r\n");
            // The beyond-bound client is not waited for here; its close is checked after the loop.
            if (i == 0)
                QTRY_COMPARE_WITH_TIMEOUT(calls.size(), 1, kWorkTimeoutMs);
            else if (i <= CallbackServer::kMaxWaiting)
                QTRY_COMPARE_WITH_TIMEOUT(server.waitingCallbacks(), i, kWorkTimeoutMs);
        }
        QTcpSocket& beyond = *clients.back();
        QTRY_COMPARE_WITH_TIMEOUT(beyond.state(), QAbstractSocket::UnconnectedState, kWorkTimeoutMs);
        // The beyond-bound client gets the failure page at once, not a dropped connection.
        QCOMPARE(beyond.readAll(), CallbackServer::failurePage);
        // The bound holds: the refused client did not join the waiting ones.
        QCOMPARE(server.waitingCallbacks(), CallbackServer::kMaxWaiting);
        QCOMPARE(server.openConnections(), CallbackServer::kMaxWaiting);
        QCOMPARE(calls, QStringList{"c0"});
        // Room again once the held one's exchange has failed: the first waiting one is next.
        answers.last()(false);
        // The first waiting callback is handed on inside the answer call, which leaves one more
        // free place.
        QCOMPARE(calls, (QStringList{"c0", "c1"}));
        QCOMPARE(server.waitingCallbacks(), CallbackServer::kMaxWaiting - 1);
    }

    // A reload of the page, or a second click, sends the same callback again. Requests go
    // out one after another while the first one's exchange runs, then the handler answers
    // that exchange, then further requests go out one at a time; the handler answers every
    // later exchange at once, as failed.
    void aRepeatedCallbackIsToldItsSignIn_data()
    {
        // Each request's query, sent in order while the first exchange is held.
        QTest::addColumn<QStringList>("during");      // the queries sent during the first exchange
        QTest::addColumn<bool>("signedIn");           // the first exchange's answer
        QTest::addColumn<QStringList>("after");       // the queries sent after it
        QTest::addColumn<QStringList>("handed");      // the queries that reach the handler, in order
        QTest::addColumn<QList<QByteArray>>("pages"); // what each request got, in order
        const QByteArray ok = CallbackServer::successPage;
        const QByteArray no = CallbackServer::failurePage;
        // Every reload that repeats the held query gets the page of the held exchange, and only
        // the first copy reaches the handler.
        QTest::newRow("reloads while it signs in")
            << QStringList{"code=c0", "code=c0", "code=c0"} << true << QStringList{} << QStringList{"code=c0"}
            << QList<QByteArray>{ok, ok, ok};
        QTest::newRow("a reload while it fails") << QStringList{"code=c0", "code=c0"} << false << QStringList{}
                                                 << QStringList{"code=c0"} << QList<QByteArray>{no, no};
        // A different code waits and is turned away by the sign-in; the later repeat of c0 gets
        // c0's result.
        QTest::newRow("another callback between the repeats")
            << QStringList{"code=c0", "code=c1", "code=c0"} << true << QStringList{} << QStringList{"code=c0"}
            << QList<QByteArray>{ok, no, ok};
        // Only the whole query counts as a repeat: a different state makes it a new callback,
        // which is turned away.
        QTest::newRow("the same code with another state is no repeat")
            << QStringList{"code=c0&state=a", "code=c0&state=b"} << true << QStringList{}
            << QStringList{"code=c0&state=a"} << QList<QByteArray>{ok, no};
        // After a sign-in, the same query is answered from memory without the handler; a new code
        // still reaches it.
        QTest::newRow("a reload after the sign-in, then another callback")
            << QStringList{"code=c0"} << true << QStringList{"code=c0", "code=c1"} << QStringList{"code=c0", "code=c1"}
            << QList<QByteArray>{ok, ok, no};
        // A failure may have been the backend's for a moment: the same callback is tried anew.
        QTest::newRow("a reload after a failure") << QStringList{"code=c0"} << false << QStringList{"code=c0"}
                                                  << QStringList{"code=c0", "code=c0"} << QList<QByteArray>{no, no};
    }
    void aRepeatedCallbackIsToldItsSignIn()
    {
        QFETCH(QStringList, during);
        QFETCH(bool, signedIn);
        QFETCH(QStringList, after);
        QFETCH(QStringList, handed);
        QFETCH(QList<QByteArray>, pages);
        QStringList calls;
        CallbackServer::Answer first;
        CallbackServer server(
            [&](const QUrl& url, const CallbackServer::Answer& answer) {
                // The whole query is kept, since a repeat is recognised by the whole query.
                calls << url.query();
                // Only the first exchange is held for the test to answer; every later one fails at
                // once.
                if (calls.size() == 1)
                    first = answer;
                else
                    answer(false);
            },
            0);
        server.setAnswerLimit(60000);
        QVERIFY(server.start());
        std::vector<std::unique_ptr<QTcpSocket>> clients;
        QList<QByteArray> received(during.size());
        for (qsizetype i = 0; i < during.size(); ++i) {
            clients.push_back(std::make_unique<QTcpSocket>());
            QTcpSocket* client = clients.back().get();
            connect(client, &QTcpSocket::readyRead, this, [&received, client, i] { received[i] += client->readAll(); });
            client->connectToHost(QHostAddress::LocalHost, server.port());
            QVERIFY(client->waitForConnected(3000));
            client->write("GET /auth/callback?" + during.at(i).toUtf8() + " HTTP/1.1\r\n\r\n");
            // Each request must be handed or waiting before the next goes out, so repeats meet the
            // held exchange.
            QTRY_COMPARE_WITH_TIMEOUT(calls.size() + server.waitingCallbacks(), i + 1, kWorkTimeoutMs);
        }
        QVERIFY(first);
        // One answer decides the held exchange, the repeats of its query, and any other callbacks
        // waiting behind it.
        first(signedIn);
        for (const auto& client : clients)
            QTRY_COMPARE_WITH_TIMEOUT(client->state(), QAbstractSocket::UnconnectedState, kWorkTimeoutMs);
        for (qsizetype i = 0; i < during.size(); ++i) {
            if (clients.at(i)->isOpen())
                received[i] += clients.at(i)->readAll();
        }
        // Later requests go one at a time, each waiting for its page, and their pages are appended
        // after those from the first round.
        for (const QString& query : after)
            received << exchange(QHostAddress::LocalHost, server.port(),
                                 "GET /auth/callback?" + query.toUtf8() + " HTTP/1.1\r\n\r\n");
        QCOMPARE(received, pages);
        QCOMPARE(calls, handed);
    }

    void idleFloodLeavesRoomForTheRedirect()
    {
        QList<QUrl> calls;
        CallbackServer server(
            [&](const QUrl& url, const CallbackServer::Answer& answer) {
                calls << url;
                answer(true);
            },
            0);
        QVERIFY(server.start());
        std::vector<std::unique_ptr<QTcpSocket>> idle;
        // Three times as many idle clients as the server allows; none of them ever writes.
        for (int i = 0; i < 3 * CallbackServer::kMaxConnections; ++i) {
            idle.push_back(std::make_unique<QTcpSocket>());
            idle.back()->connectToHost(QHostAddress::LocalHost, server.port());
            QVERIFY(idle.back()->waitForConnected(3000));
        }
        // The server keeps no more than kMaxConnections open, closing the rest.
        QTRY_COMPARE_WITH_TIMEOUT(server.openConnections(), CallbackServer::kMaxConnections, kWorkTimeoutMs);
        // A real redirect must still get through and be served while the idle clients flood the
        // port.
        const QByteArray page
            = exchange(QHostAddress::LocalHost, server.port(), "GET /auth/callback?code=late HTTP/1.1\r\n\r\n");
        QCOMPARE(page, CallbackServer::successPage);
        QCOMPARE(calls.size(), 1);
        // Serving it must not leave more connections open than the bound.
        QVERIFY(server.openConnections() <= CallbackServer::kMaxConnections);
    }
};

// Creates the application object the sockets and event loop need, then runs every private slot.
QTEST_MAIN(TestCallbackServer)
#include "tst_callback_server.moc"
