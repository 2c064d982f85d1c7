/*
 * Runs the store as one blocking pass in which a failed ping, a failed write or a refused reboot
 * ends the run at once with the number of its text. The hooks carry progress out, as step texts
 * and as phases that tell how far the sending has got. The outcome is also left in the settings
 * record: notCheckedLabels and storedUnconfirmed are cleared first and filled again only after a
 * read-back.
 */
#include "setup/store_sequence.h"

#include "router/router_commands.h"
#include "router/router_request.h"
#include "router/settings.h"
#include "router/wait.h"
#include "router/wan_writer.h"
#include "router/wireless_writer.h"

namespace qarvel {
namespace {

constexpr int kRouterPingTries = 4;
constexpr uint32_t kCountdownStepMs = 100;

// The status text counts down the whole seconds left, from the full wait to 0.
void CountDown(const SequenceHooks& hooks, uint32_t waitMs) {
    const uint32_t start = TickCount();
    const int total = static_cast<int>(waitMs / 1000);
    uint32_t elapsed = 0;
    do {
        // Unsigned subtraction keeps the difference right when the 32-bit tick count wraps during
        // the wait.
        elapsed = TickCount() - start;
        // With a 25000 ms wait, 300 ms elapsed shows 25 and 24950 ms shows 1; the pass that reads
        // 25000 shows 0 before the loop ends.
        hooks.countdown(kStoreRebooting, total - static_cast<int>(elapsed / 1000));
        WaitWithMessages(kCountdownStepMs);
    } while (elapsed < waitMs);
}

void Reached(const SequenceHooks& hooks, StorePhase phase) {
    if (hooks.reached) hooks.reached(phase);
}

}  // namespace

uint32_t RunStoreSequence(WizardSettings& settings, const SequenceHooks& hooks,
                          uint32_t rebootWaitMs, ReadBack* readBack) {
    const std::string router = settings.routerAddress.str();
    settings.notCheckedLabels.Clear();
    settings.storedUnconfirmed = 0;
    hooks.step(kStoreCheckingRouter);
    if (!hooks.ping(router, kRouterPingTries)) return kStoreNoRouter;

    const RouterAccess access = AccessOf(settings);
    Reached(hooks, StorePhase::NothingSent);
    if (settings.wirelessPagesEnabled && settings.storeWireless) {
        hooks.step(kStoreWriting);
        // SendingSome means a WAN write is still to follow, so stopping here leaves at most part
        // of the settings sent.
        Reached(hooks, settings.storeWan ? StorePhase::SendingSome : StorePhase::Sending);
        // The writer reads the name and key beside the record it may change.
        const std::string ssid = settings.wireless.ssid.str();
        const std::string key = settings.wireless.key.str();
        if (!WriteWirelessSettings(access, settings.wireless, ssid, key)) return kStoreWriteFailed;
    }
    if (settings.storeWan) {
        hooks.step(kStoreWriting);
        Reached(hooks, StorePhase::Sending);
        if (!WriteWanSettings(settings, settings.wanType)) return kStoreWriteFailed;
    }
    SendStatusCommand(access);  // the router's answer changes nothing here

    if (settings.storeWireless || settings.storeWan) {
        hooks.step(kStoreRebooting);
        if (!RebootRouter(access)) return kStoreRebootRefused;
        Reached(hooks, StorePhase::Restarting);
        CountDown(hooks, rebootWaitMs);
    }

    hooks.step(kStoreCheckingRouter);
    if (!hooks.ping(router, kRouterPingTries)) return kStoreNoRouter;
    // Without a reboot there is nothing to compare, so readBack stays untouched and the Stored
    // phase is not reported.
    if (!settings.storeWireless && !settings.storeWan) return kSequencePassed;
    hooks.step(kStoreComparing);
    ReadBack found = ReadBackSettings(settings);
    // A field that differs outranks a read-back that could not confirm everything.
    const uint32_t result = found.FirstDifference()                                   ? kStoreNotHeld
                            : found.WhyNotConfirmed() != NotConfirmedReason::None ? kStoreNotConfirmed
                                                                                  : kSequencePassed;
    // The labels are read before found is moved from below.
    settings.notCheckedLabels = found.UncheckedLabels();
    settings.storedUnconfirmed = result == kStoreNotConfirmed ? 1 : 0;
    if (readBack) *readBack = std::move(found);
    Reached(hooks, StorePhase::Stored);
    return result;
}

uint32_t StoreResultText(uint32_t result, const ReadBack& readBack) {
    const bool linkDown = readBack.WhyNotConfirmed() == NotConfirmedReason::LinkDownUnchecked;
    // Only kStoreNotConfirmed is refined; a differing field keeps its own text even with the link
    // down.
    return result == kStoreNotConfirmed && linkDown ? kStoreNotConfirmedLinkDown : result;
}

bool StoreGoesOnToTest(uint32_t result, const ReadBack& readBack) {
    return result == kSequencePassed || StoreResultText(result, readBack) == kStoreNotConfirmedLinkDown;
}

}  // namespace qarvel
