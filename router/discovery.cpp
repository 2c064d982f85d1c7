/*
 * Finds the router through the search function it is handed, learns its web port from a redirect,
 * and logs in by whichever way the root page asks for. The decisions rest on fixed marker texts in
 * the replies and on the status that the HTTP client reports. The login functions leave their last
 * exchange in the HTTP client's per-thread record, from which a failure can be explained
 * afterwards. The credential helpers only fill the settings and send nothing.
 */
#include "router/discovery.h"

#include <cstring>

#include "router/defaults.h"
#include "router/http_client.h"
#include "router/settings.h"
#include "router/tcp_client.h"
#include "router/validators.h"

namespace qarvel {
namespace {

constexpr const char* kOpenMarker = "--CAS:8003";
constexpr const char* kRefusedMarker = "alert(";
constexpr const char* kNotLoggedInMarker = ";login=false;";

bool Contains(std::string_view text, std::string_view marker) {
    return text.find(marker) != std::string_view::npos;
}

// strtok-like: skips leading separators, returns the next token and moves past the
// separator that ended it.
struct Tokenizer {
    std::string_view text;
    std::size_t pos = 0;
    // Each call may use other separators, since only pos is kept between calls. A run of
    // separators counts as one, so no token is empty; at the end of the text it returns false and
    // leaves token as it was.
    bool Next(std::string_view separators, std::string_view& token) {
        const auto start = text.find_first_not_of(separators, pos);
        if (start == std::string_view::npos) {
            pos = text.size();
            return false;
        }
        auto end = text.find_first_of(separators, start);
        if (end == std::string_view::npos) end = text.size();
        token = text.substr(start, end - start);
        pos = end < text.size() ? end + 1 : end;
        return true;
    }
};

}  // namespace

uint16_t PortFromRedirect(std::string_view reply, uint16_t startPort) {
    if (reply.size() <= 13 || reply.substr(0, 12) != "HTTP/1.0 301") return startPort;
    const auto lineEnd = reply.find("\r\n");
    if (lineEnd == std::string_view::npos) return startPort;
    Tokenizer t{reply.substr(lineEnd + 2)};
    std::string_view token;
    while (t.Next(" :/\r\n", token)) {
        if (token.substr(0, 4) != "http") continue;
        std::string_view host, port;
        if (!t.Next(" :\r\n", host)) break;
        if (!t.Next(" :\r\n", port)) break;
        if (port.size() <= 1) continue;
        unsigned value = 0;
        std::size_t n = 0;
        // Reading stops at the first non-digit, so a path stuck to the port does no harm. A
        // redirect without a port puts the next header's name here, which gives no digits and ends
        // in startPort.
        while (n < port.size() && n < 5 && IsDecimalDigit(port[n]))
            value = value * 10 + static_cast<unsigned>(port[n++] - '0');
        if (n > 0 && value > 0 && value <= 65535) return static_cast<uint16_t>(value);
        break;
    }
    return startPort;
}

// Talks to the socket directly instead of through HttpGet, so the thread's record of the last HTTP
// exchange stays as it was. A failed connection or reply is not reported: the caller just gets
// startPort.
uint16_t ProbeWebPort(const std::string& address, uint16_t startPort) {
    TcpClient client;
    client.SetAddress(address);
    client.SetPort(startPort);
    if (!client.Connect()) return startPort;
    // An empty path on purpose: two blanks between GET and HTTP/1.0.
    std::string reply;
    uint16_t port = startPort;
    if (client.Send(BuildRequest("", {})) && client.ReceiveAll(kHttpTimeoutSeconds, 0, reply))
        port = PortFromRedirect(reply, startPort);
    client.Close();
    return port;
}

bool FindRouter(const RouterSearch& discover, uint8_t addressBytes[4], std::string& addressText,
                uint16_t& port, const std::string& interface, uint16_t webPort) {
    // The outputs are reset before the search, so a failed one leaves a zero address, an empty
    // text and the port that was passed in.
    std::memset(addressBytes, 0, 4);
    addressText.clear();
    port = webPort;
    if (!discover(addressBytes, interface)) return false;
    addressText = FormatIpv4(addressBytes);
    port = ProbeWebPort(addressText, webPort);
    return true;
}

// needsAuth becomes 1 whenever the GET does not end in status 200, whatever the cause. A 200 page
// without the open marker returns false with needsAuth 0, which stands for the router's own login
// page.
bool CheckRouterPage(const std::string& url, uint16_t port, uint8_t& needsAuth) {
    needsAuth = 0;
    std::string reply;
    if (HttpGet(url, port, reply, kHttpTimeoutSeconds)) return Contains(reply, kOpenMarker);
    needsAuth = 1;
    return false;
}

// Tries the root page first: an open menu needs no login, and an authentication header leads to a
// second request with user and password. In the remaining cases the password goes to the login
// CGI, which does not use the user name.
bool LoginRouter(const std::string& url, uint16_t port, const std::string& user,
                 const std::string& password) {
    std::string reply;
    if (HttpGet(url, port, reply, kHttpTimeoutSeconds)) {
        if (Contains(reply, kOpenMarker)) return true;
    } else if (HasHeader("WWW-Authenticate", reply)) {
        return HttpGetAuth(url, port, user, password, reply, kHttpTimeoutSeconds);
    }
    const std::string login = url + "/cgi-bin/logi?rc=@&PS=" + UrlEncode(password) + "&rd=menu";
    // The login CGI can refuse with status 200, so the page text has to be searched for the
    // refusal as well.
    return HttpGet(login, port, reply, kHttpTimeoutSeconds) && !Contains(reply, kRefusedMarker);
}

bool VerifyLogin(const std::string& url, uint16_t port, const std::string& user,
                 const std::string& password, uint8_t& gotAuthPage) {
    gotAuthPage = 0;
    std::string reply;
    if (HttpGet(url, port, reply, kHttpTimeoutSeconds)) return Contains(reply, kOpenMarker);
    if (!HasHeader("WWW-Authenticate", reply)) return false;
    if (!HttpGetAuth(url, port, user, password, reply, kHttpTimeoutSeconds)) return false;
    // Set before the markers are looked at: an authenticated page that still refuses the login
    // returns false with gotAuthPage 1.
    gotAuthPage = 1;
    return !Contains(reply, kRefusedMarker) && !Contains(reply, kNotLoggedInMarker);
}

// Must run on the thread that made the request and before its next one, because each request
// overwrites the record.
RouterProblem WhyLastRequestFailed(uint16_t port) {
    const HttpExchange& last = LastHttpExchange();
    RouterProblem problem{.failure = RouterFailure::NoAnswer, .status = 0, .port = port};
    switch (last.outcome) {
        case HttpExchange::Outcome::Refused:
            problem.failure = RouterFailure::WebPortRefused;
            break;
        case HttpExchange::Outcome::NotSent:
        case HttpExchange::Outcome::NoConnection:
        case HttpExchange::Outcome::NoAnswer:
            break;
        case HttpExchange::Outcome::NotHttp:
            problem.failure = RouterFailure::NotHttp;
            break;
        case HttpExchange::Outcome::Answered:
            // A 401 is a refused password, and so is a 200 page with a refusal marker. A 404
            // becomes HttpStatus, and a 200 page with neither marker UnexpectedPage.
            if (last.status == 401 || (last.status == 200 && (Contains(last.reply, kRefusedMarker) ||
                                                             Contains(last.reply, kNotLoggedInMarker))))
                problem.failure = RouterFailure::PasswordRefused;
            else if (last.status != 200)
                problem.failure = RouterFailure::HttpStatus;
            else
                problem.failure = RouterFailure::UnexpectedPage;
            problem.status = last.status;
            break;
    }
    return problem;
}

LoginStyle AskLoginStyle(const std::string& url, uint16_t port) {
    std::string reply;
    if (HttpGet(url, port, reply, kHttpTimeoutSeconds))
        return Contains(reply, kOpenMarker) ? LoginStyle::Open : LoginStyle::LoginPage;
    // HttpGet returned false here but has still filled reply, so the 401 and its header can be
    // read from it.
    if (IsStatusOk(reply, 401) && HasHeader("WWW-Authenticate", reply)) return LoginStyle::HttpAuth;
    return LoginStyle::Unknown;
}

bool IsThisModelsPage(std::string_view reply) {
    return Contains(reply, kOpenMarker) || Contains(reply, kNotLoggedInMarker);
}

// The branch without authentication leaves the stored user name untouched.
void PresetCredentials(WizardSettings& settings, uint8_t needsAuth) {
    settings.routerNeedsAuth = needsAuth;
    if (needsAuth) {
        SetLoginUser(settings, GetRouterDefaults().loginUser);
        SetLoginPassword(settings, "");
    } else {
        SetLoginPassword(settings, GetRouterDefaults().loginPassword);
    }
}

void ApplyTypedPassword(WizardSettings& settings, std::string_view typed, uint8_t needsAuth) {
    if (needsAuth) {
        SetLoginUser(settings, typed);
        SetLoginPassword(settings, "");
    } else {
        SetLoginPassword(settings, typed);
    }
}

}  // namespace qarvel
