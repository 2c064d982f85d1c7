#pragma once
// NetworkManager, asked through nmcli (always with an argument vector, never a shell): which
// profile is active on an interface and what its settings say.

#include <optional>
#include <string>
#include <string_view>

namespace qarvel {

// How long a query of NetworkManager may take.
inline constexpr int kNmcliTimeoutMs = 5000;

// A value of nmcli's terse output with its "\:" and "\\" escapes undone.
std::string UnescapeTerse(std::string_view value);
// The UUID of the NetworkManager profile active on the interface; empty when NetworkManager
// does not run, is not installed (nmcli empty), or leaves the interface alone. Profiles are
// addressed by UUID only: a name may hold the escapes of nmcli's terse output (a profile
// "Lab:one" reads "Lab\:one", the name of another one) or look like an option.
std::string ActiveProfile(const std::string& nmcli, const std::string& interface);
// Whether text is a UUID as NetworkManager writes it (8-4-4-4-12 hexadecimal digits).
bool IsProfileUuid(std::string_view text);
// One setting of the profile with that UUID as nmcli shows it; empty when it cannot be read.
std::string ProfileSetting(const std::string& nmcli, const std::string& uuid, const char* setting);
// The UUID of the profile active on the interface, asked of the system's nmcli; empty as
// ActiveProfile says.
std::string ActiveProfileUuid(const std::string& interface);
// Whether the profile active on the interface takes its address from DHCP (method "auto");
// nothing when NetworkManager does not manage the interface.
std::optional<bool> ProfileUsesDhcp(const std::string& interface);

}  // namespace qarvel
