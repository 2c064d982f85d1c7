/*
 * Tells the user how the setup ended and, on Finish, opens the router's page in a browser if the
 * box is ticked. OnInitDialog prepares the controls; OnSetActive reads g_settings at each
 * activation and from it picks the subtitle, the verdict and whether the address note, the join
 * button or the picture shows. OnWizardFinish hands the address to OpenWebAddress, which calls a
 * replaceable handler that starts out as OpenInDesktopBrowser.
 */
#include "app/finish_page.h"
#include "app/access_keys.h"
#include "app/msg_dlg.h"
#include "pcnet/command.h"

#include <unistd.h>
#include <QCheckBox>
#include <QPushButton>
#include <QDesktopServices>

#include <QUrl>
#include <optional>

#include "app/controls/image_button.h"
#include "app/controls/static_text.h"
#include "app/text.h"
#include "app/wifi_code_dlg.h"
#include "setup/address_kind.h"
#include "setup/store_sequence.h"
#include "platform/language_module.h"
#include "router/settings.h"

namespace qarvel {
namespace {

using C = CPspFinish;

// Texts of this page.
enum : uint32_t {
    kTitle = 150002,
    kSubTitle = 150003,
    kSubTitleUnconfirmed = 910151,  // ours: not "ready" when the settings are not confirmed
    kDoneAndTested = 150004,
    kDoneTestSkipped = 150005,
    kOpenRouterPageCaption = 150008,
    kJoinByPhoneCaption = 910060,
};

constexpr int kPictureBitmap = 4034;

constexpr ControlSpec kTemplate[] = {
    {C::kMessage, ControlKind::StaticText, 21, 6, 280, 48},
    {C::kOpenRouterPage, ControlKind::CheckBox, 21, 58, 280, 12, "Run Application..."},
    {C::kOldPicture, ControlKind::Static, 260, 6, 35, 35, "", true},
    {C::kPicture, ControlKind::ImageButton, 71, 86, 175, 41},
    {C::kAddressNote, ControlKind::StaticText, 21, 74, 280, 36, "", true},
    {C::kJoinByPhone, ControlKind::PushButton, 21, 114, 200, 14, "", true},
};

constexpr PageActivation kActivation = {
    .enable = {.finish = true}, .show = {.finish = true}, .pageType = 60};

constexpr uint32_t kOpenByHand = 910021;

}  // namespace

void OpenInDesktopBrowser(const QString& url) {
    // The effective user id decides, so a set-user-id start counts as root too.
    if (geteuid() != 0) {
        QDesktopServices::openUrl(QUrl(url));
        return;
    }
    const std::optional<DesktopUser> user = InvokingDesktopUser();
    const std::string opener = FindProgram("xdg-open");
    // The address travels as an argument of its own, with no command line put together here. No
    // user, no xdg-open or a failed start all fall through to the box.
    if (user && !opener.empty() && StartDetached({opener, url.toStdString()}, &*user)) return;
    ShowMessage(Text(10009), Text(kOpenByHand).replace("%s", url), kIconInformation);
}

namespace {

// Built on first use, so a handler can be set even during another file's static initialisation;
// returned by reference so that SetOpenUrlHandler can assign to it.
OpenUrlHandler& Handler() {
    static OpenUrlHandler handler = OpenInDesktopBrowser;
    return handler;
}

}  // namespace

// The handler must not be empty: calling an empty std::function throws.
void SetOpenUrlHandler(OpenUrlHandler handler) {
    Handler() = std::move(handler);
}
void OpenWebAddress(const QString& url) {
    Handler()(url);
}

CPspFinish::CPspFinish() : CPspEx(8007, kTemplate) {
    SetHeaderTexts(kTitle, kSubTitle);
}

void CPspFinish::OnInitDialog() {
    auto* picture = Control<CImageButton>(kPicture);
    picture->show();
    picture->SetBitmaps(kPictureBitmap, QColor(255, 255, 255));
    picture->MakePicture();

    auto* box = Control<QCheckBox>(kOpenRouterPage);
    box->setText(Caption(kOpenRouterPageCaption));
    box->show();
    box->setChecked(true);

    // Only the text and the click are set up here; OnSetActive decides whether the button shows.
    auto* join = Control<QPushButton>(kJoinByPhone);
    join->setText(Caption(kJoinByPhoneCaption));
    connect(join, &QPushButton::clicked, this, &CPspFinish::OnJoinByPhone);
}

void CPspFinish::OnJoinByPhone() {
    CWifiCodeDlg dialog(g_settings.wireless, this);
    dialog.exec();
}

bool CPspFinish::OnSetActive() {
    BeginActivation(kActivation);
    // Stored but not confirmed, the test skipped: said in words, never "done".
    const bool unconfirmed = g_settings.wanTestSkipped && g_settings.storedUnconfirmed;
    SetHeaderTexts(kTitle, unconfirmed ? kSubTitleUnconfirmed : kSubTitle);
    // The unconfirmed text already takes the labels in, so the extra paragraph below is added only
    // to the other two verdicts.
    QString verdict = unconfirmed ? TextWith(kStoredUnconfirmedSkipped, {g_settings.notCheckedLabels.str()})
                                  : Text(g_settings.wanTestSkipped ? kDoneTestSkipped : kDoneAndTested);
    // What the router's pages did not let the store read back is part of the verdict, said
    // with it, never passed over.
    if (!g_settings.notCheckedLabels.empty() && !unconfirmed)
        verdict += "\n\n" + TextWith(kStoreNotChecked, {g_settings.notCheckedLabels.str()});
    Control<CStaticText>(kMessage)->setText(verdict);
    // What the router's WAN address means, after a test that read it; and the Wi-Fi's code,
    // after new wireless settings. Either takes the picture's place.
    const std::string wanAddress = g_settings.wanTestSkipped ? "" : g_settings.wanAddress.str();
    // After a skipped test the address is passed as empty, so one left in the settings is not
    // explained as if just read. A zero text id keeps the note hidden.
    const uint32_t addressNote = AddressKindText(KindOfWanAddress(wanAddress));
    QStringList notes;
    if (addressNote) notes << Text(addressNote).replace("%1", QString::fromStdString(wanAddress));
    const bool note = !notes.isEmpty();
    auto* noteText = Control<CStaticText>(kAddressNote);
    noteText->setText(notes.join("\n"));
    noteText->setVisible(note);
    const bool joinable = g_settings.wirelessPagesEnabled && g_settings.storeWireless;
    Control<QWidget>(kJoinByPhone)->setVisible(joinable);
    // The note (74 to 110 in template units) and the button (from 114) can show together, but the
    // picture (86 to 127) overlaps both.
    Control<QWidget>(kPicture)->setVisible(!note && !joinable);
    return CPspEx::OnSetActive();
}

bool CPspFinish::OnWizardFinish() {
    if (Control<QCheckBox>(kOpenRouterPage)->isChecked() && !g_settings.routerAddress.empty())
        OpenWebAddress("http://" + QString::fromLocal8Bit(g_settings.routerAddress.c_str()));
    // The wizard closes whether or not a page was opened.
    return true;
}

}  // namespace qarvel
