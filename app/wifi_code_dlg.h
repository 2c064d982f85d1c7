#pragma once
// Joining the new wireless network from a phone: its QR code, with the network's name and key
// beside it as text; the key shows only once the user asks for it.

#include <QDialog>

namespace qarvel {

struct WirelessSettings;

class CWifiCodeDlg : public QDialog {
    Q_OBJECT

  public:
    // Controls (ours).
    enum ControlId : int {
        kPicture = 6201,
        kIntro = 6202,
        kSsidLabel = 6203,
        kSsid = 6204,
        kKeyLabel = 6205,
        kKey = 6206,
        kShowKey = 6207,
        kClose = 6208,
    };

    explicit CWifiCodeDlg(const WirelessSettings& wireless, QWidget* parent = nullptr);
    void OnShowKey();
};

}  // namespace qarvel
