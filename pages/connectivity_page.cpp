#include "pages/connectivity_page.h"

#include <QLineEdit>

#include "app/controls/image_button.h"
#include "app/controls/static_text.h"
#include "app/psh_main.h"
#include "app/text.h"
#include "pcnet/adapter_inventory.h"
#include "pcnet/net_probe.h"
#include "pcnet/privileges.h"
#include "pcnet/switch_to_dhcp.h"
#include "platform/language_module.h"
#include "setup/chain_check.h"
#include "router/discovery.h"
#include "router/settings.h"
#include "router/wait.h"

namespace qarvel {
namespace {

using C = CPspConnectivity;

// Texts of this page.
enum : uint32_t {
    kTitle = 40002,
    kSubTitle = 40003,
    kReady = 40004,
    kReadingPcAddress = 40005,
    kLookingForRouter = 40006,
    kLoggingIn = 40007,
    kLookingForDhcp = 40008,
    kOfferDhcp = 40009,
    kNoDhcpServer = 40010,
    kPasswordCaption = 40011,
    kNoPcAddress = 40012,
    kRouterNotFound = 40013,
    kLoginRefused = 40014,
    kSwitchRefused = 40016,
    kNoPermission = 910020,
};

constexpr int kPictureBitmap = 4033;

constexpr ControlSpec kTemplate[] = {
    {C::kPicture, ControlKind::ImageButton, 80, 4, 157, 41},
    {C::kOldPicture, ControlKind::Static, 21, 4, 40, 40, "", true},
    {C::kStatus, ControlKind::StaticText, 21, 54, 275, 44},
    {C::kPasswordLabel, ControlKind::StaticText, 21, 106, 110, 10, "", true},
    {C::kPassword, ControlKind::Edit, 136, 104, 120, 12, "", true, C::kPasswordLabel},
    {C::kUnused, ControlKind::PushButton, 262, 103, 40, 14, "", true},
};

constexpr PageActivation kActivation = InteriorActivation(20);

constexpr uint16_t kAddressTries = 10;
constexpr std::size_t kTypedPasswordMax = 1023;

// The typed text in the locale's encoding, cut without splitting a character.
std::string TypedText(const QLineEdit* field) {
    std::string text = LocalText(field->text());
    text.resize(Utf8CutLength(text, kTypedPasswordMax));
    return text;
}

// GetPcAddress into the settings record.
bool ReadPcAddress(uint8_t& dhcpEnabled) {
    PcAddressReading pc;
    if (!GetPcAddress(pc.dhcpEnabled, pc.address, pc.gateway, pc.adapterName, kAddressTries))
        return false;
    dhcpEnabled = pc.dhcpEnabled;
    StorePcAddress(g_settings, pc);
    return true;
}

}  // namespace

CPspConnectivity::CPspConnectivity() : CPspEx(4006, kTemplate) {
    SetHeaderTexts(kTitle, kSubTitle);
}

void CPspConnectivity::OnInitDialog() {
    UseStatusControl(kStatus);
    auto* field = Control<QLineEdit>(kPassword);
    field->setEchoMode(QLineEdit::Password);
    Control<CStaticText>(kPasswordLabel)->SetRightAligned();
    auto* picture = Control<CImageButton>(kPicture);
    picture->MakePicture();
}

bool CPspConnectivity::OnSetActive() {
    BeginActivation(kActivation);
    ShowResult(kReady);
    auto* picture = Control<CImageButton>(kPicture);
    picture->SetBitmaps(kPictureBitmap, QColor(255, 255, 255));
    picture->show();
    Control<CStaticText>(kPasswordLabel)->hide();
    Control<QLineEdit>(kPassword)->hide();
    Control<QWidget>(kUnused)->hide();
    m_bBusy = m_bPasswordPrompt = m_bOfferDhcp = false;
    return CPspEx::OnSetActive();
}

void CPspConnectivity::ShowPasswordPrompt() {
    ShowResult(kLoginRefused);
    auto* label = Control<CStaticText>(kPasswordLabel);
    label->setText(Text(kPasswordCaption) + ":");
    label->show();
    auto* field = Control<QLineEdit>(kPassword);
    field->clear();
    field->show();
    field->setFocus();
    repaint();
}

bool CPspConnectivity::RunConnectivityCheck() {
    m_bPasswordPrompt = m_bOfferDhcp = false;
    BeginBusy();
    const bool passed = CheckSteps();
    EndBusy(kActivation.enable);
    return passed;
}

bool CPspConnectivity::CheckSteps() {
    uint8_t dhcpEnabled = 0;
    ShowStep(kReadingPcAddress);
    if (!ReadPcAddress(dhcpEnabled)) {
        ShowResult(kNoPcAddress);
        return false;
    }

    // A program the system does not let near the network would only report a missing router.
    if (!MayUseNetworkAsNeeded()) {
        ShowResult(kNoPermission);
        return false;
    }
    ShowStep(kLookingForRouter);
    std::string address;
    const bool found = FindRouter(DiscoverRouter, g_settings.routerAddressBytes, address, g_settings.routerPort,
                                  g_settings.pcAdapterName.str());
    g_settings.routerAddress = address;
    if (!found) {
        ShowResult(kRouterNotFound);
        return false;
    }

    if (!ReachesRouterDirectly(g_settings, dhcpEnabled)) {
        ShowStep(kLookingForDhcp);
        uint8_t answered = 0;
        if (!ProbeDhcpServer(answered, g_settings.pcAdapterName.str()))
            return false;  // kLookingForDhcp stays
        if (answered) {
            m_bOfferDhcp = true;
            ShowStep(kOfferDhcp);
        } else {
            ShowResult(kNoDhcpServer);
        }
        return false;
    }
    return LogIn();
}

bool CPspConnectivity::LogIn() {
    const std::string url = g_settings.routerAddress.str();
    uint8_t needsAuth = 0;
    if (!CheckRouterPage(url, g_settings.routerPort, needsAuth))
        PresetCredentials(g_settings, needsAuth);
    ShowStep(kLoggingIn);
    const auto login = [&] {
        return LoginRouter(url, g_settings.routerPort, g_settings.loginUser.str(),
                           g_settings.loginPassword.str());
    };
    if (login()) return true;
    // Refused: whatever the field holds (nothing, the first time), then ask.
    ApplyTypedPassword(g_settings, TypedText(Control<QLineEdit>(kPassword)), needsAuth);
    if (login()) return true;
    m_bPasswordPrompt = true;
    ShowPasswordPrompt();
    return false;
}

int CPspConnectivity::OnWizardNext() {
    Control<CStaticText>(kPasswordLabel)->hide();
    auto* field = Control<QLineEdit>(kPassword);
    field->hide();

    if (m_bPasswordPrompt) {
        const QString trimmed = field->text().trimmed();
        field->setText(trimmed);
        repaint();
        ApplyTypedPassword(g_settings, TypedText(field), g_settings.routerNeedsAuth);
    }
    if (m_bOfferDhcp) {
        repaint();
        // The switch and the address wait keep the window alive for up to half a minute:
        // no second Next and no Cancel meanwhile.
        BeginBusy();
        const bool switched = SwitchPcToDhcp(g_settings.pcAdapterName.str());
        uint8_t dhcpEnabled = 0;
        const bool addressed = switched && ReadPcAddress(dhcpEnabled);
        EndBusy(kActivation.enable);
        if (!switched || !addressed) {
            ShowResult(switched ? kNoPcAddress : kSwitchRefused);
            return -1;
        }
        m_pSheet->SetActivePage(m_pSheet->PageAfter(this));
        return -1;
    }
    return RunConnectivityCheck() ? 0 : -1;
}

int CPspConnectivity::OnWizardBack() {
    m_pSheet->SetActivePage(m_pSheet->Page(PageId::SetupType));
    return -1;
}

}  // namespace qarvel
