/*
 * Finds the router's WAN type in two presses of Next, with m_bDetected remembering between them
 * whether a type is settled. The first press runs the shared detection over g_settings and the
 * PC's phone book, shows its text and keeps the page open; a later press leaves it. Each
 * activation clears the flag, so coming back to the page means detecting again. A ticked box skips
 * all this and leaves with the outcome for choosing by hand.
 */
#include "pages/detect_wan_page.h"

#include <QCheckBox>

#include "app/access_keys.h"
#include "app/controls/image_button.h"
#include "app/controls/static_text.h"
#include "app/psh_main.h"
#include "app/text.h"
#include "router/settings.h"
#include "setup/wan_detection.h"
#include "setup/wan_types.h"

namespace qarvel {
namespace {

using C = CPspDetectWan;

// Texts of this page (what the detection says is in setup/wan_detection.h).
enum : uint32_t { kTitle = 60002, kSubTitle = 60003, kChooseCaption = 60013 };

constexpr ControlSpec kTemplate[] = {
    {C::kStatus, ControlKind::StaticText, 5, 5, 310, 56},
    {C::kChooseMyself, ControlKind::CheckBox, 17, 120, 294, 16},
    {C::kBitmap, ControlKind::Static, 67, 36, 175, 44, "", true},
    {C::kSelectManually, ControlKind::PushButton, 116, 92, 88, 37, "Select Manually", true},
    {C::kIgnore, ControlKind::PushButton, 72, 63, 58, 25, "Ignore", true},
    {C::kRetry, ControlKind::PushButton, 5, 63, 58, 25, "Retry", true},
    {C::kPicture, ControlKind::ImageButton, 135, 92, 175, 41},
};

constexpr PageActivation kActivation = InteriorActivation(22);

}  // namespace

CPspDetectWan::CPspDetectWan() : CPspEx(4007, kTemplate) {
    SetHeaderTexts(kTitle, kSubTitle);
}

void CPspDetectWan::OnInitDialog() {
    UseStatusControl(kStatus);
    auto* box = Control<QCheckBox>(kChooseMyself);
    box->setText(Caption(kChooseCaption));
    box->setChecked(false);
    box->show();
    Control<CImageButton>(kPicture)->hide();
}

bool CPspDetectWan::OnSetActive() {
    BeginActivation(kActivation);
    ShowResult(kDetectReady);
    auto* box = Control<QCheckBox>(kChooseMyself);
    box->setChecked(false);
    box->show();
    for (int id : {kIgnore, kRetry, kSelectManually}) Control<QWidget>(id)->hide();
    m_bDetected = false;
    m_bBusy = false;
    return CPspEx::OnSetActive();
}

PageStep CPspDetectWan::OnWizardBack() {
    return LeaveWith();
}

PageStep CPspDetectWan::OnWizardNext() {
    auto* box = Control<QCheckBox>(kChooseMyself);
    // Tested before the flag, so the user can still choose by hand after a detection has settled
    // on a type.
    if (box->isChecked()) return LeaveWith(PageOutcome::ChooseTypeMyself);
    Control<QWidget>(kBitmap)->hide();
    box->hide();
    // Draws at once, so the box is gone from the screen before the detection starts inside this
    // same call.
    repaint();
    if (!m_bDetected) {
        // Only a settled detection sets the flag. After one that settles nothing, the next press
        // detects again instead of leaving the page.
        if (DetectWanType()) m_bDetected = true;
        box->show();
        repaint();
        return kStay;
    }
    // On to the type's page; should the sheet not hold it, this page stays, with its box.
    box->show();
    return LeaveWith();
}

bool CPspDetectWan::DetectWanType() {
    repaint();
    BeginBusy();
    // The qualifier is needed: inside the class the plain name finds this member, which takes no
    // arguments, and hides the namespace function.
    const WanDetection detection = qarvel::DetectWanType(g_settings, m_phoneBook, StepHooks());
    ShowResult(detection.text);
    EndBusy(kActivation.enable);
    return detection.settled;
}

std::vector<StatusText> CPspDetectWan::StatusTexts() const {
    std::vector<StatusText> texts;
    for (const uint32_t text : {kDetectReady, kDetecting, kDetectedDynamic, kDetectedPppoe, kDetectedUnknownSoPppoe,
                                kDetectedNoLinkPppoeAccount, kDetectedPptpAccount, kDetectedL2tpAccount,
                                kDetectUnreadable})
        texts.push_back({text, Text(text)});
    return texts;
}

}  // namespace qarvel
