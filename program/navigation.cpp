/*
 * Looks up the next page in a constant table keyed by the page being left, the move and the
 * reported outcome. A matching row supplies a function that works out the destination from the
 * settings passed in, so a route can depend on the wireless switch or the WAN type at that moment.
 * Nothing is remembered between calls.
 */
#include "program/navigation.h"

#include "router/settings.h"
#include "setup/wan_types.h"

namespace qarvel {
namespace {

using M = PageMove;
using O = PageOutcome;
using P = PageId;

// The pages the routes start from: one page, or every WAN settings page.
template <PageId Page>
bool Is(PageId page) {
    return page == Page;
}
bool IsWanSettingsPage(PageId page) {
    return WanTypeOnPage(page) != nullptr;
}

// Where a route leads, from the settings record.
template <PageId Page>
PageId To(const WizardSettings&) {
    return Page;
}
// The wireless page, on the path only when the settings enable it.
PageId WirelessOr(const WizardSettings& s, PageId without) {
    return s.wirelessPagesEnabled ? P::WLan : without;
}
PageId AfterConnectivity(const WizardSettings& s) {
    return WirelessOr(s, P::DetectWan);
}
// Going through the settings again skips the connectivity page when the wireless page is enabled,
// and starts at it otherwise.
PageId ReSetting(const WizardSettings& s) {
    return WirelessOr(s, P::Connectivity);
}
// The chosen or detected WAN type's settings page (the store page for dynamic IP).
PageId TypePage(const WizardSettings& s) {
    const WanTypeRow* type = WanTypeOf(s.wanType);
    // A WAN type the table does not know leads to the page where it is chosen by hand.
    return type ? type->page : P::SelectEthernetWan;
}

// Both ends are plain function pointers: from can match a group of pages with one row, and to can
// compute its answer. Is and To wrap a fixed page in that form.
struct Route {
    bool (*from)(PageId);
    PageMove move;
    PageOutcome outcome;
    PageId (*to)(const WizardSettings&);
};

// The outcome separates rows with the same page and move: Next on DetectWan goes to the type's
// page for Done, but to SelectEthernetWan for ChooseTypeMyself.
constexpr Route kRoutes[] = {
    {Is<P::Welcome>, M::Next, O::Done, To<P::SetupType>},
    {Is<P::SetupType>, M::Choice, O::GuidedSetup, To<P::Connectivity>},
    {Is<P::SetupType>, M::Choice, O::AdvancedMode, To<P::Advanced>},
    {Is<P::Advanced>, M::Back, O::Done, To<P::SetupType>},
    {Is<P::Connectivity>, M::Next, O::Done, AfterConnectivity},
    {Is<P::Connectivity>, M::Back, O::Done, To<P::SetupType>},
    {Is<P::WLan>, M::Next, O::Done, To<P::DetectWan>},
    {Is<P::WLan>, M::Back, O::Done, To<P::SetupType>},
    {Is<P::DetectWan>, M::Next, O::Done, TypePage},
    {Is<P::DetectWan>, M::Next, O::ChooseTypeMyself, To<P::SelectEthernetWan>},
    {Is<P::DetectWan>, M::Back, O::Done, To<P::WLan>},
    {Is<P::SelectEthernetWan>, M::Choice, O::Done, TypePage},
    {Is<P::SelectEthernetWan>, M::Back, O::Done, To<P::WLan>},
    {IsWanSettingsPage, M::Next, O::Done, To<P::Store>},
    {IsWanSettingsPage, M::Back, O::Done, To<P::SelectEthernetWan>},
    {Is<P::Store>, M::Next, O::Done, To<P::TestWan>},
    {Is<P::Store>, M::Back, O::Done, To<P::SelectEthernetWan>},
    {Is<P::Store>, M::Choice, O::ReSetting, ReSetting},
    {Is<P::TestWan>, M::Next, O::Done, To<P::Finish>},
    {Is<P::TestWan>, M::Back, O::Done, To<P::DetectWan>},
};

}  // namespace

std::optional<PageId> NextPage(const WizardSettings& settings, PageId from, PageMove move,
                               PageOutcome outcome) {
    // The first row that matches all three wins, so order matters if a new row overlaps an
    // existing one.
    for (const Route& route : kRoutes)
        if (route.from(from) && route.move == move && route.outcome == outcome)
            return route.to(settings);
    return std::nullopt;
}

}  // namespace qarvel
