#pragma once
// The factory credentials and wireless key that the wizard starts from. They are not
// compiled in: an installer or administrator keeps them in "qarvel-defaults.conf" beside
// the program, one "name = value" per line.

#include <string>
#include <string_view>
#include <vector>

namespace qarvel {

struct RouterDefaults {
    std::string loginUser;
    std::string loginPassword;
    std::string wirelessKey;
    std::string phoneBookFolder;  // NetworkManager keyfiles to read instead of asking nmcli
    std::string webHost;          // the public web host the connection test reaches by name
    bool loaded = false;          // the file was found and read
};

inline constexpr const char* kDefaultsFileName = "qarvel-defaults.conf";

// Where the defaults are looked for, first to last, for a program in programFolder: the
// package's conffile where the program is installed, then the file beside the program.
std::vector<std::string> DefaultsFileCandidates(const std::string& programFolder);

// Reads "login.user", "login.password", "wireless.key", "phonebook.folder" and
// "connection_test.web_host"; blank lines and lines starting with '#' are skipped, blanks around
// names and values are dropped, unknown names ignored.
RouterDefaults ParseRouterDefaults(std::string_view text);

// The defaults from the file beside the program, read once. A missing file leaves every
// value empty (loaded = false).
const RouterDefaults& GetRouterDefaults();

}  // namespace qarvel
