#include "pages/detect_wan_page.h"

#include <QCheckBox>

#include "app/controls/image_button.h"
#include "app/controls/static_text.h"
#include "app/psh_main.h"
#include "app/text.h"
#include "router/router_request.h"
#include "router/settings.h"
#include "router/status_readers.h"

namespace qarvel {
namespace {

using C = CPspDetectWan;

// Texts of this page.
enum : uint32_t {
    kTitle = 60002,
    kSubTitle = 60003,
    kReady = 60004,
    kDetecting = 60005,
    kDynamic = 60006,
    kPppoe = 60007,
    kUnknownSoPppoe = 60008,
    kNoLinkPppoeAccount = 60009,
    kPptpAccount = 60010,
    kL2tpAccount = 60011,
    kChooseCaption = 60013,
    kUnreadable = 60014,
    kNoLinkNoAccount = 60015,
};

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

// The page a settled type leads to; any other type goes to the choice by hand.
struct TypePage {
    int32_t wanType;
    PageId page;
};
constexpr TypePage kTypePages[] = {{kWanDynamic, PageId::Store},
                                   {kWanPppoe, PageId::PPPoEWan},
                                   {kWanPptp, PageId::PPTPWan},
                                   {kWanL2tp, PageId::L2TPWan}};

}  // namespace

CPspDetectWan::CPspDetectWan() : CPspEx(4007, kTemplate) {
    SetHeaderTexts(kTitle, kSubTitle);
}

void CPspDetectWan::OnInitDialog() {
    UseStatusControl(kStatus);
    auto* box = Control<QCheckBox>(kChooseMyself);
    box->setText(Text(kChooseCaption));
    box->setChecked(false);
    box->show();
    Control<CImageButton>(kPicture)->hide();
}

bool CPspDetectWan::OnSetActive() {
    BeginActivation(kActivation);
    ShowResult(kReady);
    auto* box = Control<QCheckBox>(kChooseMyself);
    box->setChecked(false);
    box->show();
    for (int id : {kIgnore, kRetry, kSelectManually}) Control<QWidget>(id)->hide();
    m_bDetected = false;
    m_bBusy = false;
    return CPspEx::OnSetActive();
}

int CPspDetectWan::OnWizardBack() {
    m_pSheet->SetActivePage(m_pSheet->Page(PageId::WLan));
    return -1;
}

int CPspDetectWan::OnWizardNext() {
    auto* box = Control<QCheckBox>(kChooseMyself);
    if (box->isChecked()) {
        m_pSheet->SetActivePage(m_pSheet->Page(PageId::SelectEthernetWan));
        return -1;
    }
    Control<QWidget>(kBitmap)->hide();
    box->hide();
    repaint();
    if (!m_bDetected) {
        if (DetectWanType()) m_bDetected = true;
        box->show();
        repaint();
        return -1;
    }
    PageId target = PageId::SelectEthernetWan;
    for (const auto& entry : kTypePages)
        if (entry.wanType == g_settings.wanType) target = entry.page;
    // A page this sheet does not hold leaves the sheet where it is.
    m_pSheet->SetActivePage(m_pSheet->Page(target));
    if (m_pSheet->GetActivePage() == this) box->show();
    return -1;
}

bool CPspDetectWan::DetectWanType() {
    repaint();
    BeginBusy();
    SetWanTypePppoe(g_settings);
    ShowStep(kDetecting);

    const auto found = [&](int32_t type, uint32_t text) {
        SetWanType(g_settings, type);
        ShowResult(text);
        return true;
    };
    const auto importPptp = [&] { return ImportPptpAccount(m_phoneBook, g_settings.pptpWan); };
    const auto importL2tp = [&] { return ImportL2tpAccount(m_phoneBook, g_settings.l2tpWan); };

    bool settled = false;
    uint8_t linkUp = 0;
    int32_t detected = kWanNone;
    if (!ReadWanLinkState(AccessOf(g_settings), linkUp, detected)) {
        ShowResult(kUnreadable);
    } else if (linkUp) {
        SetWanType(g_settings, detected);
        if (detected == kWanDynamic) {
            settled = found(kWanDynamic, kDynamic);
        } else if (detected == kWanPppoe) {
            ShowResult(kPppoe);
            ImportPppoeAccount(m_phoneBook, g_settings.pppoeWan);  // pre-fills the PPPoE page
            settled = true;
        } else if (importPptp()) {
            settled = found(kWanPptp, kPptpAccount);
        } else if (importL2tp()) {
            settled = found(kWanL2tp, kL2tpAccount);
        } else {
            settled = found(kWanPppoe, kUnknownSoPppoe);
        }
    } else if (ImportPppoeAccount(m_phoneBook, g_settings.pppoeWan)) {
        settled = found(kWanPppoe, kNoLinkPppoeAccount);
    } else if (importPptp()) {
        settled = found(kWanPptp, kPptpAccount);
    } else if (importL2tp()) {
        settled = found(kWanL2tp, kL2tpAccount);
    } else {
        ShowResult(kNoLinkNoAccount);
    }
    EndBusy(kActivation.enable);
    return settled;
}

}  // namespace qarvel
