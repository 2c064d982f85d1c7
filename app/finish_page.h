#pragma once
// The last page: the closing message and, on Finish, the router's web page if asked for.

#include <QString>
#include <functional>

#include "app/psp_ex.h"

namespace qarvel {

// Opens a web address in the user's browser; tests replace it.
using OpenUrlHandler = std::function<void(const QString&)>;
void SetOpenUrlHandler(OpenUrlHandler handler);
void OpenWebAddress(const QString& url);
// What OpenWebAddress does unless a handler was set: the desktop's browser, never as root. Run
// as root (sudo, pkexec), the address opens as the user who asked for it; with nobody to open
// it for, a box shows it for the user to open.
void OpenInDesktopBrowser(const QString& url);

class CPspFinish : public CPspEx {
    Q_OBJECT

  public:
    // Controls of template 8007.
    enum ControlId : int {
        kMessage = 2600,
        kOpenRouterPage = 6001,
        kOldPicture = 6104,
        kPicture = 6130,
        kAddressNote = 6131,  // ours: what the router's WAN address means, when it says much
        kJoinByPhone = 6132,  // ours: the Wi-Fi's QR code, when wireless settings were stored
    };

    CPspFinish();
    void OnInitDialog() override;
    bool OnSetActive() override;
    bool OnWizardFinish() override;
    bool OnQueryCancel() override { return true; }
    void OnJoinByPhone();
};

}  // namespace qarvel
