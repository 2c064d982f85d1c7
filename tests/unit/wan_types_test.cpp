// The WAN-type table, the one place that pairs a type with its page and fields: a new row must
// not take another's code, name, page or help, and each field is found by its key.

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <stdexcept>
#include <string>

#include "router/settings.h"
#include "setup/wan_types.h"

using namespace qarvel;

TEST(WanTypes, EveryRowIsItsOwn) {
    std::set<int32_t> codes;
    std::set<std::string> names;
    std::set<PageId> pages;
    std::set<int32_t> pageTypes;
    // Text numbers are a row's own: one copied from another row shows the other's words.
    std::map<uint32_t, std::string> texts;
    const auto ownText = [&texts](uint32_t id, const std::string& owner) {
        if (id == 0) return;
        const auto [other, fresh] = texts.emplace(id, owner);
        EXPECT_TRUE(fresh) << "text " << id << " of " << owner << " is " << other->second << "'s too";
    };
    for (const WanTypeRow& type : WanTypes()) {
        SCOPED_TRACE(std::string(type.name));
        const std::string name(type.name);
        ownText(type.buttonCaption, name + "'s button");
        for (const uint32_t id : {type.texts.title, type.texts.subTitle, type.texts.entryText,
                                  type.texts.errorText, type.texts.noteText, type.texts.helpTitle,
                                  type.texts.helpBody})
            ownText(id, name + "'s page");
        EXPECT_TRUE(codes.insert(type.code).second);
        EXPECT_TRUE(names.insert(std::string(type.name)).second);
        EXPECT_EQ(WanTypeOf(type.code), &type);
        EXPECT_EQ(WanTypeNamed(type.name), &type);
        // A type with fields has a page of its own; one without goes on to the store page.
        if (type.fields.empty()) {
            EXPECT_EQ(type.page, PageId::Store);
            continue;
        }
        EXPECT_TRUE(pages.insert(type.page).second);
        EXPECT_EQ(WanTypeOnPage(type.page), &type);
        EXPECT_TRUE(pageTypes.insert(type.pageType).second);
        EXPECT_EQ(WanTypeOfPageType(type.pageType), &type);
        EXPECT_NE(type.texts.helpTitle, 0u);
        EXPECT_NE(type.texts.helpBody, 0u);
        std::set<std::string> keys;
        for (const WanField& field : type.fields) {
            EXPECT_TRUE(keys.insert(std::string(field.key)).second) << field.key;
            ownText(field.caption, name + "'s " + std::string(field.key));
            // A key is the command line's option and the demo's [isp] key, which takes only
            // these (a key with a hyphen would silently never be typed).
            EXPECT_TRUE(std::regex_match(std::string(field.key), std::regex("[a-z0-9]+")))
                << "key '" << field.key << "': lower-case letters and digits only";
            // What is stored is what is read back, in a value the field has room for.
            WizardSettings settings;
            ResetSettings(settings);
            const std::string value = std::string("1.2.3.4").substr(0, field.maxBytes);
            field.set(settings, value);
            EXPECT_EQ(field.get(settings), value) << field.key;
        }
    }
    EXPECT_EQ(WanTypeOf(kWanNone), nullptr);
    EXPECT_EQ(WanTypeNamed("carrier-pigeon"), nullptr);
}

// A reset leaves no value of an earlier setup in any field of any type: a new type's group
// goes into ResetSettings too. BigPond's is the one the reset has always left alone (the
// record starts empty and the reset runs once a process, so nothing of a run before survives).
TEST(WanTypes, AResetEmptiesEveryField) {
    WizardSettings settings;
    ResetSettings(settings);
    for (const WanTypeRow& type : WanTypes())
        for (const WanField& field : type.fields)
            field.set(settings, std::string("x").substr(0, field.maxBytes));
    ResetSettings(settings);
    for (const WanTypeRow& type : WanTypes()) {
        if (type.code == kWanBigPond) continue;
        for (const WanField& field : type.fields)
            EXPECT_EQ(field.get(settings), "") << type.name << " " << field.key;
    }
}

// A value is checked as it will be sent: too long for the router's field, or against its rule.
TEST(WanTypes, FieldsRefuseWhatTheRouterCannotHold) {
    const auto field = [](std::string_view type, std::string_view key) -> const WanField& {
        for (const WanField& f : WanTypeNamed(type)->fields)
            if (f.key == key) return f;
        throw std::runtime_error("no field");
    };
    struct Case {
        std::string_view type, key;
        std::string value;
        bool passes;
        uint32_t why;
    } cases[] = {
        {"pppoe", "password", std::string(64, 'p'), true, 0},
        {"pppoe", "password", std::string(65, 'p'), false, kTooLongText},
        {"bigpond", "service", "login-server.bigpond.example", false, kTooLongText},
        {"bigpond", "service", "login-server", true, 0},
        {"static", "address", "203.0.113.7", true, 0},
        {"static", "address", "203.0.113.256", false, RuleText(FieldRule::Ipv4)},
        {"pptp", "server", std::string(63, 'a') + "." + std::string(62, 'b') + ".c", true, 0},
        {"pptp", "server", std::string(63, 'a') + "." + std::string(62, 'b') + ".cc", false,
         kTooLongText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + std::string(c.key) + " " + c.value);
        const FieldCheck check = CheckWanField(field(c.type, c.key), c.value);
        EXPECT_EQ(check.passes, c.passes);
        EXPECT_EQ(check.why, c.why);
    }
}
