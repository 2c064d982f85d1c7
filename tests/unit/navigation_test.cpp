// The navigation table: where a page leads where that depends on the record (the wireless
// pages switched off, the WAN type) or on what the page reports.

#include <gtest/gtest.h>

#include <optional>

#include "program/navigation.h"
#include "router/settings.h"

using namespace qarvel;
using M = PageMove;
using O = PageOutcome;
using P = PageId;

// Each row pairs a settings record with one move and outcome, and names the page that must follow.
// From DetectWan, Next with Done gives Store for kWanDynamic, PPPoEWan for kWanPppoe and
// SelectEthernetWan for kWanNone, while ChooseTypeMyself gives SelectEthernetWan even with
// kWanPppoe set.
TEST(Navigation, WhereEachMoveLeads) {
    struct Case {
        const char* name;
        // With 0, Connectivity leads past WLan to DetectWan, and ReSetting from Store returns to
        // Connectivity instead of WLan.
        uint8_t wirelessPages;
        int32_t wanType;
        PageId from;
        PageMove move;
        PageOutcome outcome;
        // nullopt means the table has no route, as for Next on Finish or an outcome WLan does not
        // handle.
        std::optional<PageId> to;
    } cases[] = {
        {"welcome", 1, kWanNone, P::Welcome, M::Next, O::Done, P::SetupType},
        {"guided", 1, kWanNone, P::SetupType, M::Choice, O::GuidedSetup, P::Connectivity},
        {"advanced", 1, kWanNone, P::SetupType, M::Choice, O::AdvancedMode, P::Advanced},
        {"connected", 1, kWanNone, P::Connectivity, M::Next, O::Done, P::WLan},
        {"connected, no wireless pages", 0, kWanNone, P::Connectivity, M::Next, O::Done,
         P::DetectWan},
        {"detected dynamic", 1, kWanDynamic, P::DetectWan, M::Next, O::Done, P::Store},
        {"detected pppoe", 1, kWanPppoe, P::DetectWan, M::Next, O::Done, P::PPPoEWan},
        {"detected l2tp", 1, kWanL2tp, P::DetectWan, M::Next, O::Done, P::L2TPWan},
        {"no type", 1, kWanNone, P::DetectWan, M::Next, O::Done, P::SelectEthernetWan},
        {"choose myself", 1, kWanPppoe, P::DetectWan, M::Next, O::ChooseTypeMyself,
         P::SelectEthernetWan},
        {"type chosen", 1, kWanBigPond, P::SelectEthernetWan, M::Choice, O::Done, P::BigPondWan},
        {"static stored", 1, kWanStatic, P::StaticWan, M::Next, O::Done, P::Store},
        {"back from pptp", 1, kWanPptp, P::PPTPWan, M::Back, O::Done, P::SelectEthernetWan},
        {"re-setting", 1, kWanStatic, P::Store, M::Choice, O::ReSetting, P::WLan},
        {"re-setting, no wireless pages", 0, kWanStatic, P::Store, M::Choice, O::ReSetting,
         P::Connectivity},
        {"tested", 1, kWanStatic, P::TestWan, M::Next, O::Done, P::Finish},
        {"back from the test", 1, kWanStatic, P::TestWan, M::Back, O::Done, P::DetectWan},
        {"finish: no route", 1, kWanStatic, P::Finish, M::Next, O::Done, std::nullopt},
        {"an outcome the page has no route for", 1, kWanStatic, P::WLan, M::Next,
         O::ChooseTypeMyself, std::nullopt},
    };
    for (const Case& c : cases) {
        // Names the row in a failure message, since all rows share the one check below.
        SCOPED_TRACE(c.name);
        WizardSettings settings;
        // The reset comes before the two assignments so that it cannot undo them, and no row
        // inherits values from the one before.
        ResetSettings(settings);
        settings.wirelessPagesEnabled = c.wirelessPages;
        settings.wanType = c.wanType;
        // An empty optional equals only another empty one, so a page returned where no route is
        // expected fails too.
        EXPECT_EQ(NextPage(settings, c.from, c.move, c.outcome), c.to);
    }
}
