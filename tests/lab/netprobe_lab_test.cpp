// The network helper in the lab, started by a test that runs as root: whatever it starts
// with, it holds no capability once its sockets are open, and it refuses a bad request
// before anything leaves the PC.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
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

// A descriptor the caller leaves open, however high its number, does not reach the helper: it
// keeps nothing beyond its pipe and its own sockets.
TEST(NetProbeHelper, KeepsNoDescriptorOfItsCaller) {
    ASSERT_TRUE(UseScenario("router-silent"));
    rlimit files{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &files), 0);
    const rlimit before = files;
    const int high = static_cast<int>(std::min<rlim_t>(files.rlim_max, 4096) - 1);
    if (high <= 1023) GTEST_SKIP() << "the hard limit of open files leaves no room above 1023";
    files.rlim_cur = static_cast<rlim_t>(high) + 1;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &files), 0);
    const int null = open("/dev/null", O_RDONLY);  // inherited: no close-on-exec
    ASSERT_EQ(dup2(null, high), high);
    close(null);

    NetProbe discover;
    ASSERT_TRUE(discover.Start(DiscoverRequest("pc0")));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // within its 1 s wait
    const std::string fds = "/proc/" + std::to_string(discover.Pid()) + "/fd";
    int kept = 0;
    for (const auto& entry : std::filesystem::directory_iterator(fds)) {
        const int fd = std::stoi(entry.path().filename().string());
        const std::string target = std::filesystem::read_symlink(entry.path()).string();
        EXPECT_TRUE(fd <= 2 || target.rfind("socket:", 0) == 0) << fd << " " << target;
        kept += fd == high;
    }
    EXPECT_EQ(kept, 0);
    EXPECT_EQ(discover.Next(3000).kind, ProbeAnswerKind::Silent);
    close(high);
    setrlimit(RLIMIT_NOFILE, &before);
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
        {"echo 2001:db8::1 1 1000 128 0 18 0", "not a host's IPv4 address"},
        {"echo 60.8.1.7 21 1000 128 0 18 0", "count out of range (1 to 20)"},
        {"echo 60.8.1.7 0 1000 128 0 18 0", "count out of range (1 to 20)"},
        {"echo 60.8.1.7 1 1000 128 0 1472 2", "don't-fragment flag not 0 or 1"},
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
    ASSERT_TRUE(echo.StartWithLine("echo 60.8.1.7 1 1000 128 0 18 0"));
    ASSERT_EQ(echo.Next(3000).kind, ProbeAnswerKind::Ready);
    ASSERT_TRUE(echo.SendLine("echo"));
    EXPECT_EQ(echo.Next(3000).kind, ProbeAnswerKind::Reply);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_GT(InetEchoRequests(), echoesBefore);
    EXPECT_GT(DiscoveryDatagramsSeen(), datagramsBefore);
}

// Behind a WAN link of 1492 bytes whose "fragmentation needed" messages are dropped, the
// helper's echo of 1500 bytes with "don't fragment" vanishes and one of 1492 comes back; without
// the flag the router splits the large one and it comes back too.
TEST(NetProbeHelper, SendsDontFragmentEchoesAsAsked) {
    ASSERT_TRUE(UseScenario("mtu-black-hole"));
    const struct {
        const char* request;
        ProbeAnswerKind answer;
    } cases[] = {
        {"echo 168.95.1.1 1 1000 128 0 1472 1", ProbeAnswerKind::NoReply},
        {"echo 168.95.1.1 1 1000 128 0 1464 1", ProbeAnswerKind::Reply},
        {"echo 168.95.1.1 1 1000 128 0 1472 0", ProbeAnswerKind::Reply},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        NetProbe echo;
        ASSERT_TRUE(echo.StartWithLine(c.request));
        ASSERT_EQ(echo.Next(3000).kind, ProbeAnswerKind::Ready);
        ASSERT_TRUE(echo.SendLine("echo"));
        EXPECT_EQ(echo.Next(3000).kind, c.answer);
    }
}

// A helper that is not there, or that ends without a word, is a failed request, not a hang.
TEST(NetProbeHelper, AMissingHelperIsAFailureAtOnce) {
    NetProbe probe;
    const auto start = std::chrono::steady_clock::now();
    probe.Start(CheckRequest(), "/nonexistent/qarvel-netprobe");
    EXPECT_EQ(probe.Next(3000).kind, ProbeAnswerKind::Invalid);
    // At once, not after the 3 s the answer is waited for.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2500));
}

int main(int argc, char** argv) {
    RequireLab();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
