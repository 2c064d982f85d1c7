// Feeds arbitrary bytes to both sides of the network helper's pipe, and to its test of a DHCP
// reply: the request parser (the helper holds capabilities, so it must take nothing but a
// well-formed, bounded request), the answer parser (the wizard reads what the helper writes)
// and the datagram test. An accepted request is within its bounds and reads back as the very
// line it came from.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_require.h"
#include "pcnet/probe_request.h"
#include "router/broadcast_datagrams.h"

using namespace qarvel;
using qarvel::fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string_view line = input.substr(0, input.find('\n'));

    ProbeRequest request;
    const std::string refusal =
        ParseProbeRequest(line, request, [](const std::string& name) { return name == "pc0"; });
    if (refusal.empty()) {
        Require(line.size() < kMaxProbeLine);
        Require(FormatProbeRequest(request) == line);
        Require(request.adapter.empty() || request.adapter == "pc0");
        if (request.kind == ProbeKind::Echo) {
            Require(IsHostIpv4(request.address));
            Require(request.count >= 1 && request.count <= kMaxEchoCount);
            Require(request.timeoutMs >= 1 && request.timeoutMs <= kMaxEchoTimeoutMs);
            Require(request.ttl >= 1 && request.payloadSize <= kMaxEchoPayload);
        }
    } else {
        Require(refusal.find('\n') == std::string::npos);
    }

    // A datagram taken for the DHCP probe's reply is a BOOTREPLY with the probe's transaction id.
    if (IsDhcpProbeReply(data, size))
        Require(size >= 236 && data[0] == 2 && data[4] == 0x02 && data[5] == 0x93 &&
                data[6] == 0x02 && data[7] == 0x93);

    const ProbeAnswer answer = ParseProbeAnswer(line);
    if (answer.kind == ProbeAnswerKind::Invalid) Require(answer.why.empty());
    return 0;
}
