/*
 * Answers HTTP requests as a router's web interface and carries its settings across simulated
 * restarts. Handle takes a raw request through the configured faults, the redirect port, the login
 * check and the CGI check, in that order, and only what passes them reaches Page for a body. The
 * CGI branches of Page write m_pendingWan and m_pendingWireless, while the status pages read m_wan
 * and m_wireless, so a saved change does not show until CompleteReboot copies it over.
 * CompleteReboot also puts back the fields listed to be kept and decides from the new WAN settings
 * whether the link is up.
 */
#include "sim/router_model.h"

#include "sim/cgi_forms.h"
#include "sim/wan_types.h"

#include <cctype>
#include <cstring>

namespace qarvel::sim {
namespace {

// Each character adds six bits to buffer, and a byte is taken off the top as soon as eight are
// waiting. "TW" gives 19 and 22, so buffer is 1238 with 12 bits; shifting right by 4 yields 77,
// "M", and 4 bits stay for the next byte. Old bits that overflow the 32-bit buffer have already
// been written out.
std::string Base64Decode(std::string_view in) {
    static const std::string kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    uint32_t buffer = 0;
    int bits = 0;
    for (char c : in) {
        const auto v = kAlphabet.find(c);
        // The "=" padding is not in the alphabet, so it ends the decoding here, as does any other
        // foreign character; what was decoded up to then is returned.
        if (v == std::string::npos) break;
        buffer = (buffer << 6) | static_cast<uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((buffer >> bits) & 0xFF);
        }
    }
    return out;
}

std::string HeaderValue(std::string_view request, std::string_view name) {
    // The search runs on a lowercased copy because header names are case-insensitive. The copy has
    // the same length as the request, so an offset found in it is valid in the original, from
    // which the value is cut with its case intact.
    std::string lower(request);
    for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The leading line break ties the name to the start of a line, so it cannot match inside
    // another header's name or in the request line.
    std::string key = "\r\n" + std::string(name) + ":";
    for (auto& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const auto at = lower.find(key);
    if (at == std::string::npos) return {};
    auto start = at + key.size();
    while (start < request.size() && request[start] == ' ') ++start;
    const auto end = request.find("\r\n", start);
    // If no line break follows, end is npos and the oversized count is clamped by substr, so the
    // value runs to the end of the request.
    return std::string(request.substr(start, end - start));
}

}  // namespace

// extraHeaders is pasted in as it stands, so each header in it must bring its own trailing line
// break. Content-Length is the byte count of body, and the blank line after it closes the head.
std::string HttpResponse(int status, std::string_view reason, std::string_view body,
                         std::string_view extraHeaders) {
    std::string r = "HTTP/1.0 " + std::to_string(status) + " " + std::string(reason) + "\r\n";
    r += "Content-Type: text/html\r\n";
    r += extraHeaders;
    r += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    r += body;
    return r;
}

// m_config is a reference, so config must outlive the model. The wireless settings, WAN type, link
// state and DF00 box are copied here and then change on their own, while the other settings are
// looked up at each use. m_wan.fields starts empty, since no request has set the WAN yet.
RouterModel::RouterModel(const SimConfig& config) : m_config(config) {
    m_wireless = {config.Get("wireless.ssid"), config.Get("wireless.channel"),
                  config.Get("wireless.security"), config.Get("wireless.key")};
    m_wan.type = config.Get("wan.type");
    m_wanUp = config.Get("wan.link") == "up";
    m_df00 = config.Get("router.df00");
}

std::string RouterModel::UrlDecode(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The two hex-digit tests keep std::stoi from throwing. A "%" without two hex digits after
        // it is copied as is, so "%41" becomes "A" but "%4" and "%zz" stay unchanged. A "+" is not
        // turned into a blank.
        if (text[i] == '%' && i + 2 < text.size() &&
            std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Splitting comes before decoding, so an encoded "%26" or "%3D" ends up inside a name or value
// instead of dividing it. A name without "=" gets an empty value, and the last of several equal
// names wins: "a=1&b&a=2" gives a="2" and b="".
Params RouterModel::ParseQuery(std::string_view query) {
    Params params;
    while (!query.empty()) {
        const auto amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        const auto eq = pair.find('=');
        params[UrlDecode(pair.substr(0, eq))] =
            eq == std::string_view::npos ? std::string() : UrlDecode(pair.substr(eq + 1));
        query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
    }
    return params;
}

std::string BasicCredentials(std::string_view request) {
    const std::string value = HeaderValue(request, "Authorization");
    // rfind with position 0 is a prefix test. The scheme must be spelled exactly "Basic " with its
    // blank, whose six characters are then skipped.
    if (value.rfind("Basic ", 0) != 0) return {};
    return Base64Decode(value.substr(6));
}

// With "basic" each request has to carry the credentials itself. With "cgi" the client's address
// must be in m_sessions, which Page fills after a correct password. Any other router.login value
// lets every request through.
bool RouterModel::Authorized(std::string_view request, const std::string& clientIp) const {
    const std::string login = m_config.Get("router.login");
    if (login == "basic")
        return BasicCredentials(request) ==
               m_config.Get("router.basic_user") + ":" + m_config.Get("router.password");
    if (login == "cgi") return m_sessions.count(clientIp) > 0;
    return true;
}

// An explicit wan.detected wins over the code belonging to isp.type; "-1" is the answer when
// isp.type names no known WAN type.
std::string RouterModel::DetectedCode() const {
    const std::string configured = m_config.Get("wan.detected");
    if (!configured.empty()) return configured;
    const SimWanType* isp = SimWanTypeNamed(m_config.Get("isp.type"));
    return isp ? std::string(isp->detected) : "-1";
}

// The link comes up only if the WAN type is the provider's and each account entry of that type
// agrees with its isp.<key> setting. A parameter missing from the request counts as empty, so it
// still matches an empty setting.
bool RouterModel::WanMatchesIsp(const WanState& wan) const {
    const SimWanType* type = SimWanTypeNamed(wan.type);
    if (!type || wan.type != m_config.Get("isp.type")) return false;
    for (const IspMatch& match : type->account) {
        const std::string expected = m_config.Get(std::string("isp.") + match.key);
        // Such an entry is compared only when the configuration gives a value for it; otherwise
        // the request may send anything.
        if (match.onlyIfSet && expected.empty()) continue;
        const auto it = wan.fields.find(match.param);
        if ((it == wan.fields.end() ? std::string() : it->second) != expected) return false;
    }
    return true;
}

void RouterModel::CompleteReboot() {
    // Both copies must be taken before the pending settings are applied, because KeepOldValues
    // restores from them.
    const WirelessState wirelessBefore = m_wireless;
    const WanState wanBefore = m_wan;
    if (m_hasPendingWireless) m_wireless = m_pendingWireless;
    if (m_hasPendingWan) {
        m_wan = m_pendingWan;
        // The kept fields have to be back before WanMatchesIsp runs, so that the link is judged on
        // the settings really in force. With "wan.WG" kept, for example, it is the old WG that
        // gets compared.
        KeepOldValues(wirelessBefore, wanBefore);
        // The box keeps its look (upper or lower case) unless the request set it.
        const auto df00 = m_wan.fields.find("DF00");
        // A router configured without the box stays without it, whatever was sent. Otherwise a
        // DF00 of "o" gives "checked" and any other value sent gives "unchecked".
        if (df00 != m_wan.fields.end() && m_df00 != "absent")
            m_df00 = df00->second == "o" ? "checked" : "unchecked";
        m_wanUp = WanMatchesIsp(m_wan);
    }
    // This call covers a restart with only wireless settings pending, which skips the block above.
    // After a WAN change it restores the same values again, which alters nothing.
    KeepOldValues(wirelessBefore, wanBefore);
    // Dropping the flags is enough: the pending structs keep their old contents, but the next save
    // overwrites every member. Without a pending WAN change the link state is left as it was.
    m_hasPendingWireless = m_hasPendingWan = false;
    if (m_config.Get("router.after_reboot") == "web-silent") m_webSilent = true;
}

void RouterModel::KeepOldValues(const WirelessState& wireless, const WanState& wan) {
    const std::string kept = m_config.Get("router.keep");
    // The view walks over this local string, which therefore has to live until the loop ends.
    // Names are compared exactly and not trimmed, so the list must have no blanks around its
    // commas, as in "wireless.ssid,wan.WG".
    std::string_view keep = kept;
    while (!keep.empty()) {
        const auto comma = keep.find(',');
        const std::string_view name = keep.substr(0, comma);
        keep = comma == std::string_view::npos ? std::string_view() : keep.substr(comma + 1);
        if (name == "wireless.ssid") m_wireless.ssid = wireless.ssid;
        if (name == "wireless.channel") m_wireless.channel = wireless.channel;
        if (name == "wireless.security") m_wireless.cskm = wireless.cskm;
        if (name == "wireless.key") m_wireless.key = wireless.key;
        if (name.rfind("wan.", 0) == 0) {
            const std::string field(name.substr(4));
            const auto old = wan.fields.find(field);
            // A field that did not exist before is removed again, so that its absence is kept too
            // and not replaced by an empty value.
            if (old == wan.fields.end())
                m_wan.fields.erase(field);
            else
                m_wan.fields[field] = old->second;
        }
    }
}

HttpReply RouterModel::Handle(std::string_view request, const std::string& clientIp,
                              bool redirectOnly) {
    HttpReply reply;
    const std::string fault = m_config.Get("router.fault");
    // A web server hung since the restart still lets the tests read its state.
    const bool stateReport = request.rfind("GET /simstate.txt ", 0) == 0;
    // The "silent" fault also swallows the state report; only the hang after a restart lets it
    // through.
    if (fault == "silent" || (m_webSilent && !stateReport)) {
        reply.silent = true;
        return reply;
    }
    // "slow" and "no-close" merely mark the reply and go on to the normal answer, whereas the
    // faults below replace the answer and return.
    if (fault == "slow") reply.delayMs = m_config.GetInt("router.slow_ms");
    if (fault == "no-close") reply.keepOpen = true;
    if (fault == "non-http") {
        reply.bytes = "Hello 200 OK\r\n\r\nnot a web server";
        return reply;
    }
    if (fault == "other-make") {
        // A router of another make: its own login page, none of this model's pages.
        reply.bytes = HttpResponse(200, "OK",
                                   "<html><head><title>Router Login</title></head><body>"
                                   "<form action=\"/login\">Password <input type=\"password\">"
                                   "</form></body></html>");
        return reply;
    }
    if (fault == "401" || fault == "500") {
        const bool is401 = fault == "401";
        reply.bytes = HttpResponse(is401 ? 401 : 500, is401 ? "Unauthorized" : "Server Error",
                                   "<html>error page; see RFC 1945 section 200 of nothing</html>");
        return reply;
    }

    // "GET <target> HTTP/1.0"
    const auto lineEnd = request.find("\r\n");
    const std::string_view line = request.substr(0, lineEnd);
    std::string_view target;
    // Anything but a GET leaves target empty, and an empty path is later treated like "/".
    if (line.rfind("GET ", 0) == 0) {
        target = line.substr(4);
        // The last blank separates the target from the HTTP version; a line without a version is
        // used whole.
        const auto blank = target.rfind(' ');
        target = blank == std::string_view::npos ? target : target.substr(0, blank);
    }
    // This port sends every path to the root of the web port, before login or CGI checks, so a
    // request arriving here changes no settings.
    if (redirectOnly) {
        const std::string location = "http://" + m_config.Get("router.lan_address") + ":" +
                                     m_config.Get("router.web_port") + "/";
        reply.bytes = HttpResponse(301, "Moved Permanently", "<html>moved</html>",
                                   "Location: " + location + "\r\n");
        return reply;
    }
    const auto question = target.find('?');
    const std::string_view path = target.substr(0, question);
    const Params query =
        question == std::string_view::npos ? Params{} : ParseQuery(target.substr(question + 1));

    // The login CGI has to be reachable without a session, since it is what creates one.
    const bool isLogin = path == "/cgi-bin/logi";
    if (!isLogin && !Authorized(request, clientIp)) {
        if (m_config.Get("router.login") == "basic") {
            reply.bytes = HttpResponse(
                401, "Unauthorized", "<html>401 Unauthorized</html>",
                "WWW-Authenticate: Basic realm=\"" + m_config.Get("router.model") + "\"\r\n");
        } else if (path == "/" || path.empty()) {
            reply.bytes = HttpResponse(200, "OK", "<html><body>Please log in.</body></html>");
        } else {
            reply.bytes = HttpResponse(200, "OK", "<script>var s;login=false;</script>");
        }
        return reply;
    }
    // A CGI request that is not written the way the router reads it changes nothing.
    const std::string_view rawQuery =
        question == std::string_view::npos ? std::string_view{} : target.substr(question + 1);
    const Df00Box box = m_df00 == "absent"    ? Df00Box::Absent
                        : m_df00 == "checked" ? Df00Box::Checked
                                              : Df00Box::Clear;
    // The check gets the query still undecoded, because the way it is written matters. It must
    // come before Page, which would otherwise already have stored the pending settings.
    reply.refused = CheckCgiRequest(path, rawQuery, box);
    if (!reply.refused.empty()) {
        reply.bytes = HttpResponse(500, "Server Error", "<html>request refused</html>");
        return reply;
    }
    // Page sets reply.reboot through its reference parameter when a restart is accepted.
    std::string body = Page(path, query, clientIp, reply.reboot);
    // The padding is added before HttpResponse measures the body, so Content-Length includes it.
    if (fault == "oversize") body.append(70000, 'x');
    // An empty body is how Page reports failure: an unknown path, an unknown rf or WAN code, or a
    // refused restart all become a 404.
    reply.bytes = body.empty() ? HttpResponse(404, "Not Found", "<html>not found</html>")
                               : HttpResponse(200, "OK", body);
    return reply;
}

std::string RouterModel::StateReport() const {
    std::string report =
        "wan.type=" + m_wan.type + "\nwan.link=" + (m_wanUp ? "up" : "down") + "\n";
    // The fields come out sorted by name, as the map holds them, whatever their order in the
    // request.
    for (const auto& [name, value] : m_wan.fields) report += "wan." + name + "=" + value + "\n";
    report += "wireless.ssid=" + m_wireless.ssid + "\nwireless.channel=" + m_wireless.channel +
              "\nwireless.security=" + m_wireless.cskm + "\nwireless.key=" + m_wireless.key + "\n";
    return report;
}

// zero.htm: the wireless settings (rf=0010), the WAN link (rf=0004) or its addresses (rf=0020).
std::string RouterModel::StatusPage(const std::string& rf) const {
    if (rf == "0010") {
        std::string page = "SSID=" + m_wireless.ssid + "<BR>\nChannel=" + m_wireless.channel +
                           "<BR>\nCSKM0='" + m_wireless.cskm + "'<BR>\n";
        // Security "0" prints no key line; "1" and the remaining values differ only in the label
        // put before the key.
        if (m_wireless.cskm == "1")
            page += "WEP Key=" + m_wireless.key + "<BR>\n";
        else if (m_wireless.cskm != "0")
            page += "Prechare Key=" + m_wireless.key + "<BR>\n";
        return page;
    }
    if (rf == "0004") {
        if (!m_wanUp) return "<html>WAN status 1,0000<BR></html>";
        const std::string code = DetectedCode();
        // "none": a link whose type the page does not name at all.
        if (code == "none") return "<html>WAN up<BR></html>";
        return "<html><!--(" + code + ")-->WAN up<BR></html>";
    }
    if (rf == "0020") {
        // These zeros are what a WAN that is down reports; the blocks below replace them only
        // while the link is up.
        std::string address = "0.0.0.0", mask = "0.0.0.0", gateway = "0.0.0.0", dns1, dns2;
        if (m_wanUp) {
            address = m_config.Get("wan.address");
            mask = m_config.Get("wan.mask");
            gateway = m_config.Get("wan.gateway");
            dns1 = m_config.Get("wan.dns1");
            dns2 = m_config.Get("wan.dns2");
        }
        if (m_wanUp && m_wan.type == "static") {
            // A static WAN uses the gateway and servers it was given.
            const auto field = [&](const char* name) {
                const auto it = m_wan.fields.find(name);
                return it == m_wan.fields.end() ? std::string() : it->second;
            };
            address = field("WI");
            mask = field("WN");
            gateway = field("WG");
            dns1 = field("ID00");
            dns2 = field("ID01");
        }
        std::string dns = dns1.empty() ? "0.0.0.0" : dns1;
        if (!dns2.empty()) dns += ", " + dns2;
        return "IP Address=" + address + "<BR>\nSubnet Mask=" + mask + "<BR>\nGateway=" + gateway +
               "<BR>\nDomain Name Server=" + dns + "<BR>\n";
    }
    return {};
}

std::string RouterModel::Page(std::string_view path, const Params& q, const std::string& clientIp,
                              bool& reboot) {
    // A missing parameter and an empty one look the same to the code below.
    auto get = [&](const char* name) {
        const auto it = q.find(name);
        return it == q.end() ? std::string() : it->second;
    };
    if (path == "/" || path.empty()) {
        // A router without login, or a session already logged in, shows the open menu.
        return "<html><body>--CAS:8003 " + m_config.Get("router.model") + " menu</body></html>";
    }
    if (path == "/cgi-bin/logi") {
        // A wrong password is still answered with status 200; the failure shows only in the
        // script, and no session is added.
        if (get("PS") != m_config.Get("router.password"))
            return "<html><script>alert('Wrong password');</script></html>";
        m_sessions.insert(clientIp);
        return "<html><body>--CAS:8003 menu</body></html>";
    }
    if (path == "/sysinfo.htm") {
        return "<html>A-String D=" + m_config.Get("router.model") +
               "; C=" + m_config.Get("router.channels") + "; V=1.0;</html>";
    }
    if (path == "/zero.htm") return StatusPage(get("rf"));
    // Only the three spellings tested here draw a checkbox; with "absent" the form comes out
    // without one.
    if (path == "/prim.htm") {
        const std::string& df00 = m_df00;
        std::string page = "<html><form action=/cgi-bin/prim>";
        if (df00 == "checked")
            page += "<INPUT TYPE=checkbox NAME=DF00 VALUE=1 CHECKED>";
        else if (df00 == "lowercase")
            page += "<input type=checkbox name=DF00 value=1 checked>";
        else if (df00 == "unchecked")
            page += "<INPUT TYPE=checkbox NAME=DF00 VALUE=1>";
        return page + "</form></html>";
    }
    if (path == "/cgi-bin/prim") {
        // An unknown Wt code returns before anything is stored, so an earlier pending change
        // survives.
        const SimWanType* type = SimWanTypeOfCode(get("Wt"));
        if (!type) return {};
        m_pendingWan.type = std::string(type->name);
        // The whole query is kept because CompleteReboot later looks up DF00 and the account
        // parameters in it by name. A second save before the restart replaces the first entirely.
        m_pendingWan.fields = q;
        m_hasPendingWan = true;
        return "<html>saved</html>";
    }
    if (path == "/cgi-bin/wlap") {
        m_pendingWireless.ssid = get("ZN");
        m_pendingWireless.channel = get("ZC");
        m_pendingWireless.cskm = get("CS");
        // The key is read from ZO0 when CS is "1" and from PK otherwise, so a key sent under the
        // other name is ignored. Parameters left out of the request are stored as empty, not taken
        // from the current settings.
        m_pendingWireless.key = m_pendingWireless.cskm == "1" ? get("ZO0") : get("PK");
        m_hasPendingWireless = true;
        return "<html>saved</html>";
    }
    if (path == "/cgi-bin/want") return "<html>status</html>";
    if (path == "/cgi-bin/rebo") {
        if (m_config.Get("router.reboot") == "refuse") return {};
        // This only raises the flag; the pending settings wait for the CompleteReboot call.
        reboot = true;
        return "<html>restarting</html>";
    }
    if (path == "/simstate.txt") return StateReport();
    return {};
}

}  // namespace qarvel::sim
