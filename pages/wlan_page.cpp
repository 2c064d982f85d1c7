/*
 * Runs the wireless step of the wizard around one question: do the fields hold the settings of the
 * router now selected? m_bLoaded and m_loadedFrom answer it, and decide whether the page shows its
 * picture or its fields and whether Next reads or checks. The security choice goes into
 * g_settings.wireless as soon as it is made, while name, key and channel stay in their controls
 * until CheckWirelessSettings passes them on as text. m_reading keeps the result of the last read,
 * because the later check needs it too.
 */
#include "pages/wlan_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include "app/access_keys.h"
#include "app/controls/image_button.h"
#include "app/controls/static_text.h"
#include "app/psh_main.h"
#include "app/text.h"
#include "router/settings.h"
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
    kRead = 910080,     // ours: the read has ended, the fields hold the router's settings
    kNotRead = 910081,  // ours: they could not be read
    kKeepCaption = 50010,
    kSsidCaption = 50011,
    kChannelCaption = 50012,
    kSecurityCaption = 50013,
    kKeyCaption = 50014,
    kNotValid = 50024,
};

constexpr int kPictureBitmap = 4033;

// The picture covers 60 to 101 down the page, the same space as the field rows, so the two must
// not be visible together. The status text ends at 4 + 52 = 56, just above the name's edit at 58.
constexpr ControlSpec kTemplate[] = {
    // Room for the longest rule text (the invalid fields' rules, in German at scale 2).
    {C::kStatus, ControlKind::StaticText, 21, 4, 275, 52},
    {C::kPicture, ControlKind::ImageButton, 80, 60, 157, 41},
    {C::kSsidLabel, ControlKind::StaticText, 21, 60, 95, 10, "", true},
    {C::kSsid, ControlKind::Edit, 120, 58, 150, 12, "", true, C::kSsidLabel},
    {C::kChannelLabel, ControlKind::StaticText, 21, 75, 95, 10, "", true},
    {C::kChannel, ControlKind::DropList, 120, 73, 60, 120, "", true, C::kChannelLabel},
    {C::kSecurityLabel, ControlKind::StaticText, 21, 90, 95, 10, "", true},
    {C::kSecurity, ControlKind::DropList, 120, 88, 150, 80, "", true, C::kSecurityLabel},
    {C::kKeyLabel, ControlKind::StaticText, 21, 105, 95, 10, "", true},
    {C::kKey, ControlKind::Edit, 120, 103, 150, 12, "", true, C::kKeyLabel},
    {C::kKeepSettings, ControlKind::CheckBox, 21, 124, 280, 12},
};

constexpr PageActivation kActivation = InteriorActivation(21);


// The list entry whose text begins with head (without regard to case); -1 when none does.
int FindPrefix(const QComboBox* list, const QString& head) {
    // An empty head would match the first entry, so the caller has to rule out an empty name.
    for (int i = 0; i < list->count(); ++i)
        if (list->itemText(i).startsWith(head, Qt::CaseInsensitive)) return i;
    return -1;
}

// The router the wizard talks to, as the page remembers where it read from.
std::string RouterKey() {
    return g_settings.routerAddress.str() + ":" + std::to_string(g_settings.routerPort);
}

}  // namespace

CPspWLan::CPspWLan() : CPspEx(4015, kTemplate) {
    SetHeaderTexts(kTitle, kSubTitle);
}

void CPspWLan::OnInitDialog() {
    UseStatusControl(kStatus);
    Control<QCheckBox>(kKeepSettings)->setText(Caption(kKeepCaption));
    const std::pair<int, uint32_t> labels[] = {{kSsidLabel, kSsidCaption},
                                               {kChannelLabel, kChannelCaption},
                                               {kSecurityLabel, kSecurityCaption},
                                               {kKeyLabel, kKeyCaption}};
    for (const auto& [control, text] : labels)
        Control<CStaticText>(control)->setText(Text(text) + ":");
    auto* security = Control<QComboBox>(kSecurity);
    // The entries must keep the order of SecurityModes(), because OnSecurityChanged uses the list
    // index to look up the mode's code there.
    for (const SecurityEntry& mode : SecurityModes()) security->addItem(Text(mode.text));
    // A value past the end of the list selects nothing, and so does the -1 that OnSecurityChanged
    // records for no choice.
    security->setCurrentIndex(
        g_settings.wireless.security < security->count() ? g_settings.wireless.security : -1);
    // activated fires only for a choice by the user. Code that calls setCurrentIndex has to call
    // OnSecurityChanged itself to bring the record and the key row into line.
    connect(security, &QComboBox::activated, this, &CPspWLan::OnSecurityChanged);
    Control<QLineEdit>(kKey)->setEchoMode(QLineEdit::Password);
    Control<QLineEdit>(kSsid)->setMaxLength(kSsidMax + 1);  // room to see that 33 is too many
    Control<CStaticText>(kKeyLabel)->hide();
    Control<QLineEdit>(kKey)->hide();
    auto* picture = Control<CImageButton>(kPicture);
    picture->MakePicture();
    picture->hide();
}

// Showing includes the key row whatever the security mode, so a caller that shows the fields
// follows up with OnSecurityChanged to hide the key again where the mode has none.
void CPspWLan::ShowFields(bool show) {
    for (int id :
         {kSsidLabel, kSsid, kChannelLabel, kChannel, kSecurityLabel, kSecurity, kKeyLabel, kKey})
        Control<QWidget>(id)->setVisible(show);
}

bool CPspWLan::OnSetActive() {
    BeginActivation(kActivation);
    auto* picture = Control<CImageButton>(kPicture);
    picture->SetBitmaps(kPictureBitmap, QColor(255, 255, 255));
    auto* keep = Control<QCheckBox>(kKeepSettings);
    keep->setChecked(false);
    keep->show();
    // The router's settings are read once for the router found: a later visit (Back, or
    // Re-Setting on the store page) shows what the user made of them.
    m_bLoaded = m_bLoaded && m_loadedFrom == RouterKey();
    // The flag survives only while address and port both match those of the last read. A change of
    // either brings back the picture, and the next Next reads again.
    if (m_bLoaded) {
        ShowResult(kSubTitle);
        picture->hide();
        ShowFields(true);
        OnSecurityChanged();
    } else {
        ShowResult(kReady);
        picture->show();
        ShowFields(false);
    }
    m_bBusy = false;
    return CPspEx::OnSetActive();
}

PageStep CPspWLan::OnWizardNext() {
    if (Control<QCheckBox>(kKeepSettings)->isChecked()) {
        // The box wins even when fields were loaded and edited: the page leaves without a read or
        // a check, and the 0 records that choice.
        g_settings.storeWireless = 0;
        return LeaveWith();
    }
    g_settings.storeWireless = 1;
    ShowResult(kReading);
    Control<CImageButton>(kPicture)->hide();
    // A failed read leaves m_bLoaded false, so the next press tries the read again instead of
    // checking. The page stays after a successful read too, so that the user sees the values
    // before they are checked.
    if (!m_bLoaded) {
        m_bLoaded = LoadWirelessSettings();
        m_loadedFrom = RouterKey();
        // What the user came to change comes first.
        Control<QLineEdit>(kSsid)->setFocus();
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
    // With nothing selected there is no table row to look up; the record gets -1 and the key row
    // stays as it was.
    if (index < 0) {
        wireless.security = -1;
        return;
    }
    wireless.security = SecurityModes()[static_cast<std::size_t>(index)].code;
    auto* label = Control<CStaticText>(kKeyLabel);
    auto* key = Control<QLineEdit>(kKey);
    if (wireless.security == kSecurityNone) {
        label->hide();
        key->hide();
        return;
    }
    MarkLabel(label, true);
    label->show();
    // The edit is refilled from the record on each call for a mode with a key, replacing the text
    // it held.
    key->setText(RecordText(wireless.key.view()));
    key->show();
}

bool CPspWLan::LoadWirelessSettings() {
    // Paints at once, so that the reading text is on screen before the work below holds up the
    // event loop.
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
    // Aligns the record and the key row with the list as it stands before the read; the name's
    // edit appears only after it.
    OnSecurityChanged();

    m_reading = ReadWirelessSettings(g_settings);
    const WirelessReading& reading = m_reading;
    channels->clear();
    for (const std::string& channel : reading.channels)
        channels->addItem(QString::fromStdString(channel));
    channels->setCurrentIndex(reading.channel);
    // The index from the reading is applied first and the match by name may then override it. Both
    // change the list silently, hence the OnSecurityChanged call after them.
    if (reading.security >= 0) security->setCurrentIndex(reading.security);
    if (reading.read) {
        // A list entry that begins with the router's own name for its mode wins.
        const int named = FindPrefix(security, QString::fromStdString(reading.securityName));
        if (named >= 0 && !reading.securityName.empty()) security->setCurrentIndex(named);
        OnSecurityChanged();
    }
    const WirelessSettings& wireless = g_settings.wireless;
    auto* ssid = Control<QLineEdit>(kSsid);
    ssid->setText(RecordText(wireless.ssid.view()));
    ssid->show();
    EndBusy(kActivation.enable);
    ShowResult(reading.read ? kRead : kNotRead);
    return reading.read;
}

bool CPspWLan::CheckWirelessSettings() {
    m_bBusy = true;
    // The qualifier is needed: inside the class the plain name would find this method, not the
    // free function that holds the rules.
    const WirelessCheck check = qarvel::CheckWirelessSettings(
        g_settings.wireless, LocalText(Control<QLineEdit>(kSsid)->text()),
        LocalText(Control<QLineEdit>(kKey)->text()),
        LocalText(Control<QComboBox>(kChannel)->currentText()), &m_reading);
    CPspEx::MarkLabel(Control<CStaticText>(kSsidLabel), check.ssidValid, kSsidRule);
    // Without security the key row is hidden, so its label is left alone.
    if (g_settings.wireless.security != kSecurityNone)
        CPspEx::MarkLabel(Control<CStaticText>(kKeyLabel), check.keyValid, kKeyRule);
    if (!check.Valid()) {
        ShowResult(kNotValid);
        // The keyboard goes to the first field to correct.
        Control<QLineEdit>(check.ssidValid ? kKey : kSsid)->setFocus();
    }
    m_bBusy = false;
    return check.Valid();
}

// Lists the texts this page hands to ShowResult; a new one has to be added here as well.
std::vector<StatusText> CPspWLan::StatusTexts() const {
    std::vector<StatusText> texts;
    for (const uint32_t text : {kSubTitle, kReady, kReading, kRead, kNotRead, kNotValid}) texts.push_back({text, Text(text)});
    return texts;
}

}  // namespace qarvel
