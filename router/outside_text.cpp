#include "router/outside_text.h"

#include <iconv.h>

#include <cctype>
#include <cerrno>
#include <cstdint>

namespace qarvel {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD
constexpr char32_t kEsc = 0x1B;
constexpr char32_t kBel = 0x07;
constexpr char32_t kCsi8 = 0x9B;   // the C1 forms of ESC [ and ESC ]
constexpr char32_t kOsc8 = 0x9D;
constexpr char32_t kSt8 = 0x9C;

// The length of the well-formed UTF-8 character at text[i] and its code point; 0 when the
// bytes there are not one.
std::size_t DecodeAt(std::string_view text, std::size_t i, char32_t& point) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        point = lead;
        return 1;
    }
    std::size_t length;
    char32_t min;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, min = 0x80, point = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, min = 0x800, point = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, min = 0x10000, point = lead & 0x07;
    } else {
        return 0;
    }
    if (i + length > text.size()) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(k) & 0xC0) != 0x80) return 0;
        point = (point << 6) | (byte(k) & 0x3F);
    }
    if (point < min || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return 0;
    return length;
}

bool IsBidiControl(char32_t point) {
    return (point >= 0x202A && point <= 0x202E) || (point >= 0x2066 && point <= 0x2069) ||
           point == 0x200E || point == 0x200F || point == 0x061C;
}

// The end of the escape sequence that begins at text[i] (its introducer already read as
// point, length bytes long): the whole of CSI and OSC, DCS and the other string sequences up
// to their terminator, else ESC and the one character after it.
std::size_t SkipSequence(std::string_view text, std::size_t i, char32_t point, std::size_t length) {
    std::size_t at = i + length;
    enum { Other, Csi, String } kind = Other;
    if (point == kCsi8) kind = Csi;
    if (point == kOsc8 || point == 0x90 || point == 0x98 || point == 0x9E || point == 0x9F)
        kind = String;
    if (point == kEsc && at < text.size()) {
        const char next = text[at++];
        if (next == '[') kind = Csi;
        if (next == ']' || next == 'P' || next == 'X' || next == '^' || next == '_') kind = String;
    }
    if (kind == Csi) {
        // Parameter and intermediate bytes, then one final byte.
        while (at < text.size()) {
            const auto c = static_cast<unsigned char>(text[at++]);
            if (c >= 0x40 && c <= 0x7E) break;
            if (c < 0x20 || c > 0x3F) break;  // not a sequence after all: end it here
        }
    } else if (kind == String) {
        while (at < text.size()) {
            const auto c = static_cast<unsigned char>(text[at]);
            if (c == kBel) return at + 1;
            if (c == kEsc && at + 1 < text.size() && text[at + 1] == '\\') return at + 2;
            char32_t inner = 0;
            const std::size_t n = DecodeAt(text, at, inner);
            if (n && inner == kSt8) return at + n;
            at += n ? n : 1;
        }
    }
    return at;
}

void AppendUtf8(std::string& out, char32_t point) {
    if (point < 0x80) {
        out += static_cast<char>(point);
    } else if (point < 0x800) {
        out += static_cast<char>(0xC0 | (point >> 6));
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        out += static_cast<char>(0xE0 | (point >> 12));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (point >> 18));
        out += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    }
}

// A code page's name as iconv lists them: letters, digits and "-_.:", nothing that could name a
// file or carry iconv's "//" suffixes.
bool IsEncodingName(std::string_view name) {
    if (name.empty() || name.size() > 32) return false;
    for (const char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.' && c != ':')
            return false;
    return true;
}

// Decodes bytes from encoding with iconv; false when the system does not know it.
bool Iconv(std::string_view bytes, std::string_view encoding, std::string& out) {
    if (!IsEncodingName(encoding)) return false;
    const std::string from(encoding);
    iconv_t cd = iconv_open("UTF-8", from.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    out.clear();
    std::string input(bytes);
    char* in = input.data();
    std::size_t inLeft = input.size();
    char buffer[256];
    while (inLeft > 0) {
        char* to = buffer;
        std::size_t toLeft = sizeof buffer;
        const std::size_t done = iconv(cd, &in, &inLeft, &to, &toLeft);
        out.append(buffer, static_cast<std::size_t>(to - buffer));
        if (done != static_cast<std::size_t>(-1)) break;
        if (errno == E2BIG) continue;
        // A byte that the code page does not map, or a character cut off at the end.
        out += kReplacement;
        ++in;
        --inLeft;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    iconv_close(cd);
    return true;
}

}  // namespace

bool IsUtf8(std::string_view bytes) {
    char32_t point = 0;
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t n = DecodeAt(bytes, i, point);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::string SafeText(std::string_view bytes, bool keepLineBreaks) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        char32_t point = 0;
        const std::size_t n = DecodeAt(bytes, i, point);
        if (n == 0) {
            out += kReplacement;
            ++i;
            continue;
        }
        // ESC, and the C1 introducers of sequences that carry parameters or strings.
        if (point == kEsc || (point >= 0x90 && point <= 0x9F && point != kSt8)) {
            i = SkipSequence(bytes, i, point, n);
            continue;
        }
        i += n;
        if (point == '\n' || point == '\t' || point == '\r') {
            if (!keepLineBreaks) out += ' ';
            else if (point != '\r') out += static_cast<char>(point);
            continue;
        }
        if (point < 0x20 || point == 0x7F || (point >= 0x80 && point <= 0x9F) || IsBidiControl(point))
            continue;
        out.append(bytes.substr(i - n, n));
    }
    return out;
}

std::string_view DefaultRouterEncoding(int language) {
    // Traditional Chinese tools wrote Big5 with Microsoft's extensions; the others Latin-1's
    // Windows superset.
    return language == 1 ? "CP950" : "WINDOWS-1252";
}

bool IsKnownEncoding(std::string_view encoding) {
    if (!IsEncodingName(encoding)) return false;
    const std::string name(encoding);
    iconv_t cd = iconv_open("UTF-8", name.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    iconv_close(cd);
    return true;
}

std::string DecodeRouterText(std::string_view bytes, std::string_view encoding) {
    if (IsUtf8(bytes)) return SafeText(bytes);
    std::string decoded;
    if (!Iconv(bytes, encoding, decoded)) Iconv(bytes, "WINDOWS-1252", decoded);
    return SafeText(decoded);
}

}  // namespace qarvel
