/*
 * Sends echo requests one at a time until one is answered or the tries run out. Ping and
 * EchoWholePacket describe the request in an IcmpPinger, and EchoUntilAnswered picks the way it
 * goes: the program's own datagram socket, or one helper process kept for all tries when the
 * system denies that socket.
 */
#include "pcnet/ping.h"

#include <algorithm>
#include <cerrno>

#include "pcnet/icmp_pinger.h"
#include "pcnet/net_probe.h"
#include "pcnet/privileges.h"
#include "router/wait.h"

namespace qarvel {
namespace {

constexpr uint32_t kPauseMs = 500;

// Echo requests through the helper: one helper for the whole ping, one answer per request.
class HelperEcho {
  public:
    // Copies the pinger's settings, so both ways send the same request. Only "ready" lets the
    // session begin; a refusal, a failure or silence makes Open false.
    bool Open(const IcmpPinger& settings, int tries) {
        ProbeRequest request = EchoRequest(settings.target, tries);
        request.timeoutMs = settings.timeoutMs;
        request.ttl = settings.ttl;
        request.tos = settings.tos;
        request.payloadSize = settings.payloadSize;
        request.dontFragment = settings.dontFragment;
        // The wait must outlast the helper's own: with a 1000 ms time-out it is 3000 ms, so a late
        // "no-reply" is still read as the answer to its own request.
        m_timeoutMs = static_cast<int>(settings.timeoutMs) + kHelperSlackMs;
        return m_helper.Start(request) &&
               m_helper.Next(kHelperSlackMs).kind == ProbeAnswerKind::Ready;
    }
    bool EchoOnce() {
        return m_helper.SendLine("echo") &&
               m_helper.Next(m_timeoutMs).kind == ProbeAnswerKind::Reply;
    }

  private:
    NetProbe m_helper;
    int m_timeoutMs = 0;
};

// Up to tries echo requests as pinger describes them, pauseMs apart.
bool EchoUntilAnswered(IcmpPinger& pinger, int tries, uint32_t pauseMs) {
    if (tries <= 0) return false;
    const bool host = IsHostIpv4(pinger.target);
    HelperEcho helper;
    // The target is checked before this call, so that errno still holds the socket's error when it
    // is read below.
    const bool own = pinger.OpenDatagram();
    if (!own) {
        // Only a refusal for lack of permission is the helper's to take over.
        if (!IsPermissionError(errno)) return false;
        // The helper refuses a count above its limit outright, so the tries are cut to 20 rather
        // than losing them all.
        tries = std::min(tries, kMaxEchoCount);
        if (host && !helper.Open(pinger, tries)) return false;
    }
    bool ok = false;
    for (int i = 0; i < tries && !ok; ++i) {
        // An address that is no host sends nothing but still uses up its tries and pauses: four
        // tries at 500 ms take about two seconds.
        ok = host && (own ? pinger.EchoOnce() : helper.EchoOnce());
        if (!ok && pauseMs) WaitWithMessages(pauseMs);
    }
    return ok;
}

}  // namespace

bool Ping(const std::string& address, int tries) {
    IcmpPinger pinger;
    pinger.target = address;
    return EchoUntilAnswered(pinger, tries, kPauseMs);
}

bool EchoWholePacket(const std::string& address, uint16_t packetBytes, uint32_t timeoutMs) {
    // Checked before the subtraction below, which would wrap for sizes under 28. The largest,
    // 1500, leaves a payload of 1472.
    if (packetBytes < kEchoHeaderBytes || packetBytes > kEchoHeaderBytes + kMaxEchoPayload)
        return false;
    IcmpPinger pinger;
    pinger.target = address;
    pinger.payloadSize = static_cast<uint16_t>(packetBytes - kEchoHeaderBytes);
    pinger.timeoutMs = timeoutMs;
    pinger.dontFragment = true;
    return EchoUntilAnswered(pinger, 1, 0);
}

bool PingRouter(const std::string& address) {
    return Ping(address, 4);
}

}  // namespace qarvel
