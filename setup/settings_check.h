#pragma once
// After the router's restart: what its status pages show of the settings just written, compared
// with what was written. A router that quietly kept an old value is a failure that names the
// field and both values, never a success.

#include <cstdint>
#include <optional>
#include <string>

namespace qarvel {

struct WizardSettings;

struct SettingsDifference {
    std::string field;  // fixed English: "wireless.ssid", "wan.gateway", ...
    uint32_t label = 0;  // the field's label text
    std::string written;
    std::string read;
};

// The first field the router shows otherwise than settings wrote it (storeWireless: name,
// channel and security; storeWan: the type where the router names it, and a static address,
// mask, gateway and DNS servers). Nothing when all agree or the router does not show them.
std::optional<SettingsDifference> CompareWithRouter(const WizardSettings& settings);

}  // namespace qarvel
