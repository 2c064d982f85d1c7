#include "pages/connectivity_page.h"

#include <QLineEdit>

#include "app/controls/image_button.h"
#include "app/controls/static_text.h"
#include "app/psh_main.h"
#include "pcnet/adapter_inventory.h"
#include "pcnet/switch_to_dhcp.h"
#include "platform/language_module.h"
#include "router/discovery.h"
#include "router/settings.h"
#include "router/wait.h"

namespace qarvel {
namespace {

enum Control {
    kStatus = 6006,
    kPasswordLabel = 6049,
    kPassword = 6050,
    kUnused = 6051,
    kPicture = 6126,
    kOldPicture = 6005
};

constexpr ControlSpec kTemplate[] = {
    {kPicture, ControlKind::ImageButton, 80, 4, 157, 41},
    {kOldPicture, ControlKind::Static, 21, 4, 40, 40, "", true},
    {kStatus, ControlKind::StaticText, 21, 54, 275, 44},
    {kPasswordLabel, ControlKind::StaticText, 21, 106, 110, 10, "", true},
    {kPassword, ControlKind::Edit, 136, 104, 120, 12, "", true},
    {kUnused, ControlKind::PushButton, 262, 103, 40, 14, "", true},
};

constexpr PageActivation kActivation = {
    {true, true, true, false}, {true, true, true, false}, true, true, 20};

constexpr uint16_t kAddressTries = 10;
constexpr uint32_t kStepPauseMs = 500;
constexpr std::size_t kTypedPasswordMax = 1023;

// The typed text in the locale's encoding, cut without splitting a character.
std::string TypedText(const QLineEdit* field) {
    const QByteArray bytes = field->text().toLocal8Bit();
    const std::string_view text(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    return std::string(text.substr(0, Utf8CutLength(text, kTypedPasswordMax)));
}

void StoreNumber(uint32_t networkOrder, uint8_t bytes[4]) {
    std::memcpy(bytes, &networkOrder, 4);
}

// GetPcAddress into the settings record.
bool ReadPcAddress(uint8_t& dhcpEnabled) {
    uint32_t address = 0, gateway = 0;
    std::string adapter;
    if (!GetPcAddress(dhcpEnabled, address, gateway, adapter, kAddressTries)) return false;
    StoreNumber(address, g_settings.pcAddress);
    StoreNumber(gateway, g_settings.pcGateway);
    g_settings.pcAdapterName = adapter;
    return true;
}

}  // namespace

CPspConnectivity::CPspConnectivity() : CPspEx(4006, kTemplate) {
    SetHeaderTexts(40002, 40003);
}

void CPspConnectivity::OnInitDialog() {
    auto* field = Control<QLineEdit>(kPassword);
    field->setEchoMode(QLineEdit::Password);
    Control<CStaticText>(kPasswordLabel)->SetRightAligned();
    auto* picture = Control<CImageButton>(kPicture);
    picture->SetFlat(true);
    picture->SetDrawBorder(false);
    picture->DrawTransparent();
    picture->SetInactive(true);
    picture->SetPressedStyle(9);
}

void CPspConnectivity::ShowResult(uint32_t textId) {
    m_strText = QString::fromStdString(LoadText(textId));
    auto* status = Control<CStaticText>(kStatus);
    status->setText(m_strText);
    status->repaint();
}

void CPspConnectivity::ShowStep(uint32_t textId) {
    ShowResult(textId);
    WaitWithMessages(kStepPauseMs);
}

bool CPspConnectivity::OnSetActive() {
    BeginActivation(kActivation);
    ShowResult(40004);
    auto* picture = Control<CImageButton>(kPicture);
    picture->SetBitmaps(4033, QColor(255, 255, 255));
    picture->show();
    Control<CStaticText>(kPasswordLabel)->hide();
    Control<QLineEdit>(kPassword)->hide();
    Control<QWidget>(kUnused)->hide();
    m_bBusy = m_bPasswordPrompt = m_bOfferDhcp = false;
    return CPspEx::OnSetActive();
}

bool CPspConnectivity::ReachesRouterDirectly(uint8_t dhcpEnabled) const {
    if (dhcpEnabled) return true;
    return std::memcmp(g_settings.pcAddress, g_settings.routerAddressBytes, 3) == 0 &&
           std::memcmp(g_settings.pcGateway, g_settings.routerAddressBytes, 4) == 0;
}

void CPspConnectivity::ShowPasswordPrompt() {
    ShowResult(40014);
    auto* label = Control<CStaticText>(kPasswordLabel);
    label->setText(QString::fromStdString(LoadText(40011)) + ":");
    label->show();
    auto* field = Control<QLineEdit>(kPassword);
    field->clear();
    field->show();
    field->setFocus();
    repaint();
}

void CPspConnectivity::SetBusy(bool busy) {
    m_bBusy = busy;
    m_pSheet->EnableWizardButtons(!busy, !busy, !busy, false);
    m_pSheet->EnableHelpButton(!busy);
}

bool CPspConnectivity::RunConnectivityCheck() {
    m_bPasswordPrompt = m_bOfferDhcp = false;
    SetBusy(true);
    const bool passed = CheckSteps();
    SetBusy(false);
    return passed;
}

bool CPspConnectivity::CheckSteps() {
    uint8_t dhcpEnabled = 0;
    ShowStep(40005);
    if (!ReadPcAddress(dhcpEnabled)) {
        ShowResult(40012);
        return false;
    }

    ShowStep(40006);
    std::string address;
    const bool found = FindRouter(g_settings.routerAddressBytes, address, g_settings.routerPort);
    g_settings.routerAddress = address;
    if (!found) {
        ShowResult(40013);
        return false;
    }

    if (!ReachesRouterDirectly(dhcpEnabled)) {
        ShowStep(40008);
        uint8_t answered = 0;
        if (!ProbeDhcpServer(answered)) return false;  // 40008 stays
        if (answered) {
            m_bOfferDhcp = true;
            ShowStep(40009);
        } else {
            ShowResult(40010);
        }
        return false;
    }
    return LogIn();
}

bool CPspConnectivity::LogIn() {
    const std::string url = g_settings.routerAddress.str();
    uint8_t needsAuth = 0;
    if (!CheckRouterPage(url, needsAuth)) PresetCredentials(needsAuth);
    ShowStep(40007);
    const auto login = [&] {
        return LoginRouter(url, g_settings.loginUser.str(), g_settings.loginPassword.str());
    };
    if (login()) return true;
    // Refused: whatever the field holds (nothing, the first time), then ask.
    ApplyTypedPassword(TypedText(Control<QLineEdit>(kPassword)), needsAuth);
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
        ApplyTypedPassword(TypedText(field), g_settings.routerNeedsAuth);
    }
    if (m_bOfferDhcp) {
        repaint();
        // The switch and the address wait keep the window alive for up to half a minute:
        // no second Next and no Cancel meanwhile.
        SetBusy(true);
        const bool switched = SwitchPcToDhcp(g_settings.pcAdapterName.str());
        uint8_t dhcpEnabled = 0;
        const bool addressed = switched && ReadPcAddress(dhcpEnabled);
        SetBusy(false);
        if (!switched || !addressed) {
            ShowResult(switched ? 40012 : 40016);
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

bool CPspConnectivity::OnQueryCancel() {
    if (m_bBusy) return false;
    return CPspEx::OnQueryCancel();
}

}  // namespace qarvel
