#pragma once
// The wizard's minimal HTTP/1.0 client: one GET per connection, with or without Basic
// credentials, and the text helpers that pick values out of the router's pages.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qarvel {

inline constexpr int kHttpTimeoutSeconds = 20;

// [http://]host[:port][/path]. The port is only replaced when the URL names one; a host
// name is resolved to its first IPv4 address.
bool ParseUrl(std::string_view url, std::string& host, uint16_t& port, std::string& path);
// ParseUrl without the name lookup: a host name stays a name.
bool SplitUrl(std::string_view url, std::string& host, uint16_t& port, std::string& path);

// First IPv4 address of a host name as a dotted quad; false when it does not resolve.
bool ResolveHostName(const std::string& name, std::string& dottedQuad);

// How the last request of this thread went, for saying why it failed.
struct HttpExchange {
    enum class Outcome { NotSent, Refused, NoConnection, NoAnswer, NotHttp, Answered };
    Outcome outcome = Outcome::NotSent;
    int status = 0;     // Answered: the status code
    std::string reply;  // Answered: what came back
};
const HttpExchange& LastHttpExchange();
// The status code of a reply that starts with "HTTP"; -1 for anything else.
int StatusCodeOf(std::string_view reply);

// reply receives what came back (at most 64 KiB), also when the status is not 200.
bool HttpGet(std::string_view url, uint16_t port, std::string& reply, int timeoutSeconds);
bool HttpGetAuth(std::string_view url, uint16_t port, std::string_view user,
                 std::string_view password, std::string& reply, int timeoutSeconds);
bool HttpGetAuthDiscard(std::string_view url, uint16_t port, std::string_view user,
                        std::string_view password, int timeoutSeconds);

// The exact bytes of a request: request line, optional Authorization, "Connection:Close",
// empty line, each ended by CRLF.
std::string BuildRequest(std::string_view path, std::string_view basicCredentials);
// No byte of the target is a blank, a control character or DEL.
bool IsSafeRequestTarget(std::string_view path);

// The host that a redirect (a 3xx status with a Location header) sends the client to, in lower
// case; empty for any other reply, for a Location on the same host (a path) and for one whose
// host is not a plain host name or address.
std::string RedirectHost(std::string_view reply);

// The reply starts with "HTTP" (any case) and the status code after the first blank is code.
bool IsStatusOk(std::string_view reply, int code);
bool HasHeader(std::string_view name, std::string_view reply);

// Position of pattern in text without regard to case (both cut at 63999 characters);
// npos when absent. An empty pattern matches at 0.
std::size_t FindNoCase(std::string_view text, std::string_view pattern, std::size_t from = 0);
bool ExtractBetween(std::string_view text, std::string_view start, std::string_view end,
                    std::string& out);
bool ExtractAfterAnchor(std::string_view text, std::string_view anchor, std::string_view start,
                        std::string_view end, std::string& out);
bool ExtractUntilBreak(std::string_view start, std::string_view text, std::string& out);

std::string Base64Encode(std::string_view text);

}  // namespace qarvel
