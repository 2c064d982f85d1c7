/*
 * Holds a constant table of WAN types and finds its rows by wire code or by name. Both lookups
 * pass a predicate to one shared scan, and results point into the table, so callers share the rows
 * and own nothing. The rows contain vectors filled at run time during static initialization, so
 * code running in another file's static initializer must not count on the table being ready.
 */
#include "sim/wan_types.h"

namespace qarvel::sim {
namespace {

// Short names keep each row compact. Only Fixed entries give a value; the others leave it at the
// default empty string.
constexpr ParamKind F = ParamKind::Fixed, A = ParamKind::Address, T = ParamKind::Text,
                    D = ParamKind::Df00;

// clang-format off
const SimWanType kTypes[] = {
    {"dynamic", "0100", "1",
     {{"rc", F, "@"}, {"rf", F, "0008"}, {"rd", F, "zero"}, {"Wt", F, "0100"}, {"lf", F, "0037"},
      {"ai", F, "0"}, {"DF00", D}},
     {}},
    {"static", "0000", "-1",
     {{"rc", F, "@"}, {"rf", F, "0008"}, {"rd", F, "zero"}, {"Wt", F, "0000"}, {"lf", F, "003F"},
      {"ai", F, "0"}, {"WI", A}, {"WN", A}, {"WG", A}, {"ID00", A}, {"ID01", A}},
     {{"WI", "address"}, {"WG", "gateway"}}},
    {"pppoe", "0200", "2",
     {{"rc", F, "@"}, {"rf", F, "0008"}, {"rd", F, "zero"}, {"lf", F, "0037"}, {"ai", F, "0"},
      {"DF00", D}, {"Wt", F, "0200"}, {"IU0", T}, {"IW0", T}, {"IT0", T}, {"ID00", F},
      {"ID01", F}},
     {{"IU0", "user"}, {"IW0", "password"}}},
    {"pptp", "0300", "-1",
     {{"rc", F, "@"}, {"rf", F, "1000"}, {"rd", F, "zero"}, {"Wt", F, "0300"}, {"lf", F, "0037"},
      {"ai", F, "0"}, {"DF00", D}, {"WI", A}, {"WN", A}, {"WG", A}, {"DI0", T},
      {"IU0", T}, {"IW0", T}},
     {{"IU0", "user"}, {"IW0", "password"}, {"DI0", "server", true}}},
    {"l2tp", "0700", "-1",
     {{"rc", F, "@"}, {"rf", F, "4000"}, {"rd", F, "zero"}, {"Wt", F, "0700"}, {"lf", F, "0037"},
      {"ai", F, "0"}, {"DF00", D}, {"WI", A}, {"WN", A}, {"WG", A}, {"DI0", T},
      {"IU0", T}, {"IW0", T}},
     {{"IU0", "user"}, {"IW0", "password"}, {"DI0", "server", true}}},
    {"bigpond", "0101", "-1",
     {{"rc", F, "@"}, {"rf", F, "2000"}, {"rd", F, "zero"}, {"Wt", F, "0101"}, {"lf", F, "0037"},
      {"ai", F, "0"}, {"IU0", T}, {"IW0", T}, {"IT0", T}},
     {{"IU0", "user"}, {"IW0", "password"}}},
};
// clang-format on

template <class Match>
const SimWanType* Find(Match match) {
    // Iterating by reference matters: the address returned must be that of the table's row, not of
    // a loop copy. The first match wins, so names and codes must stay unique.
    for (const SimWanType& type : kTypes)
        if (match(type)) return &type;
    return nullptr;
}

}  // namespace

std::span<const SimWanType> SimWanTypes() {
    return kTypes;
}

// Codes compare as exact text: "0101" finds bigpond, while "101" finds nothing.
const SimWanType* SimWanTypeOfCode(std::string_view wt) {
    return Find([wt](const SimWanType& type) { return type.wt == wt; });
}

const SimWanType* SimWanTypeNamed(std::string_view name) {
    return Find([name](const SimWanType& type) { return type.name == name; });
}

}  // namespace qarvel::sim
