// qarvel-cli status: what the router holds, read as the wizard's pages read it.

#include "cli/commands.h"

#include "cli/cli_texts.h"
#include "router/outside_text.h"
#include "router/status_readers.h"
#include "setup/diagnosis.h"
#include "setup/wan_types.h"
#include "setup/wifi_code.h"
#include "setup/wireless_check.h"

namespace qarvel::cli {

namespace {

// The DNS servers the router has, none, one or two.
Json DnsJson(const WanAddresses& addresses) {
    return DnsServers(addresses);
}

}  // namespace

// Once connected, only an unreadable link state ends the command in failure; addresses or a
// wireless status that cannot be read show up as null or empty values in a finished outcome. The
// link state comes first because the WAN type and the addresses are reported only when the link is
// up.
Outcome RunStatus(CommandContext& context) {
    WizardSettings settings = FreshSettings(context.options);
    Json data = Json::object();
    if (auto failed = Connect(context, settings, data)) {
        // No router of this model: one of another make at the gateway says what it can.
        if (failed->failure != "router-not-found") return *failed;
        const OtherRouter other =
            ReadOtherRouter(settings, PcDiagnosis(context.hooks.step, context.hooks.ping));
        if (!other.present) return *failed;
        // Connect's failure is rewritten in place, so whatever else it carries still reaches the
        // caller, while problem is emptied.
        failed->failure = "router-of-another-make";
        const CauseRow& cause = CauseRowOf(Cause::OtherMake);
        failed->message = cause.text;
        failed->advice = cause.fix;
        failed->arguments = {other.address};
        failed->problem = {};
        TellOtherRouter(*failed, other);
        if (other.upnp) {
            // An empty status gives null rather than "down", so an unknown link is not reported as
            // a lost one.
            const Json link = other.wan.status.empty() ? Json(nullptr)
                                                       : Json(other.wan.Connected() ? "up" : "down");
            failed->data["wan"] = {{"link", link}, {"address", TextOrNull(other.wan.externalAddress)}};
            TellAddressKind(*failed, other.wan.externalAddress);
        }
        return *failed;
    }

    Step(context, kReadingStatus);
    const RouterAccess access = AccessOf(settings);
    uint8_t linkUp = 0;
    int32_t detected = kWanNone;
    if (!ReadWanLinkState(access, linkUp, detected)) return Failed(kCliStatusUnreadable, data);
    const WanTypeRow* type = linkUp ? WanTypeOf(detected) : nullptr;
    Json wan = {{"link", linkUp ? "up" : "down"},
                {"type", type ? Json(std::string(type->name)) : Json(nullptr)}};
    WanAddresses addresses;
    // The link is tested as well as the reading, so addresses read while it is down are left out.
    // Both branches fill the same four keys, with dns an empty array rather than null in the
    // second.
    if (ReadWanAddresses(access, addresses) && linkUp) {
        wan["address"] = TextOrNull(addresses.address.view());
        wan["mask"] = TextOrNull(addresses.mask.view());
        wan["gateway"] = TextOrNull(addresses.gateway.view());
        wan["dns"] = DnsJson(addresses);
    } else {
        for (const char* name : {"address", "mask", "gateway"}) wan[name] = nullptr;
        wan["dns"] = Json::array();
    }
    data["wan"] = std::move(wan);

    WirelessStatus status;
    int32_t security = -1;
    std::string code;
    if (ReadWirelessStatus(access, status, security)) {
        const std::string_view encoding = RouterEncodingOf(settings);
        Json wireless = {{"ssid", DecodeRouterText(status.ssid.view(), encoding)},
                         {"channel", ChannelOf(status.channel.view())},
                         {"security", SecurityJson(security)}};
        if (context.options.showSecrets)
            wireless["key"] = DecodeRouterText(status.key.view(), encoding);
        data["wireless"] = std::move(wireless);
        if (context.options.qr && !context.options.json) {
            // The code is built from the name and key as read, while the JSON above holds them
            // decoded.
            WirelessSettings joined;
            joined.ssid = status.ssid.view();
            joined.security = security;
            joined.key = status.key.view();
            code = QrCodeForTerminal(MakeQrCode(WifiJoinText(joined)));
        }
    } else {
        data["wireless"] = nullptr;
    }
    Outcome outcome = Done(std::move(data));
    // This follows Done because it works on the outcome. With the link down it passes empty text,
    // even if ReadWanAddresses filled the address, in keeping with the null reported above.
    TellAddressKind(outcome, linkUp ? addresses.address.str() : std::string());
    outcome.terminalCode = std::move(code);
    return outcome;
}

}  // namespace qarvel::cli
