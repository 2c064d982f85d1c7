#pragma once
// Finding the router on the LAN, learning its web port, and logging in.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace qarvel {

struct WizardSettings;

inline constexpr std::size_t kDiscoverySize = 548;
inline constexpr std::size_t kDhcpProbeSize = 300;

std::array<uint8_t, kDiscoverySize> BuildDiscoveryDatagram();
std::array<uint8_t, kDhcpProbeSize> BuildDhcpProbeDatagram();

// Broadcasts the discovery datagram from port 68 to port 67; the source of the first
// datagram that reaches port 68 within a second is the router.
// interface: the PC's working adapter, which the datagram leaves by (empty: the routes decide).
bool DiscoverRouter(uint8_t address[4], const std::string& interface = {});
// The router's web port: startPort, or the port named by an "HTTP/1.0 301" Location.
uint16_t ProbeWebPort(const std::string& address, uint16_t startPort);
uint16_t PortFromRedirect(std::string_view reply, uint16_t startPort);
// Discovery and port probe into the settings' router fields (address bytes, text, port).
bool FindRouter(uint8_t addressBytes[4], std::string& addressText, uint16_t& port,
                const std::string& interface = {});

// url is the router's address (its root page), port its web port.
bool CheckRouterPage(const std::string& url, uint16_t port, uint8_t& needsAuth);
bool LoginRouter(const std::string& url, uint16_t port, const std::string& user,
                 const std::string& password);
bool VerifyLogin(const std::string& url, uint16_t port, const std::string& user,
                 const std::string& password, uint8_t& gotAuthPage);
// Sends the DHCP probe; answered tells whether any datagram reached port 68 within 2 s.
bool ProbeDhcpServer(uint8_t& answered, const std::string& interface = {});

// Credential rule after CheckRouterPage failed: Basic-auth routers start from "admin" with
// an empty password, login-CGI routers from the factory password. Into settings.
void PresetCredentials(WizardSettings& settings, uint8_t needsAuth);
// A typed password: the user name for Basic-auth routers, the password otherwise.
void ApplyTypedPassword(WizardSettings& settings, std::string_view typed, uint8_t needsAuth);

}  // namespace qarvel
