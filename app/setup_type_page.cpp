/*
 * Fills a page with two picture buttons, each with an explanation beside it, and turns a click
 * into an outcome. OnInitDialog dresses the controls from kChoices and connects the clicks; each
 * handler passes its outcome to Choose, which hands it to the sheet, so no target page is named
 * here.
 */
#include "app/setup_type_page.h"

#include "app/access_keys.h"
#include "app/artwork.h"
#include "app/controls/image_button.h"
#include "app/controls/static_text.h"
#include "app/psh_main.h"
#include "app/text.h"
#include "platform/language_module.h"

namespace qarvel {
namespace {

using C = CPspSetupType;

// Texts of this page.
enum : uint32_t {
    kTitle = 30002,
    kSubTitle = 30003,
    kGuidedCaption = 30004,
    kAdvancedCaption = 30005,
    kGuidedExplained = 30006,
    kAdvancedExplained = 30007,
};

// The advanced pair repeats the guided pair 62 units lower (10 to 72 and 14 to 76); change both
// rows together to keep them aligned.
constexpr ControlSpec kTemplate[] = {
    {C::kGuidedButton, ControlKind::ImageButton, 21, 10, 57, 41},
    {C::kAdvancedButton, ControlKind::ImageButton, 21, 72, 57, 41},
    {C::kGuidedText, ControlKind::StaticText, 92, 14, 205, 40},
    {C::kAdvancedText, ControlKind::StaticText, 92, 76, 205, 40},
};

// Next is shown but left disabled, since the page is left forwards by one of its own buttons.
// Flags not named stay false: no Finish and no Help.
constexpr PageActivation kActivation = {.enable = {.back = true, .cancel = true},
                                        .show = {.back = true, .next = true, .cancel = true},
                                        .pageType = 10};

// The two choices: button, its icon and caption, the text beside it.
struct Choice {
    int button;
    int icon;
    uint32_t caption;
    int textControl;
    uint32_t text;
};
// The loop in OnInitDialog takes looks and texts from here but makes no connections, so a further
// choice also needs its controls in kTemplate and a connect call of its own.
constexpr Choice kChoices[] = {
    {C::kGuidedButton, 4040, kGuidedCaption, C::kGuidedText, kGuidedExplained},
    {C::kAdvancedButton, 202, kAdvancedCaption, C::kAdvancedText, kAdvancedExplained}};

}  // namespace

CPspSetupType::CPspSetupType() : CPspEx(8002, kTemplate) {
    SetHeaderTexts(kTitle, kSubTitle);
}

void CPspSetupType::OnInitDialog() {
    for (const auto& choice : kChoices) {
        auto* button = Control<CImageButton>(choice.button);
        button->SetIcon(LoadIconById(choice.icon), ArtworkSize(choice.icon));
        button->setText(Caption(choice.caption));
        button->SetAlign(CImageButton::kImageAbove);
        button->SetBtnCursor(kCursorHand);
        Control<CStaticText>(choice.textControl)->setText(Text(choice.text));
    }
    connect(Control<CImageButton>(kGuidedButton), &CImageButton::clicked, this,
            &CPspSetupType::OnGuidedSetup);
    connect(Control<CImageButton>(kAdvancedButton), &CImageButton::clicked, this,
            &CPspSetupType::OnAdvanced);
}

bool CPspSetupType::OnSetActive() {
    // Has to run before a click can count: it sets the sheet pointer that Choose needs.
    BeginActivation(kActivation);
    return CPspEx::OnSetActive();
}

void CPspSetupType::OnGuidedSetup() {
    Choose(PageOutcome::GuidedSetup);
}

void CPspSetupType::OnAdvanced() {
    Choose(PageOutcome::AdvancedMode);
}

}  // namespace qarvel
