#pragma once
// Storing the wizard's settings on the router: wireless and WAN settings, the status command,
// the reboot, the wait for the router to come back and a ping that shows it has.

#include <cstdint>

#include "setup/sequence_hooks.h"
#include "setup/settings_check.h"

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
    kStoreComparing = 910041,  // ours: reading back what was written
    kStoreNotHeld = 910040,    // ours: %1 (a field) is "%2" instead of "%3"
    kStoreNotConfirmed = 910042,  // ours: stored, but the router's pages could not be read
    kStoreNotConfirmedLinkDown = 910043,  // ours: stored, link down, %1 (fields) not shown
    kStoreNotChecked = 910044,    // ours: the fields %1 the router does not show
    kStoreNotApplied = 910047,    // ours: held but not applied; how to finish
    kStoredUnconfirmedSkipped = 910150,  // ours: finished without the test, link down, %1 fields
};

// How long the router is given to start again after the reboot request.
inline constexpr uint32_t kRebootWaitMs = 25000;

// Writes what settings says to store (storeWireless, storeWan), reboots the router, waits for
// it and reads back what it shows of them. The wireless writer may turn
// settings.wireless.channel "Auto" into "0". Returns kSequencePassed, kStoreNotHeld (a field
// differs), kStoreNotConfirmed (the read-back could not vouch for them) or the failure text;
// readBack (when given) gets every field compared.
uint32_t RunStoreSequence(WizardSettings& settings, const SequenceHooks& hooks,
                          uint32_t rebootWaitMs = kRebootWaitMs, ReadBack* readBack = nullptr);

// The text that says a store's result: kStoreNotConfirmedLinkDown (with the unchecked fields'
// labels for its %1) where the read-back found the link down, otherwise the result itself.
uint32_t StoreResultText(uint32_t result, const ReadBack& readBack);

// Whether the setup goes on to the WAN test after a store: when it passed, and when it could
// not be confirmed only because the Internet link is down (a modem not yet connected, an
// account the provider refuses), which is what the test is there to tell; the user may then
// skip it and finish, and is told that the settings are stored but not confirmed.
bool StoreGoesOnToTest(uint32_t result, const ReadBack& readBack);

}  // namespace qarvel
