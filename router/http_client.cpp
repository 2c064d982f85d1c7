/*
 * Fetches pages over HTTP/1.0 with one connection per request, and picks status codes, headers and
 * pieces of text out of the raw reply. The GET variants all end in one request function, which
 * splits the URL, resolves the host, checks the path, connects, sends and receives. That function
 * also records the outcome per thread, so a caller that got only false can ask for the reason. The
 * parsing helpers work on the whole reply, header and body together, and keep no state.
 */
#include "router/http_client.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <cstring>

#include "router/tcp_client.h"
#include "router/validators.h"

namespace qarvel {
namespace {

// Searches through FindNoCase see only this many bytes from the start of a text; what lies beyond
// counts as not found.
constexpr std::size_t kFindLimit = 63999;

// One record per thread, so requests running at the same time on different threads do not
// overwrite each other's result.
thread_local HttpExchange g_lastExchange;

char Lower(char c) {
    // The cast is needed because tolower is undefined for negative values, which a byte above 0x7F
    // would be where char is signed.
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// Returns true only for a complete exchange with status 200. On another status it returns false
// but leaves the reply filled, which the login code needs to read the headers of a 401.
bool HttpRequest(std::string_view url, uint16_t port, std::string_view credentials,
                 std::string& reply, int timeoutSeconds) {
    reply.clear();
    HttpExchange& exchange = g_lastExchange;
    // Reset before anything can fail, so an early return cannot leave the previous request's
    // result in the record.
    exchange = {};
    std::string host, path;
    // A target with a blank, a control byte or DEL could end the request line early and
    // smuggle in a header: nothing is sent.
    if (!ParseUrl(url, host, port, path) || !IsSafeRequestTarget(path)) return false;

    TcpClient client;
    client.SetAddress(host);
    client.SetPort(port);
    if (!client.Connect()) {
        exchange.outcome = client.connectError == ECONNREFUSED ? HttpExchange::Outcome::Refused
                                                               : HttpExchange::Outcome::NoConnection;
        return false;
    }
    const bool answered = client.Send(BuildRequest(path, credentials)) &&
                          client.ReceiveAll(timeoutSeconds, 0, reply);
    client.Close();
    // The status is read even when receiving failed, but the outcome below then still says
    // NoAnswer, so the outcome has to be looked at before the status.
    exchange.status = StatusCodeOf(reply);
    exchange.outcome = !answered               ? HttpExchange::Outcome::NoAnswer
                       : exchange.status < 0   ? HttpExchange::Outcome::NotHttp
                                               : HttpExchange::Outcome::Answered;
    if (exchange.outcome == HttpExchange::Outcome::Answered) exchange.reply = reply;
    return answered && exchange.status == 200;
}

}  // namespace

bool ResolveHostName(const std::string& name, std::string& dottedQuad) {
    dottedQuad.clear();
    addrinfo hints{};
    // Asking for IPv4 only is what makes the cast to sockaddr_in below valid.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    if (getaddrinfo(name.c_str(), nullptr, &hints, &result) != 0 || !result) return false;
    const auto* sin = reinterpret_cast<const sockaddr_in*>(result->ai_addr);
    const auto* b = reinterpret_cast<const uint8_t*>(&sin->sin_addr.s_addr);
    // The first address of the list is taken, and it must be turned into text before freeaddrinfo
    // releases the list.
    dottedQuad = FormatIpv4(b);
    freeaddrinfo(result);
    return true;
}

bool ParseUrl(std::string_view url, std::string& host, uint16_t& port, std::string& path) {
    if (!SplitUrl(url, host, port, path)) return false;
    // A host that starts with a digit is taken as an address and passed on without a name lookup.
    if (!host.empty() && IsDecimalDigit(host.front())) return true;
    std::string resolved;
    if (!ResolveHostName(host, resolved)) return false;
    host = resolved;
    return true;
}

bool SplitUrl(std::string_view url, std::string& host, uint16_t& port, std::string& path) {
    if (url.size() >= 7 && strncasecmp(url.data(), "http://", 7) == 0) url.remove_prefix(7);
    const bool numeric = !url.empty() && IsDecimalDigit(url.front());

    const auto slash = url.find('/');
    path = slash == std::string_view::npos ? "/" : std::string(url.substr(slash));
    // Only the host part may name a port: a ':' in the path or query is data.
    std::string_view hostPart = url.substr(0, slash);
    const auto colon = hostPart.find(':');
    if (colon != std::string_view::npos) {
        std::string_view digits = hostPart.substr(colon + 1);
        unsigned long value = 0;
        std::size_t n = 0;
        // The bound on value ends the loop before it can overflow: 700000 stops at 70000, which
        // the next test rejects, and port stays unchanged.
        while (n < digits.size() && IsDecimalDigit(digits[n]) && value <= 65535)
            value = value * 10 + static_cast<unsigned long>(digits[n++] - '0');
        if (n > 0 && value <= 65535) port = static_cast<uint16_t>(value);
        hostPart = hostPart.substr(0, colon);
    }
    host = std::string(hostPart);
    if (numeric) return true;
    return !host.empty() && std::isalpha(static_cast<unsigned char>(host.front()));
}

bool IsSafeRequestTarget(std::string_view path) {
    for (const char c : path) {
        // Without the cast, bytes of 0x80 and above could be negative and would be refused as
        // control characters.
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7F) return false;
    }
    return true;
}

// basicCredentials must already be Base64; when empty, the Authorization line is left out. The
// blank line at the end closes the header, and without it the server would go on waiting for more.
std::string BuildRequest(std::string_view path, std::string_view basicCredentials) {
    std::string request = "GET ";
    request.append(path).append(" HTTP/1.0\r\n");
    if (!basicCredentials.empty())
        request.append("Authorization: Basic ").append(basicCredentials).append("\r\n");
    request.append("Connection:Close\r\n\r\n");
    return request;
}

bool HttpGet(std::string_view url, uint16_t port, std::string& reply, int timeoutSeconds) {
    return HttpRequest(url, port, {}, reply, timeoutSeconds);
}

bool HttpGetAuth(std::string_view url, uint16_t port, std::string_view user,
                 std::string_view password, std::string& reply, int timeoutSeconds) {
    // Basic authentication joins both parts with a colon before encoding: user "admin" with an
    // empty password is "admin:", sent as "YWRtaW46". The receiver splits at the first colon, so
    // the user name cannot contain one.
    std::string credentials(user);
    credentials.append(":").append(password);
    return HttpRequest(url, port, Base64Encode(credentials), reply, timeoutSeconds);
}

bool HttpGetAuthDiscard(std::string_view url, uint16_t port, std::string_view user,
                        std::string_view password, int timeoutSeconds) {
    std::string scratch;
    return HttpGetAuth(url, port, user, password, scratch, timeoutSeconds);
}

// The reference shows the calling thread's record and changes with its next request; copy what has
// to outlive that.
const HttpExchange& LastHttpExchange() {
    return g_lastExchange;
}

// Returns -1 unless the first line starts with HTTP and has exactly three digits after its first
// blank. "HTTP/1.0 404 Not Found" gives 404, while "HTTP/1.0 2000" and "HTTP/1.0 20" give -1. The
// request function turns -1 into NotHttp.
int StatusCodeOf(std::string_view reply) {
    if (reply.size() < 4 || strncasecmp(reply.data(), "HTTP", 4) != 0) return -1;
    const std::string_view statusLine = reply.substr(0, reply.find_first_of("\r\n"));
    const auto blank = statusLine.find(' ');
    if (blank == std::string_view::npos) return -1;
    int code = 0;
    std::size_t digits = 0;
    for (std::size_t i = blank + 1; i < statusLine.size() && IsDecimalDigit(statusLine[i]) && digits < 3;
         ++i, ++digits)
        code = code * 10 + (statusLine[i] - '0');
    const std::size_t after = blank + 1 + digits;
    if (digits != 3 || (after < statusLine.size() && IsDecimalDigit(statusLine[after]))) return -1;
    return code;
}

// Returns the host a 3xx reply points to, in lower case and without port or user part, or an empty
// string. The Location value "//User@Box:8080/x" gives "box".
std::string RedirectHost(std::string_view reply) {
    const int status = StatusCodeOf(reply);
    if (status < 300 || status > 399) return {};
    // Only the header, never the body.
    reply = reply.substr(0, std::min(reply.find("\r\n\r\n"), reply.find("\n\n")));
    // Starting the pattern at the line feed finds the header after either kind of line end. The
    // pattern is 10 characters long, hence the at + 10 below.
    std::size_t at = FindNoCase(reply, "\nLocation:");
    if (at == std::string_view::npos) return {};
    std::string_view value = reply.substr(at + 10);
    value = value.substr(0, value.find_first_of("\r\n"));
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    std::size_t start = std::string_view::npos;
    for (const std::string_view prefix : {"//", "http://", "https://"})
        if (value.size() >= prefix.size() && strncasecmp(value.data(), prefix.data(), prefix.size()) == 0)
            start = prefix.size();
    if (start == std::string_view::npos) return {};  // a path on the same host
    std::string_view authority = value.substr(start);
    // The order of the cuts matters. The path goes first, so that an '@' in it is not taken for
    // the end of a user part; the user part goes before the port, because it may hold a ':' of its
    // own.
    authority = authority.substr(0, authority.find_first_of("/?#"));
    if (const auto user = authority.rfind('@'); user != std::string_view::npos)
        authority.remove_prefix(user + 1);
    authority = authority.substr(0, authority.find(':'));
    if (authority.empty() || authority.size() > 253) return {};
    std::string host;
    for (const char c : authority) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || IsDecimalDigit(c) ||
                           c == '-' || c == '.';
        // One character outside letters, digits, '-' and '.' rejects the whole host, including the
        // '[' of an IPv6 literal.
        if (!plain) return {};
        host += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return host;
}

bool IsStatusOk(std::string_view reply, int code) {
    if (reply.size() < 4 || strncasecmp(reply.data(), "HTTP", 4) != 0) return false;
    const std::string_view statusLine = reply.substr(0, reply.find_first_of("\r\n"));
    const auto blank = statusLine.find(' ');
    if (blank == std::string_view::npos) return false;
    const std::string wanted = std::to_string(code);
    std::string_view rest = statusLine.substr(blank + 1);
    // The character after the code must not be a digit, or 200 would also match "2000".
    return rest.substr(0, wanted.size()) == wanted &&
           (rest.size() == wanted.size() || !IsDecimalDigit(rest[wanted.size()]));
}

bool HasHeader(std::string_view name, std::string_view reply) {
    // The leading line break ties the name to the start of a line. No colon is added, so a longer
    // header name that begins with it matches too.
    std::string needle = "\r\n";
    needle.append(name);
    return FindNoCase(reply, needle) != std::string_view::npos;
}

// Compares without regard to case and returns a position counted from the start of text, not from
// from. An empty pattern matches at from itself, which the extract functions use to go without an
// anchor.
std::size_t FindNoCase(std::string_view text, std::string_view pattern, std::size_t from) {
    text = text.substr(0, kFindLimit);
    pattern = pattern.substr(0, kFindLimit);
    if (from > text.size()) return std::string_view::npos;
    const auto it =
        std::search(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(), pattern.begin(),
                    pattern.end(), [](char a, char b) { return Lower(a) == Lower(b); });
    if (it == text.end() && !pattern.empty()) return std::string_view::npos;
    return static_cast<std::size_t>(it - text.begin());
}

// Finds anchor, then start, then end, each searched from where the previous step left off, and
// copies what lies between start and end. With anchor "key", start "v=" and end ";", the text
// "v=1; key v=2;" gives "2". If one of them is not found, out keeps its old content.
bool ExtractAfterAnchor(std::string_view text, std::string_view anchor, std::string_view start,
                        std::string_view end, std::string& out) {
    const std::size_t a = FindNoCase(text, anchor);
    if (a == std::string_view::npos) return false;
    // The search begins at the anchor's first character, so start may be a part of the anchor
    // itself.
    const std::size_t s = FindNoCase(text, start, a);
    if (s == std::string_view::npos) return false;
    const std::size_t valueStart = s + start.size();
    const std::size_t e = FindNoCase(text, end, valueStart);
    if (e == std::string_view::npos) return false;
    out = std::string(text.substr(valueStart, e - valueStart));
    return true;
}

bool ExtractBetween(std::string_view text, std::string_view start, std::string_view end,
                    std::string& out) {
    return ExtractAfterAnchor(text, {}, start, end, out);
}

// The text is the second argument here, unlike in the other extract functions. The break tag is
// matched in either case.
bool ExtractUntilBreak(std::string_view start, std::string_view text, std::string& out) {
    return ExtractAfterAnchor(text, {}, start, "<BR>", out);
}

std::string Base64Encode(std::string_view text) {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((text.size() + 2) / 3 * 4);
    // Takes three bytes at a time as a 24-bit number and writes it as four 6-bit characters. A
    // short last group is filled up with zero bits and '=': "a" has n = 1, so two characters and
    // two signs come out, "YQ==".
    for (std::size_t i = 0; i < text.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, text.size() - i);
        uint32_t v = 0;
        for (std::size_t k = 0; k < 3; ++k)
            v = (v << 8) | (k < n ? static_cast<unsigned char>(text[i + k]) : 0u);
        for (std::size_t k = 0; k < 4; ++k)
            out += k <= n ? kAlphabet[(v >> (18 - 6 * k)) & 0x3F] : '=';
    }
    return out;
}

}  // namespace qarvel
