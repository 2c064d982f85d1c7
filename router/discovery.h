#pragma once
// Finding the router on the LAN, learning its web port, and logging in.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "router/broadcast_datagrams.h"

namespace qarvel {

struct WizardSettings;

// Broadcasts the discovery datagram from port 68 to port 67 out of the adapter (empty: the
// routes decide); the source of the first datagram that reaches port 68 within a second is
// the router. Port 68 takes a capability, so the PC side does this through its network
// helper (DiscoverRouter in pcnet/net_probe.h) and hands it in here.
using RouterSearch = std::function<bool(uint8_t address[4], const std::string& interface)>;

// The router's web port: startPort, or the port named by an "HTTP/1.0 301" Location.
uint16_t ProbeWebPort(const std::string& address, uint16_t startPort);
uint16_t PortFromRedirect(std::string_view reply, uint16_t startPort);
// The port the router's web server is first asked on.
inline constexpr uint16_t kRouterWebPort = 80;
// Discovery and port probe into the settings' router fields (address bytes, text, port).
bool FindRouter(const RouterSearch& discover, uint8_t addressBytes[4], std::string& addressText,
                uint16_t& port, const std::string& interface = {},
                uint16_t webPort = kRouterWebPort);

// url is the router's address (its root page), port its web port.
bool CheckRouterPage(const std::string& url, uint16_t port, uint8_t& needsAuth);
bool LoginRouter(const std::string& url, uint16_t port, const std::string& user,
                 const std::string& password);
bool VerifyLogin(const std::string& url, uint16_t port, const std::string& user,
                 const std::string& password, uint8_t& gotAuthPage);

// How the router's root page asks for a login: it does not (its menu opens), by HTTP
// authentication, or by its own login page; Unknown when it gave no answer or none of these.
enum class LoginStyle { Unknown, Open, HttpAuth, LoginPage };
LoginStyle AskLoginStyle(const std::string& url, uint16_t port);

// Whether a reply is one of this model's pages: its menu, or its login page.
bool IsThisModelsPage(std::string_view reply);

// Why a step with the router failed, as far as the PC can tell.
enum class RouterFailure {
    None,
    NoAnswerToSearch,  // no datagram came back to the discovery broadcast
    WebPortRefused,    // the web port refused the connection
    NoAnswer,          // no connection or no reply within the time-out
    NotHttp,           // a reply that is not HTTP
    HttpStatus,        // an HTTP status other than the one expected
    PasswordRefused,   // the login page or HTTP authentication refused the password
    UnexpectedPage,    // a page that is none of the router's
};
struct RouterProblem {
    RouterFailure failure = RouterFailure::None;
    int status = 0;  // HttpStatus: the status code
    uint16_t port = 0;  // the web port asked
};
// Why the last request of this thread to the router failed (a login or a read).
RouterProblem WhyLastRequestFailed(uint16_t port);

// Credential rule after CheckRouterPage failed: Basic-auth routers start from "admin" with
// an empty password, login-CGI routers from the factory password. Into settings.
void PresetCredentials(WizardSettings& settings, uint8_t needsAuth);
// A typed password: the user name for Basic-auth routers, the password otherwise.
void ApplyTypedPassword(WizardSettings& settings, std::string_view typed, uint8_t needsAuth);

}  // namespace qarvel
