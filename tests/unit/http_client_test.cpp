/*
 * Checks the HTTP client from the text up: splitting a URL, reading status line, headers and body,
 * then whole requests over TCP to a fixture server on 127.0.0.1. The server's mode sets how the
 * peer behaves: it closes after the reply, keeps the connection open, sends the reply bit by bit
 * or stays silent. SecondsOf measures whether a call ended by itself or by its time-out, so the
 * time limits are part of what is tested. Tests that need TcpClient itself share ConnectAndAsk,
 * which leaves the client ready for ReceiveAll.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "router/http_client.h"
#include "router/tcp_client.h"
#include "tests/support/fixture_server.h"

using namespace qarvel;
using qarvel::test::FixtureServer;
using Mode = FixtureServer::Mode;

namespace {

double SecondsOf(const std::function<void()>& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Connects a client to the fixture and sends a bare request.
void ConnectAndAsk(TcpClient& client, const FixtureServer& server) {
    client.SetAddress("127.0.0.1");
    client.SetPort(static_cast<uint16_t>(server.port()));
    // A failed ASSERT leaves only this helper, not the test that called it, which then goes on to
    // receive.
    ASSERT_TRUE(client.Connect());
    ASSERT_TRUE(client.Send("GET / HTTP/1.0\r\n\r\n"));
}

// The port stands in the URL and so wins over the 80 that the tests pass as the default.
std::string Url(const FixtureServer& s, const std::string& path) {
    return "127.0.0.1:" + std::to_string(s.port()) + path;
}

}  // namespace

TEST(ParseUrl, Parts) {
    struct Case {
        const char* url;
        const char* host;
        uint16_t port;
        const char* path;
    } cases[] = {
        {"192.168.123.254", "192.168.123.254", 80, "/"},
        {"192.168.123.254/cgi-bin/rebo?", "192.168.123.254", 80, "/cgi-bin/rebo?"},
        {"HTTP://10.0.0.1:8080/a/b", "10.0.0.1", 8080, "/a/b"},
        {"10.0.0.1:81", "10.0.0.1", 81, "/"},
        // A ':' in the path or query belongs to the path, not to the host.
        {"192.168.123.254/zero.htm?t=12:30&rf=0004", "192.168.123.254", 80,
         "/zero.htm?t=12:30&rf=0004"},
        {"localhost:8081/x", "127.0.0.1", 8081, "/x"},
    };
    for (const auto& c : cases) {
        std::string host, path;
        // Goes in as the default and is kept when the URL names no port, as in the first row.
        uint16_t port = 80;
        ASSERT_TRUE(ParseUrl(c.url, host, port, path)) << c.url;
        EXPECT_EQ(host, c.host) << c.url;
        EXPECT_EQ(port, c.port) << c.url;
        EXPECT_EQ(path, c.path) << c.url;
    }
    std::string host, path;
    uint16_t port = 80;
    // The .invalid domain is reserved and does not resolve, and ParseUrl fails on a host it cannot
    // turn into an address.
    EXPECT_FALSE(ParseUrl("no-such-host.invalid/x", host, port, path));
}

// The status must match as a whole number: 2000 does not pass for 200.
TEST(HttpText, StatusLine) {
    struct Case {
        const char* reply;
        bool ok;
    } cases[] = {
        {"HTTP/1.0 200 OK\r\n\r\n", true},
        {"HTTP/1.1 200 OK\r\n\r\n", true},
        {"http/1.0 200 OK\r\n\r\n", true},
        {"HTTP/1.0 401 Unauthorized\r\n\r\n", false},
        {"Hello 200 OK\r\n\r\n", false},
        // The status decides, not " 200" somewhere in the body.
        {"HTTP/1.0 401 Unauthorized\r\n\r\nretry in 200 ms", false},
        {"HTTP/1.0 500 Error\r\nX: 200\r\n\r\n", false},
        {"HTTP/1.0 2000 Odd\r\n\r\n", false},
        {"HTTP", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsStatusOk(c.reply, 200), c.ok) << c.reply;
    EXPECT_TRUE(IsStatusOk("HTTP/1.0 401 Unauthorized\r\n", 401));
}

// An empty result means no redirect to another host. In the second row the user and password
// before '@' go, then the port 8443 and the path, which leaves portal.example; letter case is
// folded, as Pay.Provider.example shows.
TEST(HttpText, RedirectHost) {
    const struct {
        const char* reply;
        const char* host;
    } cases[] = {
        {"HTTP/1.0 302 Found\r\nLocation: http://Pay.Provider.example/bill\r\n\r\n",
         "pay.provider.example"},
        {"HTTP/1.1 301 Moved\r\nlocation:https://user:pw@portal.example:8443/x?y#z\r\n\r\n",
         "portal.example"},
        {"HTTP/1.1 307 Moved\r\nLocation: //10.0.0.1/\r\n\r\n", "10.0.0.1"},
        // The same host (a path), another status, a host that is not plain, only in the body.
        {"HTTP/1.0 302 Found\r\nLocation: /login\r\n\r\n", ""},
        {"HTTP/1.0 200 OK\r\nLocation: http://a.example/\r\n\r\n", ""},
        {"HTTP/1.0 302 Found\r\nLocation: http://a b.example/\r\n\r\n", ""},
        {"HTTP/1.0 302 Found\r\nLocation: http://a%2eexample/\r\n\r\n", ""},
        {"HTTP/1.0 302 Found\r\nLocation: ftp://a.example/\r\n\r\n", ""},
        {"HTTP/1.0 302 Found\r\n\r\nLocation: http://body.example/\r\n", ""},
        {"HTTP/1.0 302 Found\r\nLocation: http:///x\r\n\r\n", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(RedirectHost(c.reply), c.host) << c.reply;
}

TEST(HttpText, FindAndExtract) {
    EXPECT_EQ(FindNoCase("abcDEF", "def"), 3u);
    EXPECT_EQ(FindNoCase("abc", ""), 0u);
    EXPECT_EQ(FindNoCase("abc", "x"), std::string_view::npos);
    // A match that starts at offset 64000 is not reported, so the search does not cover a text of
    // any length.
    EXPECT_EQ(FindNoCase(std::string(64000, 'a') + "zz", "zz"), std::string_view::npos);

    // A failed extraction must leave out as it was; the preset text proves it.
    std::string out = "unchanged";
    EXPECT_FALSE(ExtractBetween("SSID=abc", "SSID=", "<BR>", out));
    EXPECT_EQ(out, "unchanged");
    EXPECT_TRUE(ExtractBetween("x ssid=My Net<br> y", "SSID=", "<BR>", out));
    EXPECT_EQ(out, "My Net");
    EXPECT_TRUE(ExtractAfterAnchor("a='1' CSKM0='3'", "CSKM0=", "'", "'", out));
    EXPECT_EQ(out, "3");
    // An empty anchor matches at the start, so the first quoted text is taken.
    EXPECT_TRUE(ExtractAfterAnchor("'7' tail", "", "'", "'", out));
    EXPECT_EQ(out, "7");
    EXPECT_FALSE(ExtractAfterAnchor("CSKM0=3", "CSKM0=", "'", "'", out));
    // Here the anchor comes first and the text second, the other way round from the calls above.
    EXPECT_TRUE(ExtractUntilBreak("Gateway=", "Gateway=198.51.100.254<BR>", out));
    EXPECT_EQ(out, "198.51.100.254");

    EXPECT_TRUE(HasHeader("WWW-Authenticate", "HTTP/1.0 401 X\r\nwww-authenticate: Basic\r\n\r\n"));
    EXPECT_FALSE(HasHeader("WWW-Authenticate", "HTTP/1.0 401 X\r\n\r\nsee WWW-Authenticate"));
}

// One, two and three bytes cover each padding case. 0xE9 checks a byte above 0x7F: its bits 111010
// 01 become the indexes 58 and 16, '6' and 'Q'; a sign-extended char would spoil the first one.
TEST(HttpText, Base64) {
    struct Case {
        std::string in, out;
    } cases[] = {{"", ""},
                 {"a", "YQ=="},
                 {"ab", "YWI="},
                 {"abc", "YWJj"},
                 {"admin:", "YWRtaW46"},
                 {"\xE9", "6Q=="},
                 {"admin:qtrvw", "YWRtaW46cXRydnc="}};
    for (const auto& c : cases) EXPECT_EQ(Base64Encode(c.in), c.out) << c.in;
}

TEST(HttpGet, RequestBytesAreExact) {
    FixtureServer server("HTTP/1.0 200 OK\r\n\r\nok", Mode::ReplyAndClose);
    EXPECT_TRUE(HttpGetAuthDiscard(Url(server, "/cgi-bin/rebo?"), 80, "admin", "qtrvw", 20));
    // Compared whole, because the order of the headers, their spelling and the missing blank after
    // "Connection:" are all part of what is sent.
    EXPECT_EQ(server.Request(),
              "GET /cgi-bin/rebo? HTTP/1.0\r\n"
              "Authorization: Basic YWRtaW46cXRydnc=\r\n"
              "Connection:Close\r\n"
              "\r\n");

    FixtureServer plain("HTTP/1.0 200 OK\r\n\r\nok", Mode::ReplyAndClose);
    std::string reply;
    EXPECT_TRUE(HttpGet(Url(plain, ""), 80, reply, 20));
    EXPECT_EQ(plain.Request(), "GET / HTTP/1.0\r\nConnection:Close\r\n\r\n");
    EXPECT_EQ(reply, "HTTP/1.0 200 OK\r\n\r\nok");
}

// A target that could end the request line early is refused before anything is sent.
TEST(HttpGet, TargetWithBlankOrControlByteIsNeverSent) {
    for (const std::string target : {"/a\r\nX-Evil: 1", "/a b", "/a\x7f", "/a\tb"}) {
        FixtureServer server("HTTP/1.0 200 OK\r\n\r\nok", Mode::ReplyAndClose);
        std::string reply;
        EXPECT_FALSE(HttpGet(Url(server, target), 80, reply, 2)) << target;
        EXPECT_EQ(server.Request(), "") << target;
    }
    // Escaped as %26 and %3D, '&' and '=' are plain printable characters and pass.
    EXPECT_TRUE(IsSafeRequestTarget("/cgi-bin/prim?WI=1.1.1.1%26IW0%3Dx"));
}

TEST(HttpGet, FailuresKeepTheReplyForTheCaller) {
    FixtureServer unauthorized(
        "HTTP/1.0 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"r\"\r\n\r\nsee 200",
        Mode::ReplyAndClose);
    std::string reply;
    // The call fails on the status, yet reply must hold the answer, since the caller looks in it
    // for the login header.
    EXPECT_FALSE(HttpGet(Url(unauthorized, "/"), 80, reply, 20));
    EXPECT_TRUE(HasHeader("WWW-Authenticate", reply));

    FixtureServer notHttp("Hello 200 OK\r\n\r\n", Mode::ReplyAndClose);
    EXPECT_FALSE(HttpGet(Url(notHttp, "/"), 80, reply, 20));

    // Nobody listens: refused at once.
    int freePort;
    {
        FixtureServer gone("", Mode::ReplyAndClose);
        freePort = gone.port();
    }
    EXPECT_LT(
        SecondsOf([&] {
            EXPECT_FALSE(HttpGet("127.0.0.1:" + std::to_string(freePort) + "/", 80, reply, 20));
        }),
        5.0);  // not the 20 s time-out
}

// The peer's close marks the end of the reply, so no silence has to be waited out.
TEST(TcpClient, ReplyAndCloseReturnsWithoutWaiting) {
    FixtureServer server("HTTP/1.0 200 OK\r\n\r\nbody", Mode::ReplyAndClose);
    std::string reply;
    // Not the 20 s time-out.
    EXPECT_LT(SecondsOf([&] { EXPECT_TRUE(HttpGet(Url(server, "/"), 80, reply, 20)); }), 10.0);
}

TEST(TcpClient, KeptOpenReturnsAfterOneSilence) {
    FixtureServer server("HTTP/1.0 200 OK\r\n\r\nbody", Mode::ReplyKeepOpen);
    TcpClient client;
    ConnectAndAsk(client, server);
    std::string reply;
    const double s = SecondsOf([&] { EXPECT_TRUE(client.ReceiveAll(1, 0, reply)); });
    // With no close to mark the end, one second of silence does; 0.9 leaves room for timer
    // rounding.
    EXPECT_GE(s, 0.9);
    EXPECT_EQ(reply, "HTTP/1.0 200 OK\r\n\r\nbody");
    client.Close();
    client.Close();  // twice: nothing happens
}

// A peer that sends a byte now and then cannot hold a request beyond its time-out.
TEST(TcpClient, TricklingPeerEndsAtTheTimeOut) {
    // These are 19 + 60 = 79 bytes, about five a second. Two seconds let through some ten, well
    // below the limit of 39; a time-out that started anew with each byte would let all of them in.
    const std::string reply = "HTTP/1.0 200 OK\r\n\r\n" + std::string(60, 'x');  // 16 s of bytes
    FixtureServer server(reply, Mode::Trickle);
    std::string got;
    HttpGet(Url(server, "/"), 80, got, 2);
    EXPECT_FALSE(got.empty());
    EXPECT_LT(got.size(), reply.size() / 2) << "the request outlived its time-out";
}

// The reply has 19 + 70000 = 70019 bytes, more than the 65536 of 64 KiB. Being cut is not a
// failure: ReceiveAll still returns true.
TEST(TcpClient, OversizeReplyIsCutAt64KiB) {
    const std::string big = "HTTP/1.0 200 OK\r\n\r\n" + std::string(70000, 'x');
    FixtureServer server(big, Mode::ReplyAndClose);
    TcpClient client;
    ConnectAndAsk(client, server);
    std::string reply;
    EXPECT_TRUE(client.ReceiveAll(20, 0, reply));
    EXPECT_EQ(client.receivedLength, kMaxReply);
    EXPECT_EQ(reply.size(), kMaxReply);

    FixtureServer again(big, Mode::ReplyAndClose);
    TcpClient small;
    ConnectAndAsk(small, again);
    EXPECT_TRUE(small.ReceiveAll(20, 0, reply, 100));
    EXPECT_EQ(reply.size(), 99u);  // capacity minus the NUL
}

// The one slow case: an accepted connection that never answers costs the full 20 s.
TEST(HttpGet, AcceptAndSilenceFailsAfterTheTimeOut) {
    FixtureServer server("", Mode::Silent);
    std::string reply;
    const double s = SecondsOf([&] { EXPECT_FALSE(HttpGet(Url(server, "/"), 80, reply, 20)); });
    // Half a second of slack for the timer, so that only giving up early fails.
    EXPECT_GE(s, 19.5);
    EXPECT_TRUE(reply.empty());
}
