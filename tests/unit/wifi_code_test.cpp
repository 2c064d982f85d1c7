// What the router's WAN address means, and the Wi-Fi's join text and QR code. The code is read
// back by a real decoder (zbarimg, Debian's zbar-tools) from the picture and from the terminal's
// half blocks, so what is checked is what a phone would read.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "router/settings.h"
#include "setup/address_kind.h"
#include "setup/wifi_code.h"
#include "tests/support/child_process.h"

using namespace qarvel;

namespace {

TEST(AddressKind, PrivateSharedAndLinkLocalAddressesAreNamed) {
    const struct {
        const char* address;
        AddressKind kind;
    } cases[] = {
        {"10.0.0.2", AddressKind::Private},       {"172.16.0.1", AddressKind::Private},
        {"172.31.255.254", AddressKind::Private}, {"172.32.0.1", AddressKind::Public},
        {"192.168.1.2", AddressKind::Private},    {"192.169.0.1", AddressKind::Public},
        {"100.64.0.1", AddressKind::Shared},      {"100.127.255.1", AddressKind::Shared},
        {"100.128.0.1", AddressKind::Public},     {"169.254.3.4", AddressKind::LinkLocal},
        {"198.51.100.2", AddressKind::Public},    {"0.0.0.0", AddressKind::Unknown},
        {"", AddressKind::Unknown},               {"10.0.0", AddressKind::Unknown},
    };
    for (const auto& c : cases) EXPECT_EQ(KindOfWanAddress(c.address), c.kind) << c.address;
    EXPECT_EQ(AddressKindText(AddressKind::Public), 0u);
    EXPECT_NE(AddressKindText(AddressKind::Shared), 0u);
}

WirelessSettings Network(const char* ssid, int32_t security, const char* key) {
    WirelessSettings wireless;
    wireless.ssid = ssid;
    wireless.security = security;
    wireless.key = key;
    return wireless;
}

TEST(WifiCode, JoinTextEscapesWhatTheFormReservesAndNamesTheSecurity) {
    EXPECT_EQ(WifiJoinText(Network("Home", kSecurityWpa2Psk, "a pass phrase")),
              "WIFI:T:WPA;S:Home;P:a pass phrase;;");
    EXPECT_EQ(WifiJoinText(Network("Cafe", kSecurityNone, "ignored")), "WIFI:T:nopass;S:Cafe;;");
    EXPECT_EQ(WifiJoinText(Network("Old", kSecurityWep, "0123456789")), "WIFI:T:WEP;S:Old;P:0123456789;;");
    EXPECT_EQ(WifiJoinText(Network("Mixed", kSecurityWpaMixed, "k")), "WIFI:T:WPA;S:Mixed;P:k;;");
    EXPECT_EQ(EscapeWifiField(R"(a\b;c,d:e"f)"), R"(a\\b\;c\,d\:e\"f)");
}

// zbarimg's reading of a picture file; empty when it found no code.
std::string Decode(const std::string& picture) {
    std::string out;
    test::ChildProcess zbar({.argv = {"zbarimg", "--quiet", "--raw", "-Sbinary", picture},
                             .out = test::ChildSpec::Sink::Pipe,
                             .err = test::ChildSpec::Sink::Null});
    out = zbar.Read();
    zbar.Wait();
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

// A grey-scale picture of light (true) and dark pixels, each made scale x scale.
std::string WritePicture(const std::vector<std::vector<bool>>& light, int scale) {
    char name[] = "/tmp/qarvel-qr-XXXXXX.pgm";
    const int fd = mkstemps(name, 4);
    close(fd);
    const int height = static_cast<int>(light.size()), width = static_cast<int>(light[0].size());
    std::ofstream out(name, std::ios::binary);
    out << "P5\n" << width * scale << " " << height * scale << "\n255\n";
    for (int y = 0; y < height * scale; ++y)
        for (int x = 0; x < width * scale; ++x)
            out.put(light[static_cast<std::size_t>(y / scale)][static_cast<std::size_t>(x / scale)]
                        ? char(255)
                        : char(0));
    return name;
}

// The code's modules with a quiet zone of 4, light true.
std::vector<std::vector<bool>> Modules(const QrCode& code) {
    std::vector<std::vector<bool>> light;
    for (int y = -4; y < code.size + 4; ++y) {
        light.emplace_back();
        for (int x = -4; x < code.size + 4; ++x) light.back().push_back(!code.Dark(x, y));
    }
    return light;
}

// The terminal's half blocks back into modules: each character a column of two, the border's
// light kept and a wider one added, as a phone sees the screen.
std::vector<std::vector<bool>> FromTerminal(const std::string& drawn) {
    std::vector<std::vector<bool>> light;
    std::size_t at = 0;
    while (at < drawn.size()) {
        std::vector<bool> top(4, true), bottom(4, true);
        while (at < drawn.size() && drawn[at] != '\n') {
            bool t = false, b = false;
            if (drawn.compare(at, 3, "\u2588") == 0) t = b = true, at += 3;
            else if (drawn.compare(at, 3, "\u2580") == 0) t = true, at += 3;
            else if (drawn.compare(at, 3, "\u2584") == 0) b = true, at += 3;
            else ++at;  // a blank: both dark
            top.push_back(t);
            bottom.push_back(b);
        }
        ++at;
        for (int i = 0; i < 4; ++i) top.push_back(true), bottom.push_back(true);
        light.push_back(top);
        light.push_back(bottom);
    }
    const std::vector<bool> border(light.front().size(), true);
    for (int i = 0; i < 4; ++i) light.insert(light.begin(), border), light.push_back(border);
    return light;
}

TEST(WifiCode, APhoneReadsTheJoinTextFromThePictureAndFromTheTerminal) {
    const WirelessSettings networks[] = {
        Network("Qarvel Home", kSecurityWpa2Psk, "a pass phrase"),
        Network(R"(semi;colon,comma:"quoted"\)", kSecurityWpaPsk, R"(p;a,s:s"\)"),
        Network("咖啡館 Wi-Fi", kSecurityWpaMixed, "κλειδί-1234"),
        Network("open", kSecurityNone, ""),
        Network(std::string(32, 'n').c_str(), kSecurityWpa2Psk, std::string(63, 'k').c_str()),
    };
    for (const WirelessSettings& network : networks) {
        const std::string text = WifiJoinText(network);
        const QrCode code = MakeQrCode(text);
        ASSERT_GT(code.size, 0) << text;
        const std::string picture = WritePicture(Modules(code), 4);
        EXPECT_EQ(Decode(picture), text) << "picture";
        unlink(picture.c_str());
        const std::string terminal = WritePicture(FromTerminal(QrCodeForTerminal(code)), 4);
        EXPECT_EQ(Decode(terminal), text) << "terminal";
        unlink(terminal.c_str());
    }
}

}  // namespace
