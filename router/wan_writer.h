#pragma once
// Writing the WAN settings of the record to the router's primary-setup CGI. Each WAN type
// is one request, described by a row of a table: its fixed base, whether the router's DF00
// check box is carried over from prim.htm first, and the fields that follow.

#include <cstdint>
#include <string>
#include <string_view>

namespace qarvel {

struct WizardSettings;

struct Df00Flag {
    bool found = false;
    bool checked = false;
};

// "NAME=DF00" (any case) up to the tag's ">", checked when that text holds "CHECKED".
Df00Flag ReadDf00Flag(std::string_view primPage);

// The request path for wanType with the values of settings, without the router address in
// front; flag is only used by the types that carry it. Unknown codes give the dynamic-IP
// request.
std::string BuildWanRequest(const WizardSettings& settings, int32_t wanType, const Df00Flag& flag);
// Sends the request for wanType to the router that settings name, with its values; true when
// every request returned status 200.
bool WriteWanSettings(const WizardSettings& settings, int32_t wanType);

}  // namespace qarvel
