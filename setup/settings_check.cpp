#include "setup/settings_check.h"

#include "platform/language_module.h"
#include "router/router_request.h"
#include "router/settings.h"
#include "router/status_readers.h"
#include "setup/wan_detection.h"
#include "setup/wan_types.h"
#include "setup/wireless_check.h"

namespace qarvel {
namespace {

constexpr uint32_t kWanTypeLabel = 920078;

// The channel as the router shows it: "0" is its own choice.
std::string ChannelShown(std::string_view channel) {
    return IsAutomaticChannel(channel) ? "Auto" : std::string(channel);
}

std::string SecurityShown(int32_t code) {
    const SecurityEntry* mode = SecurityModeOf(code);
    return mode ? std::string(mode->routerName) : std::to_string(code);
}

// False when the page could not be read: then nothing of it is known.
bool ReadWireless(const WizardSettings& settings, const RouterAccess& access,
                  std::vector<FieldReading>& fields) {
    WirelessStatus status;
    int32_t security = -1;
    if (!ReadWirelessStatus(access, status, security)) return false;
    const WirelessSettings& written = settings.wireless;
    fields.push_back({"wireless.ssid", 50011, false, written.ssid.str(), status.ssid.str()});
    fields.push_back({"wireless.channel", 50012, false, ChannelShown(written.channel.view()),
                      ChannelShown(status.channel.view())});
    fields.push_back({"wireless.security", 50013, false, SecurityShown(written.security),
                      SecurityShown(security)});
    // A network without security has no key to keep.
    if (written.security != kSecurityNone)
        fields.push_back({"wireless.key", 50014, true, written.key.str(),
                          security == kSecurityNone ? std::string() : status.key.str()});
    return true;
}

// Which of the status page's addresses shows a static WAN's field.
const FixedText<17>* ShownAddress(std::string_view key, const WanAddresses& shown) {
    if (key == "address") return &shown.address;
    if (key == "mask") return &shown.mask;
    if (key == "gateway") return &shown.gateway;
    if (key == "dns1") return &shown.dns1;
    if (key == "dns2") return &shown.dns2;
    return nullptr;
}

bool ReadWan(const WizardSettings& settings, const RouterAccess& access, ReadBack& readBack) {
    const WanTypeRow* type = WanTypeOf(settings.wanType);
    uint8_t linkUp = 0;
    int32_t shownType = kWanNone;
    if (!ReadWanLinkState(access, linkUp, shownType)) return false;
    readBack.wanRead = true;
    readBack.linkUp = linkUp != 0;

    // The type, where the router names the one its link came up with.
    if (type && RouterRecognises(settings.wanType)) {
        FieldReading reading{"wan.type", kWanTypeLabel, false, std::string(type->name), std::nullopt};
        if (readBack.linkUp && RouterRecognises(shownType)) reading.read = std::string(WanTypeOf(shownType)->name);
        readBack.fields.push_back(std::move(reading));
    }
    if (!type) return true;

    // The status page shows a static WAN's own addresses, and only while its link is up.
    WanAddresses shown;
    const bool showsStatic = settings.wanType == kWanStatic && readBack.linkUp;
    if (showsStatic && !ReadWanAddresses(access, shown)) return false;
    for (const WanField& field : type->fields) {
        FieldReading reading{"wan." + std::string(field.key), field.caption, field.secret,
                             field.get(settings), std::nullopt};
        const FixedText<17>* address = showsStatic && shown.valid ? ShownAddress(field.key, shown) : nullptr;
        // A page that leaves the address and mask out leaves them unchecked.
        const bool optional = field.key == "address" || field.key == "mask";
        if (address && !(optional && address->empty())) reading.read = address->str();
        readBack.fields.push_back(std::move(reading));
    }
    return true;
}

}  // namespace

const FieldReading* ReadBack::FirstDifference() const {
    for (const FieldReading& field : fields)
        if (field.Differs()) return &field;
    return nullptr;
}

bool ReadBack::AnyUnchecked() const {
    for (const FieldReading& field : fields)
        if (!field.Checked()) return true;
    return false;
}

NotConfirmedReason ReadBack::WhyNotConfirmed() const {
    if (!pagesRead) return NotConfirmedReason::PagesUnreadable;
    // A link that stays down with settings the router does not show: whether it kept them is
    // unknown, and they may be why the link is down.
    if (wanRead && !linkUp && !UncheckedFields().empty()) return NotConfirmedReason::LinkDownUnchecked;
    return NotConfirmedReason::None;
}

std::vector<const FieldReading*> ReadBack::UncheckedFields() const {
    std::vector<const FieldReading*> unchecked;
    for (const FieldReading& field : fields)
        if (!field.Checked() && field.field != "wan.type") unchecked.push_back(&field);
    return unchecked;
}

std::string ReadBack::UncheckedLabels() const {
    std::vector<std::string> labels;
    for (const FieldReading* field : UncheckedFields()) labels.push_back(LoadText(field->label));
    return ListInLanguage(labels);
}

ReadBack ReadBackSettings(const WizardSettings& settings) {
    const RouterAccess access = AccessOf(settings);
    ReadBack readBack;
    readBack.pagesRead = true;
    if (settings.wirelessPagesEnabled && settings.storeWireless)
        readBack.pagesRead = ReadWireless(settings, access, readBack.fields);
    if (readBack.pagesRead && settings.storeWan) readBack.pagesRead = ReadWan(settings, access, readBack);
    return readBack;
}

std::string_view NotConfirmedReasonName(NotConfirmedReason reason) {
    switch (reason) {
        case NotConfirmedReason::None: return "";
        case NotConfirmedReason::PagesUnreadable: return "pages-unreadable";
        case NotConfirmedReason::LinkDownUnchecked: return "wan-link-down";
    }
    return "";
}

}  // namespace qarvel
