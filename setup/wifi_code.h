#pragma once
// Joining the new wireless network from a phone: the text its camera reads (the common
// "WIFI:T:...;S:...;P:...;;" form), the QR code of that text, and the code drawn on a terminal.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qarvel {

struct WirelessSettings;

// "WIFI:T:WPA;S:<name>;P:<key>;;" (T:WEP for WEP; "WIFI:T:nopass;S:<name>;;" for an open
// network), with \ ; , : and " in the name and key escaped by a backslash.
std::string WifiJoinText(const WirelessSettings& wireless);
std::string EscapeWifiField(std::string_view text);

// A QR code: size x size modules, row by row.
struct QrCode {
    int size = 0;  // 0: the text did not fit any code
    std::vector<uint8_t> dark;
    bool Dark(int x, int y) const {
        return x >= 0 && y >= 0 && x < size && y < size && dark[static_cast<std::size_t>(y * size + x)];
    }
};
// Error correction M, as small a version as the text allows (8-bit data, bytes as given).
QrCode MakeQrCode(std::string_view text);

// The code for a terminal: two rows of modules a line in half blocks, the light modules drawn
// (for the light-on-dark terminals most people use), in a light border of kTerminalQuietZone
// modules.
inline constexpr int kTerminalQuietZone = 2;
std::string QrCodeForTerminal(const QrCode& code);

}  // namespace qarvel
