#include "app/setup_type_page.h"

#include "app/artwork.h"
#include "app/controls/image_button.h"
#include "app/controls/static_text.h"
#include "app/psh_main.h"
#include "platform/language_module.h"

namespace qarvel {
namespace {

constexpr ControlSpec kTemplate[] = {
    {2100, ControlKind::ImageButton, 21, 10, 57, 41},
    {2101, ControlKind::ImageButton, 21, 72, 57, 41},
    {2102, ControlKind::StaticText, 92, 14, 205, 40},
    {2103, ControlKind::StaticText, 92, 76, 205, 40},
};

constexpr PageActivation kActivation = {
    {true, false, true, false}, {true, true, true, false}, false, false, 10};

struct ChoiceButton {
    int control;
    int icon;
    uint32_t caption;
};
constexpr ChoiceButton kChoices[] = {{2100, 4040, 30004}, {2101, 202, 30005}};

}  // namespace

CPspSetupType::CPspSetupType() : CPspEx(8002, kTemplate) {
    SetHeaderTexts(30002, 30003);
}

void CPspSetupType::OnInitDialog() {
    for (const auto& choice : kChoices) {
        auto* button = Control<CImageButton>(choice.control);
        button->SetIcon(LoadIconById(choice.icon));
        button->setText(QString::fromStdString(LoadText(choice.caption)));
        button->SetAlign(CImageButton::kImageAbove);
        button->SetBtnCursor(700);
    }
    Control<CStaticText>(2102)->setText(QString::fromStdString(LoadText(30006)));
    Control<CStaticText>(2103)->setText(QString::fromStdString(LoadText(30007)));
    connect(Control<CImageButton>(2100), &CImageButton::clicked, this,
            &CPspSetupType::OnGuidedSetup);
    connect(Control<CImageButton>(2101), &CImageButton::clicked, this, &CPspSetupType::OnAdvanced);
}

bool CPspSetupType::OnSetActive() {
    BeginActivation(kActivation);
    return CPspEx::OnSetActive();
}

void CPspSetupType::OnGuidedSetup() {
    m_pSheet->SetActivePage(m_pSheet->Page(PageId::Connectivity));
}

void CPspSetupType::OnAdvanced() {
    m_pSheet->SetActivePage(m_pSheet->Page(PageId::Advanced));
}

}  // namespace qarvel
