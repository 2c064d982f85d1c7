#include "pcnet/network_manager.h"

#include "pcnet/command.h"
#include "pcnet/switch_to_dhcp.h"

namespace qarvel {

std::string UnescapeTerse(std::string_view value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size() &&
            (value[i + 1] == ':' || value[i + 1] == '\\'))
            ++i;
        out += value[i];
    }
    return out;
}

std::string ActiveProfile(const std::string& nmcli, const std::string& interface) {
    if (nmcli.empty()) return {};
    std::string output;
    if (RunCommand({nmcli, "-t", "-g", "GENERAL.CONNECTION", "device", "show", interface},
                   kNmcliTimeoutMs, &output) != 0)
        return {};
    std::string profile = output.substr(0, output.find('\n'));
    // "--" is nmcli's word for "no connection".
    return profile == "--" ? std::string() : profile;
}

std::string ProfileSetting(const std::string& nmcli, const std::string& profile,
                           const char* setting) {
    std::string output;
    if (RunCommand({nmcli, "-g", setting, "connection", "show", "id", profile}, kNmcliTimeoutMs,
                   &output) != 0)
        return {};
    return UnescapeTerse(output.substr(0, output.find('\n')));
}

std::optional<bool> ProfileUsesDhcp(const std::string& interface) {
    if (!IsSafeInterfaceName(interface)) return std::nullopt;
    const std::string nmcli = FindProgram("nmcli");
    const std::string profile = ActiveProfile(nmcli, interface);
    if (profile.empty()) return std::nullopt;
    const std::string method = ProfileSetting(nmcli, profile, "ipv4.method");
    if (method.empty()) return std::nullopt;
    return method == "auto";
}

}  // namespace qarvel
