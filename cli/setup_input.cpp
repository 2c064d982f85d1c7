/*
 * Turns the command line's WAN and wireless values into settings and gathers broken rules as a
 * list of refusals. CheckInputAhead works without a router reading: given a named WAN type, it
 * runs ApplyWanOptions on a throwaway record and keeps just the refusals. ApplyWanOptions and
 * ApplyWirelessOptions then work on the caller's record, which may be partly changed even when
 * they refuse something, so it is fit for use only when the returned list is empty. Wireless
 * values are judged twice, first alone and later together with what the router holds.
 */
#include "cli/setup_input.h"

#include <algorithm>
#include <cctype>

#include "cli/cli_texts.h"
#include "router/settings.h"
#include "router/validators.h"
#include "setup/wan_types.h"
#include "setup/wireless_check.h"

namespace qarvel::cli {
namespace {

constexpr int kHighestChannel = 14;

// The type's field of that key; null when it has none.
const WanField* FieldNamed(const WanTypeRow& type, std::string_view key) {
    for (const WanField& field : type.fields)
        if (field.key == key) return &field;
    return nullptr;
}

std::string Option(std::string_view key) {
    return "--" + std::string(key);
}


// The field's value checked; a refusal when it breaks the field's length or rule.
std::optional<Refusal> CheckField(const WanField& field, std::string_view value) {
    const FieldCheck check = CheckWanField(field, value);
    if (check.passes) return std::nullopt;
    // A secret field's value comes from the secrets, not from an option, so its refusal names
    // wan.password instead of a --key.
    const std::string option = field.secret ? "wan.password" : Option(field.key);
    if (check.why == kTooLongText)
        return Refusal{option, "too-long", kTooLongText, std::to_string(field.maxBytes)};
    return Refusal{option, std::string(RuleName(field.rule)), check.why, {}};
}

// "auto" or a channel from 1 to 14, as the router's list names it ("Auto", "6").
std::optional<std::string> ChannelName(std::string_view given) {
    std::string lower(given);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower == "auto") return "Auto";
    // Empty text, signs and spaces are turned away before std::stoi, which would throw on some of
    // them, and two digits at most keep the number far from overflow: "100" stops here, "15" at
    // the range test below.
    if (lower.empty() || lower.size() > 2 ||
        !std::all_of(lower.begin(), lower.end(), [](unsigned char c) { return std::isdigit(c); }))
        return std::nullopt;
    const int channel = std::stoi(lower);
    if (channel < 1 || channel > kHighestChannel) return std::nullopt;
    // Writing the number anew drops a leading zero: "06" becomes "6", which can then be found in
    // the router's list by plain comparison.
    return std::to_string(channel);
}

// The name and, with a security that takes one, the key: the page's rules.
void CheckWireless(const std::optional<std::string>& ssid, int32_t security,
                   const std::optional<std::string>& key, std::vector<Refusal>& refusals) {
    WirelessSettings scratch;
    scratch.security = security;
    // The check wants a name, a key and a channel at once, so "-", an empty key and "Auto" fill in
    // for what is absent; the verdict on a filled-in name or key is then ignored.
    const WirelessCheck check =
        CheckWirelessSettings(scratch, ssid.value_or("-"), key.value_or(""), "Auto");
    if (ssid && !check.ssidValid) refusals.push_back({"--ssid", "ssid", kSsidRule, {}});
    if (key && !check.keyValid) refusals.push_back({"wifi.key", "key", kKeyRule, {}});
}

}  // namespace

bool ChangesWireless(const CliOptions& options, const Secrets& secrets) {
    // A wireless key in a secrets file kept for other runs changes nothing it is told to keep.
    if (options.keepWireless) return false;
    return options.ssid || options.channel || options.security || secrets.wifiKey;
}

std::vector<Refusal> CheckInputAhead(const CliOptions& options, const Secrets& secrets) {
    std::vector<Refusal> refusals;
    if (const WanTypeRow* type = WanTypeNamed(options.wan)) {
        // The record starts fresh, so a field not given is judged by what a new record holds, not
        // by the router's values.
        WizardSettings scratch;
        refusals = ApplyWanOptions(options, secrets.wanPassword, *type, scratch);
    } else {
        // Detection decides the type: each value against the rule its field has everywhere.
        for (const auto& [key, value] : options.fields) {
            // The first type that has the key settles its rule, and the break keeps a key shared
            // by several types from being refused more than once. Only the rule is tested here;
            // the length limit waits for CheckField, once the type is known.
            for (const WanTypeRow& type : WanTypes()) {
                const WanField* field = FieldNamed(type, key);
                if (!field) continue;
                const std::string checked = field->trim ? std::string(Trim(value)) : value;
                if (!PassesRule(field->rule, checked))
                    refusals.push_back({Option(key), std::string(RuleName(field->rule)),
                                        RuleText(field->rule), {}});
                break;
            }
        }
    }
    if (options.channel && !ChannelName(*options.channel))
        refusals.push_back({"--channel", "channel", kChannelRule, {}});
    const SecurityEntry* security = options.security ? SecurityModeNamed(*options.security) : nullptr;
    // A secured network without its key is refused before the router is asked anything.
    if (security && security->code != kSecurityNone && !secrets.wifiKey)
        refusals.push_back({"wifi.key", "missing", kWifiKeyMissing, std::string(security->name)});
    if (options.ssid || security) {
        std::vector<Refusal> wireless;
        // Without a security option the key is held back, because its rule depends on the
        // security, which is then the router's and not yet known; ApplyWirelessOptions judges it
        // later.
        CheckWireless(options.ssid, security ? security->code : kSecurityNone,
                      security ? secrets.wifiKey : std::nullopt, wireless);
        refusals.insert(refusals.end(), wireless.begin(), wireless.end());
    }
    return refusals;
}

std::vector<Refusal> ApplyWanOptions(const CliOptions& options,
                                     const std::optional<std::string>& password,
                                     const WanTypeRow& type, WizardSettings& settings) {
    std::vector<Refusal> refusals;
    SetWanType(settings, type.code);
    const auto given = [&](std::string_view key) -> const std::string* {
        for (const auto& [name, value] : options.fields)
            if (name == key) return &value;
        return nullptr;
    };
    for (const auto& [key, value] : options.fields)
        if (!FieldNamed(type, key)) refusals.push_back({Option(key), "not-for-type", kNotForType, {}});
    if (options.ipMode && !type.ipMode)
        refusals.push_back({"--ip-mode", "not-for-type", kNotForType, {}});

    // The tunnels' address is the provider's when asked, or when none of it is given.
    bool byProvider = false;
    if (type.ipMode) {
        // The address fields must be the type's first kIpModeFields entries, since this range and
        // the index tests below rely on that order alone.
        const bool addressGiven = std::any_of(type.fields.begin(),
                                              type.fields.begin() + kIpModeFields,
                                              [&](const WanField& f) { return given(f.key); });
        // An explicit --ip-mode wins, and anything but "dynamic" means an own address. Without it,
        // one address field given is enough to turn byProvider off, and the others are then needed
        // too, from options or from settings.
        byProvider = options.ipMode ? *options.ipMode == "dynamic" : !addressGiven;
        if (byProvider) {
            for (std::size_t i = 0; i < kIpModeFields; ++i)
                if (given(type.fields[i].key))
                    refusals.push_back({Option(type.fields[i].key), "not-for-ip-mode",
                                        kNotForProviderAddress, {}});
            TakeAddressFromProvider(type, settings);
        }
    }

    for (std::size_t i = 0; i < type.fields.size(); ++i) {
        const WanField& field = type.fields[i];
        if (byProvider && i < kIpModeFields) continue;
        std::string value;
        if (field.secret) {
            // The password is never taken from settings, so leaving it out is refused even when
            // the record already holds one.
            if (!password) {
                refusals.push_back({"wan.password", "missing", kWanPasswordMissing, {}});
                continue;
            }
            value = *password;
        } else if (const std::string* option = given(field.key)) {
            value = *option;
        } else {
            value = field.get(settings);
            // Not given and nothing the router holds: missing, not a value of the wrong form.
            if (Trim(value).empty() && CheckField(field, value)) {
                refusals.push_back({Option(field.key), "missing", kOptionMissing, {}});
                continue;
            }
        }
        // Trimming comes before the check so that length and rule judge the text that is stored.
        // The value is stored even when refused, and the loop goes on to report further fields in
        // the same run.
        if (field.trim) value = std::string(Trim(value));
        if (auto refusal = CheckField(field, value)) refusals.push_back(*refusal);
        field.set(settings, value);
    }
    return refusals;
}

std::vector<Refusal> ApplyWirelessOptions(const CliOptions& options, const Secrets& secrets,
                                          const WirelessReading& reading,
                                          WizardSettings& settings) {
    std::vector<Refusal> refusals;
    WirelessSettings& wireless = settings.wireless;
    if (options.security) wireless.security = SecurityModeNamed(*options.security)->code;

    std::string channel = reading.channel >= 0 && !reading.channels.empty()
                              ? reading.channels[static_cast<std::size_t>(reading.channel)]
                              : std::string("Auto");
    if (options.channel) {
        const std::optional<std::string> named = ChannelName(*options.channel);
        // An unusable channel becomes empty text and so takes the same path as a channel the
        // router does not offer.
        channel = named.value_or("");
        if (std::find(reading.channels.begin(), reading.channels.end(), channel) ==
            reading.channels.end()) {
            std::string offered;
            for (const std::string& c : reading.channels)
                offered += (offered.empty() ? "" : ", ") + c;
            refusals.push_back({"--channel", "channel-not-offered", kChannelNotOffered, offered});
            // Returns before name and key are judged, so a channel outside the list never reaches
            // CheckWirelessSettings.
            return refusals;
        }
    }
    // What the user does not give stays the router's, as it shows it.
    const std::string ssid = options.ssid.value_or(reading.read ? reading.ssid.shown : wireless.ssid.str());
    const std::string key = secrets.wifiKey.value_or(reading.read ? reading.key.shown : wireless.key.str());
    if (wireless.security < 0) wireless.security = kSecurityNone;
    // The security was settled above because the key is judged against it. The reading goes along
    // as well, unlike in CheckWireless, where nothing has been read yet.
    const WirelessCheck check = CheckWirelessSettings(wireless, ssid, key, channel, &reading);
    // A value the user did not give is the router's own: say so, not that an option broke a rule.
    if (!check.ssidValid)
        refusals.push_back(options.ssid ? Refusal{"--ssid", "ssid", kSsidRule, {}}
                                        : Refusal{"router.ssid", "ssid", kRouterSsidRefused, {}});
    if (!check.keyValid)
        refusals.push_back(secrets.wifiKey ? Refusal{"wifi.key", "key", kKeyRule, {}}
                                           : Refusal{"router.key", "key", kRouterKeyRefused, {}});
    return refusals;
}

}  // namespace qarvel::cli
