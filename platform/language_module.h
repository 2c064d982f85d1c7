#pragma once
// Language modules: one shared object per language in res/ beside the program, each
// exporting QarvelLookupText(id) -> UTF-8 text or null. Every user-visible text is
// fetched by number through LoadText.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qarvel {

extern void* g_hLangModule;  // the loaded module; null when none is loaded
extern int32_t g_nLanguage;  // 0 English, 1 Traditional Chinese, 2 Spanish, 3 German
extern uint8_t g_bRestart;   // the sheet was closed to switch the language

inline constexpr int kLanguageCount = 4;
inline constexpr uint32_t kMaxTextUnits = 1023;  // UTF-16 units a text may have

// "res/RC_English.so" and so on, relative to the program's folder; any index outside
// 0..3 gives the English module.
const char* LanguageModuleFile(int32_t language);

// Loads the module of g_nLanguage from beside the program, clears g_bRestart and returns
// the handle (null on failure). An already loaded module is unloaded first.
void* LoadLanguageModule();
// The same from another folder (the program's folder is the one that counts).
void* LoadLanguageModuleFrom(const std::string& folder);
void FreeLanguageModule();

// Text id from the loaded module, cut at 1023 UTF-16 units without splitting a character.
// False, and an empty text, when the module has no such text or none is loaded.
bool LoadText(uint32_t id, std::string& out);
std::string LoadText(uint32_t id);
// text with every %1, %2, ... %9 replaced by the argument of that number, in one pass (an
// argument that holds "%2" stays as it is); a number without an argument stays as written.
std::string WithArguments(std::string_view text, const std::vector<std::string>& arguments);
// items as the loaded language lists them: "a, b, c", or "a、b、c" in Chinese (text 910152,
// the pattern that joins two; ", " where the module lacks it).
std::string ListInLanguage(const std::vector<std::string>& items);

// The language the system asks for, by gettext's rules: the messages' locale is LC_ALL,
// LC_MESSAGES or LANG (the first one set); the C locale means English; else the first
// language in LANGUAGE's list that has a module, else the locale's. zh_TW and zh_HK give 1,
// es 2, de 3, anything else 0.
int32_t DetectLanguage();
int32_t LanguageFromLocaleName(const char* locale);
// The module of a language name (en_GB, zh_TW.UTF-8, de); none for a language without one.
std::optional<int32_t> KnownLanguage(std::string_view name);

// Cuts UTF-8 text to at most maxUnits UTF-16 units, at a character boundary.
std::string CutToUtf16Units(const std::string& text, uint32_t maxUnits);

}  // namespace qarvel
