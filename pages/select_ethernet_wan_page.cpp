#include "pages/select_ethernet_wan_page.h"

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

constexpr ControlSpec kTemplate[] = {
    {C::kMessage, ControlKind::StaticText, 5, 5, 310, 20},
    {C::kDynamic, ControlKind::ImageButton, 55, 35, 55, 42},
    {C::kStatic, ControlKind::ImageButton, 136, 35, 55, 42},
    {C::kPppoe, ControlKind::ImageButton, 210, 35, 55, 42},
    {C::kPptp, ControlKind::ImageButton, 55, 90, 55, 42},
    {C::kL2tp, ControlKind::ImageButton, 136, 90, 55, 42},
    {C::kBigPond, ControlKind::ImageButton, 210, 90, 55, 42},
    {C::kUnused, ControlKind::ImageButton, 260, 5, 10, 10, "", true},
};

constexpr PageActivation kActivation = {.enable = {.back = true, .cancel = true},
                                        .show = {.back = true, .next = true, .cancel = true},
                                        .helpShown = true,
                                        .helpEnabled = true,
                                        .pageType = 23};

}  // namespace

CPspSelectEthernetWan::CPspSelectEthernetWan() : CPspEx(4008, kTemplate) {
    SetHeaderTexts(kTitle, kSubTitle);
}

void CPspSelectEthernetWan::OnInitDialog() {
    Control<CStaticText>(kMessage)->setText(Text(kChooseText));
    const QIcon icon = LoadIconById(kTypeIcon);
    // A button per WAN type (setup/wan_types.h).
    for (const WanTypeRow& type : WanTypes()) {
        auto* button = Control<CImageButton>(type.button);
        button->setText(type.buttonCaption
                            ? Text(type.buttonCaption)
                            : QString::fromLatin1(type.shownName.data(),
                                                  static_cast<qsizetype>(type.shownName.size())));
        button->SetIcon(icon, ArtworkSize(kTypeIcon));
        button->SetAlign(CImageButton::kImageAbove);
        button->SetFlat(true);
        button->SetBtnCursor(kCursorHand);
        if (type.hoverColour)
            button->SetColor(CImageButton::kTextHover, ToneColour(Tone::Accent, palette()));  // blue under the pointer
        else
            button->SetFlatFocus(true);
        button->show();
        button->setEnabled(true);
        connect(button, &CImageButton::clicked, this,
                [this, id = type.button] { OnTypeButton(id); });
    }
}

bool CPspSelectEthernetWan::OnSetActive() {
    BeginActivation(kActivation);
    return CPspEx::OnSetActive();
}

void CPspSelectEthernetWan::OnTypeButton(int control) {
    for (const WanTypeRow& type : WanTypes()) {
        if (type.button != control) continue;
        SetWanType(g_settings, type.code);
        Choose(PageOutcome::Done);
    }
}

PageStep CPspSelectEthernetWan::OnWizardBack() {
    return LeaveWith();
}

}  // namespace qarvel
