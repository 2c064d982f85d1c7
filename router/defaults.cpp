/*
 * Turns a text of name and value lines into the router's start values and keeps one parsed copy
 * for the whole process. The first call of the getter walks the candidate paths in order and
 * parses the first file that opens; later calls return the same object, so an edited file counts
 * only after a restart.
 */
#include "router/defaults.h"

#include <fstream>
#include <sstream>
#include <vector>

#include "platform/program_path.h"
#include "router/validators.h"

namespace qarvel {

RouterDefaults ParseRouterDefaults(std::string_view text) {
    RouterDefaults d;
    while (!text.empty()) {
        const auto eol = text.find('\n');
        const std::string_view line = Trim(text.substr(0, eol));
        text = eol == std::string_view::npos ? std::string_view{} : text.substr(eol + 1);
        if (line.empty() || line.front() == '#') continue;
        // Only the first '=' splits the line, so "wireless.key = a=b" gives the value "a=b".
        const auto eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string_view name = Trim(line.substr(0, eq));
        const std::string value(Trim(line.substr(eq + 1)));
        // A name given twice keeps its last value.
        if (name == "login.user")
            d.loginUser = value;
        else if (name == "login.password")
            d.loginPassword = value;
        else if (name == "wireless.key")
            d.wirelessKey = value;
        else if (name == "phonebook.folder")
            d.phoneBookFolder = value;
        else if (name == "connection_test.web_host")
            d.webHost = value;
    }
    // Set even for an empty text: it does not promise that any value was found.
    d.loaded = true;
    return d;
}

std::vector<std::string> DefaultsFileCandidates(const std::string& programFolder) {
    std::vector<std::string> files;
    // Installed: the program lies in <root>/usr/lib/qarvel and the defaults in
    // <root>/etc/qarvel (root is "/" unless the package was unpacked elsewhere).
    constexpr std::string_view kInstalled = "/usr/lib/qarvel";
    // "/opt/x/usr/lib/qarvel" gives "/opt/x/etc/qarvel/defaults.conf" ahead of the file beside the
    // program.
    if (programFolder.size() >= kInstalled.size() &&
        programFolder.compare(programFolder.size() - kInstalled.size(), kInstalled.size(),
                              kInstalled) == 0)
        files.push_back(programFolder.substr(0, programFolder.size() - kInstalled.size()) +
                        "/etc/qarvel/defaults.conf");
    files.push_back(programFolder + "/" + kDefaultsFileName);
    return files;
}

const RouterDefaults& GetRouterDefaults() {
    static const RouterDefaults defaults = [] {
        // The first file that opens ends the search; files are not merged.
        for (const std::string& path : DefaultsFileCandidates(ProgramDirectory())) {
            std::ifstream in(path);
            if (!in) continue;
            std::ostringstream content;
            content << in.rdbuf();
            return ParseRouterDefaults(content.str());
        }
        return RouterDefaults{};
    }();
    return defaults;
}

}  // namespace qarvel
