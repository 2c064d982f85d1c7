/*
 * Runs nmcli and reduces its output to one UUID or one setting. The interface functions check the
 * name first, look up nmcli, get the active profile's UUID and, for the DHCP question, read a
 * setting of that profile. A failed step yields an empty string, which the next step takes as its
 * own failure, so an answer comes only when the whole chain worked.
 */
#include "pcnet/network_manager.h"

#include "pcnet/command.h"
#include "pcnet/switch_to_dhcp.h"

namespace qarvel {

std::string UnescapeTerse(std::string_view value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // A backslash goes only before a colon or another backslash; before anything else, or at
        // the end, it stays. So "Lab\:one" becomes "Lab:one".
        if (value[i] == '\\' && i + 1 < value.size() &&
            (value[i + 1] == ':' || value[i + 1] == '\\'))
            ++i;
        out += value[i];
    }
    return out;
}

bool IsProfileUuid(std::string_view text) {
    if (text.size() != 36) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (dash ? c != '-' : !hex) return false;
    }
    return true;
}

std::string ActiveProfile(const std::string& nmcli, const std::string& interface) {
    if (nmcli.empty()) return {};
    std::string output;
    if (RunCommand({nmcli, "-g", "GENERAL.CON-UUID", "device", "show", interface}, kNmcliTimeoutMs,
                   &output) != 0)
        return {};
    // Empty (or "--") when the device has no active connection.
    std::string uuid = output.substr(0, output.find('\n'));
    // The shape test also turns "--" into the empty string callers look for.
    return IsProfileUuid(uuid) ? uuid : std::string();
}

std::string ProfileSetting(const std::string& nmcli, const std::string& uuid, const char* setting) {
    // Checked here too, so that text looking like an option never reaches nmcli's arguments.
    if (!IsProfileUuid(uuid)) return {};
    std::string output;
    if (RunCommand({nmcli, "-g", setting, "connection", "show", "uuid", uuid}, kNmcliTimeoutMs,
                   &output) != 0)
        return {};
    return UnescapeTerse(output.substr(0, output.find('\n')));
}

std::string ActiveProfileUuid(const std::string& interface) {
    if (!IsSafeInterfaceName(interface)) return {};
    return ActiveProfile(FindProgram("nmcli"), interface);
}

std::optional<bool> ProfileUsesDhcp(const std::string& interface) {
    if (!IsSafeInterfaceName(interface)) return std::nullopt;
    const std::string nmcli = FindProgram("nmcli");
    const std::string profile = ActiveProfile(nmcli, interface);
    if (profile.empty()) return std::nullopt;
    const std::string method = ProfileSetting(nmcli, profile, "ipv4.method");
    if (method.empty()) return std::nullopt;
    // Any other method that could be read counts as false, not as unknown.
    return method == "auto";
}

}  // namespace qarvel
