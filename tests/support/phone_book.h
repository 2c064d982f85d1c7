#pragma once
// Phone books of a test's own: a folder of NetworkManager keyfiles, removed with the object.

#include <string>
#include <utility>
#include <vector>

#include "pcnet/ras_entry_list.h"

namespace qarvel::test {

// A PPPoE profile (service "isp-svc") and a VPN profile of kind "pptp" or "l2tp" (server
// KIND.example, user KIND-user).
std::string PppoeProfile(const std::string& id, const std::string& user);
std::string VpnProfile(const std::string& id, const std::string& kind);

class PhoneBookFolder {
  public:
    // name → keyfile text
    explicit PhoneBookFolder(const std::vector<std::pair<std::string, std::string>>& files);
    ~PhoneBookFolder();
    PhoneBookFolder(const PhoneBookFolder&) = delete;
    PhoneBookFolder& operator=(const PhoneBookFolder&) = delete;

    PhoneBookSource Source() const { return {m_folder, ""}; }

  private:
    std::string m_folder;
};

}  // namespace qarvel::test
