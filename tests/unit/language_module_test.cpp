#include <dlfcn.h>
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/language_module.h"
#include "platform/text_ids.h"

using namespace qarvel;

namespace {

// A UTF-16 unit count of UTF-8 text, to check cuts independently of the code under test.
size_t Utf16Units(const std::string& s) {
    size_t units = 0;
    for (unsigned char c : s) {
        if ((c & 0xC0) != 0x80) units += c >= 0xF0 ? 2 : 1;
    }
    return units;
}

}  // namespace

TEST(LanguageModule, EveryModuleHoldsEveryTextAndNothingElse) {
    for (int lang = 0; lang < kLanguageCount; ++lang) {
        g_nLanguage = lang;
        g_bRestart = 1;
        ASSERT_NE(LoadLanguageModule(), nullptr) << LanguageModuleFile(lang);
        EXPECT_EQ(g_bRestart, 0);
        for (uint32_t id : kAllTextIds) {
            std::string text;
            EXPECT_TRUE(LoadText(id, text)) << LanguageModuleFile(lang) << " lacks " << id;
            EXPECT_FALSE(text.empty()) << LanguageModuleFile(lang) << " " << id;
        }
        // No stray numbers: a number the English table does not have is a typo.
        auto count = reinterpret_cast<unsigned (*)()>(dlsym(g_hLangModule, "QarvelTextCount"));
        ASSERT_NE(count, nullptr);
        EXPECT_EQ(count(), std::size(kAllTextIds)) << LanguageModuleFile(lang);
        FreeLanguageModule();
        EXPECT_EQ(g_hLangModule, nullptr);
    }
    g_nLanguage = 0;
}

TEST(LanguageModule, MissingTextIsEmptyAndFalse) {
    g_nLanguage = 0;
    ASSERT_NE(LoadLanguageModule(), nullptr);
    std::string text = "stale";
    EXPECT_FALSE(LoadText(999999, text));
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(LoadText(10009), "Qarvel for Wireless Broadband Router");
    EXPECT_EQ(LoadText(10011).find('\n') != std::string::npos, true);  // "\n" became a break
    FreeLanguageModule();
    EXPECT_FALSE(LoadText(10009, text));  // nothing loaded
}

TEST(LanguageModule, EachLanguageSpeaksItsOwnWords) {
    const char* next[] = {"Next", "下一步", "Siguiente", "Weiter"};
    for (int lang = 0; lang < kLanguageCount; ++lang) {
        g_nLanguage = lang;
        ASSERT_NE(LoadLanguageModule(), nullptr);
        EXPECT_EQ(LoadText(10003), next[lang]);
    }
    g_nLanguage = 7;  // out of range: English
    ASSERT_NE(LoadLanguageModule(), nullptr);
    EXPECT_EQ(LoadText(10003), "Next");
    FreeLanguageModule();
    g_nLanguage = 0;
}

TEST(LanguageModule, LongTextsAreCutAt1023Utf16Units) {
    EXPECT_EQ(CutToUtf16Units(std::string(1100, 'a'), 1023).size(), 1023u);
    std::string cjk;
    for (int i = 0; i < 1100; ++i) cjk += "中";
    const std::string cut = CutToUtf16Units(cjk, 1023);
    EXPECT_EQ(cut.size(), 1023u * 3);
    // A character outside the BMP takes two units and is never split at the edge.
    const std::string astral = std::string(1022, 'a') + "\xF0\x9F\x98\x80";
    EXPECT_EQ(CutToUtf16Units(astral, 1023), std::string(1022, 'a'));
    EXPECT_EQ(Utf16Units(CutToUtf16Units(astral + astral, 1024)), 1024u);
}

TEST(LanguageModule, DetectLanguageFromLocale) {
    struct Case {
        const char* locale;
        int language;
    } cases[] = {{"zh_TW.UTF-8", 1}, {"zh_HK", 1},      {"zh_CN.UTF-8", 0}, {"es_ES.UTF-8", 2},
                 {"es_MX", 2},       {"de_DE@euro", 3}, {"de_AT.UTF-8", 3}, {"en_US.UTF-8", 0},
                 {"C", 0},           {"", 0},           {"zh_TW:en_US", 1}, {"fr_FR", 0}};
    for (const auto& c : cases) EXPECT_EQ(LanguageFromLocaleName(c.locale), c.language) << c.locale;

    setenv("LANGUAGE", "", 1);
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    setenv("LANG", "es_ES.UTF-8", 1);
    EXPECT_EQ(DetectLanguage(), 3);  // LC_ALL before LANG; an empty LANGUAGE is skipped
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    EXPECT_EQ(DetectLanguage(), 2);

    // gettext's rules for LANGUAGE: the C (not C.UTF-8) locale means English; the list is walked to the
    // first language there is a module for; without a locale set at all it still counts.
    const struct {
        const char* language;
        const char* lcAll;
        const char* lang;
        int detected;
    } lists[] = {
        {"zh_TW", "C", "", 0},          {"zh_TW", "", "C.UTF-8", 1}, {"zh_TW", "", "POSIX", 0},
        {"fr:de", "", "fr_FR.UTF-8", 3}, {"fr:en:de", "", "de_DE", 0}, {"fr", "", "es_ES", 2},
        {"zh_CN:zh_TW", "", "", 1},      {"zh_TW", "", "", 1},         {"", "", "de_DE", 3},
        {"english", "", "de_DE", 3},
    };
    for (const auto& c : lists) {
        setenv("LANGUAGE", c.language, 1);
        setenv("LC_ALL", c.lcAll, 1);
        setenv("LANG", c.lang, 1);
        EXPECT_EQ(DetectLanguage(), c.detected)
            << "LANGUAGE=" << c.language << " LC_ALL=" << c.lcAll << " LANG=" << c.lang;
    }
    unsetenv("LANGUAGE");
    unsetenv("LC_ALL");
    unsetenv("LANG");
}

TEST(LanguageModule, MissingModuleFailsCleanly) {
    // A folder without modules: the load fails and no stale handle remains.
    g_nLanguage = 0;
    ASSERT_NE(LoadLanguageModule(), nullptr);
    g_nLanguage = 3;
    EXPECT_EQ(LoadLanguageModuleFrom("/nonexistent-qarvel-folder"), nullptr);
    EXPECT_EQ(g_hLangModule, nullptr);
    std::string text;
    EXPECT_FALSE(LoadText(10003, text));
    g_nLanguage = 0;
}
