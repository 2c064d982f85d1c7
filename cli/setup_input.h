#pragma once
// The setup command's input checked by the same rules as the wizard's pages, and put into the
// settings record. What can be checked without the router is checked before anything is sent;
// what depends on the router (the type it detects, the channels it offers, its current key)
// right after reading it, still before anything is written.

#include <optional>
#include <string>
#include <vector>

#include "cli/commands.h"

namespace qarvel {
struct WanTypeRow;
struct WizardSettings;
struct WirelessReading;
}  // namespace qarvel

namespace qarvel::cli {

// Whether the command changes the wireless settings: a name, channel, security or key given.
bool ChangesWireless(const CliOptions& options, const Secrets& secrets);

// Before the router: the WAN options against the named type, or for detect against each
// field's rule; the wireless name, channel, and key when the security is given.
std::vector<Refusal> CheckInputAhead(const CliOptions& options, const Secrets& secrets);

// The WAN options and password into the type's fields of settings (and settings.wanType).
std::vector<Refusal> ApplyWanOptions(const CliOptions& options,
                                     const std::optional<std::string>& password,
                                     const WanTypeRow& type, WizardSettings& settings);

// The wireless options over what the router holds (settings.wireless, read as reading tells),
// checked as the wireless page checks them.
std::vector<Refusal> ApplyWirelessOptions(const CliOptions& options, const Secrets& secrets,
                                          const WirelessReading& reading,
                                          WizardSettings& settings);

}  // namespace qarvel::cli
