#pragma once
// Text that comes from outside this program (a router's pages, another process's name, a word
// on the command line) is bytes, not UTF-8. Two jobs live here: decoding a router's text that
// an older tool wrote in a legacy 8-bit code page, and making any outside text safe to put in a
// JSON document or on a terminal.

#include <string>
#include <string_view>

namespace qarvel {

// Whether bytes are well-formed UTF-8 (no overlong forms, surrogates or points past U+10FFFF).
bool IsUtf8(std::string_view bytes);

// Valid UTF-8 that shows what bytes say and nothing more: a byte that is not part of a UTF-8
// character becomes U+FFFD; terminal escape and control sequences (ESC, CSI, OSC, C1 controls),
// other control characters and the bidirectional overrides are dropped. Tabs and line breaks
// become spaces, or stay with keepLineBreaks.
std::string SafeText(std::string_view bytes, bool keepLineBreaks = false);

// The iconv name of the code page a router's texts are in when they are not UTF-8, for the
// user's language (0 English, 1 Traditional Chinese, 2 Spanish, 3 German).
std::string_view DefaultRouterEncoding(int language);

// Whether the system can decode from that code page.
bool IsKnownEncoding(std::string_view encoding);

// A router's text in UTF-8: as it is when it is UTF-8, else decoded from encoding (an unknown
// encoding: Windows-1252); a byte that cannot be decoded becomes U+FFFD. Control characters are
// dropped as SafeText drops them.
std::string DecodeRouterText(std::string_view bytes, std::string_view encoding);

// A router text as it was read and as it is shown; what the user keeps goes back as read.
struct RouterText {
    std::string bytes;
    std::string shown;
};

}  // namespace qarvel
