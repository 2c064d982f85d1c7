/*
 * Asks DNS for a host's IPv4 address and sorts the outcome into answered, no such name or no
 * answer. LookUpName prepares a resolver state of its own, so its servers and timings leave the
 * process-wide one alone, then sends the query and hands the raw reply to FirstAddressOfReply.
 */
#include "pcnet/name_lookup.h"

#include <arpa/inet.h>
#include <arpa/nameser.h>
#include <netdb.h>
#include <netinet/in.h>
#include <resolv.h>

#include <algorithm>
#include <array>

#include "router/wait.h"

namespace qarvel {

bool FirstAddressOfReply(const uint8_t* reply, std::size_t length, std::string& address) {
    address.clear();
    ns_msg message;
    if (length > 65535 || ns_initparse(reply, static_cast<int>(length), &message) != 0)
        return false;
    const int answers = ns_msg_count(message, ns_s_an);
    for (int i = 0; i < answers; ++i) {
        ns_rr record;
        if (ns_parserr(&message, ns_s_an, i, &record) != 0) return false;
        // The reply for an alias carries a CNAME besides the A record, so other types are passed
        // over; inet_ntop reads exactly 4 bytes.
        if (ns_rr_type(record) != ns_t_a || ns_rr_class(record) != ns_c_in ||
            ns_rr_rdlen(record) != 4)
            continue;
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, ns_rr_rdata(record), text, sizeof(text));
        address = text;
        return true;
    }
    return false;
}

NameLookup LookUpName(const std::string& host, const std::vector<std::string>& servers,
                      std::string& address, int totalSeconds) {
    address.clear();
    struct __res_state state {};
    if (res_ninit(&state) != 0) return NameLookup::NoAnswer;
    state.retrans = kNameLookupWaitSeconds;
    state.retry = 1;
    // The name as given: no search domains tried after it.
    state.options &= ~static_cast<unsigned long>(RES_DEFNAMES | RES_DNSRCH);
    if (!servers.empty()) {
        int count = 0;
        for (const std::string& server : servers) {
            if (count == MAXNS) break;
            sockaddr_in& entry = state.nsaddr_list[count];
            entry = {};
            entry.sin_family = AF_INET;
            entry.sin_port = htons(NS_DEFAULTPORT);
            // count moves on only for a valid address, so the next server overwrites a bad entry.
            // If none is valid, nothing is sent and the result is NoAnswer.
            if (inet_pton(AF_INET, server.c_str(), &entry.sin_addr) == 1) ++count;
        }
        state.nscount = count;
    }
    if (totalSeconds > 0 && state.nscount > 0) {
        // The first round waits retrans for each server: together no longer than given.
        state.nscount = std::min(state.nscount, totalSeconds);
        // The min above keeps this at 1 or more: 5 seconds for 3 servers give 1 each, 2 seconds
        // drop the third server.
        state.retrans = totalSeconds / state.nscount;
    }
    NameLookup result = NameLookup::NoAnswer;
    std::array<uint8_t, 4096> reply{};
    if (state.nscount > 0) {
        const int length =
            res_nquery(&state, host.c_str(), ns_c_in, ns_t_a, reply.data(), static_cast<int>(reply.size()));
        // res_nquery can report more bytes than fit in reply, hence the min. A reply without a
        // usable address counts as NoSuchName.
        if (length > 0 && FirstAddressOfReply(reply.data(), std::min<std::size_t>(length, reply.size()), address))
            result = NameLookup::Answered;
        else if (length > 0 || state.res_h_errno == HOST_NOT_FOUND || state.res_h_errno == NO_DATA)
            result = NameLookup::NoSuchName;
        else
            CountRequestedWait(static_cast<uint32_t>(state.retrans * 1000 * state.nscount));
    }
    res_nclose(&state);
    return result;
}

}  // namespace qarvel
