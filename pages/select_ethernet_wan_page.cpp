#include "pages/select_ethernet_wan_page.h"

#include "app/artwork.h"
#include "app/controls/image_button.h"
#include "app/controls/static_text.h"
#include "app/psh_main.h"
#include "app/text.h"
#include "router/settings.h"

namespace qarvel {
namespace {

using C = CPspSelectEthernetWan;

// Texts of this page.
enum : uint32_t {
    kTitle = 70002,
    kSubTitle = 70003,
    kChooseText = 70004,
    kDynamicCaption = 70005,
    kStaticCaption = 70006,
};

constexpr int kTypeIcon = 4039;
const QColor kHoverText(0, 0, 255);  // the caption turns blue under the pointer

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

// Each button: its caption (a text number, or a name that is the same in every language),
// whether its caption turns blue under the pointer, and the page it opens.
struct TypeButton {
    int control;
    uint32_t caption;
    const char* name;
    bool hoverColour;
    PageId page;
};
constexpr TypeButton kButtons[] = {
    {C::kDynamic, kDynamicCaption, nullptr, false, PageId::Store},
    {C::kStatic, kStaticCaption, nullptr, true, PageId::StaticWan},
    {C::kPppoe, 0, "PPPoE", true, PageId::PPPoEWan},
    {C::kPptp, 0, "PPTP", true, PageId::PPTPWan},
    {C::kL2tp, 0, "L2TP", true, PageId::L2TPWan},
    {C::kBigPond, 0, "BigPond", true, PageId::BigPondWan},
};

}  // namespace

CPspSelectEthernetWan::CPspSelectEthernetWan() : CPspEx(4008, kTemplate) {
    SetHeaderTexts(kTitle, kSubTitle);
}

void CPspSelectEthernetWan::OnInitDialog() {
    Control<CStaticText>(kMessage)->setText(Text(kChooseText));
    const QIcon icon = LoadIconById(kTypeIcon);
    for (const TypeButton& b : kButtons) {
        auto* button = Control<CImageButton>(b.control);
        button->setText(b.name ? QString(b.name) : Text(b.caption));
        button->SetIcon(icon);
        button->SetAlign(CImageButton::kImageAbove);
        button->SetFlat(true);
        button->SetBtnCursor(700);
        if (b.hoverColour)
            button->SetColor(CImageButton::kTextHover, kHoverText);
        else
            button->SetFlatFocus(true);
        button->show();
        button->setEnabled(true);
        connect(button, &CImageButton::clicked, this, [this, id = b.control] { OnTypeButton(id); });
    }
}

bool CPspSelectEthernetWan::OnSetActive() {
    BeginActivation(kActivation);
    return CPspEx::OnSetActive();
}

void CPspSelectEthernetWan::OnTypeButton(int control) {
    for (const TypeButton& b : kButtons) {
        if (b.control != control) continue;
        if (b.control == kDynamic) SetWanType(g_settings, kWanDynamic);
        m_pSheet->SetActivePage(m_pSheet->Page(b.page));
    }
}

int CPspSelectEthernetWan::OnWizardBack() {
    m_pSheet->SetActivePage(m_pSheet->Page(PageId::WLan));
    return -1;
}

}  // namespace qarvel
