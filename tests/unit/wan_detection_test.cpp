// WAN detection against the simulated router on loopback, with phone books of the test's own:
// the router's word first, then the PC's accounts, and the account's fields filled in.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "router/settings.h"
#include "setup/wan_detection.h"
#include "tests/support/phone_book.h"
#include "tests/support/sim_process.h"

using namespace qarvel;
using qarvel::test::PhoneBookFolder;
using qarvel::test::PppoeProfile;
using qarvel::test::SimProcess;
using qarvel::test::VpnProfile;

namespace {

using Files = std::vector<std::pair<std::string, std::string>>;

// Each row starts its own simulated router and phone book, runs DetectWanType once on a settings
// record pointed at that router, then compares the reported step, the returned text and settled
// flag, and what was written into the record. The rows cover a router that names the type, one
// that leaves it unknown, one whose link is down and one that gives no usable answer.
TEST(WanDetection, RouterFirstThenThePhoneBook) {
    // Shared by several rows; its user name, me@isp, is what the check on pppoeWan looks for when
    // the account is imported.
    const Files pppoe = {{"p.nmconnection", PppoeProfile("ISP", "me@isp")}};
    struct Case {
        const char* name;
        std::vector<std::string> sim;
        Files book;
        // Also decides below whether the PPPoE account counts as imported, since wanType alone is
        // kWanPppoe with and without an import.
        uint32_t text;
        int32_t wanType;
        // False where neither the router nor an account decides; wanType is still expected to be
        // kWanPppoe then.
        bool settled;
    } cases[] = {
        {"dynamic", {"--set", "wan.detected=1"}, pppoe, kDetectedDynamic, kWanDynamic, true},
        {"pppoe, its account imported", {"--set", "wan.detected=2"}, pppoe, kDetectedPppoe,
         kWanPppoe, true},
        {"pppoe without an account", {"--set", "wan.detected=2"}, {}, kDetectedPppoe, kWanPppoe,
         true},
        {"unknown, pptp before l2tp",
         {"--set", "wan.detected=-1"},
         {{"l.nmconnection", VpnProfile("A L2TP", "l2tp")},
          {"p.nmconnection", VpnProfile("B PPTP", "pptp")}},
         kDetectedPptpAccount,
         kWanPptp,
         true},
        {"unknown, l2tp", {"--set", "wan.detected=-1"},
         {{"l.nmconnection", VpnProfile("L", "l2tp")}}, kDetectedL2tpAccount, kWanL2tp, true},
        // With the link up a PPPoE account alone proves nothing: PPPoE is assumed.
        {"unknown, pppoe account", {"--set", "wan.detected=-1"}, pppoe,
         kDetectedUnknownSoPppoe, kWanPppoe, true},
        {"unknown, nothing", {"--set", "wan.detected=-1"}, {}, kDetectedUnknownSoPppoe,
         kWanPppoe, true},
        {"unknown marker", {"--set", "wan.detected=7"}, {}, kDetectedUnknownSoPppoe, kWanPppoe,
         true},
        {"no comment", {"--set", "wan.detected=none"}, pppoe, kDetectUnreadable, kWanPppoe,
         false},
        {"no link, pppoe first",
         {"--set", "wan.link=down"},
         {{"v.nmconnection", VpnProfile("V", "pptp")}, {"p.nmconnection", PppoeProfile("ISP", "me@isp")}},
         kDetectedNoLinkPppoeAccount,
         kWanPppoe,
         true},
        {"no link, pptp", {"--set", "wan.link=down"},
         {{"v.nmconnection", VpnProfile("V", "pptp")}}, kDetectedPptpAccount, kWanPptp, true},
        {"no link, l2tp", {"--set", "wan.link=down"},
         {{"l.nmconnection", VpnProfile("L", "l2tp")}}, kDetectedL2tpAccount, kWanL2tp, true},
        {"no link, nothing", {"--set", "wan.link=down"}, {}, kDetectNoLinkNoAccount, kWanPppoe,
         false},
        {"unreadable", {"--set", "router.fault=500"}, pppoe, kDetectUnreadable, kWanPppoe, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimProcess sim(c.sim);
        // A failed ASSERT leaves the whole test, so the remaining rows do not run either.
        ASSERT_TRUE(sim.ok());
        PhoneBookFolder book(c.book);
        WizardSettings settings = test::SettingsPointedAt(sim);
        settings.wanType = kWanStatic;  // whatever was chosen before is not kept

        std::vector<uint32_t> steps;
        const SequenceHooks hooks = {.step = [&](uint32_t id) { steps.push_back(id); },
                                     .countdown = {},
                                     .ping = {},
                                     .reached = {}};
        const WanDetection found = DetectWanType(settings, book.Source(), hooks);

        // One step is expected on every path, including those that end unsettled.
        EXPECT_EQ(steps, std::vector<uint32_t>{kDetecting});
        EXPECT_EQ(found.text, c.text);
        EXPECT_EQ(found.settled, c.settled);
        // No row expects kWanStatic, so a detection that left the type untouched would fail here.
        EXPECT_EQ(settings.wanType, c.wanType);
        // The account taken is the one whose fields are filled; only the status page is read.
        const bool pppoeImported = c.text == kDetectedNoLinkPppoeAccount ||
                                   (c.text == kDetectedPppoe && !c.book.empty());
        // In "unknown, pppoe account" the book holds me@isp and the type becomes PPPoE, yet the
        // name must stay empty because the text is kDetectedUnknownSoPppoe.
        EXPECT_EQ(settings.pppoeWan.userName.view(), pppoeImported ? "me@isp" : "");
        // With both VPN accounts in the book, PPTP wins although the L2TP file is listed first,
        // and the next check then wants the L2TP name empty.
        EXPECT_EQ(settings.pptpWan.serverName.view(), c.wanType == kWanPptp ? "pptp.example" : "");
        EXPECT_EQ(settings.l2tpWan.userName.view(), c.wanType == kWanL2tp ? "l2tp-user" : "");
        // Holds for the row answering with fault 500 too: a failed read is not tried again.
        EXPECT_EQ(sim.RequestTargets().size(), 1u);
    }
}

}  // namespace
