#include "pages/test_wan_page.h"

#include <QCheckBox>

#include "app/controls/image_button.h"
#include "app/controls/static_text.h"
#include "app/psh_main.h"
#include "app/text.h"
#include "router/settings.h"
#include "setup/wan_test.h"

namespace qarvel {
namespace {

using C = CPspTestWan;

// Texts of this page.
enum : uint32_t {
    kTitle = 140002,
    kSubTitle = 140003,
    kReady = 140004,
    kSkipCaption = 140013,
    kWhatNext = 140014,
};

constexpr int kPictureBitmap = 4034;

constexpr ControlSpec kTemplate[] = {
    {C::kStatus, ControlKind::StaticText, 5, 5, 310, 59},
    // 8 units higher than the original layout put it, so that it ends inside the page.
    {C::kSkip, ControlKind::CheckBox, 17, 126, 294, 16},
    {C::kPicture, ControlKind::ImageButton, 135, 92, 175, 41},
    {C::kOldPicture, ControlKind::Static, 135, 84, 175, 44, "", true},
    {C::kIgnore, ControlKind::PushButton, 119, 98, 82, 29, "Ignore", true},
};

constexpr PageActivation kActivation = InteriorActivation(50);

}  // namespace

CPspTestWan::CPspTestWan() : CPspEx(4017, kTemplate) {
    SetHeaderTexts(kTitle, kSubTitle);
}

void CPspTestWan::OnInitDialog() {
    UseStatusControl(kStatus);
    auto* picture = Control<CImageButton>(kPicture);
    picture->SetBitmaps(kPictureBitmap, QColor(255, 255, 255));
    picture->MakePicture();
    // A working connection: shown once a test says so, never before.
    picture->hide();
}

bool CPspTestWan::OnSetActive() {
    BeginActivation(kActivation);
    ShowResult(kReady);
    auto* skip = Control<QCheckBox>(kSkip);
    skip->setText(Text(kSkipCaption));
    skip->show();
    Control<QWidget>(kIgnore)->hide();
    Control<QWidget>(kPicture)->hide();
    m_bBusy = false;
    return CPspEx::OnSetActive();
}

bool CPspTestWan::TestWan() {
    // The router's WAN address is kept for the finish page, which says what it means.
    const auto test = [](const SequenceHooks& hooks) {
        std::string wanAddress;
        const uint32_t result = RunWanTest(g_settings, hooks, &wanAddress);
        g_settings.wanAddress = wanAddress;
        return result;
    };
    const uint32_t result = RunSequence(test, kActivation.enable);
    if (result == kSequencePassed) {
        Control<CImageButton>(kPicture)->show();
        return true;
    }
    AppendStatus(kWhatNext);
    return false;
}

PageStep CPspTestWan::OnWizardNext() {
    auto* skip = Control<QCheckBox>(kSkip);
    if (skip->isChecked()) {
        g_settings.wanTestSkipped = 1;
        return LeaveWith();
    }
    g_settings.wanTestSkipped = 0;
    skip->hide();
    repaint();
    const bool passed = TestWan();
    skip->show();
    repaint();
    return passed ? LeaveWith() : kStay;
}

PageStep CPspTestWan::OnWizardBack() {
    return LeaveWith();
}

std::vector<StatusText> CPspTestWan::StatusTexts() const {
    std::vector<StatusText> texts = {{kReady, Text(kReady)}};
    // A failure is followed by what to do next.
    for (const uint32_t failure : {kTestNoRouter, kTestLinkDown, kTestNoAddresses, kTestGatewaySilent, kTestDnsSilent})
        texts.push_back({failure, Text(failure) + "\n\n" + Text(kWhatNext)});
    return texts;
}

}  // namespace qarvel
