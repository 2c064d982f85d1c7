#pragma once
// The PC's IP information: whether the address comes by DHCP, the address, mask, gateway and
// the two DNS servers of the working adapter, read again on Refresh.

#include <QDialog>

namespace qarvel {

class CIpInfoDlg : public QDialog {
    Q_OBJECT

  public:
    // Controls of template 4023.
    enum ControlId : int {
        kGroup = 6067,
        kMode = 6106,
        kAddressLabel = 6068,
        kMaskLabel = 6069,
        kGatewayLabel = 6070,
        kDns1Label = 6071,
        kDns2Label = 6072,
        kAddress = 6075,
        kMask = 6076,
        kGateway = 6077,
        kDns1 = 6078,
        kDns2 = 6079,
        kRefresh = 6105,
        kClose = 6107
    };

    explicit CIpInfoDlg(QWidget* parent = nullptr);
    void OnRefresh();
};

}  // namespace qarvel
