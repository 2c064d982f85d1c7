#pragma once
// How the PC itself is attached: the working adapter's address, mask, gateway and DHCP
// state, and the PC's DNS servers. Every call asks the system afresh.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "router/fixed_text.h"

namespace qarvel {

struct PcAdapterRecord {
    uint8_t dhcpEnabled = 0;
    FixedText<40> adapterName;
    FixedText<17> ipAddress;
    FixedText<17> subnetMask;
    FixedText<17> gateway;
    FixedText<17> dns1;
    FixedText<17> dns2;
};

struct PcIpInfo {
    uint8_t dhcpEnabled = 0;
    FixedText<17> ipAddress;
    FixedText<17> subnetMask;
    FixedText<17> gateway;
    FixedText<17> dns1;
    FixedText<17> dns2;
    FixedText<40> adapterName;
};

// One adapter as the system lists it (interface index order, loopback left out).
struct AdapterEntry {
    std::string name;
    std::string ipAddress = "0.0.0.0";
    std::string subnetMask = "0.0.0.0";
    std::string gateway;
    bool dhcpEnabled = false;
    bool hasLink = false;  // operationally up: a cable plugged in, a wireless network joined
};

// The system's adapters; false when the system cannot be asked.
bool ListAdapters(std::vector<AdapterEntry>& adapters);
// The retry loop: the adapters listed up to tries times, one second apart (the window kept
// alive), until ready takes them.
bool WaitForAdapters(uint16_t tries,
                     const std::function<bool(const std::vector<AdapterEntry>&)>& ready);
// The walk: the first adapter whose address is not "0.0.0.0", else the last one.
bool ChooseWorkingAdapter(const std::vector<AdapterEntry>& adapters, PcAdapterRecord& record);
bool IsUsableAddress(const std::string& address);
// The PC's DNS servers (IPv4) from the resolver configuration.
std::vector<std::string> ReadDnsServers();
std::vector<std::string> ParseResolvConf(const std::string& text);

// Addresses leave as network byte order numbers, first octet in the first byte.
bool GetPcAddress(uint8_t& dhcpEnabled, uint32_t& pcAddress, uint32_t& gateway,
                  std::string& adapterName, uint16_t tries);
bool GetPcIpInfo(PcIpInfo& info);
// Whether the adapter of that name is operationally up (false when there is none).
bool AdapterHasLink(const std::string& name);
bool WaitForPcAddress(uint16_t tries);

}  // namespace qarvel
