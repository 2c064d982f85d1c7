#pragma once
// The forms of the router's CGI requests: for each CGI (and for the WAN type or security mode
// a request names) the parameters in the order the router expects them, with their fixed
// codes and how each value must be written. A request that differs is refused.

#include <string>
#include <string_view>

namespace qarvel::sim {

// The state of prim.htm's DF00 box, which the WAN requests that read it must carry back.
enum class Df00Box { Absent, Checked, Clear };

// Why the request for path with the raw query (as it came, before decoding) is refused;
// empty when it is right, or when path is no CGI with a form.
std::string CheckCgiRequest(std::string_view path, std::string_view rawQuery, Df00Box box);

}  // namespace qarvel::sim
