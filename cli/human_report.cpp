/*
 * Turns a command's Outcome into lines for a person or one JSON document for a program. PrintHuman
 * first sends failures to err through PrintDiagnostics, then picks a table by the command's name;
 * PrintLines looks up each pointer of it in the outcome's data, Worded puts the value into words
 * and PrintAligned lines up the rows. The chain of diagnose and the read-back of setup have
 * printers of their own. JsonDocument merges the same data with the result, and DocumentText
 * writes it out. Say cleans the arguments it puts into a text, DocumentText the strings of a
 * document.
 */
#include "cli/human_report.h"

#include <algorithm>
#include <span>
#include <string_view>
#include <vector>

#include "cli/cli_texts.h"
#include "platform/language_module.h"
#include "router/outside_text.h"
#include "setup/address_kind.h"
#include "setup/diagnosis.h"
#include "setup/router_problem.h"
#include "setup/store_sequence.h"
#include "setup/wan_test.h"
#include "setup/wan_types.h"
#include "setup/wireless_check.h"

namespace qarvel::cli {
namespace {

// A line of a report: the value at pointer in the command's data, under its label.
struct ReportLine {
    std::string_view pointer;
    uint32_t label;
};
// The order of the rows is the order on the screen. A pointer the data does not hold usually just
// drops its line, so a table may list values that a run does not always find.
constexpr ReportLine kFindLines[] = {
    {"/pc/adapter", kAdapter},
    {"/pc/address", kPcAddress},
    {"/pc/dhcp", kAddressing},
    {"/router/address", kRouterAddress},
    {"/router/web_port", kWebPort},
    {"/router/login", kLogin},
    {"/pc/reaches_router_directly", kReachesRouter},
};
constexpr ReportLine kStatusLines[] = {
    {"/router/address", kRouterAddress},
    {"/wan/link", kInternetLink},
    {"/wan/type", kConnectionType},
    {"/wan/address", kWanAddress},
    {"/wan/mask", kSubnetMask},
    {"/wan/gateway", kGateway},
    {"/wan/dns", kDnsServers},
    {"/wireless/ssid", kSsid},
    {"/wireless/channel", kChannel},
    {"/wireless/security", kSecurity},
    {"/wireless/key", kKey},
};
constexpr ReportLine kSetupLines[] = {
    {"/router/address", kRouterAddress},
    {"/wireless/stored", kWirelessSettings},
    {"/wireless/ssid", kSsid},
    {"/wireless/channel", kChannel},
    {"/wireless/security", kSecurity},
    {"/wan/type", kConnectionType},
    {"/test/passed", kWanTest},
};

// Values said in words: at pointer, the value as JSON writes it, and its text (0: no line).
struct ValueText {
    std::string_view pointer;
    std::string_view value;
    uint32_t text;
};
// The value is compared with the dumped JSON, so a string carries its own quotes: "\"up\"" matches
// the string up, while "true" matches the boolean and not a string. A null listed here is said in
// words, as the skipped test is; a null that is not listed loses its line.
constexpr ValueText kValueTexts[] = {
    {"/pc/dhcp", "true", kAutomatic},
    {"/pc/dhcp", "false", kFixed},
    {"/pc/reaches_router_directly", "true", kYes},
    {"/pc/reaches_router_directly", "false", kNo},
    {"/router/login", "\"none\"", kLoginNone},
    {"/router/login", "\"http-auth\"", kLoginHttpAuth},
    {"/router/login", "\"login-page\"", kLoginPage},
    {"/router/login", "\"unknown\"", kUnknown},
    {"/wan/link", "\"up\"", kLinkUp},
    {"/wan/link", "\"down\"", kLinkDown},
    {"/wan/type", "null", kUnknown},
    {"/wireless/stored", "true", 0},
    {"/wireless/stored", "false", kKeptAsTheyWere},
    {"/wireless/security", "null", kUnknown},
    {"/test/passed", "true", kPassed},
    {"/test/passed", "false", kFailed},
    {"/test/passed", "null", kSkipped},
};

// The chain's links as diagnose names them, and their labels.
struct LinkLabel {
    std::string_view name;
    uint32_t label;
};
// The names have to equal those of kLinks in diagnose.cpp. PrintChain gives a link it does not
// find here the text number 0.
constexpr LinkLabel kLinkLabels[] = {
    {"pc", kThisComputer},   {"router", 160019},  {"login", kRouterLogin},
    {"wan", kInternetLink},  {"gateway", 180004}, {"dns", 180005},
    {"internet", 160020},    {"web-host", 180006},
};

constexpr const char kGreen[] = "\033[32m";
constexpr const char kRed[] = "\033[31m";
constexpr const char kDim[] = "\033[2m";
constexpr const char kPlain[] = "\033[0m";

// Lists are joined by recursion, so ["a", 5] becomes "a, 5" and an empty list an empty string.
// Numbers, booleans and objects are dumped as JSON, with bytes that are not UTF-8 replaced instead
// of throwing.
std::string Joined(const Json& value) {
    if (value.is_string()) return SafeText(value.get<std::string>());
    if (!value.is_array()) return value.dump(-1, ' ', false, Json::error_handler_t::replace);
    std::string joined;
    for (const Json& item : value) joined += (joined.empty() ? "" : ", ") + Joined(item);
    return joined;
}

// The value in words; nullopt when the line is left out.
std::optional<std::string> Worded(std::string_view pointer, const Json& value) {
    const std::string dumped = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    // The table goes before the test for null below, otherwise a null that has words of its own
    // would be left out.
    for (const ValueText& entry : kValueTexts)
        if (entry.pointer == pointer && entry.value == dumped)
            return entry.text ? std::optional(Say(entry.text)) : std::nullopt;
    if (value.is_null()) return std::nullopt;
    if (pointer.ends_with("/type") && value.is_string()) {
        const WanTypeRow* type = WanTypeNamed(value.get<std::string>());
        // A type without a caption of its own in the language module shows its fixed name. A name
        // that WanTypeNamed does not know falls through to Joined and is printed as it came.
        if (type) return type->buttonCaption ? Say(type->buttonCaption) : std::string(type->shownName);
    }
    if (pointer.ends_with("/security") && value.is_string()) {
        const SecurityEntry* mode = SecurityModeNamed(value.get<std::string>());
        if (mode) return Say(mode->text);
    }
    if (pointer.ends_with("/channel") && value == "auto") return "Auto";
    return Joined(value);
}

// The first pass finds the widest label, the second pads after the colon: labels of 4 and 10
// columns get 10 - 4 + 2 = 8 and 2 spaces. Padding is built by hand because printf counts bytes,
// not columns. Values are not measured, so they may hold colour sequences.
void PrintAligned(std::FILE* out, const std::vector<std::pair<std::string, std::string>>& rows) {
    std::size_t width = 0;
    for (const auto& [label, value] : rows) width = std::max(width, DisplayWidth(label));
    for (const auto& [label, value] : rows) {
        const std::string padding(width - DisplayWidth(label) + 2, ' ');
        std::fprintf(out, "%s:%s%s\n", label.c_str(), padding.c_str(), value.c_str());
    }
}

void PrintLines(std::FILE* out, std::span<const ReportLine> lines, const Json& data) {
    std::vector<std::pair<std::string, std::string>> rows;
    for (const ReportLine& line : lines) {
        const Json::json_pointer pointer{std::string(line.pointer)};
        std::optional<std::string> value;
        // contains has to come first, because at throws for a pointer that leads nowhere.
        if (data.contains(pointer)) {
            value = Worded(line.pointer, data.at(pointer));
        } else if (line.pointer == "/wireless/key" && data.contains("wireless") && data["wireless"].is_object() &&
                   data["wireless"].value("security", "") != "none") {
            // An open network has no key to hide.
            value = Say(kKeyHidden);
        }
        if (value) rows.emplace_back(Say(line.label), *value);
    }
    PrintAligned(out, rows);
}

void PrintChain(std::FILE* out, const Outcome& outcome, bool colour) {
    std::vector<std::pair<std::string, std::string>> rows;
    std::string brokenLabel;
    // The caller must have made sure that "links" is there: the const operator[] does not add a
    // missing key, and reading one is undefined.
    for (const Json& link : outcome.data["links"]) {
        const std::string name = link["name"].get<std::string>();
        uint32_t label = 0;
        for (const LinkLabel& entry : kLinkLabels)
            if (entry.name == name) label = entry.label;
        const Json& works = link["works"];
        // The null test guards get<bool>, which throws on null.
        const char* tint = works.is_null() ? kDim : works.get<bool>() ? kGreen : kRed;
        std::string verdict = Say(works.is_null() ? kNotChecked : works.get<bool>() ? kWorks : kBroken);
        // Only the verdict word is coloured; the detail is added after the reset and stays plain.
        if (colour) verdict = tint + verdict + kPlain;
        if (!link["detail"].is_null() && !works.is_null()) verdict += "  (" + Joined(link["detail"]) + ")";
        rows.emplace_back(Say(label), verdict);
        // The label of the break is found by name, so outcome.failure must hold one of the link
        // names. It stays empty when no link is broken.
        if (name == outcome.failure) brokenLabel = Say(label);
    }
    PrintAligned(out, rows);
    std::fprintf(out, "\n");
    // The line about another router is left out when the outcome's own message is that same text,
    // which would otherwise appear twice.
    if (!outcome.otherRouter.empty() && outcome.message != CauseRowOf(Cause::OtherMake).text)
        std::fprintf(out, "%s\n", Say(CauseRowOf(Cause::OtherMake).text, outcome.otherRouter).c_str());
    if (outcome.exit == Exit::Done)
        std::fprintf(out, "%s\n", Say(kAllLinksWork).c_str());
    else
        std::fprintf(out, "%s\n", Say(kBreaksAt, brokenLabel).c_str());
    // The cause of the break (or what is worth knowing of a chain that works) and the fix.
    if (outcome.message) std::fprintf(out, "%s\n", Say(outcome.message, outcome.arguments).c_str());
    if (const uint32_t detail = RouterProblemText(outcome.problem))
        std::fprintf(out, "%s\n", Say(detail, RouterProblemArgument(outcome.problem)).c_str());
    // The advice is filled in first and then becomes the %1 of the surrounding sentence.
    if (outcome.advice)
        std::fprintf(out, "%s\n", Say(kWhatToDo, Say(outcome.advice, outcome.arguments)).c_str());
}

// Each field written, and whether the router shows it as written.
void PrintReadBack(std::FILE* out, const ReadBack& readBack, bool colour) {
    if (readBack.fields.empty()) return;
    std::vector<std::pair<std::string, std::string>> rows;
    for (const FieldReading& field : readBack.fields) {
        std::string verdict;
        // A field that was not checked is sorted out first, so field.read is dereferenced only for
        // one that was checked and differs.
        if (!field.Checked()) {
            verdict = Say(kNotChecked);
            if (colour) verdict = kDim + verdict + kPlain;
        } else if (field.Differs()) {
            // A secret that differs is reported without either value. Other fields show what the
            // router has, then what was written: "6" (11) means 11 was sent and 6 came back.
            verdict = field.secret ? Say(kFailed) : "\"" + *field.read + "\" (" + field.written + ")";
            if (colour) verdict = kRed + verdict + kPlain;
        } else {
            verdict = Say(kConfirmed);
            if (colour) verdict = kGreen + verdict + kPlain;
        }
        rows.emplace_back("  " + Say(field.label), verdict);
    }
    std::fprintf(out, "%s:\n", Say(kReadBackHeading).c_str());
    PrintAligned(out, rows);
}

}  // namespace

std::string Say(uint32_t text, const std::string& argument) {
    return Say(text, std::vector<std::string>{argument});
}

std::string Say(uint32_t text, const std::vector<std::string>& arguments) {
    // Arguments are what the router, the system or the user handed in: never a terminal
    // sequence, never bytes that are not UTF-8.
    std::vector<std::string> safe;
    safe.reserve(arguments.size());
    for (const std::string& argument : arguments) safe.push_back(SafeText(argument));
    return WithArguments(LoadText(text), safe);
}

namespace {

// The bytes and the terminal columns of the UTF-8 character at text[i]: two for the wide
// (CJK, Hangul, full-width) forms.
std::pair<std::size_t, std::size_t> CharacterAt(std::string_view text, std::size_t i) {
    // Where char is signed, a byte from 0x80 up would be negative and pass for ASCII in the
    // comparison below; the cast prevents that.
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    // The lead byte gives the length: 0x41 is one byte, 0xC3 starts two, 0xE4 three, 0xF0 four. A
    // stray continuation byte such as 0x80 counts as one, so a caller's loop moves on even through
    // broken text.
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    // The mask keeps the lead's payload bits, 0x3F >> 2 = 0x0F for three bytes. E4 B8 AD gives 4,
    // then 0x138, then 0x4E2D, which lies in the second range below and takes two columns.
    char32_t point = length == 1 ? lead : lead & (0x3F >> (length - 1));
    for (std::size_t k = 1; k < length && i + k < text.size(); ++k)
        point = (point << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    const bool wide = (point >= 0x1100 && point <= 0x115F) || (point >= 0x2E80 && point <= 0xA4CF) ||
                      (point >= 0xAC00 && point <= 0xD7A3) || (point >= 0xF900 && point <= 0xFAFF) ||
                      (point >= 0xFE30 && point <= 0xFE4F) || (point >= 0xFF00 && point <= 0xFF60) ||
                      (point >= 0xFFE0 && point <= 0xFFE6);
    // The length is cut for a character that breaks off at the end of the text, so that i never
    // passes the end. Callers must ask only for i below text.size().
    return {std::min(length, text.size() - i), wide ? 2 : 1};
}

}  // namespace

uint32_t StepText(uint32_t step) {
    constexpr std::pair<uint32_t, uint32_t> kOwnWords[] = {{kTestPingingDns, kCliCheckingDns}};
    for (const auto& [wizards, own] : kOwnWords)
        if (step == wizards) return own;
    // A step without an entry in the table keeps the wizard's text.
    return step;
}

std::size_t DisplayWidth(std::string_view text) {
    std::size_t width = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto [length, columns] = CharacterAt(text, i);
        width += columns;
        i += length;
    }
    return width;
}

std::string CutToWidth(std::string_view text, std::size_t columns) {
    std::size_t width = 0, i = 0;
    while (i < text.size()) {
        const auto [length, characterColumns] = CharacterAt(text, i);
        // A character that does not fit whole ends the text. With 3 columns, two wide characters
        // are cut to one, so the result can be a column short of the limit.
        if (width + characterColumns > columns) break;
        width += characterColumns;
        i += length;
    }
    return std::string(text.substr(0, i));
}

void PrintDiagnostics(std::FILE* err, const std::string& command, const Outcome& outcome) {
    for (const Refusal& refusal : outcome.refusals) {
        // A usage error names its options itself; "usage" is only the document's word for it.
        const std::string said = Say(refusal.text, refusal.argument);
        if (refusal.problem == "usage")
            std::fprintf(err, "qarvel-cli: %s\n", said.c_str());
        else
            std::fprintf(err, "qarvel-cli: %s: %s\n", SafeText(refusal.option).c_str(), said.c_str());
    }
    // The chain says where it breaks in its report.
    if (!outcome.refusals.empty() || command == "diagnose") return;
    if (outcome.exit != Exit::Done && outcome.message)
        std::fprintf(err, "qarvel-cli: %s\n", Say(outcome.message, outcome.arguments).c_str());
    // Unlike the message, the advice does not depend on the exit status: a command that succeeded
    // can still print some here.
    if (outcome.advice)
        std::fprintf(err, "qarvel-cli: %s\n", Say(outcome.advice, outcome.arguments).c_str());
    if (const uint32_t detail = RouterProblemText(outcome.problem))
        std::fprintf(err, "qarvel-cli: %s\n", Say(detail, RouterProblemArgument(outcome.problem)).c_str());
}

void PrintHuman(std::FILE* out, std::FILE* err, const std::string& command,
                const Outcome& outcome, bool colour) {
    PrintDiagnostics(err, command, outcome);
    // After a refusal the words on err are the whole report, and out stays empty.
    if (!outcome.refusals.empty()) return;
    const Json& data = outcome.data;
    if (command == "diagnose" && data.contains("links")) PrintChain(out, outcome, colour);
    if (command == "find") PrintLines(out, kFindLines, data);
    if (command == "status") PrintLines(out, kStatusLines, data);
    if (command == "setup") {
        PrintLines(out, kSetupLines, data);
        if (outcome.readBack) PrintReadBack(out, *outcome.readBack, colour);
        if (outcome.exit == Exit::Done) {
            // A setup that ends with Done must have put "test" with "ran" into its data: the const
            // operator[] needs both keys to exist. A "ran" that is not true counts as not tested.
            std::fprintf(out, "\n%s\n",
                         Say(data["test"]["ran"] == true ? kSetUpAndWorking : kSetUpNotTested).c_str());
            if (outcome.readBack && !outcome.readBack->UncheckedFields().empty())
                std::fprintf(out, "%s\n", Say(kStoreNotChecked, outcome.readBack->UncheckedLabels()).c_str());
        }
    }
    // diagnose tells a second translation of addresses as its cause.
    if (!outcome.natAddress.empty() && command != "diagnose")
        std::fprintf(out, "\n%s\n",
                     Say(AddressKindText(KindOfWanAddress(outcome.natAddress)), outcome.natAddress).c_str());
    // A QR code stands apart from the lines above it; history's CSV is the whole output.
    if (!outcome.terminalCode.empty())
        std::fprintf(out, command == "status" ? "\n%s" : "%s", outcome.terminalCode.c_str());
}

Json JsonDocument(const std::string& command, const Outcome& outcome) {
    Json document = {{"command", command},
                     {"result", outcome.result.empty() ? std::string(ResultName(outcome.exit)) : outcome.result},
                     {"exit_code", static_cast<int>(outcome.exit)}};
    // The data goes to the top level and replaces an entry of the same name, so a command must not
    // use "command", "result" or "exit_code" as its own keys. What is set further down wins over
    // the data in turn.
    for (const auto& [key, value] : outcome.data.items()) document[key] = value;
    // status, setup and diagnose always name the translation they found: null where they did
    // not get as far as the router's WAN address.
    const bool namesNat = command == "status" || command == "setup" || command == "diagnose";
    if (namesNat && !document.contains("nat"))
        document["nat"] = nullptr;
    // A failed run has this key even when nothing names the failure, and then it is null. diagnose
    // tells the same under "break".
    if (outcome.exit != Exit::Done && command != "diagnose")
        document["failure"] = outcome.failure.empty() ? Json(nullptr) : Json(outcome.failure);
    // For a secret the difference names the field and leaves both values null, so that no password
    // or key gets into the document.
    if (outcome.difference && !outcome.difference->secret)
        document["difference"] = {{"field", outcome.difference->field},
                                  {"written", outcome.difference->written},
                                  {"read", outcome.difference->read.value_or("")}};
    else if (outcome.difference)
        document["difference"] = {{"field", outcome.difference->field}, {"written", nullptr}, {"read", nullptr}};
    if (!outcome.reason.empty()) document["reason"] = outcome.reason;
    // The router's own failure comes last on purpose: it replaces a reason set just above.
    if (outcome.problem.failure != RouterFailure::None) {
        document["reason"] = std::string(RouterFailureName(outcome.problem.failure));
        if (outcome.problem.failure == RouterFailure::HttpStatus)
            document["http_status"] = outcome.problem.status;
    }
    if (!outcome.refusals.empty()) {
        Json refusals = Json::array();
        for (const Refusal& refusal : outcome.refusals)
            refusals.push_back({{"option", refusal.option}, {"problem", refusal.problem}});
        document["refusals"] = std::move(refusals);
    }
    return document;
}

namespace {

// Walks lists and objects in place. The loop over an object yields its values only, so keys stay
// as they are.
void MakeStringsSafe(Json& value) {
    if (value.is_string()) {
        value = SafeText(value.get_ref<const std::string&>(), true);
    } else if (value.is_structured()) {
        for (auto& item : value) MakeStringsSafe(item);
    }
}

}  // namespace

std::string DocumentText(const Json& document, int indent) {
    // The cleaning works on a copy, which leaves the caller's document as it was.
    Json safe = document;
    MakeStringsSafe(safe);
    // Keys are fixed English names; the handler is there so that nothing can throw here.
    return safe.dump(indent, ' ', false, Json::error_handler_t::replace);
}

}  // namespace qarvel::cli
