/*
 * Writes and reads the one-line messages that pass between the wizard and its helper. A request
 * built by one of the small makers becomes text in FormatProbeRequest and is checked word by word
 * in ParseProbeRequest; answers are read by ParseProbeAnswer, and ProbeLineReader cuts the
 * incoming bytes into lines. Writer and parser share the order of words, so a change to one needs
 * the same change in the other. Both parsers reject by default: what matches no known form is
 * refused or Invalid.
 */
#include "pcnet/probe_request.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <vector>

namespace qarvel {
namespace {

constexpr std::string_view kNoAdapter = "-";

// Words separated by exactly one blank; false for an empty word (two blanks, a blank at
// either end).
bool SplitWords(std::string_view line, std::vector<std::string_view>& words) {
    words.clear();
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = line.find(' ', start);
        // At the last word end is npos, and substr cuts the huge length down to the rest of the
        // line. An empty line gives an empty word, so success means at least one word and words[0]
        // may be used.
        const std::string_view word = line.substr(start, end - start);
        if (word.empty()) return false;
        words.push_back(word);
        if (end == std::string_view::npos) return true;
        start = end + 1;
    }
}

bool IsPlainText(std::string_view line) {
    // Where char is signed, bytes from 0x80 up are negative and fail the first test; where it is
    // unsigned, they fail the second. Control characters, tabs and NUL are refused too.
    for (const char c : line)
        if (c < 0x20 || c > 0x7E) return false;
    return true;
}

// Decimal digits only, at most five, without a leading zero, within [low, high].
bool ParseBounded(std::string_view word, uint32_t low, uint32_t high, uint32_t& value) {
    // Canonical decimal only, as the request is written: "0100" is not 100.
    if (word.empty() || word.size() > 5 || (word.size() > 1 && word[0] == '0')) return false;
    // Five digits give at most 99999, so the sum cannot overflow before the range is checked.
    value = 0;
    for (const char c : word) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<uint32_t>(c - '0');
    }
    return value >= low && value <= high;
}

// An interface name as the kernel takes it: 1 to 15 bytes, no blank and no slash.
bool IsAdapterName(std::string_view name) {
    // IFNAMSIZ counts the terminating NUL, hence >= and at most 15 bytes.
    if (name.empty() || name.size() >= IFNAMSIZ || name == "." || name == "..") return false;
    for (const char c : name)
        if (c == '/' || c == ':' || c <= ' ' || c > '~') return false;
    return true;
}

}  // namespace

bool IsHostIpv4(std::string_view text) {
    if (text.size() > 15) return false;
    // inet_pton needs a terminated string, which a string_view does not promise.
    const std::string copy(text);
    in_addr address{};
    if (inet_pton(AF_INET, copy.c_str(), &address) != 1) return false;
    const uint32_t host = ntohl(address.s_addr);
    const uint32_t first = host >> 24;
    return first != 0 && first < 224 && (host & 0xFF) != 0xFF;
}

ProbeRequest CheckRequest() {
    return ProbeRequest{};
}

ProbeRequest DiscoverRequest(const std::string& adapter) {
    ProbeRequest request;
    request.kind = ProbeKind::Discover;
    request.adapter = adapter;
    return request;
}

ProbeRequest DhcpProbeRequest(const std::string& adapter) {
    ProbeRequest request = DiscoverRequest(adapter);
    request.kind = ProbeKind::DhcpProbe;
    return request;
}

ProbeRequest EchoRequest(const std::string& address, int count) {
    ProbeRequest request;
    request.kind = ProbeKind::Echo;
    request.address = address;
    request.count = count;
    return request;
}

std::string FormatProbeRequest(const ProbeRequest& request) {
    const std::string adapter = request.adapter.empty() ? std::string(kNoAdapter) : request.adapter;
    switch (request.kind) {
        case ProbeKind::Check:
            return "check";
        case ProbeKind::Discover:
            return "discover " + adapter;
        case ProbeKind::DhcpProbe:
            return "dhcp-probe " + adapter;
        case ProbeKind::Echo:
            return "echo " + request.address + " " + std::to_string(request.count) + " " +
                   std::to_string(request.timeoutMs) + " " + std::to_string(request.ttl) + " " +
                   std::to_string(request.tos) + " " + std::to_string(request.payloadSize) + " " +
                   (request.dontFragment ? "1" : "0");
    }
    return {};
}

std::string ParseProbeRequest(std::string_view line, ProbeRequest& request,
                              const std::function<bool(const std::string&)>& adapterExists) {
    // Starts from the defaults, so nothing of an earlier request remains. After a refusal the
    // request may be partly filled and must not be used.
    request = ProbeRequest{};
    std::vector<std::string_view> words;
    // The limit includes the newline, which is already gone here, so 127 characters is the longest
    // line accepted.
    if (line.size() >= kMaxProbeLine) return "the request is too long";
    if (!IsPlainText(line) || !SplitWords(line, words)) return "the request is not plain words";

    const std::string_view verb = words[0];
    if (verb == "check") {
        if (words.size() != 1) return "check takes nothing more";
        request.kind = ProbeKind::Check;
        return {};
    }
    if (verb == "discover" || verb == "dhcp-probe") {
        if (words.size() != 2) return std::string(verb) + " takes one adapter name or -";
        request.kind = verb == "discover" ? ProbeKind::Discover : ProbeKind::DhcpProbe;
        // "-" leaves the adapter empty, the counterpart of what FormatProbeRequest writes for an
        // empty one.
        if (words[1] == kNoAdapter) return {};
        if (!IsAdapterName(words[1])) return "not an adapter name";
        request.adapter = std::string(words[1]);
        // Asked only after the name's form has passed, so the callback never sees a slash or "..".
        // With no callback, a named adapter is refused.
        if (!adapterExists || !adapterExists(request.adapter)) return "no such adapter";
        return {};
    }
    if (verb == "echo") {
        // The verb and its seven values; none may be left out.
        if (words.size() != 8)
            return "echo takes an address, a count, a time-out, a TTL, a TOS, a size and a "
                   "don't-fragment flag";
        request.kind = ProbeKind::Echo;
        if (!IsHostIpv4(words[1])) return "not a host's IPv4 address";
        request.address = std::string(words[1]);
        uint32_t count = 0, timeout = 0, ttl = 0, tos = 0, size = 0, dontFragment = 0;
        if (!ParseBounded(words[2], 1, kMaxEchoCount, count))
            return "count out of range (1 to " + std::to_string(kMaxEchoCount) + ")";
        if (!ParseBounded(words[3], 1, kMaxEchoTimeoutMs, timeout))
            return "time-out out of range (1 to " + std::to_string(kMaxEchoTimeoutMs) + " ms)";
        if (!ParseBounded(words[4], 1, 255, ttl)) return "TTL out of range (1 to 255)";
        if (!ParseBounded(words[5], 0, 255, tos)) return "TOS out of range (0 to 255)";
        if (!ParseBounded(words[6], 0, kMaxEchoPayload, size))
            return "size out of range (0 to " + std::to_string(kMaxEchoPayload) + " bytes)";
        if (!ParseBounded(words[7], 0, 1, dontFragment)) return "don't-fragment flag not 0 or 1";
        // The casts lose nothing, as the ranges above fit the narrower types: 255 in eight bits,
        // 1472 in sixteen.
        request.count = static_cast<int>(count);
        request.timeoutMs = timeout;
        request.ttl = static_cast<uint8_t>(ttl);
        request.tos = static_cast<uint8_t>(tos);
        request.payloadSize = static_cast<uint16_t>(size);
        request.dontFragment = dontFragment == 1;
        return {};
    }
    return "unknown request";
}

ProbeAnswer ParseProbeAnswer(std::string_view line) {
    // The kind starts as Invalid and changes only once a line has matched in full, so each early
    // way out reports Invalid.
    ProbeAnswer answer;
    std::vector<std::string_view> words;
    if (line.size() >= kMaxProbeLine || !IsPlainText(line) || !SplitWords(line, words))
        return answer;
    const std::string_view verb = words[0];
    static constexpr std::array<std::pair<std::string_view, ProbeAnswerKind>, 5> kSingle = {{
        {"silent", ProbeAnswerKind::Silent},
        {"answered", ProbeAnswerKind::Answered},
        {"ready", ProbeAnswerKind::Ready},
        {"reply", ProbeAnswerKind::Reply},
        {"no-reply", ProbeAnswerKind::NoReply},
    }};
    for (const auto& [word, kind] : kSingle)
        if (verb == word) {
            // A known word with anything after it, such as "ready now", stays Invalid.
            if (words.size() == 1) answer.kind = kind;
            return answer;
        }
    if (verb == "found" && words.size() == 2) {
        const std::string text(words[1]);
        // The four bytes are stored in the order they are written, first octet first.
        if (inet_pton(AF_INET, text.c_str(), answer.address) == 1)
            answer.kind = ProbeAnswerKind::Found;
    } else if (verb == "may" && words.size() == 3) {
        // True when the word is the name with "=yes" or "=no", with value set to match; another
        // word leaves value alone.
        const auto flag = [](std::string_view word, std::string_view name, bool& value) {
            if (word == std::string(name) + "=yes") return value = true, true;
            if (word == std::string(name) + "=no") return value = false, true;
            return false;
        };
        // The order is fixed, udp before icmp. If only the first word fits, udp may be set while
        // the kind stays Invalid, so the kind has to be looked at first.
        if (flag(words[1], "udp", answer.udp) && flag(words[2], "icmp", answer.icmp))
            answer.kind = ProbeAnswerKind::May;
    } else if ((verb == "refused" || verb == "failed") && words.size() >= 2) {
        answer.kind = verb == "refused" ? ProbeAnswerKind::Refused : ProbeAnswerKind::Failed;
        // Takes the rest of the line after the blank, not just one word: "refused no such adapter"
        // gives "no such adapter".
        answer.why = std::string(line.substr(verb.size() + 1));
    }
    return answer;
}

bool ProbeLineReader::Next(std::string& line, int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    // One deadline for the whole call, on a clock that does not jump, so a sender of single bytes
    // cannot stretch the wait.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Lines already received come first, so one read that brought two lines serves two calls,
        // the second without touching the descriptor, even with a time-out of 0.
        const auto newline = m_pending.find('\n');
        if (newline != std::string::npos) {
            line = m_pending.substr(0, newline);
            m_pending.erase(0, newline + 1);
            return true;
        }
        // With 128 bytes and no newline, no line within the limit can follow; stopping here also
        // keeps the buffer from growing without end.
        if (m_fd < 0 || m_pending.size() >= kMaxProbeLine) return false;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        pollfd p{m_fd, POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(left));
        // A signal is no failure: go round again with the time that is left.
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        char buffer[kMaxProbeLine];
        const ssize_t n = read(m_fd, buffer, sizeof(buffer));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;  // the other end closed
        // May hold part of a line or more than one; the loop looks for the newline again, and what
        // follows it stays for the next call.
        m_pending.append(buffer, static_cast<std::size_t>(n));
    }
}

}  // namespace qarvel
