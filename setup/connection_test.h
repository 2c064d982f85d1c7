#pragma once
// The advanced mode's connection test: the router's WAN gateway, its DNS servers and a public
// web host reached by name, each reported reachable or not. The report is told piece by
// piece; the dialog writes and colours it.

#include <cstdint>
#include <functional>
#include <string>

namespace qarvel {

struct WizardSettings;

// Texts of the report.
enum ConnectionTestText : uint32_t {
    kReportGateway = 180004,
    kReportDns = 180005,
    kReportWebHost = 180006,
    kReportReachable = 180007,
    kReportUnreachable = 180008,
    kReportUnreadable = 180009,
    kReportWanDown = 180011,
};

// A step's label, a good verdict, or a bad verdict or error.
enum class ReportTone { Label, Good, Bad };

struct ReportHooks {
    std::function<void(uint32_t textId, ReportTone tone)> append;
    std::function<bool(const std::string& address, int tries)> ping;
};

// Reads of the WAN addresses before the test gives up on the link.
inline constexpr int kReportAddressReads = 6;

void RunConnectionTest(const WizardSettings& settings, const std::string& webHost,
                       const ReportHooks& hooks);

}  // namespace qarvel
