#pragma once
// Configuration of the simulated router: an INI file ("[section]", "name = value", '#'
// comments) plus command-line overrides of single values ("--set section.name=value").

#include <map>
#include <string>
#include <string_view>

namespace qarvel::sim {

class SimConfig {
  public:
    SimConfig();  // every value at its default

    // Merges an INI text; false with a reason for a line that is neither.
    bool MergeIni(std::string_view text, std::string& error);
    bool MergeFile(const std::string& path, std::string& error);
    // "section.name=value"
    bool Set(std::string_view assignment, std::string& error);

    std::string Get(const std::string& key) const;
    int GetInt(const std::string& key) const;
    bool GetBool(const std::string& key) const;
    const std::map<std::string, std::string>& All() const { return m_values; }

  private:
    std::map<std::string, std::string> m_values;
};

}  // namespace qarvel::sim
