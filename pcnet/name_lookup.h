#pragma once
// A host name looked up over DNS with a bounded wait: through this computer's own resolver
// configuration, or straight at given name servers (the router's), so that the two can be told
// apart.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qarvel {

enum class NameLookup { Answered, NoSuchName, NoAnswer };

// Each server is asked once and waited for kNameLookupWaitSeconds.
inline constexpr int kNameLookupWaitSeconds = 2;

// host's first IPv4 address into address. servers empty: the name servers of this computer's
// resolver configuration; else those (dotted quads; any other is left out). totalSeconds, when
// given, bounds the whole lookup instead: as many servers as it has seconds, sharing them.
NameLookup LookUpName(const std::string& host, const std::vector<std::string>& servers,
                      std::string& address, int totalSeconds = 0);

// The first IPv4 address among the answers of a DNS reply; false when it holds none or is not
// a DNS reply.
bool FirstAddressOfReply(const uint8_t* reply, std::size_t length, std::string& address);

}  // namespace qarvel
