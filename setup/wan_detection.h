#pragma once
// How the router reaches the Internet, found out as the wizard does it: the router's status
// page first (its WAN link and the type it recognised), then the PC's dial-up accounts, which
// also fill in the account's fields.

#include <cstdint>

#include "pcnet/ras_entry_list.h"
#include "setup/sequence_hooks.h"

namespace qarvel {

struct WizardSettings;

// Texts of the detection: the step, and what was found.
enum WanDetectionText : uint32_t {
    kDetectReady = 60004,
    kDetecting = 60005,
    kDetectedDynamic = 60006,
    kDetectedPppoe = 60007,
    kDetectedUnknownSoPppoe = 60008,
    kDetectedNoLinkPppoeAccount = 60009,
    kDetectedPptpAccount = 60010,
    kDetectedL2tpAccount = 60011,
    kDetectUnreadable = 60014,
    kDetectNoLinkNoAccount = 60015,
};

struct WanDetection {
    // A type was settled on (settings.wanType); otherwise the user tries again or chooses.
    bool settled = false;
    // What the page says.
    uint32_t text = 0;
};

// Whether the router's status page names the type by itself (else the user chooses it, or an
// account of the PC suggests it).
bool RouterRecognises(int32_t wanType);

// Shows kDetecting through hooks.step, reads the router's WAN link and looks through the
// phone book; sets settings.wanType (PPPoE until something else is found) and fills the
// fields of the account it takes.
WanDetection DetectWanType(WizardSettings& settings, const PhoneBookSource& phoneBook,
                           const SequenceHooks& hooks);

}  // namespace qarvel
