/*
 * Keeps the table of lab scenarios with the result expected of each, and words a message with its
 * arguments filled in. A test takes a row and can pass its arguments to the wording function to
 * get the sentence to look for in a program's output. The table is fixed, while the wording
 * depends on the language module loaded in the process.
 */
#include "tests/support/chain_faults.h"

#include "platform/language_module.h"

namespace qarvel::test {

std::span<const ChainFault> ChainFaults() {
    // Static because the returned span owns nothing: the rows must outlive the call. A null link
    // goes with exit 0 even where a cause is named, as for double-nat; pc and router give 3, login
    // 4, and the later links 6. Addresses listed in one string are one argument, so dns-silent
    // fills only %1.
    static const std::vector<ChainFault> faults = {
        {"isp-dynamic", nullptr, 0, Cause::None, {}},
        {"no-address", "pc", 3, Cause::NoPcAddress, {}},
        {"fixed-other-subnet", "pc", 3, Cause::OtherSubnet,
         {"10.0.0.10", "192.168.123.254", "10.0.0.1"}},
        {"fixed-other-nodhcp", "pc", 3, Cause::NoDhcpServer,
         {"10.0.0.10", "192.168.123.254", "10.0.0.1"}},
        {"gateway-elsewhere", "pc", 3, Cause::GatewayElsewhere,
         {"192.168.123.10", "192.168.123.254", "192.168.123.1"}},
        {"router-silent", "router", 3, Cause::RouterNotFound, {""}},
        {"login-cgi-custom", "login", 4, Cause::LoginRefused, {"192.168.123.254"}},
        {"wan-down", "wan", 6, Cause::WanDown, {}},
        {"gateway-silent", "gateway", 6, Cause::GatewaySilent, {"198.51.100.253"}},
        {"dns-silent", "dns", 6, Cause::DnsSilent, {"192.0.2.53, 192.0.2.54"}},
        {"pc-resolver-broken", "dns", 6, Cause::PcResolverBroken,
         {"192.0.2.9", "192.0.2.1, 192.0.2.2"}},
        {"internet-silent", "internet", 6, Cause::InternetSilent, {"168.95.1.1"}},
        {"vpn", "internet", 6, Cause::OtherInterface, {"vpn0"}},
        // The kernel's route, not the adapter's settings, tells where the traffic goes.
        {"route-elsewhere", "internet", 6, Cause::GatewayElsewhere,
         {"192.168.123.10", "192.168.123.254", "192.168.123.1"}},
        {"mtu-black-hole", "internet", 6, Cause::PathMtuBlackHole,
         {"1492", "ip link set dev pc0 mtu 1492"}},
        {"web-redirect", "web-host", 6, Cause::WebRedirected,
         {"pay.provider.example", "www.example.com"}},
        {"double-nat", nullptr, 0, Cause::DoubleNat, {"10.0.0.2"}},
        {"cgnat", nullptr, 0, Cause::CarrierNat, {"100.72.14.9"}},
        // No router of this model: the one at the gateway, over UPnP and without.
        {"other-make", nullptr, 0, Cause::OtherMake, {"192.168.123.254"}},
        {"other-make-plain", nullptr, 0, Cause::OtherMake, {"192.168.123.254"}},
        // This model, also speaking UPnP, which gives another external address.
        {"upnp-mismatch", nullptr, 0, Cause::ExternalMismatch, {"198.51.100.2", "61.60.10.2"}},
    };
    return faults;
}

std::string Worded(uint32_t text, const std::vector<std::string>& arguments) {
    // The look-up comes before any loading, so a language the test has already loaded stays in
    // use.
    std::string said;
    // The English module, where nothing loaded one.
    if (!LoadText(text, said) && LoadLanguageModule()) LoadText(text, said);
    return WithArguments(said, arguments);
}

}  // namespace qarvel::test
