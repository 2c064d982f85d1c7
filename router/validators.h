#pragma once
// Checks of what the user types, the URL encoder for free text, byte writers for
// datagrams. All work on 8-bit texts in the "C" locale and keep no state.

#include <cstdint>
#include <string>
#include <string_view>

namespace qarvel {

bool IsDecimalDigit(char c);
bool IsHexOfLength(std::string_view text, std::size_t n);
bool IsPrintableNonEmpty(std::string_view text);
bool IsPrintableOfLength(std::string_view text, std::size_t n);
bool IsPrintableInRange(std::string_view text, std::size_t min, std::size_t max);
bool IsPrintableOrEmpty(std::string_view text);

// Dotted quad: 7 to 15 characters, digits and exactly three dots, 1 to 3 digits per part,
// each part at most 255 (leading zeros allowed). out receives the parts in reading order.
bool ParseIpv4(std::string_view text, uint8_t out[4]);
bool IsIpv4(std::string_view text);
bool IsIpv4OrEmpty(std::string_view text);
bool IsSubnetMask(std::string_view text);
bool IsHostName(std::string_view text);
bool IsIpv4OrHostName(std::string_view text);

// The text without the blanks, tabs and carriage returns around it.
std::string_view Trim(std::string_view text);

// The four bytes, first octet first, as "%d.%d.%d.%d".
std::string FormatIpv4(const uint8_t bytes[4]);

// p1.p2.p3.p4 as p1 * 2^24 + ... + p4 (host order); 0 for a text that is no address.
uint32_t Ipv4ToNumber(std::string_view text);

// Free text made safe for a query: the URL-reserved characters, control characters and
// bytes 0x80-0xFF become "%XX" (upper-case hex); everything else stays as it is.
std::string UrlEncode(std::string_view text);

void WriteU16BE(uint8_t* buffer, uint16_t value);
void WriteU32BE(uint8_t* buffer, uint32_t value);
void WriteU32LE(uint8_t* buffer, uint32_t value);

}  // namespace qarvel
