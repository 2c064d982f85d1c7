/*
 * Sorts a WAN address into a kind by comparing its first two octets with a table of ranges, and
 * turns a kind into its name or text number through a second table. Both tables are searched from
 * the top and the first matching row wins.
 */
#include "setup/address_kind.h"

#include "router/validators.h"

namespace qarvel {
namespace {

struct Range {
    uint8_t first, second, secondMask;  // first octet, and the second under its mask
    AddressKind kind;
};
constexpr Range kRanges[] = {
    {10, 0, 0x00, AddressKind::Private},    {172, 16, 0xF0, AddressKind::Private},
    {192, 168, 0xFF, AddressKind::Private}, {100, 64, 0xC0, AddressKind::Shared},
    {169, 254, 0xFF, AddressKind::LinkLocal},
};

struct KindWords {
    AddressKind kind;
    std::string_view name;
    uint32_t text;
};
constexpr KindWords kWords[] = {
    {AddressKind::Unknown, "unknown", 0},       {AddressKind::Public, "public", 0},
    {AddressKind::Private, "private", 910050},  {AddressKind::Shared, "shared", 910051},
    {AddressKind::LinkLocal, "link-local", 910052},
};

// A kind without a row gets the first one, so the Unknown row has to stay at the top.
const KindWords& WordsFor(AddressKind kind) {
    for (const KindWords& words : kWords)
        if (words.kind == kind) return words;
    return kWords[0];
}

}  // namespace

AddressKind KindOfWanAddress(std::string_view dottedQuad) {
    uint8_t bytes[4] = {};
    if (!ParseIpv4(dottedQuad, bytes) || (bytes[0] | bytes[1] | bytes[2] | bytes[3]) == 0)
        return AddressKind::Unknown;
    for (const Range& range : kRanges)
        if (bytes[0] == range.first && (bytes[1] & range.secondMask) == range.second) return range.kind;
    return AddressKind::Public;
}

std::string_view AddressKindName(AddressKind kind) {
    return WordsFor(kind).name;
}

uint32_t AddressKindText(AddressKind kind) {
    return WordsFor(kind).text;
}

}  // namespace qarvel
