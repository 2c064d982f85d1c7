#pragma once
// The wizard's way to the two things on the network that take a capability: UDP port 68 (the
// router's discovery exchange and the DHCP probe) and raw ICMP (where the system keeps
// datagram ICMP from ordinary users). Neither face carries a capability: both go through
// the small helper qarvel-netprobe beside the program, one helper process per request, which
// checks the request, opens its sockets, drops its capabilities and only then sends.

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "pcnet/probe_request.h"

namespace qarvel {

inline constexpr const char kNetProbeName[] = "qarvel-netprobe";
// What the helper may take beyond its own waits: starting, checking, opening sockets.
inline constexpr int kHelperSlackMs = 2000;

// One helper process and its request. It ends (and is reaped) with this object.
class NetProbe {
  public:
    NetProbe() = default;
    ~NetProbe() { End(); }
    NetProbe(const NetProbe&) = delete;
    NetProbe& operator=(const NetProbe&) = delete;

    // Starts the helper (program: its path; empty: beside this program) and sends it the
    // request. False when it could not be started.
    bool Start(const ProbeRequest& request, const std::string& program = {});
    // The same with a request line as it goes over the pipe (tests send malformed ones).
    bool StartWithLine(const std::string& requestLine, const std::string& program = {});
    // One more line to the helper (an echo session's "echo").
    bool SendLine(const std::string& line);
    // The helper's next answer within timeoutMs; Invalid when none came (the helper ended,
    // is missing, or sent something not in its language).
    ProbeAnswer Next(int timeoutMs);
    // Closes the helper's pipe and reaps it.
    void End();
    pid_t Pid() const { return m_pid; }

  private:
    int m_socket = -1;
    pid_t m_pid = -1;
    ProbeLineReader m_answers;
};

// The helper's path: beside the running program.
std::string NetProbePath();

// Broadcasts the discovery datagram from port 68 to port 67 out of the adapter (empty: the
// routes decide); the router's address is the source of the first datagram that reaches
// port 68 within a second.
bool DiscoverRouter(uint8_t address[4], const std::string& interface = {});
// Sends the DHCP probe; answered tells whether any datagram reached port 68 within 2 s. False
// when the probe could not be sent.
bool ProbeDhcpServer(uint8_t& answered, const std::string& interface = {});
// What the helper may do here: bind UDP 68, open a raw ICMP socket. Both false when it is
// missing or cannot run.
struct HelperPermissions {
    bool udp = false;
    bool icmp = false;
};
HelperPermissions AskHelperPermissions();

}  // namespace qarvel
