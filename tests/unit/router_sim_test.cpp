/*
 * Checks the router simulator from two sides. Some tests start it as a SimProcess with
 * command-line settings and talk to it over HTTP; others hand raw requests or datagrams straight
 * to RouterModel and DhcpServer, which needs no sockets or waiting. The simulator keeps state
 * between requests: a login opens later pages, and written settings count only after a reboot, so
 * the order of calls within a test matters. Expected texts are pieces of the pages the simulator
 * serves, and a change to those pages shows up here.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>

#include "router/http_client.h"
#include "sim/dhcp_server.h"
#include "sim/router_model.h"
#include "tests/support/sim_process.h"

using namespace qarvel;
using qarvel::test::SimProcess;

namespace {

// Returns the whole reply, status line and headers included, even when the request counts as
// failed; success goes to ok if the caller passes one. Port 0 means the simulator's HTTP port.
std::string Get(const SimProcess& sim, const std::string& path, bool* ok = nullptr, int port = 0) {
    std::string reply;
    const bool r =
        HttpGet(sim.url(path), static_cast<uint16_t>(port ? port : sim.httpPort()), reply, 5);
    if (ok) *ok = r;
    return reply;
}

}  // namespace

// Covers three settings in turn: no login, a login through a CGI request, and HTTP basic
// authentication. Each has its own simulator, so a login in one cannot open another.
TEST(RouterSim, LoginStyles) {
    SimProcess open;
    ASSERT_TRUE(open.ok());
    bool ok = false;
    EXPECT_NE(Get(open, "", &ok).find("--CAS:8003"), std::string::npos);
    EXPECT_TRUE(ok);

    SimProcess cgi({"--set", "router.login=cgi", "--set", "router.password=s3cret"});
    ASSERT_TRUE(cgi.ok());
    std::string root = Get(cgi, "", &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(root.find("--CAS:8003"), std::string::npos);
    // The configured password is s3cret, so qtrvw is wrong here. The refusal is a page with an
    // alert and not an HTTP error, so the test has to look into the text.
    EXPECT_NE(Get(cgi, "/cgi-bin/logi?rc=@&PS=qtrvw&rd=menu").find("alert("), std::string::npos);
    // The four requests build on each other. After the wrong password the status page says
    // login=false; after the right one the same address gives the real page. Get sends nothing but
    // the address, so it is the simulator that remembers the login.
    EXPECT_NE(Get(cgi, "/sysinfo.htm").find(";login=false;"), std::string::npos);
    EXPECT_EQ(Get(cgi, "/cgi-bin/logi?rc=@&PS=s3cret&rd=menu").find("alert("), std::string::npos);
    EXPECT_NE(Get(cgi, "/sysinfo.htm").find("A-String"), std::string::npos);

    SimProcess basic({"--set", "router.login=basic"});
    ASSERT_TRUE(basic.ok());
    // HttpGet reports failure for the refused request but still fills in the reply, and so the
    // header that asks for a login can be checked.
    const std::string denied = Get(basic, "", &ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(HasHeader("WWW-Authenticate", denied));
    std::string reply;
    // No password was set for this simulator, so qtrvw is its default. The other tests that write
    // settings rely on it too.
    EXPECT_TRUE(HttpGetAuth(basic.url(""), static_cast<uint16_t>(basic.httpPort()), "admin",
                            "qtrvw", reply, 5));
    EXPECT_FALSE(
        HttpGetAuth(basic.url(""), static_cast<uint16_t>(basic.httpPort()), "admin", "", reply, 5));
    // The log names the user, never the password.
    for (const auto& line : basic.LogLines())
        EXPECT_EQ(line.find("qtrvw"), std::string::npos) << line;
}

// The log holds what the CGIs were sent, passwords included: only its owner reads it.
TEST(RouterSim, LogIsForItsOwnerOnly) {
    SimProcess sim;
    ASSERT_TRUE(sim.ok());
    struct stat info {};
    // The test must stop if this fails, as the mode below would be that of an empty structure.
    ASSERT_EQ(stat(sim.LogPath().c_str(), &info), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // nothing for group and others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(RouterSim, ProbePortAnswersWithARedirect) {
    // Gives the web pages a port apart from the HTTP port, and the next check makes sure that the
    // two do differ. Without that, the redirect would point back at the port that sent it.
    SimProcess sim({"--web-port", "0"});
    ASSERT_TRUE(sim.ok());
    ASSERT_NE(sim.webPort(), sim.httpPort());
    const std::string reply = Get(sim, "");
    // rfind with position 0 looks only at the start of the string, so this is a "begins with"
    // test. It also shows that the client hands back the redirect without following it.
    EXPECT_EQ(reply.rfind("HTTP/1.0 301", 0), 0u);
    EXPECT_NE(reply.find("Location: http://127.0.0.1:" + std::to_string(sim.webPort()) + "/"),
              std::string::npos);
    bool ok = false;
    // The fourth argument sends this request to the web port, the one named in the redirect.
    EXPECT_NE(Get(sim, "/sysinfo.htm", &ok, sim.webPort()).find("A-String"), std::string::npos);
    EXPECT_TRUE(ok);
}

// Each fault runs in a fresh simulator, and the table gives both the client's verdict and the
// least it must have read. A failed request still has at least one byte of reply, except under
// "silent" at the end, which must leave nothing.
TEST(RouterSim, FaultModes) {
    struct Case {
        const char* fault;
        bool ok;
        size_t minSize;
    } cases[] = {{"oversize", true, 65536}, {"non-http", false, 1}, {"401", false, 1},
                 {"500", false, 1},         {"slow", true, 1},      {"no-close", true, 1}};
    for (const auto& c : cases) {
        // The delay is set for every fault but chosen to suit "slow": 300 ms is well inside the
        // client's one second, so that a slow reply still succeeds.
        SimProcess sim(
            {"--set", std::string("router.fault=") + c.fault, "--set", "router.slow_ms=300"});
        ASSERT_TRUE(sim.ok()) << c.fault;
        std::string reply;
        // One second of silence ends a kept-open reply; everything else closes at once.
        EXPECT_EQ(HttpGet(sim.url("/sysinfo.htm"), static_cast<uint16_t>(sim.httpPort()), reply, 1),
                  c.ok)
            << c.fault;
        EXPECT_GE(reply.size(), c.minSize) << c.fault;
        // Together with the minimum of 65536 in the "oversize" row, this pins that reply to
        // exactly 65536 bytes: the client cuts it there and still reports success.
        EXPECT_LE(reply.size(), 65536u) << c.fault;
    }
    SimProcess silent({"--set", "router.fault=silent"});
    std::string reply;
    EXPECT_FALSE(HttpGet(silent.url("/"), static_cast<uint16_t>(silent.httpPort()), reply, 1));
    EXPECT_TRUE(reply.empty());
}

TEST(RouterSim, WrittenSettingsTakeEffectAfterReboot) {
    // The provider's side of the account. The user "a b" and password "pw" must match the IU0 and
    // IW0 sent below, or the link would stay down after the reboot.
    SimProcess sim({"--set", "router.reboot_seconds=1", "--set", "isp.type=pppoe", "--set",
                    "isp.user=a b", "--set", "isp.password=pw"});
    ASSERT_TRUE(sim.ok());
    const uint16_t port = static_cast<uint16_t>(sim.httpPort());
    std::string reply;
    // The first write sets the wireless side. The & in the key is sent as %26, since a bare one
    // would end the parameter; the page must later show "pass&word".
    ASSERT_TRUE(HttpGetAuthDiscard(sim.url("/cgi-bin/"
                                           "wlap?RC=@&rf=1000&Xf=1&KM0=x&ZW0=o&rd=wpa&ZN=my%20net&"
                                           "ZC=6&KM%23=00FF&KM4=o&CS=4&KM5=x&PK=pass%26word"),
                                   port, "admin", "qtrvw", 5));
    // The second write sets the WAN account. Both writes wait for one reboot, so the second must
    // not undo the first.
    ASSERT_TRUE(HttpGetAuthDiscard(sim.url("/cgi-bin/"
                                           "prim?rc=@&rf=0008&rd=zero&lf=0037&ai=0&DF00=o&Wt=0200&"
                                           "IU0=a%20b&IW0=pw&IT0=&ID00=&ID01="),
                                   port, "admin", "qtrvw", 5));
    // Not yet in effect.
    ASSERT_TRUE(HttpGet(sim.url("/zero.htm?rc=&rf=0010"), port, reply, 5));
    EXPECT_NE(reply.find("SSID=default<BR>"), std::string::npos);

    ASSERT_TRUE(HttpGet(sim.url("/cgi-bin/rebo?"), port, reply, 5));
    // Gives the reboot time to begin, so that the next request meets a router that is down.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(HttpGet(sim.url("/"), port, reply, 1));  // down while rebooting
    // The reboot lasts one second. The two pauses alone add up to 1.8 seconds, which leaves a
    // margin before the router is asked again.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    ASSERT_TRUE(HttpGet(sim.url("/zero.htm?rc=&rf=0010"), port, reply, 5));
    EXPECT_NE(reply.find("SSID=my net<BR>"), std::string::npos);
    EXPECT_NE(reply.find("Channel=6<BR>"), std::string::npos);
    EXPECT_NE(reply.find("CSKM0='4'"), std::string::npos);
    EXPECT_NE(reply.find("Prechare Key=pass&word<BR>"), std::string::npos);
    ASSERT_TRUE(HttpGet(sim.url("/zero.htm?rc=&rf=0004"), port, reply, 5));
    EXPECT_EQ(reply.find(",0"), std::string::npos);  // PPPoE account right: link up
}

// Calls the model directly, so the test needs neither a port nor a real reboot time. The provider
// expects "right" and the request sends "wrong".
TEST(RouterSim, WrongAccountLeavesTheWanDown) {
    sim::SimConfig config;
    std::string error;
    ASSERT_TRUE(config.MergeIni("[isp]\ntype = pppoe\nuser = u\npassword = right\n", error))
        << error;
    sim::RouterModel model(config);
    // The request itself is well formed and is stored; the wrong password shows only once the
    // settings take effect.
    model.Handle(
        "GET /cgi-bin/prim?rc=@&rf=0008&rd=zero&lf=0037&ai=0&DF00=o&Wt=0200&IU0=u&"
        "IW0=wrong&IT0=&ID00=&ID01= HTTP/1.0\r\n\r\n",
        "1.2.3.4", false);
    // Puts the written settings into effect at once. Without this call the checks below would look
    // at the settings from before the write.
    model.CompleteReboot();
    EXPECT_FALSE(model.WanLinkUp());
    // The status page marks the link as down with ",0000"; the test before this one checks that
    // ",0" is missing when the account is right.
    EXPECT_NE(model.Handle("GET /zero.htm?rc=&rf=0004 HTTP/1.0\r\n\r\n", "1.2.3.4", false)
                  .bytes.find(",0000"),
              std::string::npos);
    EXPECT_NE(model.Handle("GET /zero.htm?rc=&rf=0020 HTTP/1.0\r\n\r\n", "1.2.3.4", false)
                  .bytes.find("Gateway=0.0.0.0<BR>"),
              std::string::npos);
    // A key the configuration does not know is an error and is not skipped, so a misspelt setting
    // cannot pass unnoticed.
    EXPECT_FALSE(config.MergeIni("[isp]\nbogus = 1\n", error));
}

namespace {

// The simulator's reply to one CGI request: 200 when taken, 500 with a reason when refused.
sim::HttpReply Ask(const std::string& target, const char* df00 = "checked") {
    sim::SimConfig config;
    std::string error;
    // EXPECT and not ASSERT, because GoogleTest's ASSERT macros return without a value and this
    // function has to return a reply.
    EXPECT_TRUE(config.MergeIni(std::string("[router]\ndf00 = ") + df00 + "\n", error)) << error;
    sim::RouterModel model(config);
    return model.Handle("GET " + target + " HTTP/1.0\r\n\r\n", "1.2.3.4", false);
}

}  // namespace

// The router takes a CGI request only in the form it reads: the fixed codes of the WAN type or
// security mode, the parameters in their order, free text escaped, addresses as stored.
TEST(RouterSim, CgiRequestsInTheRouterFormAreTaken) {
    // The codes go together: Wt 0100, 0000 and 0200 take rf 0008, 0300 takes 1000, 0700 takes 4000
    // and 0101 takes 2000. lf is 003F only with Wt 0000 and 0037 otherwise. In the Wt 0200 request
    // Wt comes after DF00, in the others before lf.
    const char* const accepted[] = {
        "/cgi-bin/prim?rc=@&rf=0008&rd=zero&Wt=0100&lf=0037&ai=0&DF00=o",
        "/cgi-bin/prim?rc=@&rf=0008&rd=zero&Wt=0000&lf=003F&ai=0&WI=203.0.113.7&WN=255.255.255.0"
        "&WG=203.0.113.1&ID00=192.0.2.1&ID01=",
        "/cgi-bin/prim?rc=@&rf=0008&rd=zero&lf=0037&ai=0&DF00=o&Wt=0200&IU0=a%20b%26c%3Dd&IW0="
        "100%25~x&IT0=&ID00=&ID01=",
        "/cgi-bin/prim?rc=@&rf=1000&rd=zero&Wt=0300&lf=0037&ai=0&DF00=o&WI=0.0.0.0&WN=0.0.0.0"
        "&WG=0.0.0.0&DI0=vpn.example.net&IU0=u&IW0=p",
        "/cgi-bin/prim?rc=@&rf=4000&rd=zero&Wt=0700&lf=0037&ai=0&DF00=o&WI=10.1.1.2&WN=255.0.0.0"
        "&WG=10.1.1.1&DI0=10.0.0.1&IU0=u&IW0=p",
        "/cgi-bin/prim?rc=@&rf=2000&rd=zero&Wt=0101&lf=0037&ai=0&IU0=bp&IW0=bp%20pass&IT0=",
        "/cgi-bin/wlap?RC=@&rf=1000&Xf=1&KM0=x&ZW0=o&rd=wpa&ZN=default&ZC=0&CS=0",
        "/cgi-bin/wlap?RC=@&rf=1000&Xf=1&KM0=x&ZW0=o&rd=wpa&ZN=a%20b&ZC=6&CS=1&ZS=129&KM%23=000F"
        "&ZO0=abcde",
        "/cgi-bin/wlap?RC=@&rf=1000&Xf=1&KM0=x&ZW0=o&rd=wpa&ZN=n&ZC=6&CS=1&ZS=2&KM%23=000F"
        "&ZO0=0123456789abcdef0123456789",
        "/cgi-bin/wlap?RC=@&rf=1000&Xf=1&KM0=x&ZW0=o&rd=wpa&ZN=default&ZC=0&KM%23=00FF&KM4=o&CS=4"
        "&KM5=x&PK=pass%26word",
        "/cgi-bin/want?rc=&rf=&UB=0001&rd=status",
        "/cgi-bin/rebo?",
        "/cgi-bin/logi?rc=@&PS=qtrvw&rd=menu",
    };
    for (const char* target : accepted) {
        const sim::HttpReply reply = Ask(target);
        // Checks the reason as well as the status, so a failure prints why the request was
        // refused.
        EXPECT_EQ(reply.refused, "") << target;
        EXPECT_EQ(reply.bytes.rfind("HTTP/1.0 200", 0), 0u) << target;
    }
    // The DF00 flag follows the box: "x" when clear, left out when there is none.
    EXPECT_EQ(
        Ask("/cgi-bin/prim?rc=@&rf=0008&rd=zero&Wt=0100&lf=0037&ai=0&DF00=x", "lowercase").refused,
        "");
    // With no box on the page, the same request has to come without the DF00 parameter.
    EXPECT_EQ(Ask("/cgi-bin/prim?rc=@&rf=0008&rd=zero&Wt=0100&lf=0037&ai=0", "absent").refused, "");
}

TEST(RouterSim, CgiRequestsInAnyOtherFormAreRefused) {
    // Most rows are close to an accepted request, so that the difference shows the rule. ZS=129
    // with the key abcde is taken above, for instance, and ZS=130 with the same key is refused
    // here. Parameter names are case-sensitive too: prim reads rc, but wlap wants RC.
    const struct {
        const char* target;
        const char* df00;
    } refused[] = {
        // A fixed code of another WAN type.
        {"/cgi-bin/"
         "prim?rc=@&rf=0008&rd=zero&Wt=0000&lf=0037&ai=0&WI=1.2.3.4&WN=255.0.0.0&WG=1.2.3.1"
         "&ID00=&ID01=",
         "checked"},
        {"/cgi-bin/prim?rc=@&rf=0008&rd=zero&Wt=0300&lf=0037&ai=0&DF00=o&WI=0.0.0.0&WN=0.0.0.0"
         "&WG=0.0.0.0&DI0=s.net&IU0=u&IW0=p",
         "checked"},
        // Wt before the flag in a PPPoE request.
        {"/cgi-bin/prim?rc=@&rf=0008&rd=zero&Wt=0200&lf=0037&ai=0&DF00=o&IU0=u&IW0=p&IT0=&ID00="
         "&ID01=",
         "checked"},
        // The flag against the box, or sent when there is none, or left out when there is one.
        {"/cgi-bin/prim?rc=@&rf=0008&rd=zero&Wt=0100&lf=0037&ai=0&DF00=o", "unchecked"},
        {"/cgi-bin/prim?rc=@&rf=0008&rd=zero&Wt=0100&lf=0037&ai=0&DF00=x", "absent"},
        {"/cgi-bin/prim?rc=@&rf=0008&rd=zero&Wt=0100&lf=0037&ai=0", "checked"},
        // A DF00 flag in the BigPond request, which never reads the box.
        {"/cgi-bin/prim?rc=@&rf=2000&rd=zero&Wt=0101&lf=0037&ai=0&DF00=o&IU0=u&IW0=p&IT0=",
         "checked"},
        // Free text left as it is, or escaped in lower case; an escaped address.
        {"/cgi-bin/prim?rc=@&rf=2000&rd=zero&Wt=0101&lf=0037&ai=0&IU0=a=b&IW0=p&IT0=", "checked"},
        {"/cgi-bin/prim?rc=@&rf=2000&rd=zero&Wt=0101&lf=0037&ai=0&IU0=a%2fb&IW0=p&IT0=", "checked"},
        {"/cgi-bin/prim?rc=@&rf=2000&rd=zero&Wt=0101&lf=0037&ai=0&IU0=100%&IW0=p&IT0=", "checked"},
        {"/cgi-bin/prim?rc=@&rf=0008&rd=zero&Wt=0000&lf=003F&ai=0&WI=1%2E2.3.4&WN=255.0.0.0"
         "&WG=1.2.3.1&ID00=&ID01=",
         "checked"},
        // A parameter missing, one too many, an unknown type.
        {"/cgi-bin/prim?rc=@&rf=2000&rd=zero&Wt=0101&lf=0037&ai=0&IU0=u&IW0=p", "checked"},
        {"/cgi-bin/prim?rc=@&rf=2000&rd=zero&Wt=0101&lf=0037&ai=0&IU0=u&IW0=p&IT0=&X=1", "checked"},
        {"/cgi-bin/prim?rc=@&rf=0008&rd=zero&Wt=0900&lf=0037&ai=0&DF00=o", "checked"},
        // Wireless: the WPA codes with WEP, CS in the wrong place, a key type against the key,
        // a key marked hexadecimal that is not, the name sign unescaped.
        {"/cgi-bin/wlap?RC=@&rf=1000&Xf=1&KM0=x&ZW0=o&rd=wpa&ZN=n&ZC=6&CS=1&ZS=129&KM%23=00FF"
         "&ZO0=abcde",
         "checked"},
        {"/cgi-bin/wlap?RC=@&rf=1000&Xf=1&KM0=x&ZW0=o&rd=wpa&ZN=n&ZC=6&CS=4&KM%23=00FF&KM4=o"
         "&KM5=x&PK=password",
         "checked"},
        {"/cgi-bin/wlap?RC=@&rf=1000&Xf=1&KM0=x&ZW0=o&rd=wpa&ZN=n&ZC=6&CS=1&ZS=130&KM%23=000F"
         "&ZO0=abcde",
         "checked"},
        {"/cgi-bin/wlap?RC=@&rf=1000&Xf=1&KM0=x&ZW0=o&rd=wpa&ZN=n&ZC=6&KM%23=00FF&KM4=o&CS=3"
         "&KM5=o&PK=password",
         "checked"},
        {"/cgi-bin/wlap?RC=@&rf=1000&Xf=1&KM0=x&ZW0=o&rd=wpa&ZN=n&ZC=Auto&CS=0", "checked"},
        {"/cgi-bin/wlap?RC=@&rf=1000&Xf=1&KM0=x&ZW0=o&rd=wpa&ZN=n&ZC=6&CS=2", "checked"},
        {"/cgi-bin/wlap?rc=@&rf=1000&Xf=1&KM0=x&ZW0=o&rd=wpa&ZN=n&ZC=6&CS=0", "checked"},
        {"/cgi-bin/want?rc=&rf=&UB=0002&rd=status", "checked"},
        {"/cgi-bin/rebo?now=1", "checked"},
        {"/cgi-bin/logi?PS=qtrvw&rc=@&rd=menu", "checked"},
    };
    for (const auto& [target, df00] : refused) {
        const sim::HttpReply reply = Ask(target, df00);
        // Only the presence of a reason is checked, not its wording; the next test checks one
        // reason in full.
        EXPECT_NE(reply.refused, "") << target;
        EXPECT_EQ(reply.bytes.rfind("HTTP/1.0 500", 0), 0u) << target;
    }
}

TEST(RouterSim, RefusedRequestChangesNothingAndIsLogged) {
    SimProcess sim({"--set", "router.reboot_seconds=1"});
    ASSERT_TRUE(sim.ok());
    const uint16_t port = static_cast<uint16_t>(sim.httpPort());
    std::string reply;
    // ZS belongs to requests with CS=1. Here it follows CS=0, where the accepted form ends, so the
    // whole request is refused, new name included.
    EXPECT_FALSE(HttpGet(sim.url("/cgi-bin/wlap?RC=@&rf=1000&Xf=1&KM0=x&ZW0=o&rd=wpa&ZN=other"
                                 "&ZC=6&CS=0&ZS=1"),
                         port, reply, 5));
    EXPECT_EQ(reply.rfind("HTTP/1.0 500", 0), 0u);
    // The reboot is what gives the test its meaning: written settings stay out of sight until
    // then, so "default" before it would prove nothing.
    ASSERT_TRUE(HttpGet(sim.url("/cgi-bin/rebo?"), port, reply, 5));
    std::this_thread::sleep_for(std::chrono::milliseconds(1800));
    ASSERT_TRUE(HttpGet(sim.url("/zero.htm?rc=&rf=0010"), port, reply, 5));
    EXPECT_NE(reply.find("SSID=default<BR>"), std::string::npos);
    const std::vector<std::string> lines = sim.LogLines();
    // The search is for a complete line: the word REFUSED, the client's address, the path without
    // its parameters, and the reason, with tabs between them.
    EXPECT_NE(
        std::find(lines.begin(), lines.end(), "REFUSED\t127.0.0.1\t/cgi-bin/wlap\tunexpected ZS"),
        lines.end());
}

// One server object answers all the datagrams, so the lease offered first is the one the later
// request asks for. The same buffer is reused, with only its options changed.
TEST(RouterSim, DhcpServerLeasesAndAnswersDiscovery) {
    sim::SimConfig config;
    sim::DhcpServer dhcp(config);
    std::string kind;

    std::vector<uint8_t> discovery(548, 0);
    discovery[0] = 0xC0;
    discovery[1] = discovery[2] = 1;
    std::memcpy(&discovery[108], "Tavlok", 6);
    EXPECT_TRUE(dhcp.Handle(discovery.data(), discovery.size(), kind).has_value());
    // Handle reports through kind what sort of datagram it recognised, here one that is not DHCP.
    EXPECT_EQ(kind, "discovery");

    std::vector<uint8_t> request(300, 0);
    // The fixed DHCP header: byte 0 is 1 for a client's request, then the hardware type and
    // address length for Ethernet, the transaction id in bytes 4 to 7 and the client's hardware
    // address from byte 28.
    request[0] = 1;
    request[1] = 1;
    request[2] = 6;
    request[4] = 0x02;
    request[5] = 0x93;
    request[6] = 0x02;
    request[7] = 0x93;
    request[28] = 0xAA;  // chaddr
    // The magic cookie, then option 53 (message type) with length 1 and value 1 for DISCOVER, then
    // the end mark. Copied to offset 236, it puts the type value at 236 + 4 + 2 = 242, the offset
    // read in the replies as well.
    const uint8_t tail[] = {0x63, 0x82, 0x53, 0x63, 53, 1, 1, 255};
    std::memcpy(&request[236], tail, sizeof(tail));
    auto offer = dhcp.Handle(request.data(), request.size(), kind);
    ASSERT_TRUE(offer.has_value());
    // 2 marks a message from server to client.
    EXPECT_EQ((*offer)[0], 2);
    EXPECT_EQ((*offer)[7], 0x93);  // xid echoed
    // Bytes 16 to 19 hold the address given to the client, here 192.168.123.100.
    EXPECT_EQ((std::vector<uint8_t>(offer->begin() + 16, offer->begin() + 20)),
              (std::vector<uint8_t>{192, 168, 123, 100}));
    EXPECT_EQ((*offer)[242], 2);  // DHCPOFFER

    // REQUEST for the offered address → ACK; for an address outside the pool → NAK.
    const uint8_t req[] = {0x63, 0x82, 0x53, 0x63, 53, 1, 3, 50, 4, 192, 168, 123, 100, 255};
    std::memcpy(&request[236], req, sizeof(req));
    auto ack = dhcp.Handle(request.data(), request.size(), kind);
    ASSERT_TRUE(ack.has_value());
    // 5 is DHCPACK, the confirmation of the lease.
    EXPECT_EQ((*ack)[242], 5);
    // Offset 248 is the last byte of the requested address, so the request now asks for
    // 192.168.123.7.
    request[248] = 7;  // 192.168.7.100
    auto nak = dhcp.Handle(request.data(), request.size(), kind);
    ASSERT_TRUE(nak.has_value());
    // 6 is DHCPNAK: the server answers an address it will not lease and does not stay silent.
    EXPECT_EQ((*nak)[242], 6);

    // Short, truncated or odd datagrams are ignored, never a crash.
    for (size_t n : {0u, 1u, 100u, 239u, 240u, 241u, 243u}) {
        // The lengths cut the request at its joints: 239 loses the last cookie byte, 240 ends
        // before the options, 241 has an option code without a length.
        std::vector<uint8_t> junk(request.begin(), request.begin() + static_cast<long>(n));
        // Applies only to 243, where the message type option would otherwise be whole. Its length
        // byte now claims 200 bytes when one is left.
        if (n > 242) junk[241] = 200;  // option length running past the end
        EXPECT_FALSE(dhcp.Handle(junk.data(), junk.size(), kind).has_value()) << n;
    }
}
