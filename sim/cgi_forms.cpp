/*
 * Checks a request to one of the router's CGIs against the parameter list its form prescribes, and
 * returns the first difference as text, or an empty string. CheckCgiRequest splits the raw query,
 * picks the form by path and, where the form has a selector, by that parameter's value, then walks
 * form and query side by side with CheckValue judging each value. Values stay percent-encoded on
 * that walk, because the way they are written is part of the check; they are decoded to match a
 * selector and in CheckKey, which compares the wireless parameters with each other at the end. The
 * form table is built on first use and only read afterwards.
 */
#include "sim/cgi_forms.h"

#include <cctype>
#include <iterator>
#include <vector>

#include "sim/router_model.h"
#include "sim/wan_types.h"

namespace qarvel::sim {
namespace {

using Kind = ParamKind;
using Param = FormParam;

// One parameter list for a path. The order of params is the order the query must follow, and
// several forms may share a path when their choices differ.
struct Form {
    std::string path;
    std::string selector;  // the parameter that picks the form ("" when the CGI has one)
    std::string choices;   // the selector's values that pick it, separated by "|"
    std::vector<Param> params;
};

constexpr Kind F = Kind::Fixed, T = Kind::Text;

// clang-format off
const Form kFixedForms[] = {
    {"/cgi-bin/logi", "", "", {{"rc", F, "@"}, {"PS", T}, {"rd", F, "menu"}}},
    {"/cgi-bin/want", "", "", {{"rc", F}, {"rf", F}, {"UB", F, "0001"}, {"rd", F, "status"}}},
    {"/cgi-bin/rebo", "", "", {}},

    {"/cgi-bin/wlap", "CS", "0",
     {{"RC", F, "@"}, {"rf", F, "1000"}, {"Xf", F, "1"}, {"KM0", F, "x"}, {"ZW0", F, "o"},
      {"rd", F, "wpa"}, {"ZN", T}, {"ZC", Kind::Digits}, {"CS", F, "0"}}},
    {"/cgi-bin/wlap", "CS", "1",
     {{"RC", F, "@"}, {"rf", F, "1000"}, {"Xf", F, "1"}, {"KM0", F, "x"}, {"ZW0", F, "o"},
      {"rd", F, "wpa"}, {"ZN", T}, {"ZC", Kind::Digits}, {"CS", F, "1"},
      {"ZS", Kind::OneOf, "1|2|129|130"}, {"KM%23", F, "000F"}, {"ZO0", T}}},
    {"/cgi-bin/wlap", "CS", "3|4|5",
     {{"RC", F, "@"}, {"rf", F, "1000"}, {"Xf", F, "1"}, {"KM0", F, "x"}, {"ZW0", F, "o"},
      {"rd", F, "wpa"}, {"ZN", T}, {"ZC", Kind::Digits}, {"KM%23", F, "00FF"}, {"KM4", F, "o"},
      {"CS", Kind::OneOf, "3|4|5"}, {"KM5", Kind::OneOf, "x|o"}, {"PK", T}}},
};
// clang-format on

// The fixed forms, and prim's for each WAN type the router takes.
const std::vector<Form>& Forms() {
    // Built once, on the first call. The vector does not change after that, so the Form pointer
    // CheckCgiRequest takes into it stays valid.
    static const std::vector<Form> forms = [] {
        std::vector<Form> all(std::begin(kFixedForms), std::end(kFixedForms));
        for (const SimWanType& type : SimWanTypes())
            all.push_back({"/cgi-bin/prim", "Wt", std::string(type.wt), type.form});
        return all;
    }();
    return forms;
}

// hasEquals tells "PS" from "PS=": both have an empty value, but the first is refused.
struct RawParam {
    std::string name, value;
    bool hasEquals = false;
};

// Cuts at each "&" and then at the first "=", decoding nothing: "rc=@&PS&rd=a=b" gives rc with
// "@", PS without an equals sign, and rd with "a=b".
std::vector<RawParam> SplitQuery(std::string_view query) {
    std::vector<RawParam> params;
    while (!query.empty()) {
        const auto amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        const auto eq = pair.find('=');
        params.push_back(
            {std::string(pair.substr(0, eq)),
             eq == std::string_view::npos ? std::string() : std::string(pair.substr(eq + 1)),
             eq != std::string_view::npos});
        query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
    }
    return params;
}

// Compares whole choices, not parts of them: "12" is not in "1|2|129|130", though "129" is.
bool IsOneOf(std::string_view value, std::string_view choices) {
    while (true) {
        const auto bar = choices.find('|');
        if (choices.substr(0, bar) == value) return true;
        if (bar == std::string_view::npos) return false;
        choices.remove_prefix(bar + 1);
    }
}

bool IsUpperHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

// Free text as the router reads it: every "%" opens an escape of two upper-case hexadecimal
// digits, and the characters that would end or split the value (blank, "&", "=", "#") and
// control bytes never stand as they are.
std::string CheckEncoding(std::string_view value) {
    for (std::size_t i = 0; i < value.size(); ++i) {
        // Unsigned, so that bytes from 0x80 up do not turn negative and fall under the
        // control-byte test below.
        const auto c = static_cast<unsigned char>(value[i]);
        if (c == '%') {
            // "a%2Fb" passes; "a%2fb" has a lower-case digit, and in "a%2" the escape runs past
            // the end. The length is tested first, so neither index leaves the value.
            if (i + 2 >= value.size() || !IsUpperHex(value[i + 1]) || !IsUpperHex(value[i + 2]))
                return "a \"%\" that opens no escape of two upper-case hexadecimal digits";
            i += 2;
        } else if (c <= 0x20 || c == 0x7F || c == '=' || c == '#') {
            return "a character that must be escaped stands as it is";
        }
    }
    return {};
}

// Judges the value as it was sent: a fixed "@" written as "%40" is refused. An empty address or
// text passes, an empty number does not.
std::string CheckValue(const Param& param, const RawParam& raw, Df00Box box) {
    const std::string& v = raw.value;
    switch (param.kind) {
        case Kind::Fixed:
            return v == param.value ? std::string()
                                    : "must be \"" + std::string(param.value) + "\"";
        case Kind::OneOf:
            return IsOneOf(v, param.value) ? std::string()
                                           : "must be one of " + std::string(param.value);
        case Kind::Address:
            for (char c : v)
                if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.'))
                    return "must be an address as stored, digits and dots";
            return {};
        case Kind::Digits:
            if (v.empty()) return "must be a number";
            for (char c : v)
                if (!std::isdigit(static_cast<unsigned char>(c))) return "must be a number";
            return {};
        case Kind::Text:
            return CheckEncoding(v);
        case Kind::Df00:
            // Absent does not get this far, since CheckCgiRequest handles it before calling; what
            // is left is "o" for checked and "x" for clear.
            return v == (box == Df00Box::Checked ? "o" : "x")
                       ? std::string()
                       : "must carry the box as it stands on prim.htm";
    }
    return {};
}

// What the security mode and the key say together: the WEP key type follows the key's length,
// and a WPA key marked hexadecimal is 64 hexadecimal digits.
std::string CheckKey(const std::vector<RawParam>& params) {
    // The first parameter of that name, decoded, or an empty string when the form has none.
    // Lengths must be counted on decoded text, where "%2F" is one character.
    auto value = [&](std::string_view name) {
        for (const auto& p : params)
            if (p.name == name) return RouterModel::UrlDecode(p.value);
        return std::string();
    };
    const std::string cs = value("CS");
    if (cs == "1") {
        const std::size_t length = value("ZO0").size();
        // Keys of 5 or 10 characters need ZS 1 or 129, other lengths 2 or 130. A key of 13
        // characters with ZS=1 makes the two sides differ and is refused. The form has already
        // limited ZS to these four values.
        const bool short64 = length == 5 || length == 10;
        const std::string zs = value("ZS");
        if (short64 != (zs == "1" || zs == "129"))
            return "ZS does not match a WEP key of " + std::to_string(length) + " characters";
    } else if (value("KM5") == "o") {
        const std::string key = value("PK");
        bool hex = key.size() == 64;
        for (char c : key) hex = hex && std::isxdigit(static_cast<unsigned char>(c));
        if (!hex) return "KM5=o, but the key is not 64 hexadecimal digits";
    }
    return {};
}

}  // namespace

std::string CheckCgiRequest(std::string_view path, std::string_view rawQuery, Df00Box box) {
    const std::vector<RawParam> params = SplitQuery(rawQuery);
    const Form* form = nullptr;
    bool knownPath = false;
    for (const Form& f : Forms()) {
        if (path != f.path) continue;
        knownPath = true;
        if (f.selector.empty()) {
            form = &f;
            break;
        }
        // The query is searched for the selector before its order is checked, because the order to
        // expect is known only once the form is.
        for (const auto& p : params)
            if (p.name == f.selector && IsOneOf(RouterModel::UrlDecode(p.value), f.choices)) {
                form = &f;
                break;
            }
        if (form) break;
    }
    if (!knownPath) return {};
    if (!form) return "no form of " + std::string(path) + " for these codes";

    std::size_t at = 0;
    for (const Param& param : form->params) {
        // With no box on the page the form's entry is skipped without using up a query parameter,
        // so the next entry is compared with the same one.
        if (param.kind == Kind::Df00 && box == Df00Box::Absent) {
            if (at < params.size() && params[at].name == param.name)
                return "DF00 sent, but prim.htm has no such box";
            continue;
        }
        if (at >= params.size()) return "missing " + std::string(param.name);
        const RawParam& raw = params[at++];
        if (raw.name != param.name)
            return "expected " + std::string(param.name) + ", got " + raw.name;
        if (!raw.hasEquals) return std::string(param.name) + " has no \"=\"";
        if (std::string why = CheckValue(param, raw, box); !why.empty())
            return std::string(param.name) + ": " + why;
    }
    if (at < params.size()) return "unexpected " + params[at].name;
    // Runs last, when the walk has shown that each wireless parameter is present and well written.
    return std::string(path) == "/cgi-bin/wlap" ? CheckKey(params) : std::string();
}

}  // namespace qarvel::sim
