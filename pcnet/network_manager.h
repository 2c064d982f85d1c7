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
// The NetworkManager profile active on the interface; empty when NetworkManager does not
// run, is not installed (nmcli empty), or leaves the interface alone.
std::string ActiveProfile(const std::string& nmcli, const std::string& interface);
// One setting of a profile as nmcli shows it; empty when it cannot be read.
std::string ProfileSetting(const std::string& nmcli, const std::string& profile,
                           const char* setting);
// Whether the profile active on the interface takes its address from DHCP (method "auto");
// nothing when NetworkManager does not manage the interface.
std::optional<bool> ProfileUsesDhcp(const std::string& interface);

}  // namespace qarvel
