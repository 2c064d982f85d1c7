#include "platform/language_module.h"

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

constexpr const char* kModuleFiles[kLanguageCount] = {
    "res/RC_English.so",
    "res/RC_TC.so",
    "res/RC_Spanish.so",
    "res/RC_German.so",
};

LookupFn g_lookup = nullptr;

}  // namespace

const char* LanguageModuleFile(int32_t language) {
    return language >= 0 && language < kLanguageCount ? kModuleFiles[language] : kModuleFiles[0];
}

void* LoadLanguageModule() {
    return LoadLanguageModuleFrom(ProgramDirectory());
}

void* LoadLanguageModuleFrom(const std::string& folder) {
    FreeLanguageModule();
    const std::string path = folder + "/" + LanguageModuleFile(g_nLanguage);
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle) {
        auto lookup = reinterpret_cast<LookupFn>(dlsym(handle, "QarvelLookupText"));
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

int32_t LanguageFromLocaleName(const char* locale) {
    if (!locale) return 0;
    // LANGUAGE may list several, "zh_TW:en"; the first one is the wish.
    std::string name(locale, strcspn(locale, ":"));
    auto starts = [&](const char* p) { return name.rfind(p, 0) == 0; };
    if (starts("zh_TW") || starts("zh_HK") || starts("zh-TW") || starts("zh-HK")) return 1;
    if (starts("es")) return 2;
    if (starts("de")) return 3;
    return 0;
}

int32_t DetectLanguage() {
    for (const char* var : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(var);
        if (value && *value) return LanguageFromLocaleName(value);
    }
    return 0;
}

}  // namespace qarvel
