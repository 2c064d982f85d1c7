/*
 * Loads one language's shared object, fetches texts from it by number, and works out which
 * language the system asks for. LoadLanguageModuleFrom picks the file by g_nLanguage and sets
 * g_hLangModule and g_lookup together; LoadText goes through g_lookup and copies what it gets.
 * g_nLanguage must therefore be set before loading, and until a load succeeds every text is empty.
 */
#include "platform/language_module.h"

#include <optional>
#include <string_view>

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>

#include "platform/program_path.h"

namespace qarvel {

void* g_hLangModule = nullptr;
int32_t g_nLanguage = 0;
uint8_t g_bRestart = 0;

namespace {

using LookupFn = const char* (*)(unsigned);

// The position in this table is the language number that g_nLanguage holds and KnownLanguage
// returns, so the orders must agree.
constexpr const char* kModuleFiles[kLanguageCount] = {
    "res/RC_English.so",
    "res/RC_TC.so",
    "res/RC_Spanish.so",
    "res/RC_German.so",
};

// Points into the loaded module's code, so it must be cleared whenever that module is closed.
LookupFn g_lookup = nullptr;

}  // namespace

const char* LanguageModuleFile(int32_t language) {
    return language >= 0 && language < kLanguageCount ? kModuleFiles[language] : kModuleFiles[0];
}

void* LoadLanguageModule() {
    return LoadLanguageModuleFrom(ProgramDirectory());
}

void* LoadLanguageModuleFrom(const std::string& folder) {
    // The old module goes first, so a failed load leaves none loaded rather than the previous
    // language.
    FreeLanguageModule();
    const std::string path = folder + "/" + LanguageModuleFile(g_nLanguage);
    // RTLD_NOW makes a module with unresolved symbols fail here instead of at a later lookup.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle) {
        auto lookup = reinterpret_cast<LookupFn>(dlsym(handle, "QarvelLookupText"));
        // A library without the lookup function counts as a failed load.
        if (!lookup) {
            dlclose(handle);
            handle = nullptr;
        } else {
            g_lookup = lookup;
        }
    }
    g_hLangModule = handle;
    g_bRestart = 0;
    return handle;
}

void FreeLanguageModule() {
    if (g_hLangModule) dlclose(g_hLangModule);
    g_hLangModule = nullptr;
    g_lookup = nullptr;
}

// Sizes each character by its lead byte and stops before one that would exceed the limit. With
// maxUnits 2, "a" followed by an emoji gives "a": 1 unit is used and the emoji needs 2 more.
std::string CutToUtf16Units(const std::string& text, uint32_t maxUnits) {
    uint32_t units = 0;
    size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        const size_t bytes = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        const uint32_t need = bytes == 4 ? 2 : 1;  // outside the BMP: a surrogate pair
        if (units + need > maxUnits) break;
        units += need;
        i += bytes;
    }
    // A sequence cut short at the end of text can carry i past its size.
    return text.substr(0, std::min(i, text.size()));
}

bool LoadText(uint32_t id, std::string& out) {
    out.clear();
    if (!g_lookup) return false;
    const char* text = g_lookup(id);
    if (!text) return false;
    out = CutToUtf16Units(text, kMaxTextUnits);
    return true;
}

std::string LoadText(uint32_t id) {
    std::string text;
    LoadText(id, text);
    return text;
}

std::optional<int32_t> KnownLanguage(std::string_view name) {
    // The prefix must be the whole name or be followed by a separator: "de_AT" matches "de", "den"
    // does not.
    const auto starts = [&](std::string_view p) {
        return name.starts_with(p) &&
               (name.size() == p.size() || std::string_view("_-.@").find(name[p.size()]) != std::string_view::npos);
    };
    if (starts("zh_TW") || starts("zh_HK") || starts("zh-TW") || starts("zh-HK")) return 1;
    if (starts("es")) return 2;
    if (starts("de")) return 3;
    if (starts("en")) return 0;
    return std::nullopt;
}

int32_t LanguageFromLocaleName(const char* locale) {
    if (!locale) return 0;
    // LANGUAGE may list several, "zh_TW:en"; the first one is the wish.
    return KnownLanguage(std::string_view(locale, strcspn(locale, ":"))).value_or(0);
}

int32_t DetectLanguage() {
    // As glibc's gettext: the messages' locale from LC_ALL, LC_MESSAGES or LANG; in the C (or
    // POSIX) locale English, whatever LANGUAGE says (C.UTF-8 is not that locale); else the
    // first language of LANGUAGE's list that there is a module for, and the locale's own
    // language after it. Unlike glibc, a LANGUAGE with no locale set at all still counts.
    const char* locale = nullptr;
    // A variable set to an empty string counts as unset, and the next one is tried.
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* value = std::getenv(var); value && *value) {
            locale = value;
            break;
        }
    const std::string_view name = locale ? locale : "";
    if (name == "C" || name == "POSIX") return 0;
    if (const char* list = std::getenv("LANGUAGE"); list && *list) {
        std::string_view rest = list;
        // With "fr:de:en", "fr" has no module and is skipped, then "de" returns 3. After the last
        // name rest becomes empty, which ends the loop.
        while (!rest.empty()) {
            const std::size_t colon = rest.find(':');
            if (const auto language = KnownLanguage(rest.substr(0, colon))) return *language;
            rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        }
    }
    return KnownLanguage(name).value_or(0);
}

// Only one digit is read, so "%10" is argument 1 followed by "0". Inserted text goes straight to
// filled and is never scanned again.
std::string WithArguments(std::string_view text, const std::vector<std::string>& arguments) {
    std::string filled;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool digit = i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9';
        const std::size_t n = digit ? static_cast<std::size_t>(text[i + 1] - '0') : 0;
        if (text[i] == '%' && n >= 1 && n <= arguments.size()) {
            filled += arguments[n - 1];
            ++i;
        } else {
            filled += text[i];
        }
    }
    return filled;
}

std::string ListInLanguage(const std::vector<std::string>& items) {
    std::string pattern = LoadText(910152);
    if (pattern.empty()) pattern = "%1, %2";
    std::string list;
    // Joins from the left, feeding the list so far back in as %1: "a", then "a, b", then "a, b,
    // c". No items give an empty string, and a single item comes back unchanged.
    for (const std::string& item : items) list = list.empty() ? item : WithArguments(pattern, {list, item});
    return list;
}

}  // namespace qarvel
