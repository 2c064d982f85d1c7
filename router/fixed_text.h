#pragma once
// A NUL-terminated text in a buffer of fixed size, as the router and the settings record
// keep them. Assignment cuts what does not fit, never in the middle of a UTF-8 character,
// so every field width is kept here instead of at each caller.

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace qarvel {

// Length of the longest prefix of text that fits max bytes without splitting a UTF-8
// sequence: continuation bytes (10xxxxxx) at the cut are dropped with their lead byte.
inline std::size_t Utf8CutLength(std::string_view text, std::size_t max) {
    if (text.size() <= max) return text.size();
    std::size_t n = max;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    return n;
}

template <std::size_t Width>
class FixedText {
    static_assert(Width >= 1, "a field holds at least its NUL");

  public:
    static constexpr std::size_t kWidth = Width;
    static constexpr std::size_t kMaxLength = Width - 1;

    FixedText() { Clear(); }
    FixedText(std::string_view text) { Assign(text); }         // NOLINT: implicit by design
    FixedText(const char* text) { Assign(text ? text : ""); }  // NOLINT: implicit by design

    FixedText& operator=(std::string_view text) {
        Assign(text);
        return *this;
    }
    FixedText& operator=(const char* text) { return *this = std::string_view(text ? text : ""); }
    FixedText& operator=(const std::string& text) { return *this = std::string_view(text); }

    void Assign(std::string_view text) {
        // The source may alias our own buffer; memmove copes with that.
        const std::size_t n = Utf8CutLength(text, kMaxLength);
        std::memmove(m_buffer, text.data(), n);
        std::memset(m_buffer + n, 0, Width - n);
    }
    void Clear() { std::memset(m_buffer, 0, Width); }

    const char* c_str() const { return m_buffer; }
    std::string_view view() const { return std::string_view(m_buffer); }
    std::string str() const { return std::string(view()); }
    std::size_t size() const { return view().size(); }
    bool empty() const { return m_buffer[0] == '\0'; }

    operator std::string_view() const { return view(); }  // NOLINT: implicit by design
    bool operator==(std::string_view other) const { return view() == other; }

  private:
    char m_buffer[Width];
};

}  // namespace qarvel
