/*
 * Exercises the input checks for addresses, masks, host names and printable or hex text, then URL
 * encoding, byte-order writers and the wait that keeps pumping messages. Apart from the wait test,
 * which installs a hook and counts its calls, the tests share no state.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "platform/message_pump.h"
#include "router/validators.h"
#include "router/wait.h"

using namespace qarvel;

// Needs exactly four parts of one to three digits, each at most 255. Leading zeros are read as
// decimal, so 001 gives 1, but 0004 fails on its four digits although its value is 4.
TEST(Validators, ParseIpv4) {
    struct Case {
        const char* text;
        bool valid;
    } cases[] = {
        {"192.168.123.254", true},
        {"0.0.0.0", true},
        {"255.255.255.255", true},
        {"001.002.003.004", true},
        {"192.168.123", false},
        {"1.2.3.4.5", false},
        {"1.2.3.", false},
        {".1.2.3", false},
        {"1..2.3", false},
        {"256.1.1.1", false},
        {"1.2.3.4 ", false},
        {"1.2.3.0004", false},
        {"", false},
        {"1.2.3.4a", false},
        {"1111.2.3.4", false},
        {"-1.2.3.4", false},
        {"999.999.999.999", false},
    };
    for (const auto& c : cases) {
        uint8_t out[4] = {9, 9, 9, 9};
        EXPECT_EQ(ParseIpv4(c.text, out), c.valid) << c.text;
    }
    uint8_t out[4];
    ASSERT_TRUE(ParseIpv4("001.002.003.004", out));
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[3], 4);
    EXPECT_TRUE(IsIpv4OrEmpty(""));
    EXPECT_FALSE(IsIpv4OrEmpty(" "));
}

TEST(Validators, SubnetMaskAndNumber) {
    EXPECT_EQ(Ipv4ToNumber("255.255.255.0"), 0xFFFFFF00u);
    for (const char* m : {"255.255.255.0", "255.255.255.255", "0.0.0.0", "255.255.255.128"})
        EXPECT_TRUE(IsSubnetMask(m)) << m;
    for (const char* m : {"255.0.255.0", "255.255.0.255", "0.255.255.255", "255.255.255"})
        EXPECT_FALSE(IsSubnetMask(m)) << m;
}

// A name needs a dot with text on both sides, which is why localhost is refused below. A space
// passes, but a tab does not.
TEST(Validators, HostNames) {
    for (const char* h : {"ab.cd", "vpn.isp.example", "a b.c"}) EXPECT_TRUE(IsHostName(h)) << h;
    for (const char* h : {"abcd", "a..b", "ab.", ".ab", "", "a\tb.c"})
        EXPECT_FALSE(IsHostName(h)) << h;
    EXPECT_TRUE(IsIpv4OrHostName("10.0.0.1"));
    EXPECT_TRUE(IsIpv4OrHostName("pptp.example"));
    EXPECT_FALSE(IsIpv4OrHostName("localhost"));
}

TEST(Validators, PrintableAndHex) {
    EXPECT_TRUE(IsHexOfLength("0123456789", 10));
    EXPECT_FALSE(IsHexOfLength("012345678g", 10));
    // Empty text fails even when the requested length is 0.
    EXPECT_FALSE(IsHexOfLength("", 0));
    EXPECT_TRUE(IsHexOfLength("abcdefABCDEF0123456789abcd", 26));
    EXPECT_FALSE(IsPrintableInRange("", 1, 32));
    EXPECT_FALSE(IsPrintableInRange(std::string(33, 's'), 1, 32));
    EXPECT_TRUE(IsPrintableInRange(std::string(32, 's'), 1, 32));
    EXPECT_FALSE(IsPrintableInRange("caf\xC3\xA9", 1, 32));  // bytes above 0x7E
    EXPECT_TRUE(IsPrintableOfLength("ab~ }", 5));
    EXPECT_FALSE(IsPrintableOfLength("ab\x7F", 3));
    EXPECT_TRUE(IsPrintableOrEmpty(""));
    EXPECT_FALSE(IsPrintableOrEmpty("a\nb"));
    EXPECT_FALSE(IsPrintableNonEmpty(""));
    EXPECT_TRUE(IsDecimalDigit('7'));
    EXPECT_FALSE(IsDecimalDigit('a'));
}

TEST(Validators, UrlEncode) {
    struct Case {
        // Held as std::string because one input contains a NUL byte, where a plain C string would
        // end.
        std::string in, out;
    } cases[] = {
        {"a b&c=d", "a%20b%26c%3Dd"},
        {"100%", "100%25"},
        {"~x", "~x"},
        {"()*'{}|.-_", "()*'{}|.-_"},
        {" \"<>%\\^[]`+$,@:;/!#?=&",
         "%20%22%3C%3E%25%5C%5E%5B%5D%60%2B%24%2C%40%3A%3B%2F%21%23%3F%3D%26"},
        // Control characters and 8-bit bytes are encoded too, so that a CR or LF typed
        // into a password cannot end the request line.
        {"pw\r\nX-Evil: 1", "pw%0D%0AX-Evil%3A%201"},
        {std::string("a\0b", 3), "a%00b"},
        {"\x7F\xE9", "%7F%E9"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(UrlEncode(c.in), c.out) << c.in;
}

// The last writer stores the low byte first, so 0x0A0B0C0D becomes 0D 0C 0B 0A.
TEST(Validators, ByteWriters) {
    uint8_t b[4] = {};
    WriteU16BE(b, 0x0293);
    EXPECT_EQ(b[0], 0x02);
    EXPECT_EQ(b[1], 0x93);
    WriteU32BE(b, 0x63825363);
    EXPECT_EQ((std::array<uint8_t, 4>{b[0], b[1], b[2], b[3]}),
              (std::array<uint8_t, 4>{0x63, 0x82, 0x53, 0x63}));
    WriteU32LE(b, 0x0A0B0C0D);
    EXPECT_EQ((std::array<uint8_t, 4>{b[0], b[1], b[2], b[3]}),
              (std::array<uint8_t, 4>{0x0D, 0x0C, 0x0B, 0x0A}));
}

namespace {
int g_pumped = 0;
void CountingPump() {
    ++g_pumped;
}
}  // namespace

// A zero wait still pumps exactly once, while a longer one pumps repeatedly and returns the time
// elapsed, which may exceed the request.
TEST(WaitWithMessages, PumpsWhileWaitingAndZeroReturnsAtOnce) {
    SetMessagePumpHook(CountingPump);
    g_pumped = 0;
    WaitWithMessages(0);
    EXPECT_EQ(g_pumped, 1);

    g_pumped = 0;
    const uint32_t elapsed = WaitWithMessages(30);
    EXPECT_GE(elapsed, 30u);
    EXPECT_GT(g_pumped, 1);
    // Removes the hook so that later tests in this process do not call the counter.
    SetMessagePumpHook(nullptr);
}
