/*
 * Builds the join text for a wireless network, turns text into a QR code and draws that code with
 * block characters. The steps are separate: WifiJoinText gives the string, MakeQrCode copies the
 * library's result into a QrCode of its own, and QrCodeForTerminal needs only that copy. A missing
 * library or a failed encoding gives a code of size 0, which callers should test for before
 * drawing.
 */
#include "setup/wifi_code.h"

#include <dlfcn.h>
#include <qrencode.h>

#include "router/settings.h"

namespace qarvel {

std::string EscapeWifiField(std::string_view text) {
    std::string escaped;
    for (const char c : text) {
        // The backslash is escaped too, so that one in the name is not read as the start of an
        // escape: a;b becomes a\;b.
        if (c == '\\' || c == ';' || c == ',' || c == ':' || c == '"') escaped.push_back('\\');
        escaped.push_back(c);
    }
    return escaped;
}

std::string WifiJoinText(const WirelessSettings& wireless) {
    const std::string ssid = EscapeWifiField(wireless.ssid.view());
    if (wireless.security == kSecurityNone) return "WIFI:T:nopass;S:" + ssid + ";;";
    // Every mode other than none and WEP is written as WPA, WPA2 and the mixed mode included.
    const char* type = wireless.security == kSecurityWep ? "WEP" : "WPA";
    return std::string("WIFI:T:") + type + ";S:" + ssid + ";P:" + EscapeWifiField(wireless.key.view()) +
           ";;";
}

namespace {

// libqrencode, loaded the first time a code is made: the wizard's start and its guided path
// never need it.
struct QrEncodeLibrary {
    decltype(&QRcode_encodeData) encode = nullptr;
    decltype(&QRcode_free) free = nullptr;

    QrEncodeLibrary() {
        // The handle is not closed, because the function pointers must stay valid after the
        // constructor returns.
        void* library = dlopen("libqrencode.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!library) return;
        encode = reinterpret_cast<decltype(encode)>(dlsym(library, "QRcode_encodeData"));
        free = reinterpret_cast<decltype(free)>(dlsym(library, "QRcode_free"));
        // Both functions are needed, since a code that could not be freed would leak; a null
        // encode alone marks the library as unusable.
        if (!encode || !free) encode = nullptr;
    }
};

}  // namespace

QrCode MakeQrCode(std::string_view text) {
    // Loaded once, on the first call; a failed load is not tried again.
    static const QrEncodeLibrary library;
    QrCode code;
    if (!library.encode) return code;
    QRcode* encoded = library.encode(static_cast<int>(text.size()),
                                     reinterpret_cast<const unsigned char*>(text.data()), 0,
                                     QR_ECLEVEL_M);
    if (!encoded) return code;
    code.size = encoded->width;
    code.dark.resize(static_cast<std::size_t>(code.size * code.size));
    // The lowest bit of each module byte tells dark from light; the others carry information not
    // needed here.
    for (std::size_t i = 0; i < code.dark.size(); ++i) code.dark[i] = encoded->data[i] & 1;
    library.free(encoded);
    return code;
}

std::string QrCodeForTerminal(const QrCode& code) {
    // Each character shows a module above and one below: light ones are drawn.
    static constexpr const char* kCells[4] = {" ", "\u2584", "\u2580", "\u2588"};  // ▄ ▀ █
    // The border lies outside the code, where Dark gives false, so it comes out light without a
    // special case.
    const int from = -kTerminalQuietZone, to = code.size + kTerminalQuietZone;
    std::string drawn;
    for (int y = from; y < to; y += 2) {
        for (int x = from; x < to; ++x) {
            const bool topLight = !code.Dark(x, y);
            // A code of 21 modules has 25 rows with its border, so the 13th line has no lower row
            // and that half is drawn light.
            const bool bottomLight = y + 1 >= to || !code.Dark(x, y + 1);
            // A light module above a dark one gives index 2, the upper half block.
            drawn += kCells[(topLight ? 2 : 0) + (bottomLight ? 1 : 0)];
        }
        drawn += '\n';
    }
    return drawn;
}

}  // namespace qarvel
