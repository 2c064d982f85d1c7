/*
 * Holds the simulator's settings as text under dotted names such as "wireless.ssid". The
 * constructor fills in every allowed name with a default, and Set accepts only names already
 * there, so a misspelled setting is reported rather than ignored. MergeFile reads a file into
 * MergeIni, which turns each line into an assignment for Set; later assignments replace earlier
 * ones. The getters convert the text on each call.
 */
#include "sim/sim_config.h"

#include <fstream>
#include <sstream>

#include "sim/wan_types.h"

namespace qarvel::sim {
namespace {

// Text made only of blanks returns early, since there is no first character to cut from. Removing
// "\r" lets files with Windows line endings work.
std::string Trim(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    return std::string(s.substr(first, s.find_last_not_of(" \t\r") - first + 1));
}

// Defaults: a router at 192.168.123.254 that needs no login, with a dynamic-IP WAN that is up.
const std::map<std::string, std::string> kDefaults = {
    {"router.lan_address", "192.168.123.254"},
    {"router.lan_interface", ""},
    {"router.http_port", "80"},
    {"router.web_port", ""},  // empty: the pages are served on http_port
    {"router.login", "open"},
    {"router.password", "qtrvw"},
    {"router.basic_user", "admin"},
    {"router.model", "QV-KXT410"},
    {"router.channels", "1FFF"},
    {"router.reboot_seconds", "8"},
    {"router.reboot", "restart"},
    {"router.after_reboot", "answer"},
    {"router.df00", "checked"},
    {"router.fault", "none"},
    {"router.slow_ms", "3000"},
    {"router.discovery", "answer"},
    {"router.keep", ""},
    {"router.log", ""},
    {"router.wan_flap", ""},
    {"wireless.ssid", "default"},
    {"wireless.channel", "11"},
    {"wireless.security", "0"},
    {"wireless.key", ""},
    {"wan.type", "dynamic"},
    {"wan.link", "up"},
    {"wan.detected", ""},
    {"wan.address", "198.51.100.2"},
    {"wan.mask", "255.255.255.0"},
    {"wan.gateway", "198.51.100.254"},
    {"wan.dns1", "192.0.2.1"},
    {"wan.dns2", "192.0.2.2"},
    {"isp.type", "dynamic"},  // and an empty isp.<key> for every key a WAN type's account reads
    {"dhcp.enabled", "yes"},
    {"dhcp.acknowledge", "yes"},
    {"dhcp.pool_start", "192.168.123.100"},
    {"dhcp.pool_size", "50"},
    {"dhcp.mask", "255.255.255.0"},
    {"dhcp.dns", "192.0.2.1"},
    {"dhcp.lease_seconds", "3600"},
};

}  // namespace

SimConfig::SimConfig() : m_values(kDefaults) {
    // emplace leaves an existing entry alone, so a key shared by several WAN types is added once
    // and a default set above is not overwritten.
    for (const SimWanType& type : SimWanTypes())
        for (const IspMatch& match : type.account) m_values.emplace(std::string("isp.") + match.key, "");
}

bool SimConfig::Set(std::string_view assignment, std::string& error) {
    const auto eq = assignment.find('=');
    const std::string key = Trim(assignment.substr(0, eq));
    // Without "=" the whole text becomes the key, so the error message quotes all of it.
    if (eq == std::string_view::npos || !m_values.count(key)) {
        error = "unknown setting '" + key + "'";
        return false;
    }
    // Only the first "=" divides, so a value may contain more: "wireless.key=a=b" stores "a=b".
    m_values[key] = Trim(assignment.substr(eq + 1));
    return true;
}

// Reading stops at the first bad line, but the settings from the lines before it stay in effect.
bool SimConfig::MergeIni(std::string_view text, std::string& error) {
    std::string section;
    int lineNumber = 0;
    std::istringstream in{std::string(text)};
    for (std::string raw; std::getline(in, raw);) {
        ++lineNumber;
        const std::string line = Trim(raw);
        // A comment must begin its line; "#" or ";" after a value belongs to the value.
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        if (line.front() == '[' && line.back() == ']') {
            section = Trim(line.substr(1, line.size() - 2));
            continue;
        }
        // Under "[wireless]" the line "ssid = lab" becomes "wireless.ssid = lab". A setting before
        // the first section gets a name starting with a dot, which Set rejects.
        if (!Set(section + "." + line, error)) {
            error = "line " + std::to_string(lineNumber) + ": " + error;
            return false;
        }
    }
    return true;
}

bool SimConfig::MergeFile(const std::string& path, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    std::ostringstream text;
    // An empty file puts nothing into text, so it merges no settings and counts as success.
    text << in.rdbuf();
    return MergeIni(text.str(), error);
}

// An unknown key gives the same empty string as a setting left empty.
std::string SimConfig::Get(const std::string& key) const {
    const auto it = m_values.find(key);
    return it == m_values.end() ? std::string() : it->second;
}

// std::stoi throws on empty, non-numeric or out-of-range text, and each case gives 0. Digits
// followed by other text still count, so "8s" gives 8.
int SimConfig::GetInt(const std::string& key) const {
    try {
        return std::stoi(Get(key));
    } catch (...) {
        return 0;
    }
}

// The comparison is case-sensitive, so "Yes" is false, like any other word not listed.
bool SimConfig::GetBool(const std::string& key) const {
    const std::string v = Get(key);
    return v == "yes" || v == "true" || v == "1" || v == "on";
}

}  // namespace qarvel::sim
