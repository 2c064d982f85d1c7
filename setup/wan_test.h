#pragma once
// The test of the Internet connection after the router has started with its new settings:
// the router answers, its WAN link is up, it has a gateway and DNS servers, and they answer.

#include <cstdint>
#include <string>

#include "setup/sequence_hooks.h"

namespace qarvel {

struct WizardSettings;

// Texts of the WAN test.
enum WanTestText : uint32_t {
    kTestPingingRouter = 140005,
    kTestReadingLink = 140006,
    kTestPingingOutside = 140007,
    kTestReadingAddresses = 140008,
    kTestPingingGateway = 140009,
    kTestPingingDns = 140010,
    kTestNoRouter = 140015,
    kTestLinkDown = 140016,
    kTestNoAddresses = 140017,
    kTestGatewaySilent = 140018,
    kTestDnsSilent = 140019,
};

// Reads of the WAN addresses before the test gives up, and the pause between two.
inline constexpr int kAddressReads = 20;
inline constexpr uint32_t kAddressReadPauseMs = 500;

// Returns kSequencePassed or the failure text. wanAddress, when given, gets the router's own
// WAN address where its status page tells it (empty otherwise).
uint32_t RunWanTest(const WizardSettings& settings, const SequenceHooks& hooks,
                    std::string* wanAddress = nullptr);

}  // namespace qarvel
