/*
 * Writes NetworkManager keyfiles for tests into a temporary folder that lives as long as its
 * PhoneBookFolder.
 */
#include "tests/support/phone_book.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>

namespace qarvel::test {

std::string PppoeProfile(const std::string& id, const std::string& user) {
    return "[connection]\nid=" + id + "\ntype=pppoe\n[pppoe]\nusername=" + user +
           "\nservice=isp-svc\npassword=secret\n";
}

std::string VpnProfile(const std::string& id, const std::string& kind) {
    return "[connection]\nid=" + id +
           "\ntype=vpn\n[vpn]\nservice-type=org.freedesktop.NetworkManager." + kind +
           "\ngateway=" + kind + ".example\nuser=" + kind + "-user\n";
}

PhoneBookFolder::PhoneBookFolder(const std::vector<std::pair<std::string, std::string>>& files) {
    char pattern[] = "/tmp/qarvel-book-XXXXXX";
    m_folder = mkdtemp(pattern);
    // Each stream is a temporary that closes at the end of its statement, so the files are
    // complete when the constructor returns.
    for (const auto& [name, text] : files) std::ofstream(m_folder + "/" + name) << text;
}

PhoneBookFolder::~PhoneBookFolder() {
    // The overload with an error code reports failure without throwing, which a destructor must
    // not do.
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
}

}  // namespace qarvel::test
