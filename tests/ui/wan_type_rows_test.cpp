// Every row of the WAN-type table has all a type needs, wherever a list of types is kept: its
// settings page and layout, its button, its help, its texts in every language, the simulated
// router's row, the command line's completion word and the demo's scenario. A new row that
// lacks one of them fails here, by name, rather than at start-up or in a lab run.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "app/controls/image_button.h"
#include "app/controls/static_text.h"
#include "pages/select_ethernet_wan_page.h"
#include "pages/wan_settings_pages.h"
#include "platform/language_module.h"
#include "router/validators.h"
#include "sim/sim_config.h"
#include "sim/wan_types.h"
#include "tests/support/gui_test.h"

using namespace qarvel;

namespace {

std::string ReadSource(const std::string& path) {
    std::ifstream in(std::string(QARVEL_SOURCE_DIR) + "/" + path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The words of the completion's case for that option ("--wan) COMPREPLY=(... -W "a b" ...").
std::set<std::string> CompletionWords(const std::string& script, const std::string& option) {
    const auto line = script.find(option + ")");
    if (line == std::string::npos) return {};
    const auto open = script.find("-W \"", line) + 4;
    std::istringstream words(script.substr(open, script.find('"', open) - open));
    std::set<std::string> all;
    for (std::string word; words >> word;) all.insert(word);
    return all;
}

// The keys of a section of a scenario file ("key = value" lines under "[isp]").
std::map<std::string, std::string> SectionOf(const std::string& text, const std::string& name) {
    std::map<std::string, std::string> keys;
    std::istringstream lines(text);
    std::string section;
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with('[')) section = line;
        const auto eq = line.find('=');
        if (section != "[" + name + "]" || eq == std::string::npos || line.starts_with('#'))
            continue;
        keys[std::string(Trim(std::string_view(line).substr(0, eq)))] =
            std::string(Trim(std::string_view(line).substr(eq + 1)));
    }
    return keys;
}

class WanTypeRows : public test::GuiTest {};

TEST_F(WanTypeRows, EveryRowHasEverythingItsTypeNeeds) {
    auto sheet = OpenSheet();
    auto* typePage = sheet->PageAs<CPspSelectEthernetWan>(PageId::SelectEthernetWan);
    sheet->SetActivePage(typePage);
    const std::string completion = ReadSource("packaging/qarvel-cli.bash-completion");
    const std::set<std::string> wanWords = CompletionWords(completion, "--wan");
    for (const WanTypeRow& type : WanTypes()) {
        const std::string name(type.name);
        SCOPED_TRACE(name);

        // Its button on the type page, and its settings page with a layout for every field.
        const int button = CPspSelectEthernetWan::ButtonOf(type.code);
        ASSERT_NE(typePage->Control<CImageButton>(button), nullptr);
        if (!type.fields.empty()) {
            const WanPageSpec* spec = WanPageSpecOf(type.page);
            ASSERT_NE(spec, nullptr) << "no layout for its page";
            auto* page = sheet->PageAs<CPspWanSettings>(type.page);
            ASSERT_NE(page, nullptr) << "no page in the page set";
            EXPECT_EQ(&page->Type(), &type);
            sheet->SetActivePage(page);
            EXPECT_EQ(spec->fields.size(), type.fields.size())
                << "a layout field without a row field";
            for (const WanField& field : type.fields) {
                EXPECT_NE(page->Edit(field.key), nullptr) << "no edit for " << field.key;
                EXPECT_NE(page->Label(field.key), nullptr) << "no label for " << field.key;
            }
        }

        // Its texts in every language: the button, the page's, its help, each field's label.
        std::vector<uint32_t> texts = {type.buttonCaption};
        if (!type.fields.empty()) {
            const WanPageTexts& t = type.texts;
            texts.insert(texts.end(),
                         {t.title, t.subTitle, t.entryText, t.errorText, t.helpTitle, t.helpBody});
            if (WanPageSpecOf(type.page)->note) texts.push_back(t.noteText);
            for (const WanField& field : type.fields) texts.push_back(field.caption);
        }
        if (!type.buttonCaption)
            EXPECT_FALSE(type.shownName.empty()) << "a button without a caption";
        for (int language = 0; language < kLanguageCount; ++language) {
            ASSERT_TRUE(test::UseLanguage(language));
            for (const uint32_t id : texts) {
                std::string text;
                if (id)
                    EXPECT_TRUE(LoadText(id, text) && !text.empty())
                        << LanguageModuleFile(language) << " lacks " << id;
            }
        }
        ASSERT_TRUE(test::UseLanguage(0));

        // The simulated router takes it, and the command line completes its name.
        EXPECT_NE(sim::SimWanTypeNamed(type.name), nullptr) << "no row in sim/wan_types.cpp";
        EXPECT_TRUE(wanWords.count(name)) << "not among the completion's --wan words";

        // The demo's scenario of the type: the simulator knows each of its provider's keys, and
        // each is a field the tour fills (QARVEL_TOUR_<KEY>).
        const std::string scenario = ReadSource("scripts/scenarios/isp-" + name + ".conf");
        ASSERT_FALSE(scenario.empty()) << "no scripts/scenarios/isp-" << name << ".conf";
        for (const auto& [key, value] : SectionOf(scenario, "isp")) {
            sim::SimConfig config;
            std::string error;
            EXPECT_TRUE(config.Set("isp." + key + "=" + value, error)) << error;
            if (key == "type") {
                EXPECT_EQ(value, name);
                continue;
            }
            bool filled = false;
            for (const WanField& field : type.fields) filled = filled || field.key == key;
            EXPECT_TRUE(filled) << "the scenario's isp." << key << " is no field of the type";
        }
    }
    // No layout without a row, and the completion offers no type the table lacks.
    for (const WanPageSpec& spec : WanPageSpecs())
        EXPECT_NE(WanTypeOnPage(spec.page), nullptr) << "a layout whose page has no row";
    for (const std::string& word : wanWords)
        EXPECT_TRUE(word == "detect" || WanTypeNamed(word)) << word;
    for (const sim::SimWanType& type : sim::SimWanTypes())
        EXPECT_NE(WanTypeNamed(type.name), nullptr) << type.name;
}

}  // namespace

int main(int argc, char** argv) {
    return qarvel::test::RunGuiTests(argc, argv);
}
