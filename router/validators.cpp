/*
 * Judges typed texts character by character, converts dotted quads to bytes and numbers and back,
 * and prepares values for queries and datagrams. The IPv4 checks rest on ParseIpv4, so a change
 * there reaches IsSubnetMask and Ipv4ToNumber as well. The printable checks share AllPrintable,
 * which accepts an empty text; callers add their own rule on length where they have one.
 */
#include "router/validators.h"

#include <algorithm>

namespace qarvel {
namespace {

bool IsPrintable(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 0x20 && u <= 0x7E;
}

bool IsHexDigit(char c) {
    return IsDecimalDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

bool AllPrintable(std::string_view text) {
    return std::all_of(text.begin(), text.end(), IsPrintable);
}

// Characters that would change the meaning of a query if sent as they are.
constexpr std::string_view kUrlReserved = " \"<>%\\^[]`+$,@:;/!#?=&";

bool NeedsUrlEncoding(unsigned char u) {
    return u < 0x20 || u >= 0x7F ||
           kUrlReserved.find(static_cast<char>(u)) != std::string_view::npos;
}

}  // namespace

bool IsDecimalDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsHexOfLength(std::string_view text, std::size_t n) {
    return n > 0 && text.size() == n && std::all_of(text.begin(), text.end(), IsHexDigit);
}

bool IsPrintableNonEmpty(std::string_view text) {
    return !text.empty() && AllPrintable(text);
}

bool IsPrintableOfLength(std::string_view text, std::size_t n) {
    return n > 0 && text.size() == n && AllPrintable(text);
}

bool IsPrintableInRange(std::string_view text, std::size_t min, std::size_t max) {
    return text.size() >= min && text.size() <= max && AllPrintable(text);
}

bool IsPrintableOrEmpty(std::string_view text) {
    return AllPrintable(text);
}

// out is written only when the whole text is valid, so a refused text leaves it as it was.
bool ParseIpv4(std::string_view text, uint8_t out[4]) {
    if (text.size() < 7 || text.size() > 15) return false;
    unsigned parts[4] = {0, 0, 0, 0};
    int part = 0;
    int digits = 0;
    for (char c : text) {
        if (c == '.') {
            // The test on part comes before any further digit is stored, so a fourth dot cannot
            // lead to an index past parts[3].
            if (digits == 0 || ++part > 3) return false;
            digits = 0;
        } else if (IsDecimalDigit(c)) {
            if (++digits > 3) return false;
            parts[part] = parts[part] * 10 + static_cast<unsigned>(c - '0');
        } else {
            return false;
        }
    }
    // Refuses too few parts, as in 10.20.30, and a last part without digits, as when 10.2.3 is
    // followed by a closing dot.
    if (part != 3 || digits == 0) return false;
    for (unsigned p : parts)
        if (p > 255) return false;
    for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(parts[i]);
    return true;
}

bool IsIpv4(std::string_view text) {
    uint8_t bytes[4];
    return ParseIpv4(text, bytes);
}

bool IsIpv4OrEmpty(std::string_view text) {
    return text.empty() || IsIpv4(text);
}

// The result points into the caller's text and lives no longer than it. Line feeds are not
// trimmed.
std::string_view Trim(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

std::string FormatIpv4(const uint8_t bytes[4]) {
    return std::to_string(bytes[0]) + "." + std::to_string(bytes[1]) + "." +
           std::to_string(bytes[2]) + "." + std::to_string(bytes[3]);
}

uint32_t Ipv4ToNumber(std::string_view text) {
    uint8_t b[4];
    if (!ParseIpv4(text, b)) return 0;
    return (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
}

bool IsSubnetMask(std::string_view text) {
    if (!IsIpv4(text)) return false;
    const uint32_t n = ~Ipv4ToNumber(text);
    return (n & (n + 1)) == 0;
}

bool IsHostName(std::string_view text) {
    return !text.empty() && AllPrintable(text) && text.find('.') != std::string_view::npos &&
           text.front() != '.' && text.back() != '.' && text.find("..") == std::string_view::npos;
}

bool IsIpv4OrHostName(std::string_view text) {
    return IsIpv4(text) || IsHostName(text);
}

// A percent sign is encoded as well, so a text must pass through here once only: a&b becomes
// a%26b, and a second pass would make it a%2526b.
std::string UrlEncode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (NeedsUrlEncoding(u)) {
            out += '%';
            out += kHex[u >> 4];
            out += kHex[u & 0x0F];
        } else {
            out += c;
        }
    }
    return out;
}

void WriteU16BE(uint8_t* buffer, uint16_t value) {
    buffer[0] = static_cast<uint8_t>(value >> 8);
    buffer[1] = static_cast<uint8_t>(value);
}

void WriteU32BE(uint8_t* buffer, uint32_t value) {
    // Highest byte first whatever the host's own order: 0x01020304 is stored as 01 02 03 04.
    for (int i = 0; i < 4; ++i) buffer[i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

void WriteU32LE(uint8_t* buffer, uint32_t value) {
    for (int i = 0; i < 4; ++i) buffer[i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace qarvel
