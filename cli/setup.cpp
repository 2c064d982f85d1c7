// qarvel-cli setup: the guided path's settings written, checked back and tested.

#include "cli/commands.h"

#include "cli/cli_texts.h"
#include "cli/human_report.h"
#include "cli/setup_input.h"
#include "pcnet/ras_entry_list.h"
#include "platform/language_module.h"
#include "router/outside_text.h"
#include "setup/setup_lock.h"
#include "setup/store_sequence.h"
#include "setup/wan_detection.h"
#include "setup/wan_test.h"
#include "setup/wan_types.h"
#include "setup/wireless_check.h"

namespace qarvel::cli {

namespace {

// Asks for a secret the command needs and was not given, when --ask allows it.
void AskIfMissing(CommandContext& context, std::optional<std::string>& secret, uint32_t prompt) {
    std::string answer;
    // A prompt that gives no answer leaves the secret unset, and the checks that follow decide
    // whether the command can do without it.
    if (!secret && context.options.ask && context.ask(prompt, {}, answer)) secret = answer;
}

bool HasSecretField(const WanTypeRow& type) {
    for (const WanField& field : type.fields)
        if (field.secret) return true;
    return false;
}

// Secret fields are left out altogether, whatever --show-secrets says. "ip_mode" appears only for
// types that have that choice.
Json WanJson(const WanTypeRow& type, const WizardSettings& settings) {
    Json fields = Json::object();
    for (const WanField& field : type.fields)
        if (!field.secret) fields[std::string(field.key)] = field.get(settings);
    Json wan = {{"type", std::string(type.name)}};
    if (type.ipMode) wan["ip_mode"] = AddressFromProvider(type, settings) ? "dynamic" : "static";
    wan["fields"] = std::move(fields);
    return wan;
}

// Called after the options are applied, so it tells what will be written. The name is decoded from
// the router's encoding for the document.
Json WirelessJson(const WizardSettings& settings) {
    const WirelessSettings& wireless = settings.wireless;
    return {{"stored", true},
            {"ssid", DecodeRouterText(wireless.ssid.view(), RouterEncodingOf(settings))},
            {"channel", ChannelOf(wireless.channel.view())},
            {"security", SecurityJson(wireless.security)}};
}

// Every field the read-back compared; a secret's values only with --show-secrets.
Json ReadBackJson(const ReadBack& readBack, bool showSecrets, std::string_view encoding) {
    Json fields = Json::array();
    for (const FieldReading& field : readBack.fields) {
        // Hiding takes away the values but not the verdict: a wireless key that came back
        // different has null for both values, "differs" and "secret": true.
        const bool hidden = field.secret && !showSecrets;
        const auto shown = [&](const std::string& value) { return DecodeRouterText(value, encoding); };
        Json entry = {{"field", field.field},
                      {"written", hidden ? Json(nullptr) : Json(shown(field.written))},
                      {"read", hidden || !field.read ? Json(nullptr) : Json(shown(*field.read))},
                      {"verdict", !field.Checked()  ? "not-checked"
                                  : field.Differs() ? "differs"
                                                    : "same"}};
        if (field.secret) entry["secret"] = true;
        fields.push_back(std::move(entry));
    }
    return fields;
}

// What stands for the difference text's %1 to %3: a secret's values are never shown.
std::vector<std::string> DifferenceArguments(const FieldReading& field, std::string_view encoding) {
    // Both values pass through the field's own Shown before decoding; one that was not read
    // becomes an empty text.
    return {LoadText(field.label), DecodeRouterText(field.Shown(field.written), encoding),
            DecodeRouterText(field.Shown(field.read.value_or("")), encoding)};
}

// The lock of the router's setup; the outcome when another setup holds it or it cannot be had.
std::optional<Outcome> TakeSetupLock(SetupLock& lock, const WizardSettings& settings,
                                     const Json& data) {
    LockHolder holder;
    std::string why;
    // Each refusal starts from the data gathered so far, so the report still tells about the
    // router and the settings meant for it.
    switch (lock.Take(settings.routerAddress.str(), holder, why)) {
        case SetupLock::Result::Taken:
            return std::nullopt;
        case SetupLock::Result::Busy: {
            Outcome busy = Failed(kSetupBusy, data);
            // An unknown holder is "?" in the sentence for a person but null in the document,
            // where "?" could pass for a real name. A pid of 0 becomes null there as well.
            busy.arguments = {holder.program.empty() ? "?" : holder.program,
                              std::to_string(holder.pid), holder.user.empty() ? "?" : holder.user};
            const auto known = [](const std::string& text) { return text.empty() ? Json(nullptr) : Json(text); };
            busy.data["holder"] = {{"program", known(holder.program)},
                                   {"pid", holder.pid ? Json(holder.pid) : Json(nullptr)},
                                   {"user", known(holder.user)}};
            return busy;
        }
        case SetupLock::Result::NotOurs: {
            Outcome taken = Failed(kLockNotOurs, data);
            taken.arguments = {lock.BlockedPath(), lock.BlockedOwner()};
            taken.data["lock"] = {{"path", lock.BlockedPath()}, {"owner", lock.BlockedOwner()}};
            return taken;
        }
        case SetupLock::Result::Unavailable:
            break;
    }
    Outcome failed = Failed(kLockUnavailable, data);
    failed.arguments = {why};
    return failed;
}

// A store that did not pass: what was not applied, what the router holds otherwise, or why it
// could not be confirmed.
Outcome StoreFailed(uint32_t stored, ReadBack readBack, const Json& data,
                    std::string_view encoding) {
    Outcome failed = Failed(stored, data);
    if (stored == kStoreRebootRefused) failed.advice = kStoreNotApplied;
    // The pointer leads into readBack, so all that is taken from it must be copied before readBack
    // is moved at the end.
    if (const FieldReading* differs = readBack.FirstDifference();
        stored == kStoreNotHeld && differs) {
        failed.difference = *differs;
        failed.arguments = DifferenceArguments(*differs, encoding);
    }
    // The message is chosen anew from the read-back, as the store's own number does not tell why
    // it could not be confirmed. Only the text for a link that is down takes the list of unchecked
    // fields.
    if (stored == kStoreNotConfirmed) {
        failed.result = "not-confirmed";
        failed.reason = std::string(NotConfirmedReasonName(readBack.WhyNotConfirmed()));
        failed.message = StoreResultText(stored, readBack);
        if (failed.message == kStoreNotConfirmedLinkDown)
            failed.arguments = {readBack.UncheckedLabels()};
    }
    failed.readBack = std::move(readBack);
    return failed;
}

}  // namespace

// Goes from what needs no router to what changes it: prompts and input checks, connection,
// reading, WAN type, then the lock, the store and the test. Each return before the store sequence
// leaves without having started a write.
Outcome RunSetup(CommandContext& context) {
    const CliOptions& options = context.options;
    Secrets& secrets = context.secrets;
    const WanTypeRow* type = WanTypeNamed(options.wan);  // null: detect it
    // With the type named, its password is asked for before the connection; when the type is to be
    // detected, this has to wait until it is known.
    if (type && HasSecretField(*type)) AskIfMissing(context, secrets.wanPassword, kAskWanPassword);
    const SecurityEntry* security =
        options.security ? SecurityModeNamed(*options.security) : nullptr;
    // An open network needs no key, so none is asked for.
    if (security && security->code != kSecurityNone)
        AskIfMissing(context, secrets.wifiKey, kAskWirelessKey);
    // Mistakes in the input are gathered and refused together, before the router is contacted.
    if (auto refusals = CheckInputAhead(options, secrets); !refusals.empty())
        return Refused(std::move(refusals));

    WizardSettings settings = FreshSettings(context.options);
    Json data = Json::object();
    if (auto failed = Connect(context, settings, data)) return *failed;

    // Without a wireless option the wireless settings are neither read nor marked for storing, so
    // a WAN-only run leaves them alone.
    settings.storeWireless = ChangesWireless(options, secrets) ? 1 : 0;
    if (settings.storeWireless) {
        Step(context, kReadingWireless);
        const WirelessReading reading = ReadWirelessSettings(settings);
        // The options are applied with the current reading at hand, which is why it has to be made
        // first.
        if (auto refusals = ApplyWirelessOptions(options, secrets, reading, settings);
            !refusals.empty()) {
            Outcome refused = Refused(std::move(refusals));
            // Given back with the refusal, so that what is already known of the router is not lost
            // from the report.
            refused.data = std::move(data);
            return refused;
        }
        data["wireless"] = WirelessJson(settings);
    } else {
        data["wireless"] = {{"stored", false}};
    }

    if (!type) {
        const WanDetection detection =
            DetectWanType(settings, DefaultPhoneBookSource(), context.hooks);
        // A detection that did not settle and one that settled on a value without a row both end
        // as no type, and the user has to name one with --wan.
        type = detection.settled ? WanTypeOf(settings.wanType) : nullptr;
        if (!type) {
            Outcome refused = Refused({{"--wan", "type-not-found", kTypeNotFound, {}}});
            refused.data = std::move(data);
            return refused;
        }
        // The earlier prompt was skipped for want of a type. A password already given is not asked
        // for again.
        if (HasSecretField(*type)) AskIfMissing(context, secrets.wanPassword, kAskWanPassword);
    }
    // A named and a detected type meet here and are checked in the same way; storing is switched
    // on only once the options are accepted.
    if (auto refusals = ApplyWanOptions(options, secrets.wanPassword, *type, settings);
        !refusals.empty()) {
        Outcome refused = Refused(std::move(refusals));
        refused.data = std::move(data);
        return refused;
    }
    settings.storeWan = 1;
    data["wan"] = WanJson(*type, settings);

    // One setup of this router at a time, from the first write to the end of the read-back.
    SetupLock lock;
    // Taken only now, so that a prompt left waiting or a slow detection does not keep another
    // setup out.
    if (auto refused = TakeSetupLock(lock, settings, data)) return *refused;
    ReadBack readBack;
    const uint32_t stored = RunStoreSequence(settings, context.hooks, kRebootWaitMs, &readBack);
    // Let go before the test, so another setup need not wait for it. An early return above frees
    // nothing by hand, as the lock was not taken there.
    lock.Release();
    // Only these three results put the compared fields into the report; for the others the
    // document has no "readback".
    if (stored == kStoreNotHeld || stored == kStoreNotConfirmed || stored == kSequencePassed)
        data["readback"] = ReadBackJson(readBack, options.showSecrets, RouterEncodingOf(settings));
    const std::string_view encoding = RouterEncodingOf(settings);
    // Stops here for a store that failed outright. One that could not be confirmed may go on, as
    // the test can still show whether the connection works.
    if (!StoreGoesOnToTest(stored, readBack))
        return StoreFailed(stored, std::move(readBack), data, encoding);
    if (stored != kSequencePassed) {
        // Stored with the link down: still not confirmed (exit 5), with what the test found.
        if (options.noTest) {
            // Null for "passed" tells a test that did not run from one that failed.
            data["test"] = {{"ran", false}, {"passed", nullptr}, {"failure", nullptr}};
        } else {
            // The address is not asked for, because this branch reports the store's result
            // whatever the test finds. Failed is used only for the name of the failure.
            const uint32_t tested = RunWanTest(settings, context.hooks, nullptr);
            data["test"] = {{"ran", true},
                            {"passed", tested == kSequencePassed},
                            {"failure", tested == kSequencePassed ? Json(nullptr)
                                                                   : Json(Failed(tested).failure)}};
        }
        // Even a passed test does not turn this into success: the fields that could not be read
        // back remain unconfirmed.
        return StoreFailed(stored, std::move(readBack), data, encoding);
    }
    if (options.noTest) {
        // Skipping the test on request is still a success, and the setting records that it was
        // skipped.
        settings.wanTestSkipped = 1;
        data["test"] = {{"ran", false}, {"passed", nullptr}, {"failure", nullptr}};
        Outcome done = Done(std::move(data));
        done.readBack = std::move(readBack);
        return done;
    }
    std::string wanAddress;
    const uint32_t tested = RunWanTest(settings, context.hooks, &wanAddress);
    // Made before the "test" entry, which takes the failure's name from it. The data is moved into
    // the outcome only after that entry is complete.
    Outcome outcome = tested == kSequencePassed ? Outcome{} : Failed(tested);
    data["test"] = {{"ran", true},
                    {"passed", tested == kSequencePassed},
                    {"failure", tested == kSequencePassed ? Json(nullptr) : Json(outcome.failure)}};
    outcome.data = std::move(data);
    outcome.readBack = std::move(readBack);
    // Only a passed test gives an address worth telling about.
    if (tested == kSequencePassed) TellAddressKind(outcome, wanAddress);
    return outcome;
}

}  // namespace qarvel::cli
