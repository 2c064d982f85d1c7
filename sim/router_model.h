#pragma once
// What the simulated router answers over HTTP, and the state behind it: wireless and WAN
// settings (written by the CGIs, effective after a reboot), login sessions, link state.

#include <map>
#include <set>
#include <string>
#include <string_view>

#include "sim/sim_config.h"

namespace qarvel::sim {

struct HttpReply {
    std::string bytes;
    bool silent = false;    // accept, then never answer
    bool keepOpen = false;  // answer, then do not close
    int delayMs = 0;
    bool reboot = false;  // go down once the reply is out
    std::string refused;  // why a CGI request was refused (status 500); empty when it was not
};

using Params = std::map<std::string, std::string>;

struct WanState {
    std::string type;  // dynamic, static, pppoe, pptp, l2tp, bigpond
    Params fields;     // the parameters of the request that set it
};

struct WirelessState {
    std::string ssid, channel, cskm, key;
};

class RouterModel {
  public:
    explicit RouterModel(const SimConfig& config);

    // request: the raw request head; redirectOnly: it came in on the port that only
    // points at the real web port.
    HttpReply Handle(std::string_view request, const std::string& clientIp, bool redirectOnly);
    // The reboot is over: pending settings take effect and the WAN link is decided anew.
    void CompleteReboot();
    // router.keep: the fields (wireless.ssid, wan.WG, ...) a reboot leaves as they were.
    void KeepOldValues(const WirelessState& wireless, const WanState& wan);

    const WirelessState& Wireless() const { return m_wireless; }
    bool WanLinkUp() const { return m_wanUp; }
    // router.wan_flap: the link drops and comes back on its schedule.
    void SetWanLinkUp(bool up) { m_wanUp = up; }

    static std::string UrlDecode(std::string_view text);
    static Params ParseQuery(std::string_view query);

  private:
    std::string StatusPage(const std::string& rf) const;
    std::string Page(std::string_view path, const Params& q, const std::string& clientIp,
                     bool& reboot);
    bool Authorized(std::string_view request, const std::string& clientIp) const;
    bool WanMatchesIsp(const WanState& wan) const;
    std::string DetectedCode() const;
    // The effective settings, one "name=value" a line, for tests to read back.
    std::string StateReport() const;

    const SimConfig& m_config;
    WirelessState m_wireless, m_pendingWireless;
    WanState m_wan, m_pendingWan;
    bool m_hasPendingWireless = false, m_hasPendingWan = false;
    bool m_wanUp = true;
    bool m_webSilent = false;  // router.after_reboot=web-silent, once restarted
    std::string m_df00;        // prim.htm's DF00 box, as router.df00 spells it
    std::set<std::string> m_sessions;
};

// "user:password" from a request's Basic Authorization header; empty without one.
std::string BasicCredentials(std::string_view request);

std::string HttpResponse(int status, std::string_view reason, std::string_view body,
                         std::string_view extraHeaders = {});

}  // namespace qarvel::sim
