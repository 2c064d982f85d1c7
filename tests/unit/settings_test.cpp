/*
 * Checks the fixed-width text type, the reading of the factory defaults, and the reset and setters
 * of the settings record. The parts build on each other: the defaults come from a file beside the
 * test binary, and the reset copies login and wireless key from them into the record, so a missing
 * file fails tests of both. The Settings tests work on the global record and leave their changes
 * in it, so each sets the fields it depends on.
 */
#include <gtest/gtest.h>

#include <string>

#include "router/defaults.h"
#include "router/settings.h"

using namespace qarvel;

TEST(FixedText, CutsAtWidthWithoutSplittingUtf8) {
    // The width includes the terminator, so 33 leaves room for 32 characters.
    FixedText<33> ssid;
    const std::string s32(32, 'a');
    ssid = s32;
    EXPECT_EQ(ssid.view(), s32);
    ssid = s32 + "b";  // the 33rd character is never stored
    EXPECT_EQ(ssid.view(), s32);

    // 63 ASCII bytes then a 2-byte character: 65 bytes do not fit 64, and the cut must
    // not leave half the character behind.
    FixedText<65> user;
    // A plain cut at 64 bytes would keep the first byte of the last character. The whole character
    // goes instead, which leaves 63.
    user = std::string(63, 'x') + "\xC3\xA9";
    EXPECT_EQ(user.size(), 63u);
    user = std::string(62, 'x') + "\xC3\xA9" + "z";  // exactly 64 bytes up to the 'z'
    EXPECT_EQ(user.size(), 64u);
    EXPECT_EQ(user.view().substr(62), "\xC3\xA9");
    // 62 and 3 make 65, one byte too many, so all three bytes are dropped and the text ends at 62.
    user = std::string(62, 'x') + "\xE4\xB8\xAD";  // a 3-byte character across the cut
    EXPECT_EQ(user.size(), 62u);
}

TEST(FixedText, SelfAssignmentKeepsTheText) {
    FixedText<17> t("192.168.123.254");
    // The source is a view into the very buffer being written, so an assignment that cleared the
    // buffer first would lose the text.
    t = t.view();
    EXPECT_EQ(t.view(), "192.168.123.254");
}

TEST(Defaults, FileBesideTheProgramHoldsTheFactoryValues) {
    const RouterDefaults& d = GetRouterDefaults();
    ASSERT_TRUE(d.loaded) << "qarvel-defaults.conf is missing beside the test binary";
    EXPECT_EQ(d.loginUser, "admin");
    EXPECT_EQ(d.loginPassword, "qtrvw");
    EXPECT_EQ(d.wirelessKey, "5071938264");
    EXPECT_EQ(d.webHost, "www.example.com");
}

TEST(Defaults, ParserSkipsCommentsAndTrims) {
    // The line is split at its first equals sign, so a value may contain more of them. Blanks and
    // the carriage return around a value are trimmed, a line without an equals sign is skipped,
    // and a key with nothing after it gives an empty text.
    const RouterDefaults d = ParseRouterDefaults(
        "# comment\n\n  login.user =  root \r\nlogin.password=a=b\nbogus line\nwireless.key=\n");
    EXPECT_EQ(d.loginUser, "root");
    EXPECT_EQ(d.loginPassword, "a=b");
    EXPECT_EQ(d.wirelessKey, "");
}

// Installed, the package's conffile under the install root's etc comes first (the root is "/"
// or wherever the package was unpacked); the file beside the program is the fallback.
TEST(Defaults, ConffileFirstWhereInstalled) {
    using Files = std::vector<std::string>;
    EXPECT_EQ(DefaultsFileCandidates("/usr/lib/qarvel"),
              Files({"/etc/qarvel/defaults.conf", "/usr/lib/qarvel/qarvel-defaults.conf"}));
    // What stands before /usr/lib/qarvel is taken as the install root, so an unpacked package
    // finds its own etc and not that of the system.
    EXPECT_EQ(DefaultsFileCandidates("/tmp/unpacked/usr/lib/qarvel"),
              Files({"/tmp/unpacked/etc/qarvel/defaults.conf",
                     "/tmp/unpacked/usr/lib/qarvel/qarvel-defaults.conf"}));
    // The folder does not end in usr/lib/qarvel, so there is no root to derive and only the file
    // beside the program is left.
    EXPECT_EQ(DefaultsFileCandidates("/home/dev/qarvel/build/bin"),
              Files({"/home/dev/qarvel/build/bin/qarvel-defaults.conf"}));
}

TEST(Settings, ResetValues) {
    // The fields are first given values other than the expected ones, since a fresh record could
    // pass some of the checks without any reset.
    g_settings.staticWan.ipAddress = "1.2.3.4";
    g_settings.pppoeWan.userName = "u";
    g_settings.bigPondWan.userName = "kept";
    g_settings.wireless.security = kSecurityWpa2Psk;
    g_settings.wireless.key = "something else entirely";
    g_settings.routerNeedsAuth = 1;

    ResetSettings();

    EXPECT_EQ(g_settings.loginUser.view(), "admin");
    EXPECT_EQ(g_settings.loginPassword.view(), "qtrvw");
    EXPECT_EQ(g_settings.wireless.ssid.view(), "default");
    EXPECT_EQ(g_settings.wireless.channel.view(), "11");
    EXPECT_EQ(g_settings.wireless.security, 0);
    EXPECT_EQ(g_settings.wireless.wepKeySize, 0);
    EXPECT_EQ(g_settings.wireless.keyIsText, 1);
    EXPECT_EQ(g_settings.wireless.key.view(), "5071938264");
    EXPECT_EQ(g_settings.wirelessPagesEnabled, 1);
    EXPECT_EQ(g_settings.storeWireless, 1);
    EXPECT_EQ(g_settings.storeWan, 1);
    EXPECT_EQ(g_settings.routerNeedsAuth, 0);
    EXPECT_EQ(g_settings.wanType, 0);
    // Port and address come out empty, so a caller has to set both after a reset before it can
    // reach a router.
    EXPECT_EQ(g_settings.routerPort, 0);
    EXPECT_TRUE(g_settings.routerAddress.empty());
    EXPECT_TRUE(g_settings.staticWan.ipAddress.empty());
    EXPECT_TRUE(g_settings.pppoeWan.userName.empty());
    // The BigPond record is left alone by the reset.
    EXPECT_EQ(g_settings.bigPondWan.userName.view(), "kept");
}

TEST(Settings, WidthsMatchTheRecord) {
    EXPECT_EQ(decltype(g_settings.routerAddress)::kWidth, 17u);
    EXPECT_EQ(decltype(g_settings.loginUser)::kWidth, 33u);
    EXPECT_EQ(decltype(g_settings.pcAdapterName)::kWidth, 68u);
    EXPECT_EQ(decltype(g_settings.pppoeWan.serviceName)::kWidth, 117u);
    EXPECT_EQ(decltype(g_settings.pptpWan.serverName)::kWidth, 129u);
    EXPECT_EQ(decltype(g_settings.bigPondWan.serviceName)::kWidth, 22u);
    EXPECT_EQ(decltype(g_settings.wireless.channel)::kWidth, 7u);
    EXPECT_EQ(decltype(g_settings.wireless.key)::kWidth, 129u);
}

TEST(Settings, Setters) {
    SetWanType(g_settings, kWanL2tp);
    // Plain numbers on purpose of the check: comparing with the constant would not notice if its
    // value changed.
    EXPECT_EQ(g_settings.wanType, 5);
    SetWanTypePppoe(g_settings);
    EXPECT_EQ(g_settings.wanType, 3);
    SetLoginUser(g_settings, std::string(40, 'u'));
    // 40 characters are cut to the 32 that fit; the setter does not refuse them.
    EXPECT_EQ(g_settings.loginUser.size(), 32u);
    SetLoginPassword(g_settings, "");
    EXPECT_TRUE(g_settings.loginPassword.empty());
}
