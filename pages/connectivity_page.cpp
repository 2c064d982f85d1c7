/*
 * Runs the wizard page that checks the connection to the router and decides whether Next may
 * leave. OnSetActive resets the page, and Next normally runs the check on the shared g_settings.
 * An outcome that needs the user's consent or input keeps the page open and sets one of two flags
 * for the following Next: m_bPasswordPrompt makes it apply the typed password before checking
 * again, m_bOfferDhcp makes it switch the PC to automatic addressing instead of checking.
 */
#include "pages/connectivity_page.h"

#include "app/keep_password.h"

#include <QLineEdit>

#include "app/controls/image_button.h"
#include "app/controls/static_text.h"
#include "app/keep_password.h"
#include "app/psh_main.h"
#include "app/text.h"
#include "platform/language_module.h"
#include "router/discovery.h"
#include "router/settings.h"
#include "setup/connectivity.h"

namespace qarvel {
namespace {

using C = CPspConnectivity;

// Texts of this page (what the check says is in setup/connectivity.h).
enum : uint32_t { kTitle = 40002, kSubTitle = 40003, kPasswordCaption = 40011 };

constexpr int kPictureBitmap = 4033;

constexpr ControlSpec kTemplate[] = {
    {C::kPicture, ControlKind::ImageButton, 80, 4, 157, 41},
    {C::kOldPicture, ControlKind::Static, 21, 4, 40, 40, "", true},
    // Room for the longest failure (a switch that could not put the addresses back).
    {C::kStatus, ControlKind::StaticText, 21, 50, 275, 70},
    {C::kPasswordLabel, ControlKind::StaticText, 21, 126, 110, 10, "", true},
    {C::kPassword, ControlKind::Edit, 136, 124, 120, 12, "", true, C::kPasswordLabel},
    {C::kUnused, ControlKind::PushButton, 262, 123, 40, 14, "", true},
};

// Its enable part also goes to each EndBusy, so a finished check or switch returns to the state
// the page was activated with.
constexpr PageActivation kActivation = InteriorActivation(20);

// Counted in bytes after the conversion, not in characters: a two-byte character lying across
// bytes 1023 and 1024 is dropped whole, which leaves 1022.
constexpr std::size_t kTypedPasswordMax = 1023;

// The typed text in the locale's encoding, cut without splitting a character.
std::string TypedText(const QLineEdit* field) {
    std::string text = LocalText(field->text());
    text.resize(Utf8CutLength(text, kTypedPasswordMax));
    return text;
}

}  // namespace

CPspConnectivity::CPspConnectivity() : CPspEx(4006, kTemplate) {
    SetHeaderTexts(kTitle, kSubTitle);
}

void CPspConnectivity::OnInitDialog() {
    UseStatusControl(kStatus);
    auto* field = Control<QLineEdit>(kPassword);
    field->setEchoMode(QLineEdit::Password);
    Control<CStaticText>(kPasswordLabel)->SetRightAligned();
    auto* picture = Control<CImageButton>(kPicture);
    picture->MakePicture();
}

bool CPspConnectivity::OnSetActive() {
    BeginActivation(kActivation);
    ShowResult(kConnectivityReady);
    auto* picture = Control<CImageButton>(kPicture);
    picture->SetBitmaps(kPictureBitmap, QColor(255, 255, 255));
    picture->show();
    Control<CStaticText>(kPasswordLabel)->hide();
    Control<QLineEdit>(kPassword)->hide();
    Control<QWidget>(kUnused)->hide();
    // A prompt or an offer left from an earlier visit must not change what the first Next does.
    m_bBusy = m_bPasswordPrompt = m_bOfferDhcp = false;
    return CPspEx::OnSetActive();
}

void CPspConnectivity::ShowPasswordPrompt(const RouterProblem& problem) {
    ShowText(TextWithProblem(kLoginRefused, problem));
    auto* label = Control<CStaticText>(kPasswordLabel);
    label->setText(Text(kPasswordCaption) + ":");
    label->show();
    auto* field = Control<QLineEdit>(kPassword);
    // The refused password goes, so the next attempt starts from an empty field.
    field->clear();
    field->show();
    field->setFocus();
    repaint();
}

bool CPspConnectivity::RunConnectivityCheck() {
    // Both flags describe the latest check only. One outcome sets at most one of them, so a prompt
    // and an offer are never pending together.
    m_bPasswordPrompt = m_bOfferDhcp = false;
    BeginBusy();
    const ConnectivityResult result =
        CheckConnectivity(g_settings, TypedText(Control<QLineEdit>(kPassword)), Hooks());
    if (result.outcome == ConnectivityOutcome::AskPassword) {
        m_bPasswordPrompt = true;
        ShowPasswordPrompt(result.problem);
    } else if (result.text) {
        ShowText(TextWithProblem(result.text, result.problem));
    }
    m_bOfferDhcp = result.outcome == ConnectivityOutcome::OfferDhcp;
    EndBusy(kActivation.enable);
    return result.outcome == ConnectivityOutcome::Passed;
}

// The callback holds a bare this, so the hooks must not outlive the page; both callers hand them
// straight to the call that uses them.
ConnectivityHooks CPspConnectivity::Hooks() {
    return PcConnectivity([this](uint32_t text) { ShowStep(text); });
}

PageStep CPspConnectivity::OnWizardNext() {
    Control<CStaticText>(kPasswordLabel)->hide();
    auto* field = Control<QLineEdit>(kPassword);
    field->hide();

    // Remembered here because RunConnectivityCheck clears m_bPasswordPrompt, and the offer to keep
    // the password comes only after the check has passed.
    const bool typed = m_bPasswordPrompt;
    if (m_bPasswordPrompt) {
        const QString trimmed = field->text().trimmed();
        // Written back so that later reads of the field, by the check and by the offer to keep the
        // password, get the same trimmed text that is applied here.
        field->setText(trimmed);
        repaint();
        ApplyTypedPassword(g_settings, TypedText(field), g_settings.routerNeedsAuth);
    }
    // Pressing Next again accepts the offer. A successful switch leaves without another check;
    // after a failed one the flag stays set, so a further Next tries the switch again.
    if (m_bOfferDhcp) {
        repaint();
        // The switch and the address wait keep the window alive for up to half a minute:
        // no second Next and no Cancel meanwhile.
        BeginBusy();
        const ConnectivityResult switched = SwitchToAutomaticAddressing(g_settings, Hooks());
        EndBusy(kActivation.enable);
        if (switched.outcome != ConnectivityOutcome::Passed) {
            ShowText(TextWith(switched.text, switched.arguments));
            return kStay;
        }
        return LeaveWith();
    }
    if (!RunConnectivityCheck()) return kStay;
    if (typed) OfferToKeepRouterPassword(g_settings.routerAddress.str(), TypedText(field));
    return LeaveWith();
}

// Leaves whatever the state: a pending prompt or offer needs no clearing here, as OnSetActive does
// that on return.
PageStep CPspConnectivity::OnWizardBack() {
    return LeaveWith();
}

// Pairs each text number with its finished wording. A router failure appears once for every
// problem line it can carry, so the same number may occur several times.
std::vector<StatusText> CPspConnectivity::StatusTexts() const {
    std::vector<StatusText> texts;
    for (const uint32_t text : {kConnectivityReady, kOfferDhcp, kNoDhcpServer, kNoPcAddress, kNoNetworkPermission})
        texts.push_back({text, Text(text)});
    // The router step's failures with the line that says why.
    for (const uint32_t failure : {kRouterNotFound, kLoginRefused, kRouterWebBroken})
        for (QString& text : TextWithEveryProblem(failure)) texts.push_back({failure, std::move(text)});
    // The addresses the adapter had and has, where a switch could not put them back.
    for (const uint32_t failure : {kSwitchRefused, kSwitchNoLease, kSwitchNoNetworkManager, kSwitchNotAuthorised,
                                   kSwitchProfileUnchangeable, kSwitchStopped, kSwitchNotPutBack,
                                   kSwitchNetworkManagerStopped})
        texts.push_back({failure, TextWith(failure, {"192.168.100.120/24, 10.20.30.40/8", "169.254.201.17/16"})});
    return texts;
}

}  // namespace qarvel
