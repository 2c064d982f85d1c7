// The store sequence and the WAN test against the simulated router on loopback; the pings
// are answered from a table of the test's own, so the sequences' choices can be followed.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "router/settings.h"
#include "setup/store_sequence.h"
#include "setup/wan_test.h"
#include "tests/support/sim_process.h"

using namespace qarvel;
using qarvel::test::SimProcess;
using Strings = std::vector<std::string>;

namespace {

// What a sequence reported and asked for.
struct Trace {
    std::vector<uint32_t> steps;
    std::vector<int> countdown;
    Strings pings;                        // "address/tries"
    std::map<std::string, bool> answers;  // addresses that answer; a missing one does not

    // The hooks capture this object by its address, so the trace must stay in place and outlive
    // the sequence that uses them.
    SequenceHooks Hooks() {
        return {.step = [this](uint32_t id) { steps.push_back(id); },
                .countdown =
                    [this](uint32_t id, int seconds) {
                        // Seconds are counted down for the restart alone; a countdown under any
                        // other step fails here.
                        EXPECT_EQ(id, kStoreRebooting);
                        countdown.push_back(seconds);
                    },
                .ping =
                    [this](const std::string& address, int tries) {
                        // Noted before the answer is looked up, so pings to silent addresses are
                        // in the list too.
                        pings.push_back(address + "/" + std::to_string(tries));
                        // The count is tested first because at() throws for an address that is not
                        // in the table.
                        return answers.count(address) && answers.at(address);
                    },
                .reached = {}};
    }
};


// The request targets without their queries ("/cgi-bin/prim").
Strings Paths(const SimProcess& sim) {
    Strings paths;
    // A target without a query stays whole: find then returns npos, and substr takes everything up
    // to the end.
    for (const auto& target : sim.RequestTargets())
        paths.push_back(target.substr(0, target.find('?')));
    return paths;
}

}  // namespace

TEST(StoreSequence, WritesWhatIsChosenRebootsAndWaits) {
    struct Case {
        const char* name;
        // The page flag and the store flag for wireless are separate: a write needs both, while
        // the reboot looks at the store flags alone.
        uint8_t wirelessPages, storeWireless, storeWan;
        // The order is part of the check: wireless before WAN, then the status command, then the
        // reboot. The status command goes out even when nothing is stored. The /zero.htm reads
        // after the reboot are the read-back, two when both parts were written, one for WAN alone
        // and none when nothing was written.
        Strings paths;
        // The writing step appears once for each part that is written, so twice in the first case.
        // Comparing follows a reboot, even one with nothing to read back.
        std::vector<uint32_t> steps;
    } cases[] = {
        {"both",
         1,
         1,
         1,
         {"/cgi-bin/wlap", "/prim.htm", "/cgi-bin/prim", "/cgi-bin/want", "/cgi-bin/rebo",
          "/zero.htm", "/zero.htm"},
         {kStoreCheckingRouter, kStoreWriting, kStoreWriting, kStoreRebooting,
          kStoreCheckingRouter, kStoreComparing}},
        {"wireless kept",
         1,
         0,
         1,
         {"/prim.htm", "/cgi-bin/prim", "/cgi-bin/want", "/cgi-bin/rebo", "/zero.htm"},
         {kStoreCheckingRouter, kStoreWriting, kStoreRebooting, kStoreCheckingRouter,
          kStoreComparing}},
        // Without the wireless pages nothing is written there, but the flag still reboots.
        {"no wireless pages",
         0,
         1,
         0,
         {"/cgi-bin/want", "/cgi-bin/rebo"},
         {kStoreCheckingRouter, kStoreRebooting, kStoreCheckingRouter, kStoreComparing}},
        {"nothing to store",
         1,
         0,
         0,
         {"/cgi-bin/want"},
         {kStoreCheckingRouter, kStoreCheckingRouter}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The simulated restart takes one second, well within the 2000 ms that the sequence is
        // told to wait below.
        SimProcess sim({"--set", "router.reboot_seconds=1"});
        ASSERT_TRUE(sim.ok());
        WizardSettings settings = test::SettingsPointedAt(sim);
        settings.wirelessPagesEnabled = c.wirelessPages;
        settings.storeWireless = c.storeWireless;
        settings.storeWan = c.storeWan;
        settings.wireless.channel = "Auto";
        Trace trace;
        trace.answers["127.0.0.1"] = true;

        EXPECT_EQ(RunStoreSequence(settings, trace.Hooks(), 2000), kSequencePassed);
        EXPECT_EQ(Paths(sim), c.paths);
        EXPECT_EQ(trace.steps, c.steps);
        // One ping before the work and one after it, each with four tries. The second takes place
        // even when nothing was stored and no reboot happened.
        EXPECT_EQ(trace.pings, Strings({"127.0.0.1/4", "127.0.0.1/4"}));
        const bool rebooted = c.storeWireless || c.storeWan;
        // Ends the test on a mismatch, since front() and back() below must not be called on an
        // empty list.
        ASSERT_EQ(trace.countdown.empty(), !rebooted);
        if (rebooted) {
            // From the whole wait down to 0, a tenth of a second apart.
            EXPECT_EQ(trace.countdown.front(), 2);
            EXPECT_EQ(trace.countdown.back(), 0);
            // 2000 ms in steps of 100 ms would give about twenty calls; the lower bound leaves
            // room for a busy machine.
            EXPECT_GE(trace.countdown.size(), 15u);
        }
        // The wireless writer spells "Auto" as the router does.
        EXPECT_EQ(settings.wireless.channel.view(),
                  c.storeWireless && c.wirelessPages ? "0" : "Auto");
    }
}

// After the restart the router is read back, every field written: a field it kept fails the
// store with the field and both values; a field its pages do not show is "not checked", which
// confirms nothing while the WAN link is down; pages that cannot be read confirm nothing.
TEST(StoreSequence, ReadsBackEveryFieldWritten) {
    struct Case {
        const char* name;
        // Bare settings; the loop puts "--set" in front of each and adds them after the common
        // ones, so a case can replace a common value.
        Strings sim;
        int32_t wanType;
        uint32_t result;
        // The first field that differs, as "field written read"; empty when none does.
        std::string differs;
        Strings unchecked;  // the fields the router's pages do not show
        // Tells apart the two ways to end unconfirmed: the link is down with fields left
        // unchecked, or the pages could not be read at all. It is None for a passed store and also
        // for one that failed on a difference.
        NotConfirmedReason why;
    } cases[] = {
        {"channel kept", {"router.keep=wireless.channel"}, kWanStatic, kStoreNotHeld,
         "wireless.channel 6 11", {}, NotConfirmedReason::None},
        {"network name kept", {"router.keep=wireless.ssid"}, kWanStatic, kStoreNotHeld,
         "wireless.ssid Qarvel Home default", {}, NotConfirmedReason::None},
        {"key kept", {"router.keep=wireless.key"}, kWanStatic, kStoreNotHeld,
         "wireless.key a pass phrase ", {}, NotConfirmedReason::None},
        {"static DNS server kept", {"router.keep=wan.ID00"}, kWanStatic, kStoreNotHeld,
         "wan.dns1 192.0.2.1 0.0.0.0", {}, NotConfirmedReason::None},
        {"everything taken", {}, kWanStatic, kSequencePassed, "", {}, NotConfirmedReason::None},
        {"PPPoE up: the account is not shown", {"isp.type=pppoe", "isp.user=alice", "isp.password=pw"},
         kWanPppoe, kSequencePassed, "", {"wan.user", "wan.password", "wan.service"},
         NotConfirmedReason::None},
        {"PPPoE down: the account may be why", {"isp.type=pppoe", "isp.user=alice", "isp.password=other"},
         kWanPppoe, kStoreNotConfirmed, "", {"wan.type", "wan.user", "wan.password", "wan.service"},
         NotConfirmedReason::LinkDownUnchecked},
        {"static down: its addresses are shown only while up", {"isp.gateway=198.51.100.1"}, kWanStatic,
         kStoreNotConfirmed, "", {"wan.address", "wan.mask", "wan.gateway", "wan.dns1", "wan.dns2"},
         NotConfirmedReason::LinkDownUnchecked},
        {"web server silent after the restart", {"router.after_reboot=web-silent"}, kWanStatic,
         kStoreNotConfirmed, "", {}, NotConfirmedReason::PagesUnreadable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Strings args = {"--set", "router.reboot_seconds=1", "--set", "isp.type=static", "--set",
                        "isp.address=198.51.100.2", "--set", "isp.gateway=198.51.100.254"};
        for (const std::string& setting : c.sim) args.insert(args.end(), {"--set", setting});
        SimProcess sim(args);
        ASSERT_TRUE(sim.ok());
        WizardSettings settings = test::SettingsPointedAt(sim);
        settings.wirelessPagesEnabled = settings.storeWireless = settings.storeWan = 1;
        // Name, channel and key differ from what the router starts with, so a value it kept shows
        // up as a difference: 6 is written, 11 is read, and the result is "wireless.channel 6 11".
        settings.wireless.ssid = "Qarvel Home";
        settings.wireless.channel = "6";
        settings.wireless.security = kSecurityWpa2Psk;
        settings.wireless.key = "a pass phrase";
        SetWanType(settings, c.wanType);
        // Address and gateway equal the common provider arguments, and the PPPoE account below
        // equals that of the PPPoE-up case. The link is up unless a case changes the provider's
        // side.
        settings.staticWan.ipAddress = "198.51.100.2";
        settings.staticWan.subnetMask = "255.255.255.0";
        settings.staticWan.gateway = "198.51.100.254";
        settings.staticWan.dns1 = "192.0.2.1";
        settings.pppoeWan.userName = "alice";
        settings.pppoeWan.password = "pw";
        Trace trace;
        trace.answers["127.0.0.1"] = true;
        ReadBack readBack;
        EXPECT_EQ(RunStoreSequence(settings, trace.Hooks(), 1500, &readBack), c.result);
        const FieldReading* differs = readBack.FirstDifference();
        // The pointer is null when no field differs. The value read is dereferenced without a test
        // because a difference can only be found in a field that was read. A key read back empty
        // leaves the trailing blank seen in the table.
        EXPECT_EQ(differs ? differs->field + " " + differs->written + " " + *differs->read : "", c.differs);
        Strings unchecked;
        // The list keeps the order in which the sequence recorded the fields, and the expected
        // names rely on it.
        for (const FieldReading& field : readBack.fields)
            if (!field.Checked()) unchecked.push_back(field.field);
        EXPECT_EQ(unchecked, c.unchecked);
        EXPECT_EQ(readBack.WhyNotConfirmed(), c.why);
        // With unreadable pages nothing promises that the list has entries, and front() below
        // needs at least one.
        if (c.why != NotConfirmedReason::PagesUnreadable) {
            // Every field written was compared or named, the key as a secret.
            Strings names;
            for (const FieldReading& field : readBack.fields) names.push_back(field.field);
            EXPECT_EQ(names.front(), "wireless.ssid");
            EXPECT_NE(std::find(names.begin(), names.end(), "wireless.key"), names.end());
        }
    }
}

TEST(StoreSequence, EachFailureStopsWithItsText) {
    struct Case {
        const char* name;
        Strings sim;
        // With 0 the first check already fails and nothing is sent. With 1 the check before the
        // writes passes and the one after the reboot fails. With 9 the pings do not run out.
        int answeringPings;  // how many router pings answer before it falls silent
        uint32_t result;
        // The list ends at the request that failed: a refused wireless write means that the WAN
        // part is not even probed.
        Strings paths;
    } cases[] = {
        {"router silent", {}, 0, kStoreNoRouter, {}},
        {"write refused", {"--set", "router.fault=500"}, 9, kStoreWriteFailed, {"/cgi-bin/wlap"}},
        {"reboot refused",
         {"--set", "router.reboot=refuse"},
         9,
         kStoreRebootRefused,
         {"/cgi-bin/wlap", "/prim.htm", "/cgi-bin/prim", "/cgi-bin/want", "/cgi-bin/rebo"}},
        {"not back after the reboot",
         {"--set", "router.reboot=stay-down"},
         1,
         kStoreNoRouter,
         {"/cgi-bin/wlap", "/prim.htm", "/cgi-bin/prim", "/cgi-bin/want", "/cgi-bin/rebo"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Unlike the test above, the cases here hold complete arguments, "--set" included.
        SimProcess sim(c.sim);
        ASSERT_TRUE(sim.ok());
        WizardSettings settings = test::SettingsPointedAt(sim);
        settings.wirelessPagesEnabled = settings.storeWireless = settings.storeWan = 1;
        Trace trace;
        int left = c.answeringPings;
        SequenceHooks hooks = trace.Hooks();
        // Replaces the table of answers with a counter, while steps and countdown still go to the
        // trace. The value is tested before it is lowered, so a count of 1 answers once.
        hooks.ping = [&](const std::string&, int) { return left-- > 0; };

        EXPECT_EQ(RunStoreSequence(settings, hooks, 1000), c.result);
        EXPECT_EQ(Paths(sim), c.paths);
        // Only a reboot the router took is waited for.
        EXPECT_EQ(trace.countdown.empty(), c.result != kStoreNoRouter || c.answeringPings == 0);
    }
}

TEST(WanTest, FollowsTheChainUntilSomethingIsSilent) {
    // These are the addresses the simulated router reports; the gateway and name servers to ping
    // are known to the sequence only from that page.
    const std::string gateway = "198.51.100.254", dns1 = "192.0.2.1", dns2 = "192.0.2.2";
    // The link state, then the addresses: whole targets, so that the two reads are told apart.
    const std::string link = "/zero.htm?rc=&rf=0004", addresses = "/zero.htm?rc=&rf=0020";
    struct Case {
        const char* name;
        Strings sim;
        Strings silent;  // addresses that do not answer
        uint32_t result;
        Strings pings;
        // The link is read before the addresses, and a link that is down ends the test there. A
        // status page that cannot be read has the same result as a link that is down.
        Strings targets;
    } cases[] = {
        {"all answer",
         {},
         {},
         kSequencePassed,
         {"127.0.0.1/4", "60.8.1.7/2", gateway + "/4", dns1 + "/4"},
         {link, addresses}},
        {"outside address silent: no matter",
         {},
         {"60.8.1.7"},
         kSequencePassed,
         {"127.0.0.1/4", "60.8.1.7/2", gateway + "/4", dns1 + "/4"},
         {link, addresses}},
        {"router silent", {}, {"127.0.0.1"}, kTestNoRouter, {"127.0.0.1/4"}, {}},
        {"link down: nothing more",
         {"--set", "wan.link=down"},
         {},
         kTestLinkDown,
         {"127.0.0.1/4"},
         {link}},
        {"status unreadable",
         {"--set", "router.fault=500"},
         {},
         kTestLinkDown,
         {"127.0.0.1/4"},
         {link}},
        {"gateway silent",
         {},
         {gateway},
         kTestGatewaySilent,
         {"127.0.0.1/4", "60.8.1.7/2", gateway + "/4"},
         {link, addresses}},
        {"first DNS silent, second answers",
         {},
         {dns1},
         kSequencePassed,
         {"127.0.0.1/4", "60.8.1.7/2", gateway + "/4", dns1 + "/4", dns2 + "/4"},
         {link, addresses}},
        {"both DNS silent",
         {},
         {dns1, dns2},
         kTestDnsSilent,
         {"127.0.0.1/4", "60.8.1.7/2", gateway + "/4", dns1 + "/4", dns2 + "/4"},
         {link, addresses}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimProcess sim(c.sim);
        ASSERT_TRUE(sim.ok());
        const WizardSettings settings = test::SettingsPointedAt(sim);
        Trace trace;
        for (const auto& address :
             {"127.0.0.1", "60.8.1.7", gateway.c_str(), dns1.c_str(), dns2.c_str()})
            trace.answers[address] = true;
        // Runs after the loop that lets every address answer, so the silent ones override it.
        for (const auto& address : c.silent) trace.answers[address] = false;

        // A text the router would not report, so the check for a passed run shows that the
        // sequence really filled it in.
        std::string wanAddress = "unread";
        EXPECT_EQ(RunWanTest(settings, trace.Hooks(), &wanAddress), c.result);
        EXPECT_EQ(trace.pings, c.pings);
        // The router's own address, read with the gateway and the servers.
        if (c.result == kSequencePassed) {
            // Looked at only after a pass, because a run that stops early may not have got as far
            // as the addresses.
            EXPECT_EQ(wanAddress, "198.51.100.2");
        }
        EXPECT_EQ(sim.RequestTargets(), c.targets);
        EXPECT_EQ(trace.steps.front(), kTestPingingRouter);
        if (c.result == kSequencePassed) {
            // A pass ends at the name servers whether the first or the second one answered.
            EXPECT_EQ(trace.steps.back(), kTestPingingDns);
        }
    }
}

// A link without addresses is read twenty times, half a second apart, before it fails.
TEST(WanTest, AddressesThatNeverComeFailAfterTwentyReads) {
    SimProcess sim({"--set", "wan.gateway=0.0.0.0"});
    ASSERT_TRUE(sim.ok());
    const WizardSettings settings = test::SettingsPointedAt(sim);
    Trace trace;
    trace.answers["127.0.0.1"] = true;
    // The pauses are real, so this test takes about ten seconds. The address argument is left out,
    // as a caller that does not want it may do.
    EXPECT_EQ(RunWanTest(settings, trace.Hooks()), kTestNoAddresses);
    const Strings paths = Paths(sim);
    // One read of the link state and then the address reads, 21 requests in all when kAddressReads
    // is twenty.
    EXPECT_EQ(paths.size(), 1u + kAddressReads);
    // The run ends in the reading step, so neither the gateway nor a name server was tried without
    // an address.
    EXPECT_EQ(trace.steps.back(), kTestReadingAddresses);
}
