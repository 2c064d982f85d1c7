// Work that talks to an untrusted device runs in a child bounded in time, memory and answer;
// what it hands back is read as the look's answer or refused.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "pcnet/bounded_child.h"
#include "pcnet/upnp_gateway.h"
#include "platform/message_pump.h"

using namespace qarvel;

namespace {
int g_pumped = 0;
void CountPump() {
    ++g_pumped;
}
}  // namespace

TEST(BoundedChild, EndsAtTheDeadlineCapsMemoryAndAnswer) {
    using Clock = std::chrono::steady_clock;
    // A deadline no loaded machine reaches where the child answers; a short one where it never
    // does.
    const ChildBounds bounds{.deadlineMs = 10000, .memoryBytes = 16u << 20, .answerBytes = 8};
    ChildBounds soon = bounds;
    soon.deadlineMs = 500;
    EXPECT_EQ(RunBounded([] { return std::string("done"); }, bounds), "done");
    EXPECT_EQ(RunBounded([] { return std::string(100, 'x'); }, bounds), std::string(8, 'x'));

    // A peer that trickles forever: the child ends at the deadline, and the window was served
    // meanwhile.
    SetMessagePumpHook(CountPump);
    g_pumped = 0;
    const auto start = Clock::now();
    EXPECT_FALSE(RunBounded([] { for (;;) pause(); return std::string(); }, soon));
    const auto took = Clock::now() - start;
    SetMessagePumpHook(nullptr);
    EXPECT_GE(took, std::chrono::milliseconds(500));
    EXPECT_LT(took, std::chrono::seconds(10));  // a wide margin: the bound is the deadline
    EXPECT_GT(g_pumped, 0);

    // A description of hundreds of megabytes: the allocation fails in the child, not here.
    EXPECT_FALSE(RunBounded(
        [] {
            std::vector<char> huge(400u << 20, 'x');
            return std::string(huge.data(), 4);
        },
        bounds));
    EXPECT_FALSE(RunBounded([]() -> std::string { throw 1; }, bounds));
}

TEST(UpnpAnswer, OnlyWhatTheLookCanSay) {
    struct Case {
        const char* name;
        std::string answer;
        bool found;
        int waited;
        std::string status, external;
    } cases[] = {
        {"connected", "1000\n1\nConnected\n198.51.100.2", true, 1000, "Connected", "198.51.100.2"},
        {"refused at once", "300\n0", false, 300, "", ""},
        {"no address", "1300\n1\nDisconnected\n", true, 1300, "Disconnected", ""},
        {"not an address", "1000\n1\nConnected\n198.51.100.300", true, 1000, "Connected", ""},
        {"escape in status", "1000\n1\nCon\x1B[2Jnected\n1.2.3.4", true, 1000, "", "1.2.3.4"},
        {"waits not a number", "x\n1\nConnected\n1.2.3.4", false, 0, "", ""},
        {"empty", "", false, 0, "", ""},
        {"too long", "1000\n1\n" + std::string(200, 'C') + "\n1.2.3.4", false, 0, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UpnpGatewayReading reading;
        int waited = -1;
        EXPECT_EQ(ParseUpnpAnswer(c.answer, reading, waited), c.found);
        EXPECT_EQ(waited, c.waited);
        EXPECT_EQ(reading.status, c.status);
        EXPECT_EQ(reading.externalAddress, c.external);
    }
}
