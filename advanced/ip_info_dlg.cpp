/*
 * Shows the working adapter's DHCP state and its five address values in a fixed-size dialog. The
 * constructor builds the controls from kTemplate, fills in the captions and queues the first
 * OnRefresh(), which the Refresh button also runs. Each reading empties the edits, waits, calls
 * GetPcIpInfo() and writes the result back. kRows drives the captions, the clearing and the
 * filling, so one row ties a label, its text, its edit and its value together.
 */
#include "advanced/ip_info_dlg.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

#include "app/access_keys.h"
#include "app/artwork.h"
#include "app/controls/static_text.h"
#include "app/page_template.h"
#include "app/text.h"
#include "pcnet/adapter_inventory.h"
#include "router/wait.h"

namespace qarvel {
namespace {

using C = CIpInfoDlg;

// Texts of this dialog.
enum : uint32_t {
    kTitle = 170002,
    kGroupCaption = 170003,
    kByDhcp = 170004,
    kFixed = 170005,
    kRefreshCaption = 170011,
    kCloseCaption = 190008,
};

// Places and sizes are in dialog units. The last field of an edit's row is the id of the label to
// its left.
constexpr ControlSpec kTemplate[] = {
    {C::kGroup, ControlKind::GroupBox, 7, 5, 216, 112},
    {C::kMode, ControlKind::StaticText, 15, 18, 200, 10},
    {C::kAddressLabel, ControlKind::StaticText, 15, 37, 70, 8},
    {C::kAddress, ControlKind::ReadOnlyEdit, 90, 35, 110, 12, "", false, C::kAddressLabel},
    {C::kMaskLabel, ControlKind::StaticText, 15, 53, 70, 8},
    {C::kMask, ControlKind::ReadOnlyEdit, 90, 51, 110, 12, "", false, C::kMaskLabel},
    {C::kGatewayLabel, ControlKind::StaticText, 15, 69, 70, 8},
    {C::kGateway, ControlKind::ReadOnlyEdit, 90, 67, 110, 12, "", false, C::kGatewayLabel},
    {C::kDns1Label, ControlKind::StaticText, 15, 85, 70, 8},
    {C::kDns1, ControlKind::ReadOnlyEdit, 90, 83, 110, 12, "", false, C::kDns1Label},
    {C::kDns2Label, ControlKind::StaticText, 15, 101, 70, 8},
    {C::kDns2, ControlKind::ReadOnlyEdit, 90, 99, 110, 12, "", false, C::kDns2Label},
    {C::kRefresh, ControlKind::PushButton, 108, 123, 55, 14},
    {C::kClose, ControlKind::PushButton, 168, 123, 55, 14},
};
// Leaves the 7-unit margin of the left side on the right and below as well: Close ends at 168 + 55
// = 223 and 123 + 14 = 137.
constexpr int kWidth = 230, kHeight = 144;

// The five values: label, its text, the edit.
struct Row {
    int label;
    uint32_t caption;
    int edit;
    // A pointer to the member, so that one loop can read a different field of PcIpInfo for each
    // row.
    const FixedText<17> PcIpInfo::*value;
};
constexpr Row kRows[] = {
    {C::kAddressLabel, 170006, C::kAddress, &PcIpInfo::ipAddress},
    {C::kMaskLabel, 170007, C::kMask, &PcIpInfo::subnetMask},
    {C::kGatewayLabel, 170008, C::kGateway, &PcIpInfo::gateway},
    {C::kDns1Label, 170009, C::kDns1, &PcIpInfo::dns1},
    {C::kDns2Label, 170010, C::kDns2, &PcIpInfo::dns2},
};

// How long the emptied edits stay on screen, so that a reading with unchanged values still shows
// as a new one.
constexpr uint32_t kPauseMs = 300;

}  // namespace

CIpInfoDlg::CIpInfoDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint) {
    // Set before the size is worked out, because DialogUnits measures with font().
    setFont(WizardFont());
    setWindowIcon(LoadIconById(101));
    setWindowTitle(Text(kTitle));
    BuildControls(this, kTemplate);
    setFixedSize(DialogUnits(font()).Size(kWidth, kHeight));
    FindControl<QGroupBox>(this, kGroup)->setTitle(Text(kGroupCaption));
    // No mode is claimed until a reading succeeds.
    FindControl<CStaticText>(this, kMode)->setText({});
    for (const Row& row : kRows)
        FindControl<CStaticText>(this, row.label)->setText(Text(row.caption) + ":");
    auto* refresh = FindControl<QPushButton>(this, kRefresh);
    refresh->setText(Caption(kRefreshCaption));
    connect(refresh, &QPushButton::clicked, this, &CIpInfoDlg::OnRefresh);
    auto* close = FindControl<QPushButton>(this, kClose);
    close->setText(Caption(kCloseCaption));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // The first reading once the dialog is up.
    QMetaObject::invokeMethod(this, &CIpInfoDlg::OnRefresh, Qt::QueuedConnection);
}

void CIpInfoDlg::OnRefresh() {
    for (const Row& row : kRows) FindControl<QLineEdit>(this, row.edit)->clear();
    WaitWithMessages(kPauseMs);
    PcIpInfo info;
    if (!GetPcIpInfo(info)) return;  // the edits stay empty, the mode keeps its text
    FindControl<CStaticText>(this, kMode)->setText(Text(info.dhcpEnabled ? kByDhcp : kFixed));
    for (const Row& row : kRows)
        FindControl<QLineEdit>(this, row.edit)
            ->setText(QString::fromLocal8Bit((info.*row.value).c_str()));
}

}  // namespace qarvel
