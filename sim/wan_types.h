#pragma once
// The WAN types the simulated router takes, a row each: its name (the scenario's isp.type, the
// state report's wan.type), its code on the wire (Wt), what the status page says it detected,
// the form of its request to /cgi-bin/prim, and what that request must carry for the
// provider's link to come up after the restart (the scenario's isp.* keys).

#include <span>
#include <string_view>
#include <vector>

namespace qarvel::sim {

enum class ParamKind {
    Fixed,    // exactly the given value
    OneOf,    // one of the values given, separated by "|"
    Address,  // a dotted quad as stored, or empty: digits and dots only, never escaped
    Digits,   // decimal digits
    Text,     // free text, URL-encoded
    Df00,     // "o" or "x" as the box stands; absent when the page has no box
};

struct FormParam {
    const char* name;  // as written in the query ("KM%23" for the name KM#)
    ParamKind kind;
    const char* value = "";
};

// A parameter of the request that must equal the scenario's isp.<key>; when onlyIfSet, only
// when the scenario sets that key.
struct IspMatch {
    const char* param;
    const char* key;
    bool onlyIfSet = false;
};

struct SimWanType {
    std::string_view name;
    std::string_view wt;
    std::string_view detected;  // the status page's code when the provider is of this type
    std::vector<FormParam> form;
    std::vector<IspMatch> account;
};

std::span<const SimWanType> SimWanTypes();
// Null when no row has it.
const SimWanType* SimWanTypeOfCode(std::string_view wt);
const SimWanType* SimWanTypeNamed(std::string_view name);

}  // namespace qarvel::sim
