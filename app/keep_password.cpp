#include "app/keep_password.h"

#include "app/msg_dlg.h"
#include "app/text.h"
#include "platform/keyring.h"
#include "setup/password_keeping.h"

namespace qarvel {

namespace {

enum : uint32_t { kProductTitle = 10009, kKeepQuestion = 40017, kNotKept = 40018 };

}  // namespace

void OfferToKeepRouterPassword(const std::string& router, const std::string& typed) {
    if (!WorthOfferingToKeep(router, typed)) return;
    // No is the default: a password leaves the wizard only when the user says so.
    if (ShowMessage(Text(kProductTitle), TextWith(kKeepQuestion, {router}),
                    kIconQuestion | kButtonsYesNo | kDefaultSecond) != kIdYes)
        return;
    std::string why;
    if (StoreRouterPassword(router, typed, &why) != KeyringResult::Ok)
        ShowMessage(Text(kProductTitle), TextWith(kNotKept, {why}), kIconWarning);
}

}  // namespace qarvel
