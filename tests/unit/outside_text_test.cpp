// Outside text is bytes: what a router, another process or the command line hands in is
// decoded where it names its code page, and never reaches a document or a terminal as
// anything but plain, valid UTF-8.

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "router/outside_text.h"

using namespace qarvel;

// A row with no escape sequence or control character comes out the same with and without breaks;
// bytes that are not UTF-8 are replaced, never dropped.
TEST(OutsideText, SafeTextShowsTheTextAndNothingMore) {
    // One of these stands for each byte that fits no valid sequence, not for each broken
    // character: the two-byte overlong slash gives two, the three-byte surrogate three.
    const std::string r = "\xEF\xBF\xBD";  // U+FFFD
    struct Case {
        const char* name;
        // The default call must give out, and a second argument of true must give withBreaks. They
        // differ only in the breaks row: by default CR, LF and tab each become a space, so "\r\n"
        // leaves two, while true drops the CR and keeps LF and tab.
        std::string in, out, withBreaks;
    } cases[] = {
        {"plain", "Home Net", "Home Net", "Home Net"},
        {"UTF-8 kept", "Caf\xC3\xA9 \xE4\xB8\xAD", "Caf\xC3\xA9 \xE4\xB8\xAD", "Caf\xC3\xA9 \xE4\xB8\xAD"},
        {"Latin-1 bytes", "Caf\xE9\xFF", "Caf" + r + r, "Caf" + r + r},
        {"colour", "a\x1B[31mred\x1B[0m!", "ared!", "ared!"},
        {"title (OSC, BEL)", "\x1B]0;owned\x07x", "x", "x"},
        {"link (OSC, ST)", "\x1B]8;;http://e.vil\x1B\\link\x1B]8;;\x1B\\", "link", "link"},
        {"C1 CSI", "a\xC2\x9B" "2Jb", "ab", "ab"},
        {"clear screen", "\x1B[2J\x1B[Hx", "x", "x"},
        {"lone ESC at the end", "x\x1B", "x", "x"},
        {"breaks", "a\r\nb\tc", "a  b c", "a\nb\tc"},
        {"NUL, BEL, DEL", std::string("a\0b\x07" "c\x7F", 6), "abc", "abc"},
        {"bidi override", "\xE2\x80\xAE" "cod.exe", "cod.exe", "cod.exe"},
        {"overlong slash", "\xC0\xAF", r + r, r + r},
        {"surrogate", "\xED\xA0\x80", r + r + r, r + r + r},
        {"cut off", "ab\xE4\xB8", "ab" + r + r, "ab" + r + r},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SafeText(c.in), c.out);
        EXPECT_EQ(SafeText(c.in, true), c.withBreaks);
    }
}

// Whatever the bytes, the result is UTF-8 with no control character a terminal would act on.
TEST(OutsideText, AnyBytesComeOutSafe) {
    // A fixed seed gives the same bytes on every run, so a failure can be repeated. Lengths run
    // from 0 to 63, the empty string included.
    std::mt19937 random(45);
    for (int round = 0; round < 2000; ++round) {
        std::string bytes(random() % 64, '\0');
        for (char& b : bytes) b = static_cast<char>(random() % 256);
        for (const std::string& out : {SafeText(bytes), DecodeRouterText(bytes, "CP950"),
                                       DecodeRouterText(bytes, "WINDOWS-1252")}) {
            ASSERT_TRUE(IsUtf8(out));
            // The loop variable has to be unsigned: as signed char, the bytes of a multi-byte
            // character would be negative and fail the check.
            for (unsigned char c : out) ASSERT_TRUE(c >= 0x20 && c != 0x7F) << int(c);
            // U+009B passes the check above, since both its bytes are over 0x20, so it needs its
            // own search.
            ASSERT_EQ(out.find("\xC2\x9B"), std::string::npos);
        }
    }
}

TEST(OutsideText, RouterTextsInALegacyCodePage) {
    struct Case {
        const char* name;
        std::string bytes, encoding, shown;
    } cases[] = {
        {"Latin-1 in Windows-1252", "Caf\xE9", "WINDOWS-1252", "Caf\xC3\xA9"},
        {"Windows-1252's euro", "\x80" "5", "WINDOWS-1252", "\xE2\x82\xAC" "5"},
        {"Big5", "\xA4\xA4\xA4\xE5\xBA\xF4\xB8\xF4", "CP950", "\xE4\xB8\xAD\xE6\x96\x87\xE7\xB6\xB2\xE8\xB7\xAF"},
        {"UTF-8 stays UTF-8", "Caf\xC3\xA9", "CP950", "Caf\xC3\xA9"},
        {"unknown code page", "Caf\xE9", "NO-SUCH-CODEPAGE", "Caf\xC3\xA9"},
        {"a byte Big5 lacks", "ok\xFF", "CP950", "ok\xEF\xBF\xBD"},
        {"escape inside", "\x1B[2J\xE9", "WINDOWS-1252", "\xC3\xA9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Valid UTF-8 is kept whatever page is named, and with an unknown page the byte E9 still
        // comes out as it does from Windows-1252.
        EXPECT_EQ(DecodeRouterText(c.bytes, c.encoding), c.shown);
    }
    EXPECT_EQ(DefaultRouterEncoding(1), "CP950");
    for (int language : {0, 2, 3}) EXPECT_EQ(DefaultRouterEncoding(language), "WINDOWS-1252");
    EXPECT_TRUE(IsKnownEncoding("CP950"));
    EXPECT_TRUE(IsKnownEncoding("ISO-8859-15"));
    for (const char* name : {"", "NO-SUCH-CODEPAGE", "UTF-8//../../etc"}) EXPECT_FALSE(IsKnownEncoding(name)) << name;
}
