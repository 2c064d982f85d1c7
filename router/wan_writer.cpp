/*
 * Turns the settings of one WAN type into a single query and sends it to the router. Each type has
 * a row in kWanRequests, from which ComposePath joins the fixed base, the DF00 flag and the
 * URL-encoded fields. For rows marked probe, WriteWanSettings first reads prim.htm and passes it
 * through ReadDf00Flag, so that the query repeats the state the router shows. BuildWanRequest
 * composes the same path from a flag in hand, without any network traffic.
 */
#include "router/wan_writer.h"

#include "router/http_client.h"
#include "router/router_request.h"
#include "router/settings.h"
#include "router/validators.h"

namespace qarvel {
namespace {

// One query parameter: its name and where its value comes from. Every value is URL-encoded,
// so that no text typed into a field can add a parameter (a valid address comes out as it
// went in).
struct WanField {
    std::string_view name;
    // The view may point into the settings passed in, so they must outlive its use. The functions
    // capture nothing and so convert to plain pointers, which lets the table be constexpr.
    std::string_view (*value)(const WizardSettings&);
};

struct WanRequest {
    int32_t wanType;
    std::string_view base;  // path and fixed codes, before the DF00 flag
    bool probe;             // read prim.htm and carry its DF00 flag
    WanField fields[7];
    // Entries from fieldCount on have null function pointers, so the count must match the fields
    // filled in.
    std::size_t fieldCount;
};

std::string_view None(const WizardSettings&) {
    return {};
}

// The member is a template argument because the lambdas could not capture it and still become
// plain function pointers.
template <TunnelWanSettings WizardSettings::*Tunnel>
constexpr WanRequest TunnelRequest(int32_t wanType, std::string_view base) {
    return {wanType,
            base,
            true,
            {{"WI", [](const WizardSettings& s) { return (s.*Tunnel).ipAddress.view(); }},
             {"WN", [](const WizardSettings& s) { return (s.*Tunnel).subnetMask.view(); }},
             {"WG", [](const WizardSettings& s) { return (s.*Tunnel).gateway.view(); }},
             {"DI0", [](const WizardSettings& s) { return (s.*Tunnel).serverName.view(); }},
             {"IU0", [](const WizardSettings& s) { return (s.*Tunnel).userName.view(); }},
             {"IW0", [](const WizardSettings& s) { return (s.*Tunnel).password.view(); }}},
            6};
}

// Parameters go out in the order of a row. The dynamic row must stay first, as RequestFor falls
// back to it.
constexpr WanRequest kWanRequests[] = {
    {kWanDynamic, "/cgi-bin/prim?rc=@&rf=0008&rd=zero&Wt=0100&lf=0037&ai=0", true, {}, 0},
    {kWanStatic,
     "/cgi-bin/prim?rc=@&rf=0008&rd=zero&Wt=0000&lf=003F&ai=0",
     false,
     {{"WI", [](const WizardSettings& s) { return s.staticWan.ipAddress.view(); }},
      {"WN", [](const WizardSettings& s) { return s.staticWan.subnetMask.view(); }},
      {"WG", [](const WizardSettings& s) { return s.staticWan.gateway.view(); }},
      {"ID00", [](const WizardSettings& s) { return s.staticWan.dns1.view(); }},
      {"ID01", [](const WizardSettings& s) { return s.staticWan.dns2.view(); }}},
     5},
    // PPPoE names its type after the flag and always sends both DNS fields empty.
    {kWanPppoe,
     "/cgi-bin/prim?rc=@&rf=0008&rd=zero&lf=0037&ai=0",
     true,
     {{"Wt", [](const WizardSettings&) { return std::string_view("0200"); }},
      {"IU0", [](const WizardSettings& s) { return s.pppoeWan.userName.view(); }},
      {"IW0", [](const WizardSettings& s) { return s.pppoeWan.password.view(); }},
      {"IT0", [](const WizardSettings& s) { return s.pppoeWan.serviceName.view(); }},
      {"ID00", None},
      {"ID01", None}},
     6},
    TunnelRequest<&WizardSettings::pptpWan>(
        kWanPptp, "/cgi-bin/prim?rc=@&rf=1000&rd=zero&Wt=0300&lf=0037&ai=0"),
    TunnelRequest<&WizardSettings::l2tpWan>(
        kWanL2tp, "/cgi-bin/prim?rc=@&rf=4000&rd=zero&Wt=0700&lf=0037&ai=0"),
    {kWanBigPond,
     "/cgi-bin/prim?rc=@&rf=2000&rd=zero&Wt=0101&lf=0037&ai=0",
     false,
     {{"IU0", [](const WizardSettings& s) { return s.bigPondWan.userName.view(); }},
      {"IW0", [](const WizardSettings& s) { return s.bigPondWan.password.view(); }},
      {"IT0", [](const WizardSettings& s) { return s.bigPondWan.serviceName.view(); }}},
     3},
};

const WanRequest& RequestFor(int32_t wanType) {
    for (const auto& request : kWanRequests)
        if (request.wanType == wanType) return request;
    return kWanRequests[0];  // no WAN page chose a type: dynamic IP
}

std::string ComposePath(const WizardSettings& settings, const WanRequest& request,
                        const Df00Flag& flag) {
    std::string path(request.base);
    // Both tests are needed: BuildWanRequest takes a flag from its caller even for a type that
    // does not carry it. A flag the page lacked is left out altogether.
    if (request.probe && flag.found) path += flag.checked ? "&DF00=o" : "&DF00=x";
    for (std::size_t i = 0; i < request.fieldCount; ++i) {
        const WanField& field = request.fields[i];
        const std::string_view value = field.value(settings);
        // An empty value still sends its name, as in &ID00= for PPPoE.
        path.append("&").append(field.name).append("=");
        path += UrlEncode(value);
    }
    return path;
}

bool SendWanRequest(const WizardSettings& settings, const WanRequest& request) {
    const RouterAccess router = AccessOf(settings);
    Df00Flag flag;
    if (request.probe) {
        std::string primPage;
        // Without the page the flag's state is unknown, so nothing is written. A page that simply
        // lacks the flag does not stop the write.
        if (!RouterGet(router, "/prim.htm", primPage)) return false;
        flag = ReadDf00Flag(primPage);
    }
    return RouterGetDiscard(router, ComposePath(settings, request, flag));
}

}  // namespace

Df00Flag ReadDf00Flag(std::string_view primPage) {
    Df00Flag flag;
    const std::size_t name = FindNoCase(primPage, "NAME=DF00");
    if (name == std::string_view::npos) return flag;
    const std::size_t tagRest = name + std::string_view("NAME=DF00").size();
    // Only the rest of this tag is searched, so a CHECKED in a later tag does not count. A tag cut
    // off before its closing bracket is treated as not found.
    const std::size_t close = primPage.find('>', tagRest);
    if (close == std::string_view::npos) return flag;
    flag.found = true;
    flag.checked =
        primPage.substr(tagRest, close - tagRest).find("CHECKED") != std::string_view::npos;
    return flag;
}

std::string BuildWanRequest(const WizardSettings& settings, int32_t wanType, const Df00Flag& flag) {
    return ComposePath(settings, RequestFor(wanType), flag);
}

bool WriteWanSettings(const WizardSettings& settings, int32_t wanType) {
    return SendWanRequest(settings, RequestFor(wanType));
}

}  // namespace qarvel
