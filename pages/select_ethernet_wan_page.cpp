/*
 * Builds one button per row of the WAN-type table and turns a press into the choice of that row's
 * type. Row position is the link throughout: ButtonId gives the control id for a position, the
 * template and the captions are made with it, and OnTypeButton searches for the position that
 * gives the pressed id. The choice is written to g_settings before the page is left.
 */
#include "pages/select_ethernet_wan_page.h"

#include <algorithm>
#include <span>
#include <vector>

#include "app/access_keys.h"
#include "app/artwork.h"
#include "app/controls/image_button.h"
#include "app/controls/static_text.h"
#include "app/psh_main.h"
#include "app/text.h"
#include "app/tone.h"
#include "router/settings.h"
#include "setup/wan_types.h"

namespace qarvel {
namespace {

using C = CPspSelectEthernetWan;

// Texts of this page.
enum : uint32_t { kTitle = 70002, kSubTitle = 70003, kChooseText = 70004 };

constexpr int kTypeIcon = 4039;

// Ids run on from 9010 and step over 9016, the hidden button: index 5 gives 9015, index 6 gives
// 9017.
int ButtonId(std::size_t index) {
    const int id = C::kDynamic + static_cast<int>(index);
    return id < C::kUnused ? id : id + 1;
}

// The type buttons, 55 x 42 units each, in two rows below the message. Three columns stand at
// 55, 136 and 210 units; more are spread 58 units apart about the page's middle.
std::vector<ControlSpec> BuildTemplate() {
    // Up to six types fit the three fixed columns. Seven give (7 + 1) / 2 = 4 columns, the first
    // at 160 - (3 * 58 + 55) / 2 = 46, so the buttons stand at 46, 104, 162 and 220; the fifth
    // type starts the second row at 35 + 55 = 90.
    constexpr int kWidth = 55, kHeight = 42, kTop = 35, kRowStep = 55;
    constexpr int kThreeColumns[] = {55, 136, 210};
    constexpr int kColumnStep = 58, kMiddle = 160;
    const std::size_t count = WanTypes().size();
    const int columns = std::max<int>(3, static_cast<int>((count + 1) / 2));
    const int first = kMiddle - ((columns - 1) * kColumnStep + kWidth) / 2;
    std::vector<ControlSpec> controls = {{C::kMessage, ControlKind::StaticText, 5, 5, 310, 20}};
    for (std::size_t i = 0; i < count; ++i) {
        const int column = static_cast<int>(i) % columns, row = static_cast<int>(i) / columns;
        const int x = columns == 3 ? kThreeColumns[column] : first + column * kColumnStep;
        controls.push_back(
            {ButtonId(i), ControlKind::ImageButton, x, kTop + row * kRowStep, kWidth, kHeight});
    }
    controls.push_back({C::kUnused, ControlKind::ImageButton, 260, 5, 10, 10, "", true});
    return controls;
}

std::span<const ControlSpec> Template() {
    // Built on the first call and kept for the whole run, because the returned span only points
    // into the vector.
    static const std::vector<ControlSpec> controls = BuildTemplate();
    return controls;
}

// Next is shown but not enabled: the way forward is a type button.
constexpr PageActivation kActivation = {.enable = {.back = true, .cancel = true},
                                        .show = {.back = true, .next = true, .cancel = true},
                                        .helpShown = true,
                                        .helpEnabled = true,
                                        .pageType = 23};

}  // namespace

int CPspSelectEthernetWan::ButtonOf(int32_t code) {
    const auto types = WanTypes();
    for (std::size_t i = 0; i < types.size(); ++i)
        if (types[i].code == code) return ButtonId(i);
    return 0;
}

CPspSelectEthernetWan::CPspSelectEthernetWan() : CPspEx(4008, Template()) {
    SetHeaderTexts(kTitle, kSubTitle);
}

void CPspSelectEthernetWan::OnInitDialog() {
    Control<CStaticText>(kMessage)->setText(Text(kChooseText));
    const QIcon icon = LoadIconById(kTypeIcon);
    // A button per WAN type (setup/wan_types.h).
    const auto types = WanTypes();
    for (std::size_t i = 0; i < types.size(); ++i) {
        const WanTypeRow& type = types[i];
        const int id = ButtonId(i);
        auto* button = Control<CImageButton>(id);
        // A type without a button caption of its own, marked by 0, shows its general name.
        button->setText(type.buttonCaption ? Caption(type.buttonCaption) : Caption(type.shownName));
        button->SetIcon(icon, ArtworkSize(kTypeIcon));
        button->SetAlign(CImageButton::kImageAbove);
        button->SetFlat(true);
        button->SetBtnCursor(kCursorHand);
        if (type.hoverColour)
            button->SetColor(CImageButton::kTextHover,
                             ToneColour(Tone::Accent, palette()));  // blue under the pointer
        else
            button->SetFlatFocus(true);
        button->show();
        button->setEnabled(true);
        // The id is captured by value, since the loop variable is gone by the time a button is
        // pressed.
        connect(button, &CImageButton::clicked, this, [this, id] { OnTypeButton(id); });
    }
}

bool CPspSelectEthernetWan::OnSetActive() {
    BeginActivation(kActivation);
    return CPspEx::OnSetActive();
}

void CPspSelectEthernetWan::OnTypeButton(int control) {
    const auto types = WanTypes();
    for (std::size_t i = 0; i < types.size(); ++i) {
        if (ButtonId(i) != control) continue;
        // Set before Choose, so that whatever follows the choice already finds the new type in the
        // record. An id that matches no row changes nothing.
        SetWanType(g_settings, types[i].code);
        Choose(PageOutcome::Done);
        return;
    }
}

PageStep CPspSelectEthernetWan::OnWizardBack() {
    return LeaveWith();
}

}  // namespace qarvel
