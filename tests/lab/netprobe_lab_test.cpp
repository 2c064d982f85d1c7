// The network helper in the lab, started by a test that runs as root: whatever it starts
// with, it holds no capability once its sockets are open, and it refuses a bad request
// before anything leaves the PC.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "pcnet/net_probe.h"
#include "tests/support/lab.h"

using namespace qarvel;
using namespace qarvel::test;

namespace {

// The capability sets of a process as /proc shows them (CapInh, CapPrm, CapEff, CapAmb).
std::map<std::string, std::string> CapabilitiesOf(pid_t pid) {
    std::map<std::string, std::string> sets;
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        for (const char* name : {"CapInh", "CapPrm", "CapEff", "CapAmb"}) {
            const std::string prefix = std::string(name) + ":\t";
            if (line.rfind(prefix, 0) == 0) sets[name] = line.substr(prefix.size());
        }
    }
    return sets;
}

void ExpectNoCapability(pid_t pid) {
    const auto sets = CapabilitiesOf(pid);
    ASSERT_EQ(sets.size(), 4u) << "no status for " << pid;
    for (const auto& [name, value] : sets) EXPECT_EQ(value, "0000000000000000") << name;
}

long DiscoveryDatagramsSeen() {
    std::istringstream log(LabLog());
    long count = 0;
    for (std::string line; std::getline(log, line);) count += line.rfind("UDP\t", 0) == 0;
    return count;
}

}  // namespace

// Root starts the helper with every capability. While it waits for the router's answer and
// between two echo requests, it holds none, and its sockets still work.
TEST(NetProbeHelper, HoldsNoCapabilityWhileItSendsAndReceives) {
    ASSERT_TRUE(UseScenario("router-silent"));
    NetProbe discover;
    ASSERT_TRUE(discover.Start(DiscoverRequest("pc0")));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // within its 1 s wait
    ExpectNoCapability(discover.Pid());
    EXPECT_EQ(discover.Next(3000).kind, ProbeAnswerKind::Silent);

    ASSERT_TRUE(UseScenario("dhcp-open"));
    NetProbe echo;
    ASSERT_TRUE(echo.Start(EchoRequest("192.168.123.254", 2)));
    ASSERT_EQ(echo.Next(3000).kind, ProbeAnswerKind::Ready);
    ExpectNoCapability(echo.Pid());
    ASSERT_TRUE(echo.SendLine("echo"));
    EXPECT_EQ(echo.Next(3000).kind, ProbeAnswerKind::Reply);
    ExpectNoCapability(echo.Pid());
}

// A request for an adapter that does not exist, an address that is not IPv4, a count out of
// range: refused in words, and nothing reaches the router or the Internet. The same requests
// done right are seen, so the counters would tell.
TEST(NetProbeHelper, RefusesABadRequestBeforeSendingAnything) {
    ASSERT_TRUE(UseScenario("dhcp-open"));
    const long echoesBefore = InetEchoRequests();
    const long datagramsBefore = DiscoveryDatagramsSeen();
    ASSERT_GE(echoesBefore, 0);
    const struct {
        const char* request;
        const char* why;
    } cases[] = {
        {"discover eth9", "no such adapter"},
        {"dhcp-probe wlan7", "no such adapter"},
        {"discover pc0/../lo", "not an adapter name"},
        {"echo 2001:db8::1 1 1000 128 0 18", "not a host's IPv4 address"},
        {"echo 60.8.1.7 21 1000 128 0 18", "count out of range (1 to 20)"},
        {"echo 60.8.1.7 0 1000 128 0 18", "count out of range (1 to 20)"},
        {"send 255.255.255.255 67 anything", "unknown request"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        NetProbe probe;
        ASSERT_TRUE(probe.StartWithLine(c.request));
        const ProbeAnswer answer = probe.Next(3000);
        EXPECT_EQ(answer.kind, ProbeAnswerKind::Refused);
        EXPECT_EQ(answer.why, c.why);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(InetEchoRequests(), echoesBefore);
    EXPECT_EQ(DiscoveryDatagramsSeen(), datagramsBefore) << LabLog();

    NetProbe discover;
    ASSERT_TRUE(discover.StartWithLine("discover pc0"));
    EXPECT_EQ(discover.Next(3000).kind, ProbeAnswerKind::Found);
    NetProbe echo;
    ASSERT_TRUE(echo.StartWithLine("echo 60.8.1.7 1 1000 128 0 18"));
    ASSERT_EQ(echo.Next(3000).kind, ProbeAnswerKind::Ready);
    ASSERT_TRUE(echo.SendLine("echo"));
    EXPECT_EQ(echo.Next(3000).kind, ProbeAnswerKind::Reply);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_GT(InetEchoRequests(), echoesBefore);
    EXPECT_GT(DiscoveryDatagramsSeen(), datagramsBefore);
}

// A helper that is not there, or that ends without a word, is a failed request, not a hang.
TEST(NetProbeHelper, AMissingHelperIsAFailureAtOnce) {
    NetProbe probe;
    const auto start = std::chrono::steady_clock::now();
    probe.Start(CheckRequest(), "/nonexistent/qarvel-netprobe");
    EXPECT_EQ(probe.Next(3000).kind, ProbeAnswerKind::Invalid);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

int main(int argc, char** argv) {
    RequireLab();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
