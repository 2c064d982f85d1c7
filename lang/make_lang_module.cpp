// Turns one text table (lines "number<TAB>text", "\n" for a line break, '#' for comments)
// into the C++ source of a language module: a sorted table and one exported lookup. Given a
// third file, it also writes the table's text numbers there as a header (kAllTextIds), which
// the English table gives the other tables to be held to.
// A malformed line, a duplicate number or a text that is not UTF-8 stops the build.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>

namespace {

[[noreturn]] void Fail(const std::string& file, int line, const std::string& why) {
    std::cerr << file << ":" << line << ": " << why << "\n";
    std::exit(1);
}

bool IsValidUtf8(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

// The table's escapes ("\n", "\t", "\\") become the characters they stand for.
std::string Unescape(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            const char e = s[++i];
            out += e == 'n' ? '\n' : e == 't' ? '\t' : e;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Every byte outside printable ASCII as an octal escape, so the literal is plain ASCII.
std::string CLiteral(const std::string& s) {
    std::string out = "\"";
    char buf[8];
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7F && c != '?') {
            out += static_cast<char>(c);
        } else {
            std::snprintf(buf, sizeof buf, "\\%03o", c);
            out += buf;
        }
    }
    return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::cerr << "usage: make_lang_module TABLE.txt OUT.cpp [TEXT_IDS.h]\n";
        return 2;
    }
    const std::string file = argv[1];
    std::ifstream in(file);
    if (!in) Fail(file, 0, "cannot open");

    std::map<unsigned long, std::string> texts;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        const auto tab = line.find('\t');
        if (tab == std::string::npos || tab == 0) Fail(file, number, "expected number, tab, text");
        const std::string id = line.substr(0, tab);
        if (id.find_first_not_of("0123456789") != std::string::npos || id.size() > 9)
            Fail(file, number, "bad text number '" + id + "'");
        const std::string text = line.substr(tab + 1);
        if (!IsValidUtf8(text)) Fail(file, number, "text is not UTF-8");
        if (!texts.emplace(std::stoul(id), Unescape(text)).second)
            Fail(file, number, "text number " + id + " appears twice");
    }

    std::ostringstream out;
    out << "// Generated from " << file << " by make_lang_module; do not edit.\n"
        << "#include <algorithm>\n#include <iterator>\n\nnamespace {\n"
        << "struct Entry { unsigned id; const char* text; };\n"
        << "constexpr Entry kTexts[] = {\n";
    for (const auto& [id, text] : texts) out << "    {" << id << "u, " << CLiteral(text) << "},\n";
    out << "};\n}  // namespace\n\n"
        << "extern \"C\" __attribute__((visibility(\"default\"))) const char* "
           "QarvelLookupText(unsigned id) {\n"
        << "    const Entry* end = std::end(kTexts);\n"
        << "    const Entry* e = std::lower_bound(std::begin(kTexts), end, id,\n"
        << "        [](const Entry& a, unsigned b) { return a.id < b; });\n"
        << "    return e != end && e->id == id ? e->text : nullptr;\n}\n"
        << "extern \"C\" __attribute__((visibility(\"default\"))) unsigned QarvelTextCount() {\n"
        << "    return static_cast<unsigned>(std::size(kTexts));\n}\n"
        << "extern \"C\" __attribute__((visibility(\"default\"))) unsigned QarvelTextIdAt(unsigned "
           "i) {\n"
        << "    return i < std::size(kTexts) ? kTexts[i].id : 0u;\n}\n";

    std::ofstream o(argv[2]);
    o << out.str();
    if (!o) return 1;
    if (argc == 4) {
        std::ofstream ids(argv[3]);
        ids << "#pragma once\n// Generated from " << file << " by make_lang_module; do not edit.\n"
            << "// Every text number of the wizard: each language module holds all of them.\n\n"
            << "#include <cstdint>\n\nnamespace qarvel {\n\n"
            << "inline constexpr uint32_t kAllTextIds[] = {\n";
        for (const auto& entry : texts) ids << "    " << entry.first << ",\n";
        ids << "};\n\n}  // namespace qarvel\n";
        if (!ids) return 1;
    }
    return 0;
}
