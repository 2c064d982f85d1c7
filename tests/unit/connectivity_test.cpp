// The guided path's connectivity check against the simulated router on loopback: the PC's
// side (its address, the permission, the discovery, the DHCP probe and the switch) comes from
// the test's own fakes, so every branch that needs no broadcast runs without root.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "router/settings.h"
#include "router/validators.h"
#include "setup/connectivity.h"
#include "tests/support/sim_process.h"

using namespace qarvel;
using qarvel::test::SimProcess;

namespace {

// In network byte order, as the PC's adapters report it.
uint32_t Address(const char* text) {
    uint8_t bytes[4] = {};
    ParseIpv4(text, bytes);
    uint32_t address = 0;
    std::memcpy(&address, bytes, 4);
    return address;
}

// The PC's side as a test wants it, and what the check asked of it.
struct FakePc {
    // The defaults describe a PC that passes: the "automatic address" row overrides nothing and
    // expects Passed. A case therefore names only what differs.
    bool hasAddress = true;
    // 1 is an automatic address and 0 a fixed one. Only the rows with 0 get as far as looking for
    // a DHCP server.
    uint8_t dhcp = 1;
    const char* address = "127.0.0.5";
    const char* gateway = "127.0.0.1";
    bool permitted = true;
    bool routerAnswers = true;
    // Kept apart from dhcpServer because a probe that cannot run and a probe that nobody answers
    // end with different texts.
    bool probeRuns = true;
    uint8_t dhcpServer = 1;
    SwitchResult switchResult = SwitchResult::Switched;
    std::vector<uint32_t> steps = {};
    int switches = 0;

    // The hooks capture this object by pointer, so it must stay alive and in place while they are
    // in use. What they record is read from it after the call.
    ConnectivityHooks Hooks(uint16_t webPort) {
        return {.step = [this](uint32_t text) { steps.push_back(text); },
                .readPcAddress =
                    [this](PcAddressReading& pc) {
                        // Leaves the reading untouched, which is why the adapter name is expected
                        // to stay empty in that case.
                        if (!hasAddress) return false;
                        pc = {dhcp, Address(address), Address(gateway), "eth9"};
                        return true;
                    },
                .search = {.mayUseNetwork = [this] { return permitted; },
                           .discover =
                               [this](uint8_t found[4], const std::string& adapter) {
                                   // The adapter name must be the one that readPcAddress reported,
                                   // which shows that it is carried from one hook to the next.
                                   EXPECT_EQ(adapter, "eth9");
                                   const uint8_t loopback[4] = {127, 0, 0, 1};
                                   // Filled in even when the router does not answer, so the "no
                                   // router" row passes only if the return value decides.
                                   std::copy(loopback, loopback + 4, found);
                                   return routerAnswers;
                               },
                           .webPort = webPort},
                .probeDhcp =
                    [this](uint8_t& answered, const std::string&) {
                        // Also written when the probe fails. In "probe cannot run" it still says
                        // 1, yet the expected outcome is Stopped and not OfferDhcp, so the return
                        // value has to be looked at first.
                        answered = dhcpServer;
                        return probeRuns;
                    },
                .switchToDhcp =
                    [this](const std::string& adapter) {
                        EXPECT_EQ(adapter, "eth9");
                        ++switches;
                        // A failed switch leaves the PC without an address, so any later reading
                        // through this fake fails as well.
                        hasAddress = switchResult == SwitchResult::Switched;
                        return switchResult;
                    }};
    }
};

WizardSettings Fresh() {
    WizardSettings settings;
    ResetSettings(settings);
    return settings;
}

using Steps = std::vector<uint32_t>;

}  // namespace

TEST(Connectivity, WhereTheCheckStops) {
    struct Case {
        const char* name;
        FakePc pc;
        ConnectivityOutcome outcome;
        // 0 means no text. That goes with Passed, but also with the stop when the probe cannot
        // run.
        uint32_t text;
        Steps steps;
    } cases[] = {
        {"no PC address", {.hasAddress = false}, ConnectivityOutcome::Stopped, kNoPcAddress,
         {kReadingPcAddress}},
        {"not permitted", {.permitted = false}, ConnectivityOutcome::Stopped,
         kNoNetworkPermission, {kReadingPcAddress}},
        {"no router", {.routerAnswers = false}, ConnectivityOutcome::Stopped, kRouterNotFound,
         {kReadingPcAddress, kLookingForRouter}},
        // A fixed address outside the router's network: a DHCP server is looked for.
        {"other subnet, offer", {.dhcp = 0, .address = "10.1.1.5", .gateway = "10.1.1.1"},
         ConnectivityOutcome::OfferDhcp, kOfferDhcp,
         {kReadingPcAddress, kLookingForRouter, kLookingForDhcp}},
        {"other subnet, no DHCP server",
         {.dhcp = 0, .address = "10.1.1.5", .gateway = "10.1.1.1", .dhcpServer = 0},
         ConnectivityOutcome::Stopped, kNoDhcpServer,
         {kReadingPcAddress, kLookingForRouter, kLookingForDhcp}},
        {"other subnet, probe cannot run",
         {.dhcp = 0, .address = "10.1.1.5", .gateway = "10.1.1.1", .probeRuns = false},
         ConnectivityOutcome::Stopped, 0, {kReadingPcAddress, kLookingForRouter, kLookingForDhcp}},
        // A fixed address in the router's /24 must have the router as its gateway.
        {"same subnet, other gateway", {.dhcp = 0, .address = "127.0.0.5", .gateway = "127.0.0.9"},
         ConnectivityOutcome::OfferDhcp, kOfferDhcp,
         {kReadingPcAddress, kLookingForRouter, kLookingForDhcp}},
        {"same subnet, router as gateway", {.dhcp = 0}, ConnectivityOutcome::Passed, 0,
         {kReadingPcAddress, kLookingForRouter, kLoggingIn}},
        {"automatic address", {}, ConnectivityOutcome::Passed, 0,
         {kReadingPcAddress, kLookingForRouter, kLoggingIn}},
    };
    // One simulator serves all the rows, since they differ only on the PC's side.
    SimProcess sim;
    ASSERT_TRUE(sim.ok());
    // Not const, because the hooks write the steps into the row's own FakePc.
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        WizardSettings settings = Fresh();
        const ConnectivityResult result =
            CheckConnectivity(settings, "", c.pc.Hooks(static_cast<uint16_t>(sim.httpPort())));
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_EQ(result.text, c.text);
        // Compares the whole sequence, so a step that is missing, extra or out of order fails the
        // row.
        EXPECT_EQ(c.pc.steps, c.steps);
        // The name is stored once the address is read, even if the check then stops for lack of
        // permission.
        EXPECT_EQ(settings.pcAdapterName.view(), c.pc.hasAddress ? "eth9" : "");
        // Discovery alone is enough for the router's address and port to be stored, so this also
        // holds for rows that end in OfferDhcp or Stopped.
        if (c.pc.permitted && c.pc.hasAddress && c.pc.routerAnswers) {
            EXPECT_EQ(settings.routerAddress.view(), "127.0.0.1");
            EXPECT_EQ(settings.routerPort, sim.httpPort());
        }
    }
}

TEST(Connectivity, StoredLoginThenTheTypedPassword) {
    struct Case {
        const char* name;
        std::vector<std::string> sim;
        // Empty when the user has typed nothing.
        std::string typed;
        ConnectivityOutcome outcome;
        const char* user;
        // What the settings hold afterwards. A typed password stays there even when the router
        // refuses it, as the "typed wrong" row shows.
        const char* password;
        uint8_t needsAuth;
    } cases[] = {
        {"factory password", {}, "", ConnectivityOutcome::Passed, "admin", "qtrvw", 0},
        {"another password, none typed",
         {"--set", "router.login=cgi", "--set", "router.password=MyRouter1"}, "",
         ConnectivityOutcome::AskPassword, "admin", "", 0},
        {"another password, typed",
         {"--set", "router.login=cgi", "--set", "router.password=MyRouter1"}, "MyRouter1",
         ConnectivityOutcome::Passed, "admin", "MyRouter1", 0},
        {"another password, typed wrong",
         {"--set", "router.login=cgi", "--set", "router.password=MyRouter1"}, "MyRouter2",
         ConnectivityOutcome::AskPassword, "admin", "MyRouter2", 0},
        // Basic authentication: the typed text is the user name, with no password.
        {"basic, typed",
         {"--set", "router.login=basic", "--set", "router.basic_user=MyRouter1", "--set",
          "router.password="},
         "MyRouter1", ConnectivityOutcome::Passed, "MyRouter1", "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Started anew for each row, because the login options are given to the simulator as
        // arguments.
        SimProcess sim(c.sim);
        ASSERT_TRUE(sim.ok());
        // The default PC gets through every network step, so the login alone decides the outcome.
        FakePc pc;
        WizardSettings settings = Fresh();
        const ConnectivityResult result =
            CheckConnectivity(settings, c.typed, pc.Hooks(static_cast<uint16_t>(sim.httpPort())));
        EXPECT_EQ(result.outcome, c.outcome);
        // Every row here that does not pass is a refused login, so one text covers them all.
        EXPECT_EQ(result.text, c.outcome == ConnectivityOutcome::Passed ? 0u : kLoginRefused);
        EXPECT_EQ(settings.loginUser.view(), c.user);
        EXPECT_EQ(settings.loginPassword.view(), c.password);
        EXPECT_EQ(settings.routerNeedsAuth, c.needsAuth);
    }
}

TEST(Connectivity, SwitchToAutomaticAddressing) {
    struct Case {
        const char* name;
        SwitchResult switchResult;
        ConnectivityOutcome outcome;
        uint32_t text;
    } cases[] = {
        {"switched", SwitchResult::Switched, ConnectivityOutcome::Passed, 0},
        {"no lease", SwitchResult::NoLease, ConnectivityOutcome::Stopped, kSwitchNoLease},
        {"no NetworkManager", SwitchResult::NetworkManagerNotRunning,
         ConnectivityOutcome::Stopped, kSwitchNoNetworkManager},
        {"not authorised", SwitchResult::NotAuthorised, ConnectivityOutcome::Stopped,
         kSwitchNotAuthorised},
        {"profile unchangeable", SwitchResult::ProfileUnchangeable, ConnectivityOutcome::Stopped,
         kSwitchProfileUnchangeable},
        {"refused", SwitchResult::Refused, ConnectivityOutcome::Stopped, kSwitchRefused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePc pc{.switchResult = c.switchResult};
        WizardSettings settings = Fresh();
        // SwitchToAutomaticAddressing takes the adapter from the settings, and the switchToDhcp
        // hook expects "eth9". Fresh settings have no name.
        settings.pcAdapterName = "eth9";
        // No simulator runs in this test, so Passed has to come from the switch and the new
        // address reading, without a login.
        const ConnectivityResult result = SwitchToAutomaticAddressing(settings, pc.Hooks(80));
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_EQ(result.text, c.text);
        // Exactly one attempt, whether it succeeds or fails.
        EXPECT_EQ(pc.switches, 1);
    }
    // Switched, but no address came: said so.
    FakePc pc;
    ConnectivityHooks hooks = pc.Hooks(80);
    // Replaced by hand because the fake cannot produce this mix: its successful switch sets
    // hasAddress back to true.
    hooks.readPcAddress = [](PcAddressReading&) { return false; };
    WizardSettings settings = Fresh();
    settings.pcAdapterName = "eth9";
    const ConnectivityResult result = SwitchToAutomaticAddressing(settings, hooks);
    EXPECT_EQ(result.outcome, ConnectivityOutcome::Stopped);
    EXPECT_EQ(result.text, kNoPcAddress);
}
