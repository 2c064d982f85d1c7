// The diagnosis beyond the chain check with the system's side faked: which cause each state of
// the PC and the Internet leads to, what is left not checked, and the path MTU search.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "router/settings.h"
#include "router/validators.h"
#include "setup/diagnosis.h"

using namespace qarvel;

namespace {

// The callback plays a link that passes packets of up to mtu bytes. The search has 221 possible
// results, the 220 sizes from 1280 to 1499 and none at all, so yes-or-no probes need eight steps
// at worst: seven tell apart only 128 results, eight 256.
TEST(Diagnosis, PathMtuSearchFindsTheLargestPacketInEightProbes) {
    for (const int mtu : {1280, 1281, 1400, 1454, 1480, 1492, 1499}) {
        int probes = 0;
        const PathMtu found = SearchPathMtu(1500, [&](int bytes) {
            ++probes;
            return bytes <= mtu;
        });
        EXPECT_EQ(found.largest, mtu);
        EXPECT_EQ(found.probes, probes);
        EXPECT_LE(probes, kMaxMtuProbes) << mtu;
    }
    // Nothing from the smallest size up passes: no size to name.
    EXPECT_EQ(SearchPathMtu(1500, [](int) { return false; }).largest, 0);
}

// A PC on pc0 behind a router whose WAN link is up, and the Internet as each case wants it.
struct World {
    // Equal to the adapter name that DiagnoseIn puts in the settings, so by default the traffic
    // leaves through the adapter under test. Another name, such as vpn0, sends it past that
    // adapter.
    std::string routeInterface = "pc0";
    bool internet = true;         // the chain check's ping
    int pathMtu = 1500;           // the largest packet that passes
    bool pingsAnswer = true;      // the provider's gateway and DNS servers
    bool pcResolverAnswers = true;
    bool routerDnsAnswers = true;
    std::optional<std::string> web = "";  // the web site's redirect host; nullopt: silent
    bool thisModel = false;               // the page at the gateway is this model's
};

// Requests in the order they were made. Only ping, lookUp and fetchWeb write here, so an empty
// list says nothing about the other hooks.
struct Seen {
    std::vector<std::string> asked;  // "ping ADDRESS", "lookup HOST via SERVERS", "fetch ADDRESS"
};

// The hooks hold world and seen by reference, so both must outlive each call through them. A World
// written in place as an argument of DiagnoseIn lives until that whole statement ends, when
// Diagnose has returned. readUpnp is not set here; the test that needs it adds its own.
DiagnosisHooks Fake(const World& world, Seen& seen) {
    return {
        .ping = [&world, &seen](const std::string& address, int) {
            seen.asked.push_back("ping " + address);
            return world.pingsAnswer;
        },
        .route = [&world](const std::string&, RouteChoice& choice) {
            choice.interfaceName = world.routeInterface;
            return true;
        },
        .pcResolvers = [] { return std::vector<std::string>{"192.0.2.9"}; },
        .lookUp = [&world, &seen](const std::string& host, const std::vector<std::string>& servers,
                                  std::string& address) {
            seen.asked.push_back("lookup " + host + (servers.empty() ? " via pc" : " via router"));
            const bool answers = servers.empty() ? world.pcResolverAnswers : world.routerDnsAnswers;
            if (answers) address = "203.0.113.80";
            return answers ? NameLookup::Answered : NameLookup::NoAnswer;
        },
        .adapterMtu = [](const std::string&) { return 1500; },
        .echoWhole = [&world](const std::string&, uint16_t bytes) { return bytes <= world.pathMtu; },
        .fetchWeb = [&world, &seen](const std::string& address) -> std::optional<WebAnswer> {
            seen.asked.push_back("fetch " + address);
            if (!world.web) return std::nullopt;
            return WebAnswer{*world.web, world.thisModel};
        },
        .profileOf = [](const std::string&) { return std::string("5d1c4e2a-0000-4000-8000-000000000001"); },
    };
}

// Starts from a chain check that found the PC and the router fine; only its ping to the Internet
// varies with world. The provider's gateway, the router's DNS server and the PC's resolver have
// different addresses, so an expected argument shows which of them was meant.
Diagnosis DiagnoseIn(const World& world, Seen& seen) {
    WizardSettings settings;
    ResetSettings(settings);
    ParseIpv4("192.168.123.10", settings.pcAddress);
    ParseIpv4("192.168.123.254", settings.pcGateway);
    settings.routerAddress = "192.168.123.254";
    ParseIpv4("192.168.123.254", settings.routerAddressBytes);
    settings.pcAdapterName = "pc0";
    ChainVerdict verdict;
    verdict.pcOk = verdict.routerOk = true;
    verdict.pcTip = kChainPcGood;
    verdict.internetOk = world.internet;
    verdict.wanRead = true;
    verdict.wan.valid = 1;
    verdict.wan.address = "198.51.100.2";
    verdict.wan.gateway = "198.51.100.254";
    verdict.wan.dns1 = "192.0.2.1";
    return Diagnose(settings, verdict, Fake(world, seen));
}

// The names pair with diagnosis.links by index, so they must keep the order of the links, and
// there must be at least kLinkCount of them or the loop reads past the array. A value of nullopt
// means not checked, which is not the same as false.
std::map<std::string, std::optional<bool>> Links(const Diagnosis& diagnosis) {
    const char* names[] = {"pc", "router", "login", "wan", "gateway", "dns", "internet", "web-host"};
    std::map<std::string, std::optional<bool>> links;
    for (std::size_t i = 0; i < kLinkCount; ++i) links[names[i]] = diagnosis.links[i].works;
    return links;
}

}  // namespace

// Each row states only what differs from a working World. Broken link and cause are separate: the
// working VPN has a cause but no broken link. The silent provider fails at DNS too, yet the
// gateway is blamed, as it comes earlier. With pathMtu 1492 a 1500-byte packet is lost and 1492
// passes, so 1492 is named and goes into the command.
TEST(Diagnosis, EachStateLeadsToItsCause) {
    const struct Case {
        const char* name;
        World world;
        std::optional<ChainLink> broken;
        Cause cause;
        std::vector<std::string> arguments;
    } cases[] = {
        {"everything works", {}, std::nullopt, Cause::None, {}},
        {"a VPN loses the traffic", {.routeInterface = "vpn0", .internet = false}, kLinkInternet,
         Cause::OtherInterface, {"vpn0"}},
        // A VPN that works is worth saying: the router's own connection was not tested.
        {"a VPN carries the traffic", {.routeInterface = "vpn0"}, std::nullopt,
         Cause::OtherInterface, {"vpn0"}},
        {"this computer's resolver fails", {.pcResolverAnswers = false}, kLinkDns,
         Cause::PcResolverBroken, {"192.0.2.9", "192.0.2.1"}},
        {"the provider is silent",
         {.pingsAnswer = false, .pcResolverAnswers = false, .routerDnsAnswers = false}, kLinkGateway,
         Cause::GatewaySilent, {"198.51.100.254"}},
        {"a path MTU black hole", {.pathMtu = 1492}, kLinkInternet, Cause::PathMtuBlackHole,
         {"1492", "nmcli connection modify 5d1c4e2a-0000-4000-8000-000000000001 802-3-ethernet.mtu 1492"}},
        // Nothing large or small passes from the smallest size up: no black hole to name.
        {"only tiny packets pass", {.pathMtu = 500}, std::nullopt, Cause::None, {}},
        {"a walled garden", {.web = "pay.provider.example"}, kLinkWebHost, Cause::WebRedirected,
         {"pay.provider.example", "www.example.com"}},
        {"a redirect within the site", {.web = "example.com"}, std::nullopt, Cause::None, {}},
        {"the web site is silent", {.web = std::nullopt}, kLinkWebHost, Cause::WebHostUnreachable,
         {"www.example.com"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Seen seen;
        const Diagnosis diagnosis = DiagnoseIn(c.world, seen);
        EXPECT_EQ(diagnosis.broken, c.broken);
        EXPECT_EQ(diagnosis.cause, c.cause);
        EXPECT_EQ(diagnosis.arguments, c.arguments);
    }
}

// Traffic that leaves by another interface tells nothing about the router's connection, so those
// links must stay nullopt rather than take on the VPN's result.
TEST(Diagnosis, WhatWentThroughAVpnIsNotCheckedOnTheRoutersBehalf) {
    Seen seen;
    const Diagnosis diagnosis = DiagnoseIn({.routeInterface = "vpn0", .internet = false}, seen);
    const auto links = Links(diagnosis);
    EXPECT_EQ(links.at("internet"), false);
    for (const char* unchecked : {"gateway", "dns", "web-host"})
        EXPECT_EQ(links.at(unchecked), std::nullopt) << unchecked;
    // front() on an empty list would be undefined, but GoogleTest evaluates the streamed message
    // only when the check fails, that is when the list has an entry.
    EXPECT_TRUE(seen.asked.empty()) << seen.asked.front();
}

TEST(Diagnosis, TheWebSiteIsOpenedAtTheAddressTheRoutersDnsGaveWhenThePcsFails) {
    Seen seen;
    const Diagnosis diagnosis = DiagnoseIn({.pcResolverAnswers = false}, seen);
    // The exact order matters: the gateway before the DNS server, the PC's resolver before the
    // router's, and the fetch last because it needs the address from the second lookup.
    EXPECT_EQ(seen.asked, (std::vector<std::string>{"ping 198.51.100.254", "ping 192.0.2.1",
                                                    "lookup www.example.com via pc",
                                                    "lookup www.example.com via router",
                                                    "fetch 203.0.113.80"}));
    EXPECT_EQ(Links(diagnosis).at("web-host"), true);
}

// Walks the enum by number, so the causes must be contiguous and CarrierNat must stay the last; a
// cause added after it would not be looked at.
TEST(Diagnosis, EveryCauseHasItsNameTextAndFix) {
    for (int i = static_cast<int>(Cause::NoPcAddress); i <= static_cast<int>(Cause::CarrierNat); ++i) {
        const CauseRow& row = CauseRowOf(static_cast<Cause>(i));
        SCOPED_TRACE(i);
        EXPECT_EQ(row.cause, static_cast<Cause>(i));
        EXPECT_FALSE(row.name.empty());
        EXPECT_FALSE(row.fixName.empty());
        EXPECT_NE(row.text, 0u);
    }
}

// No router of this model answered: what answers at the gateway, and what UPnP tells of it.
TEST(Diagnosis, ARouterOfAnotherMakeIsReadAtTheGateway) {
    const struct Case {
        const char* name;
        bool answers;  // a ping, its web page
        std::optional<UpnpGatewayReading> upnp;
        std::optional<ChainLink> broken;
        Cause cause;
        bool thisModel = false;
    } cases[] = {
        {"UPnP, a public address", true, UpnpGatewayReading{"Connected", "61.60.10.2"}, std::nullopt,
         Cause::OtherMake},
        {"UPnP, a private address", true, UpnpGatewayReading{"Connected", "10.0.0.2"}, std::nullopt,
         Cause::DoubleNat},
        {"UPnP, disconnected", true, UpnpGatewayReading{"Disconnected", ""}, kLinkWan, Cause::WanDown},
        {"no UPnP", true, std::nullopt, std::nullopt, Cause::OtherMake},
        {"nothing at the gateway", false, std::nullopt, kLinkRouter, Cause::RouterNotFound},
        // This model's pages at the gateway: its router, silent to the search.
        {"this model's pages", true, std::nullopt, kLinkRouter, Cause::RouterNotFound, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Seen seen;
        World world;
        world.pingsAnswer = c.answers;
        world.web = c.answers ? std::optional<std::string>("") : std::nullopt;
        world.thisModel = c.thisModel;
        DiagnosisHooks hooks = Fake(world, seen);
        // The reading is filled only when the row has one, and the return value tells which. UPnP
        // must be asked at the PC's gateway.
        hooks.readUpnp = [&c](const std::string& gateway, UpnpGatewayReading& reading) {
            EXPECT_EQ(gateway, "192.168.123.254");
            if (c.upnp) reading = *c.upnp;
            return c.upnp.has_value();
        };
        WizardSettings settings;
        ResetSettings(settings);
        ParseIpv4("192.168.123.100", settings.pcAddress);
        ParseIpv4("192.168.123.254", settings.pcGateway);
        settings.pcAdapterName = "pc0";
        ChainVerdict verdict;
        verdict.pcOk = true;
        verdict.dhcpEnabled = 1;
        verdict.pcTip = kChainPcGood;
        verdict.message = verdict.routerTip = kChainNoRouter;
        const Diagnosis diagnosis = Diagnose(settings, verdict, hooks);
        EXPECT_EQ(diagnosis.broken, c.broken);
        EXPECT_EQ(diagnosis.cause, c.cause);
        // A gateway that answers counts as another make's router unless its page is this model's;
        // then it is the router the search missed, and RouterNotFound stands.
        EXPECT_EQ(diagnosis.other.present, c.answers && !c.thisModel);
        // Nobody logs in to another make.
        EXPECT_EQ(Links(diagnosis).at("login"), std::nullopt);
    }
}
