/*
 * Checks the engine's HTTP transport against a small server on the loopback network. The server,
 * the transport and the test share one event loop, so nothing moves until a test spins it: a
 * request is sent, the loop carries it to the server, the server records it and picks an answer by
 * path, and the callback delivers the result. Tests then compare both ends, the response the
 * caller got and the request the server saw. Each fixture test has its own server and transport,
 * while the last test works on the process-wide transport and puts a network one back.
 */
#include "engine_fixture.h"

#include <engine/platform.h>

#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTimer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

// One request as it came over the wire. The target keeps its query, so "GET /echo?x=1 HTTP/1.1"
// gives method "GET" and target "/echo?x=1".
struct Received {
    std::string method, target, body;
    std::map<std::string, std::string> headers;  // lower-case names
};

// The s suffix matters: the text holds NUL bytes, and built from a plain literal the string would
// end after 8 of its 16 bytes.
const std::string kImage = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR"s;

// A tiny HTTP/1.1 server on 127.0.0.1 (or another loopback address) with
// canned answers, one request per connection. It records what it received.
class TestServer {
public:
    explicit TestServer(const QString& address = "127.0.0.1") {
        // Port 0 lets the system choose a free port, so several servers can run side by side. A
        // failed listen shows only through listening().
        server_.listen(QHostAddress(address), 0);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            // One signal may stand for several waiting connections, hence the loop.
            while (QTcpSocket* s = server_.nextPendingConnection()) {
                // A request can arrive in pieces, so each connection gathers its bytes in its own
                // buffer. The lambda below holds the shared pointer, and the buffer lives as long
                // as that signal connection.
                auto buffer = std::make_shared<QByteArray>();
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s, buffer] { onData(s, *buffer); });
                // The socket is the sender of this signal, so it is deleted later from the event
                // loop and not in the middle of its own call.
                QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    bool listening() const { return server_.isListening(); }
    // Scheme, address and port without a closing slash, so the paths added to it start with one.
    std::string base() const {
        return "http://" + server_.serverAddress().toString().toStdString() + ":" + std::to_string(server_.serverPort());
    }
    const std::vector<Received>& received() const { return received_; }

private:
    // Runs on every arrival of data and starts over from the whole buffer. It returns without a
    // trace until headers and body are complete, then records the request once and answers it.
    void onData(QTcpSocket* s, QByteArray& buf) {
        buf += s->readAll();
        // The blank line ends the headers; the body starts 4 bytes after this index.
        const int end = buf.indexOf("\r\n\r\n");
        if (end < 0) return;
        Received r;
        // Splitting at "\n" leaves a "\r" on the lines, which the trimming below takes off.
        const QList<QByteArray> lines = buf.left(end).split('\n');
        const QList<QByteArray> start = lines[0].trimmed().split(' ');
        r.method = start.value(0).toStdString();
        r.target = start.value(1).toStdString();
        for (int i = 1; i < lines.size(); ++i) {
            const int colon = lines[i].indexOf(':');
            if (colon > 0)
                r.headers[lines[i].left(colon).trimmed().toLower().toStdString()] =
                    lines[i].mid(colon + 1).trimmed().toStdString();
        }
        // A request without Content-Length counts as having no body. Chunked bodies are not
        // understood here.
        const std::size_t length = r.headers.count("content-length") ? std::stoul(r.headers["content-length"]) : 0;
        // With the blank line at 100 and a length of 10, the buffer must hold 114 bytes before the
        // request is taken.
        if (static_cast<std::size_t>(buf.size() - end - 4) < length) return;  // body still coming
        r.body = buf.mid(end + 4, static_cast<int>(length)).toStdString();
        // Recorded before the answer goes out, so a test that has its response finds its request
        // in received().
        received_.push_back(r);
        answer(s, r);
    }

    // The given headers must each end in "\r\n" or be empty, because Content-Length is put
    // straight after them.
    static void reply(QTcpSocket* s, const std::string& statusLine, const std::string& headers,
                      const std::string& body) {
        const std::string out = "HTTP/1.1 " + statusLine + "\r\n" + headers + "Content-Length: " +
                                std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
        s->write(out.data(), static_cast<qint64>(out.size()));
        // Closes only after the bytes written above have gone out, so the answer is not cut short.
        s->disconnectFromHost();
    }

    // Chooses by the path alone; without a "?" find() gives npos and the whole target is the path.
    // A path that matches no branch gets no answer, and the connection stays open.
    void answer(QTcpSocket* s, const Received& r) {
        const std::string path = r.target.substr(0, r.target.find('?'));
        if (path == "/ok")
            reply(s, "200 OK",
                  "Content-Type: application/json;charset=UTF-8\r\n"
                  "Set-Cookie: JSESSIONID=abc123; Path=/; HttpOnly\r\n"
                  "X-Trace-Id: t-1\r\n"
                  "Set-Cookie: SPRING_SECURITY_REMEMBER_ME_COOKIE=\"\"; Max-Age=0; Path=/\r\n",
                  "{\"success\":true}");
        else if (path == "/redirect")
            reply(s, "302 Found", "Location: " + base() + "/ok\r\n", "moved");
        else if (path == "/to") {
            // "/to?STATUS&LOCATION": that status with the Location header as given.
            const std::string query = r.target.substr(r.target.find('?') + 1);
            // Only the first "&" splits, so a location can hold further redirects:
            // "302&/to?302&/echo" gives status 302 and the location "/to?302&/echo".
            const std::size_t amp = query.find('&');
            reply(s, query.substr(0, amp) + " Moved", "Location: " + query.substr(amp + 1) + "\r\n", "moved");
        }
        else if (path == "/error")
            reply(s, "500 Internal Server Error", "Content-Type: text/plain\r\n", "boom");
        else if (path == "/missing")
            reply(s, "404 Not Found", "Content-Type: text/html\r\n", "<h1>no</h1>");
        else if (path == "/image")
            reply(s, "200 OK", "Content-Type: image/png\r\n", kImage);
        else if (path == "/echo")
            reply(s, "200 OK", "Content-Type: text/plain\r\n", r.method + " " + r.target + "\n" + r.body);
        else if (path == "/close")
            s->disconnectFromHost();  // no answer at all
        else if (path == "/stall") {
            // A status line and headers, then part of the body and silence.
            const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly ten b";
            // 10 of the promised 100 bytes are sent and the socket stays open, so the client has a
            // status but no complete body.
            s->write(head.data(), static_cast<qint64>(head.size()));
        }
        else if (path == "/trickle") {
            // An answer that keeps coming, one byte of its body every 150 ms:
            // never silent for long, never done.
            const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n";
            s->write(head.data(), static_cast<qint64>(head.size()));
            // The timer is a child of the socket and stops with it once the client hangs up. Left
            // alone, 100000 bytes at this pace would take over four hours.
            auto* drip = new QTimer(s);
            QObject::connect(drip, &QTimer::timeout, s, [s] { s->write("x", 1); });
            drip->start(150);
        }
        // "/slow": never answers.
    }

    QTcpServer server_;
    std::vector<Received> received_;
};

class HttpTransport : public ::testing::Test {
protected:
    void SetUp() override { transport = engine::makeNetworkTransport(); }

    // Sends and waits for the answer (at most `ms`).
    std::optional<engine::HttpResponse> fetch(engine::HttpRequest req, int ms = 5000) {
        std::optional<engine::HttpResponse> got;
        transport->send(req, [&](const engine::HttpResponse& r) { got = r; });
        // Sending only queues the work; this loop lets the transport and the server run. An empty
        // result means that no callback came in time, which differs from a response with isError
        // set.
        spinUntil([&] { return got.has_value(); }, ms);
        return got;
    }
    // Sets only the address. The rest keeps the defaults of HttpRequest, which make it a GET that
    // follows redirects.
    engine::HttpRequest get(const std::string& path) {
        engine::HttpRequest r;
        r.url = server.base() + path;
        return r;
    }

    QCoreApplication& app = testApp();  // before the server: its sockets need the event loop
    TestServer server;
    std::unique_ptr<engine::HttpTransport> transport;
};

TEST_F(HttpTransport, StatusHeadersAndBody) {
    auto req = get("/ok");
    // The value with Chinese characters checks that header bytes pass as UTF-8, unchanged.
    req.headers = {{"Cookie", "JSESSIONID=old;"}, {"X-Client", "律师-app"}};
    const auto r = fetch(req);
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->isError) << r->errorMessage;
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->body, "{\"success\":true}");
    EXPECT_EQ(r->headers.at("Content-Type"), "application/json;charset=UTF-8");
    EXPECT_EQ(r->headers.at("X-Trace-Id"), "t-1");  // the name as the server spelled it
    // Repeated headers are joined with a line break in order of arrival. A comma would be
    // ambiguous, since cookie dates may contain one.
    EXPECT_EQ(r->headers.at("Set-Cookie"),
              "JSESSIONID=abc123; Path=/; HttpOnly\n"
              "SPRING_SECURITY_REMEMBER_ME_COOKIE=\"\"; Max-Age=0; Path=/");

    ASSERT_EQ(server.received().size(), 1u);
    EXPECT_EQ(server.received()[0].headers.at("cookie"), "JSESSIONID=old;");
    EXPECT_EQ(server.received()[0].headers.at("x-client"), "律师-app");
}

TEST_F(HttpTransport, NoCookiesOfItsOwn) {
    // The server set JSESSIONID in the first answer; the next request carries
    // only the Cookie header the caller gives, or none.
    ASSERT_TRUE(fetch(get("/ok")));
    // Goes through the same transport as the call before, so a cookie jar inside it would show
    // here.
    ASSERT_TRUE(fetch(get("/echo")));
    auto withOwn = get("/echo");
    withOwn.headers["Cookie"] = "a=1;";
    ASSERT_TRUE(fetch(withOwn));
    ASSERT_EQ(server.received().size(), 3u);
    EXPECT_EQ(server.received()[1].headers.count("cookie"), 0u);
    EXPECT_EQ(server.received()[2].headers.at("cookie"), "a=1;");
}

TEST_F(HttpTransport, MethodsAndBodiesFromMemory) {
    struct Case {
        std::string method, body, contentType;
    };
    const Case cases[] = {
        {"GET", "", ""},
        {"POST", "{\"password\":\"密码\"}", "application/json"},
        {"POST", "", ""},  // a sign-in with its parameters in the query: no body, no type
        {"PUT", "{\"a\":1}", "application/json"},
        {"DELETE", "", ""},
        {"patch", "x", "text/plain"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method + " " + c.body);
        auto req = get("/echo?t=%E5%BE%8B%E5%B8%88&x=a%2Bb%26%3D&page=1&");
        req.method = c.method;
        req.body = c.body;
        // Set only when the case names a type, so that the check at the end can tell whether the
        // transport adds one by itself.
        if (!c.contentType.empty()) req.headers["content-type"] = c.contentType;
        const auto r = fetch(req);
        ASSERT_TRUE(r);
        ASSERT_FALSE(r->isError) << r->errorMessage;
        const Received& got = server.received().back();
        // The method goes out in upper case: "patch" arrives as "PATCH".
        EXPECT_EQ(got.method, QByteArray::fromStdString(c.method).toUpper().toStdString());
        // The query reaches the server byte for byte as the caller encoded it.
        EXPECT_EQ(got.target, "/echo?t=%E5%BE%8B%E5%B8%88&x=a%2Bb%26%3D&page=1&");
        EXPECT_EQ(got.body, c.body);
        if (c.contentType.empty())
            EXPECT_EQ(got.headers.count("content-type"), 0u);
        else
            EXPECT_EQ(got.headers.at("content-type"), c.contentType);
    }
}

TEST_F(HttpTransport, RedirectsFollowedOnlyWhenAsked) {
    const auto followed = fetch(get("/redirect"));
    ASSERT_TRUE(followed);
    EXPECT_EQ(followed->status, 200);
    EXPECT_EQ(followed->body, "{\"success\":true}");
    EXPECT_EQ(server.received().back().target, "/ok");

    auto manual = get("/redirect");
    // The 302 is now an ordinary answer, with its own body and Location for the caller to read.
    manual.followRedirects = false;
    const auto stopped = fetch(manual);
    ASSERT_TRUE(stopped);
    EXPECT_FALSE(stopped->isError);
    EXPECT_EQ(stopped->status, 302);
    EXPECT_EQ(stopped->headers.at("Location"), server.base() + "/ok");
    EXPECT_EQ(stopped->body, "moved");
}

// Each request carries the app's own Cookie header: a redirect is followed
// only to the same scheme, host and port; one anywhere else ends the request
// as a transport failure before the other side hears of it.
TEST_F(HttpTransport, RedirectsStayWithinTheOrigin) {
    TestServer otherHost("127.0.0.2");  // another host of the loopback network
    TestServer otherPort;               // the same host on another port
    ASSERT_TRUE(otherHost.listening());
    // The last colon is the one before the port; the first belongs to "http:".
    const std::string port = server.base().substr(server.base().rfind(':') + 1);
    struct Case {
        std::string what, status, location;
        bool followed;
    };
    // Each "/to" request peels one layer off its location, so "two in a row" passes through three
    // redirects before "/echo". The case "a loop" is really a long chain that would end at "/echo"
    // too; its failure shows that the number of redirects followed is limited.
    const Case cases[] = {
        {"absolute, same origin", "302", server.base() + "/echo", true},
        {"relative", "301", "/echo?x=1", true},
        {"another host", "302", otherHost.base() + "/echo", false},
        {"another port", "302", otherPort.base() + "/echo", false},
        {"https of the same host and port", "302", "https://127.0.0.1:" + port + "/echo", false},
        {"another host by name", "302", "http://localhost:" + port + "/echo", false},
        {"two in a row", "302", "/to?302&/to?302&/echo", true},
        {"a loop", "302", "/to?302&/to?302&/to?302&/to?302&/to?302&/to?302&/to?302&/to?302&/to?302&/to?302&/to?302&/"
                          "to?302&/echo",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto req = get("/to?" + c.status + "&" + c.location);
        req.headers = {{"Cookie", "JSESSIONID=s3cret;SPRING_SECURITY_REMEMBER_ME_COOKIE=r3member;"}};
        const auto r = fetch(req);
        ASSERT_TRUE(r);
        if (c.followed) {
            EXPECT_FALSE(r->isError) << r->errorMessage;
            EXPECT_EQ(r->status, 200);
            // rfind with position 0 tests for a prefix: "/echo" answers with the method and target
            // it received.
            EXPECT_EQ(r->body.rfind("GET /echo", 0), 0u) << r->body;
            // The caller's Cookie header must be on the last request too, not only on the first.
            EXPECT_EQ(server.received().back().headers.at("cookie"), req.headers.at("Cookie"));
        } else {
            EXPECT_TRUE(r->isError) << r->status << " " << r->body;
            EXPECT_EQ(r->status, 0);
            EXPECT_FALSE(r->errorMessage.empty());
        }
    }
    // The error alone would not prove that the cookies stayed home; these servers must not have
    // received any request.
    EXPECT_TRUE(otherHost.received().empty());
    EXPECT_TRUE(otherPort.received().empty());
    EXPECT_EQ(transport->inFlight(), 0);

    // A redirect followed after a POST: 302 and 303 fetch with GET and no
    // body, 307 and 308 repeat the request.
    struct Post {
        std::string status, method;
        bool keepsBody;
    };
    const Post posts[] = {{"302", "GET", false}, {"303", "GET", false}, {"307", "POST", true}, {"308", "POST", true}};
    for (const auto& c : posts) {
        SCOPED_TRACE(c.status);
        auto req = get("/to?" + c.status + "&/echo");
        req.method = "POST";
        req.body = "{\"a\":1}";
        req.headers["content-type"] = "application/json";
        const auto r = fetch(req);
        ASSERT_TRUE(r);
        ASSERT_FALSE(r->isError) << r->errorMessage;
        const Received& got = server.received().back();
        EXPECT_EQ(got.method, c.method);
        EXPECT_EQ(got.body, c.keepsBody ? req.body : "");
        // The content type describes the body, so it goes when the body is dropped.
        EXPECT_EQ(got.headers.count("content-type"), c.keepsBody ? 1u : 0u);
    }
}

// isError is kept for requests that got no usable answer. A 404 or 500 arrives with its status and
// body like any other response.
TEST_F(HttpTransport, ErrorStatusesAreAnswersNotFailures) {
    const std::pair<const char*, std::pair<int, std::string>> cases[] = {
        {"/error", {500, "boom"}},
        {"/missing", {404, "<h1>no</h1>"}},
    };
    for (const auto& [path, expected] : cases) {
        const auto r = fetch(get(path));
        ASSERT_TRUE(r) << path;
        EXPECT_FALSE(r->isError) << path;
        EXPECT_EQ(r->status, expected.first);
        EXPECT_EQ(r->body, expected.second);
    }
}

TEST_F(HttpTransport, TransportFailuresCarryNoStatus) {
    // A port nobody listens on: bind one, then let it go.
    std::string refused;
    {
        // The probe closes at the end of this block, which leaves a port number that was free a
        // moment ago and now refuses connections.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        refused = "http://127.0.0.1:" + std::to_string(probe.serverPort()) + "/ok";
    }
    struct Case {
        std::string what, url;
    };
    const Case cases[] = {
        {"time-out", server.base() + "/slow"},
        {"time-out in the middle of the body", server.base() + "/stall"},
        {"connection closed without an answer", server.base() + "/close"},
        {"connection refused", refused},
        {"not a web address", "file:///etc/hostname"},
        {"no address", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        engine::HttpRequest req;
        req.url = c.url;
        req.timeoutSeconds = 0.5;
        QElapsedTimer t;
        t.start();
        // The wait is longer than the 4 seconds allowed below, so a late callback is reported as
        // late and not as absent.
        const auto r = fetch(req, 8000);
        ASSERT_TRUE(r) << "no callback";
        EXPECT_TRUE(r->isError);
        EXPECT_EQ(r->status, 0);
        EXPECT_FALSE(r->errorMessage.empty());
        EXPECT_LT(t.elapsed(), 4000);
    }
    EXPECT_EQ(transport->inFlight(), 0);
}

TEST_F(HttpTransport, TheTimeOutIsADeadlineFromTheSendNotASilence) {
    // Bytes trickling in keep a connection busy; the request still ends when
    // its time is up, as the same transport failure as a silent server.
    auto req = get("/trickle");
    req.timeoutSeconds = 0.8;
    QElapsedTimer t;
    t.start();
    const auto r = fetch(req, 10000);
    ASSERT_TRUE(r) << "no callback within 10 s";
    EXPECT_TRUE(r->isError);
    EXPECT_EQ(r->status, 0);
    EXPECT_EQ(r->errorMessage, "The request timed out");
    // The bounds sit around the 800 ms deadline: not ended early while bytes still arrive, and not
    // prolonged by them. About five bytes of the body have come by then.
    EXPECT_GE(t.elapsed(), 700);
    EXPECT_LT(t.elapsed(), 3000);
    EXPECT_EQ(transport->inFlight(), 0);
}

TEST_F(HttpTransport, DownloadIntoFile) {
    QTemporaryDir dir;
    const std::string file = dir.path().toStdString() + "/C20240101120000.jpg";

    auto req = get("/image");
    req.responseFile = file;
    const auto r = fetch(req);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    // The response names the file only when the body was saved there; the 404 below leaves it
    // empty.
    EXPECT_EQ(r->responseFile, file);
    QFile f(QString::fromStdString(file));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll().toStdString(), kImage);

    // An error page is not saved as the picture.
    const std::string other = dir.path().toStdString() + "/A9.jpg";
    auto missing = get("/missing");
    missing.responseFile = other;
    const auto m = fetch(missing);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->status, 404);
    EXPECT_EQ(m->responseFile, "");
    EXPECT_FALSE(QFile::exists(QString::fromStdString(other)));
}

TEST_F(HttpTransport, InFlightAndCancel) {
    int calls = 0;
    auto slow = get("/slow");
    slow.timeoutSeconds = 0.4;
    // Both requests would time out after 0.4 seconds; a is cancelled before that and b is left to
    // run.
    const int a = transport->send(slow, [&](const engine::HttpResponse&) { ++calls; });
    const int b = transport->send(slow, [&](const engine::HttpResponse&) { ++calls; });
    const int c = transport->send(engine::HttpRequest{.url = "file:///x"}, [&](const engine::HttpResponse&) { ++calls; });
    EXPECT_EQ(calls, 0);  // never inside send(), not even for an address refused at once
    EXPECT_NE(a, b);
    // The refused address counts as in flight as well, until its callback has run or it is
    // cancelled.
    EXPECT_EQ(transport->inFlight(), 3);

    transport->cancel(a);
    transport->cancel(c);
    transport->cancel(12345);  // unknown: nothing happens
    // Cancelling takes effect at once, without the event loop and without a callback.
    EXPECT_EQ(transport->inFlight(), 1);
    spinUntil([&] { return calls == 1; }, 3000);
    spinFor(700);  // beyond the time-out of the cancelled request
    EXPECT_EQ(calls, 1);  // only b, which timed out
    EXPECT_EQ(transport->inFlight(), 0);
}

TEST_F(HttpTransport, DestroyedTransportCallsNobodyBack) {
    int calls = 0;
    transport->send(get("/slow"), [&](const engine::HttpResponse&) { ++calls; });
    // Destroys the transport while the request is still waiting; the loop then runs so that a
    // leftover callback would be counted.
    transport.reset();
    spinFor(300);
    EXPECT_EQ(calls, 0);
}

TEST(HttpShared, LazyNetworkTransportAndReplacement) {
    // This test has no fixture, so it must create the application itself before a network
    // transport is used.
    testApp();
    engine::HttpTransport& first = engine::http();
    EXPECT_EQ(&first, &engine::http());
    EXPECT_EQ(first.inFlight(), 0);

    // Reports 42 requests in flight, which a transport that has sent nothing cannot, so the number
    // tells which one is installed.
    class Scripted : public engine::HttpTransport {
    public:
        int send(const engine::HttpRequest&, std::function<void(const engine::HttpResponse&)>) override { return 7; }
        void cancel(int) override {}
        int inFlight() const override { return 42; }
    };
    engine::setHttpTransport(std::make_unique<Scripted>());
    EXPECT_EQ(engine::http().inFlight(), 42);
    // A null pointer does not leave http() empty: the next call gives a network transport. It also
    // keeps the scripted one from staying on for later tests in the process.
    engine::setHttpTransport(nullptr);
    EXPECT_EQ(engine::http().inFlight(), 0);  // a network transport again
}

}  // namespace
