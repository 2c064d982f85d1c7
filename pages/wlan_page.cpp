#include "pages/wlan_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include "app/controls/image_button.h"
#include "app/controls/static_text.h"
#include "app/psh_main.h"
#include "app/text.h"
#include "router/http_client.h"
#include "router/router_request.h"
#include "router/settings.h"
#include "router/status_readers.h"
#include "router/validators.h"
#include "setup/wireless_check.h"

namespace qarvel {
namespace {

using C = CPspWLan;

// Texts of this page.
enum : uint32_t {
    kTitle = 50035,
    kSubTitle = 50003,
    kReady = 50004,
    kReading = 50005,
    kKeepCaption = 50010,
    kSsidCaption = 50011,
    kChannelCaption = 50012,
    kSecurityCaption = 50013,
    kKeyCaption = 50014,
    kNotValid = 50024,
};

constexpr int kPictureBitmap = 4033;

constexpr ControlSpec kTemplate[] = {
    {C::kStatus, ControlKind::StaticText, 21, 4, 275, 26},
    {C::kPicture, ControlKind::ImageButton, 80, 36, 157, 41},
    {C::kSsidLabel, ControlKind::StaticText, 21, 36, 95, 10, "", true},
    {C::kSsid, ControlKind::Edit, 120, 34, 150, 12, "", true, C::kSsidLabel},
    {C::kChannelLabel, ControlKind::StaticText, 21, 54, 95, 10, "", true},
    {C::kChannel, ControlKind::DropList, 120, 52, 60, 120, "", true, C::kChannelLabel},
    {C::kSecurityLabel, ControlKind::StaticText, 21, 72, 95, 10, "", true},
    {C::kSecurity, ControlKind::DropList, 120, 70, 150, 80, "", true, C::kSecurityLabel},
    {C::kKeyLabel, ControlKind::StaticText, 21, 90, 95, 10, "", true},
    {C::kKey, ControlKind::Edit, 120, 88, 150, 12, "", true, C::kKeyLabel},
    {C::kKeepSettings, ControlKind::CheckBox, 21, 118, 280, 12},
};

constexpr PageActivation kActivation = InteriorActivation(21);

// The security list: entry text, the code it stands for, and the router's name for it. The
// names are matched in this order, so that the mixed name wins over the names it begins with.
struct SecurityEntry {
    uint32_t text;
    int32_t code;
    std::string_view routerName;
};
constexpr SecurityEntry kSecurityList[] = {
    {50015, kSecurityNone, "NONE"},
    {50016, kSecurityWep, "WEP"},
    {50021, kSecurityWpaPsk, "WPA-PSK"},
    {50022, kSecurityWpa2Psk, "WPA2-PSK"},
    {50023, kSecurityWpaMixed, "WPA-PSK / WPA2-PSK"},
};
constexpr int kSecurityMatchOrder[] = {4, 3, 2, 1, 0};

constexpr int kChannelCount = 14;

// The list entry whose text begins with head (without regard to case); -1 when none does.
int FindPrefix(const QComboBox* list, const QString& head) {
    for (int i = 0; i < list->count(); ++i)
        if (list->itemText(i).startsWith(head, Qt::CaseInsensitive)) return i;
    return -1;
}

}  // namespace

CPspWLan::CPspWLan() : CPspEx(4015, kTemplate) {
    SetHeaderTexts(kTitle, kSubTitle);
}

void CPspWLan::OnInitDialog() {
    UseStatusControl(kStatus);
    Control<QCheckBox>(kKeepSettings)->setText(Text(kKeepCaption));
    const std::pair<int, uint32_t> labels[] = {{kSsidLabel, kSsidCaption},
                                               {kChannelLabel, kChannelCaption},
                                               {kSecurityLabel, kSecurityCaption},
                                               {kKeyLabel, kKeyCaption}};
    for (const auto& [control, text] : labels)
        Control<CStaticText>(control)->setText(Text(text) + ":");
    auto* security = Control<QComboBox>(kSecurity);
    for (const auto& entry : kSecurityList) security->addItem(Text(entry.text));
    security->setCurrentIndex(
        g_settings.wireless.security < security->count() ? g_settings.wireless.security : -1);
    connect(security, &QComboBox::activated, this, &CPspWLan::OnSecurityChanged);
    Control<QLineEdit>(kKey)->setEchoMode(QLineEdit::Password);
    Control<QLineEdit>(kSsid)->setMaxLength(kSsidMax + 1);  // room to see that 33 is too many
    Control<CStaticText>(kKeyLabel)->hide();
    Control<QLineEdit>(kKey)->hide();
    auto* picture = Control<CImageButton>(kPicture);
    picture->MakePicture();
    picture->hide();
}

void CPspWLan::ShowFields(bool show) {
    for (int id :
         {kSsidLabel, kSsid, kChannelLabel, kChannel, kSecurityLabel, kSecurity, kKeyLabel, kKey})
        Control<QWidget>(id)->setVisible(show);
}

bool CPspWLan::OnSetActive() {
    BeginActivation(kActivation);
    ShowResult(kReady);
    auto* picture = Control<CImageButton>(kPicture);
    picture->SetBitmaps(kPictureBitmap, QColor(255, 255, 255));
    picture->show();
    auto* keep = Control<QCheckBox>(kKeepSettings);
    keep->setChecked(false);
    keep->show();
    ShowFields(false);
    m_bLoaded = false;
    m_bBusy = false;
    return CPspEx::OnSetActive();
}

PageStep CPspWLan::OnWizardNext() {
    if (Control<QCheckBox>(kKeepSettings)->isChecked()) {
        g_settings.storeWireless = 0;
        return LeaveWith();
    }
    g_settings.storeWireless = 1;
    ShowResult(kReading);
    Control<CImageButton>(kPicture)->hide();
    if (!m_bLoaded) {
        m_bLoaded = LoadWirelessSettings();
        return kStay;
    }
    return CheckWirelessSettings() ? LeaveWith() : kStay;
}

PageStep CPspWLan::OnWizardBack() {
    return LeaveWith();
}

void CPspWLan::OnSecurityChanged() {
    const int index = Control<QComboBox>(kSecurity)->currentIndex();
    WirelessSettings& wireless = g_settings.wireless;
    if (index < 0) {
        wireless.security = -1;
        return;
    }
    wireless.security = kSecurityList[index].code;
    auto* label = Control<CStaticText>(kKeyLabel);
    auto* key = Control<QLineEdit>(kKey);
    if (wireless.security == kSecurityNone) {
        label->hide();
        key->hide();
        return;
    }
    MarkLabel(label, true);
    label->show();
    key->setText(QString::fromLocal8Bit(wireless.key.c_str()));
    key->show();
}

bool CPspWLan::LoadWirelessSettings() {
    repaint();
    BeginBusy();
    for (int id : {kSsidLabel, kChannelLabel, kSecurityLabel}) {
        MarkLabel(Control<CStaticText>(id), true);
        Control<QWidget>(id)->show();
    }
    auto* channels = Control<QComboBox>(kChannel);
    auto* security = Control<QComboBox>(kSecurity);
    channels->show();
    security->show();
    repaint();
    OnSecurityChanged();

    const RouterAccess router = AccessOf(g_settings);
    channels->clear();
    channels->addItem("Auto");
    ChannelTable table;
    if (ReadSystemInfo(router, table)) {
        for (int i = 0; i < kChannelCount; ++i)
            if (table[static_cast<std::size_t>(i)]) channels->addItem(QString::number(i + 1));
    } else {
        channels->addItem("11");
    }

    WirelessSettings& wireless = g_settings.wireless;
    WirelessStatus status;
    const bool read = ReadWirelessStatus(router, status, wireless.security);
    if (read) {
        wireless.ssid = status.ssid.view();
        if (status.channel == "0") {
            channels->setCurrentIndex(0);
        } else {
            wireless.channel = status.channel.view();
            channels->setCurrentIndex(
                FindPrefix(channels, QString::fromLocal8Bit(wireless.channel.c_str())));
        }
        for (int index : kSecurityMatchOrder) {
            if (FindNoCase(status.securityName.view(), kSecurityList[index].routerName) == 0) {
                security->setCurrentIndex(index);
                break;
            }
        }
        const int named = FindPrefix(security, QString::fromLocal8Bit(status.securityName.c_str()));
        if (named >= 0 && !status.securityName.empty()) security->setCurrentIndex(named);
        wireless.key = status.key.view();
        OnSecurityChanged();
    } else {
        wireless.ssid = kUnreadSsid;
        // The router told nothing: the record's channel (the factory "11") when the list has
        // it, else automatic, so that a later check never stores an empty channel.
        const int kept = channels->findText(QString::fromLocal8Bit(wireless.channel.c_str()));
        channels->setCurrentIndex(kept >= 0 ? kept : 0);
        security->setCurrentIndex(0);
    }
    auto* ssid = Control<QLineEdit>(kSsid);
    ssid->setText(QString::fromLocal8Bit(wireless.ssid.c_str()));
    ssid->show();
    EndBusy(kActivation.enable);
    return read;
}

bool CPspWLan::CheckWirelessSettings() {
    m_bBusy = true;
    const WirelessCheck check = qarvel::CheckWirelessSettings(
        g_settings.wireless, LocalText(Control<QLineEdit>(kSsid)->text()),
        LocalText(Control<QLineEdit>(kKey)->text()),
        LocalText(Control<QComboBox>(kChannel)->currentText()));
    CPspEx::MarkLabel(Control<CStaticText>(kSsidLabel), check.ssidValid, kSsidRule);
    if (g_settings.wireless.security != kSecurityNone)
        CPspEx::MarkLabel(Control<CStaticText>(kKeyLabel), check.keyValid, kKeyRule);
    if (!check.Valid()) ShowResult(kNotValid);
    m_bBusy = false;
    return check.Valid();
}

}  // namespace qarvel
