#pragma once
// Storing the wizard's settings on the router: wireless and WAN settings, the status command,
// the reboot, the wait for the router to come back and a ping that shows it has.

#include <cstdint>

#include "setup/sequence_hooks.h"

namespace qarvel {

struct WizardSettings;

// Texts of the store sequence.
enum StoreText : uint32_t {
    kStoreCheckingRouter = 130004,
    kStoreWriting = 130005,
    kStoreRebooting = 130006,
    kStoreNoRouter = 130009,
    kStoreWriteFailed = 130010,
    kStoreRebootRefused = 130011,
};

// How long the router is given to start again after the reboot request.
inline constexpr uint32_t kRebootWaitMs = 25000;

// Writes what settings says to store (storeWireless, storeWan), reboots the router and waits
// for it. The wireless writer may turn settings.wireless.channel "Auto" into "0". Returns
// kSequencePassed or the failure text.
uint32_t RunStoreSequence(WizardSettings& settings, const SequenceHooks& hooks,
                          uint32_t rebootWaitMs = kRebootWaitMs);

}  // namespace qarvel
