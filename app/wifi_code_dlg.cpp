/*
 * Shows a wireless network as a QR code with its name and key beside it. The constructor does
 * nearly all the work: it builds the controls from the template, draws the code and fills the
 * fields, and keeps no reference to the settings afterwards. An open network gets a note in place
 * of the key and no button to show it; otherwise the key starts masked and OnShowKey reveals it.
 */
#include "app/wifi_code_dlg.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>

#include "app/access_keys.h"
#include "app/artwork.h"
#include "app/controls/static_text.h"
#include "app/page_template.h"
#include "app/text.h"
#include "router/settings.h"
#include "setup/wifi_code.h"

namespace qarvel {
namespace {

using C = CWifiCodeDlg;

enum : uint32_t {
    kTitle = 910061,
    kIntroText = 910062,
    kShowKeyCaption = 910063,
    kPictureName = 910064,
    kOpenNetwork = 910065,
    kSsidCaption = 50011,
    kKeyCaption = 50014,
    kCloseCaption = 10015,
};

constexpr ControlSpec kTemplate[] = {
    {C::kPicture, ControlKind::Static, 7, 7, 110, 110},
    {C::kIntro, ControlKind::StaticText, 125, 7, 98, 36},
    {C::kSsidLabel, ControlKind::StaticText, 125, 46, 98, 8},
    {C::kSsid, ControlKind::ReadOnlyEdit, 125, 56, 98, 12, "", false, C::kSsidLabel},
    {C::kKeyLabel, ControlKind::StaticText, 125, 74, 98, 8},
    {C::kKey, ControlKind::ReadOnlyEdit, 125, 84, 98, 12, "", false, C::kKeyLabel},
    {C::kShowKey, ControlKind::PushButton, 125, 100, 60, 14},
    {C::kClose, ControlKind::PushButton, 168, 123, 55, 14},
};
// In dialog units, like the template: the close button ends at 168 + 55 = 223 and 123 + 14 = 137,
// which leaves a margin of 7 on the right and below.
constexpr int kWidth = 230, kHeight = 144;
// Light modules around the code, as the standard asks.
constexpr int kQuietZone = 4;

// The code as a picture, each module a whole number of pixels, as large as fits side.
QPixmap CodePicture(const QrCode& code, int side) {
    // A code of 29 modules is 37 wide with its margins; in 220 pixels the scale is 5 and the
    // picture 185 wide. The lower limit of 1 keeps a small side from giving an empty picture.
    const int modules = code.size + 2 * kQuietZone;
    const int scale = std::max(1, side / modules);
    QImage image(modules, modules, QImage::Format_Mono);
    // The colours are fixed, not the palette's, so the code stays dark on light in a dark theme.
    image.setColor(0, qRgb(255, 255, 255));
    image.setColor(1, qRgb(0, 0, 0));
    // Coordinates passed to Dark run from -4 to size + 3, so the margin relies on it answering
    // false outside the code.
    for (int y = 0; y < modules; ++y)
        for (int x = 0; x < modules; ++x)
            image.setPixel(x, y, code.Dark(x - kQuietZone, y - kQuietZone) ? 1 : 0);
    return QPixmap::fromImage(image.scaled(modules * scale, modules * scale));
}

}  // namespace

CWifiCodeDlg::CWifiCodeDlg(const WirelessSettings& wireless, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint) {
    setFont(WizardFont());
    setWindowIcon(LoadIconById(101));
    setWindowTitle(Text(kTitle));
    BuildControls(this, kTemplate);
    setFixedSize(DialogUnits(font()).Size(kWidth, kHeight));

    // The readable form is for display only; the code is made from the settings record itself.
    const QString ssid = RecordText(wireless.ssid.view());
    auto* picture = FindControl<QLabel>(this, kPicture);
    const QrCode code = MakeQrCode(WifiJoinText(wireless));
    picture->setPixmap(CodePicture(code, picture->width()));
    picture->setAlignment(Qt::AlignCenter);
    picture->setAccessibleName(Text(kPictureName).replace("%1", ssid));

    FindControl<CStaticText>(this, kIntro)->setText(Text(kIntroText));
    FindControl<CStaticText>(this, kSsidLabel)->setText(Text(kSsidCaption) + ":");
    FindControl<QLineEdit>(this, kSsid)->setText(ssid);
    FindControl<CStaticText>(this, kKeyLabel)->setText(Text(kKeyCaption) + ":");
    auto* key = FindControl<QLineEdit>(this, kKey);
    auto* showKey = FindControl<QPushButton>(this, kShowKey);
    showKey->setText(Caption(kShowKeyCaption));
    if (wireless.security == kSecurityNone) {
        key->setText(Text(kOpenNetwork));
        showKey->hide();
    } else {
        // Masked before the text goes in, so the key is at no point set in plain view.
        key->setEchoMode(QLineEdit::Password);
        key->setText(RecordText(wireless.key.view()));
        connect(showKey, &QPushButton::clicked, this, &CWifiCodeDlg::OnShowKey);
    }
    auto* close = FindControl<QPushButton>(this, kClose);
    close->setText(Caption(kCloseCaption));
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

void CWifiCodeDlg::OnShowKey() {
    FindControl<QLineEdit>(this, kKey)->setEchoMode(QLineEdit::Normal);
    auto* showKey = FindControl<QPushButton>(this, kShowKey);
    // The key stays visible until the dialog goes, so another press would have nothing to do.
    showKey->setEnabled(false);
}

}  // namespace qarvel
