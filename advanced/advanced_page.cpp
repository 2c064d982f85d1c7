/*
 * Checks the chain from the PC over the router to the Internet and shows it as three buttons, two
 * coloured lines and a status text. OnSetActive starts a short timer, whose OnTimer calls
 * RefreshChain; the Refresh button calls it directly. RefreshChain runs CheckChain, hands its
 * verdict to Diagnose and stores the outcome in the m_b flags and m_routerWeb. paintEvent reads
 * those flags for the line colours, and the click handlers read them to decide whether to open
 * anything. m_bBusy keeps one check from starting inside another.
 */
#include "advanced/advanced_page.h"

#include <QPainter>

#include "advanced/conn_test_dlg.h"
#include "advanced/history_dlg.h"
#include "advanced/ip_info_dlg.h"
#include "app/access_keys.h"
#include "app/controls/image_button.h"
#include "app/controls/static_text.h"
#include "app/finish_page.h"
#include "app/keep_password.h"
#include "app/msg_dlg.h"
#include "app/psh_main.h"
#include "app/text.h"
#include "app/tone.h"
#include "setup/address_kind.h"
#include "setup/history_store.h"
#include "setup/router_problem.h"
#include "pcnet/adapter_inventory.h"
#include "pcnet/net_probe.h"
#include "pcnet/ping.h"
#include "pcnet/privileges.h"
#include "router/settings.h"

namespace qarvel {
namespace {

using C = CPspAdvanced;

// Texts of this page (the chain's own are in router/chain_check.h).
enum : uint32_t {
    kTitle = 160002,
    kSubTitle = 160003,
    kTopMessage = 160004,
    kPcCaption = 160017,
    kRouterCaption = 160019,
    kWanCaption = 160020,
    kRefreshCaption = 160021,
    kHistoryCaption = 160030,
    kPasswordCaption = 320002,
    kPasswordMessage = 320003,
    kOkCaption = 10015,
    kCancelCaption = 10014,
    // What a router of another make told over UPnP, in the words qarvel-cli's status uses.
    kInternetLinkCaption = 920075,
    kLinkUpCaption = 920076,
    kLinkDownCaption = 920077,
    kWanAddressCaption = 920079,
};

// The address note (104 to 142) and the fix (112 to 142) cover the same area, so at most one of
// them may be visible. RefreshChain hides both first and then shows one or neither.
constexpr ControlSpec kTemplate[] = {
    {C::kMessage, ControlKind::StaticText, 5, 5, 310, 20},
    {C::kPc, ControlKind::ImageButton, 6, 28, 40, 52},
    {C::kRouter, ControlKind::ImageButton, 118, 28, 40, 52},
    {C::kWan, ControlKind::ImageButton, 230, 28, 40, 52},
    {C::kStatusLine, ControlKind::StaticText, 5, 84, 305, 28},
    // Shown only after the WAN address was read, when the status line holds one short line.
    {C::kAddressNote, ControlKind::StaticText, 5, 104, 240, 38, "", true},
    // Shown instead of the address note where the diagnosis found a cause.
    {C::kFix, ControlKind::StaticText, 5, 112, 240, 30, "", true},
    {C::kRefresh, ControlKind::ImageButton, 250, 114, 60, 14},
    {C::kHistory, ControlKind::ImageButton, 250, 128, 60, 14},
};

constexpr PageActivation kActivation = {.enable = {.back = true, .cancel = true},
                                        .show = {.back = true, .next = true, .cancel = true},
                                        .helpShown = true,
                                        .helpEnabled = true,
                                        .pageType = 11};

// The three links' buttons: bitmap and caption.
struct ChainButton {
    int control;
    int bitmap;
    uint32_t caption;
};
constexpr ChainButton kChainButtons[] = {
    {C::kPc, 4030, kPcCaption}, {C::kRouter, 4031, kRouterCaption}, {C::kWan, 4032, kWanCaption}};

// The delay lets OnSetActive return and the page appear before RefreshChain, which does the whole
// check before it returns. The same delay spaces the retries while an earlier check is still
// running.
constexpr int kFirstCheckMs = 300;

// The two lines between the buttons, at 96 dots per inch.
struct Line {
    int x1, x2;
};
constexpr Line kLines[] = {{80, 205}, {275, 400}};
constexpr int kLineY = 90;
constexpr int kLineWidth = 2;

const QColor kLineGood(0, 255, 100), kLineBroken(255, 0, 0);

// The password box; the typed text comes back in the locale's encoding.
bool AskRouterPassword(std::string& typed) {
    CInputDlg box(Text(kPasswordCaption), Text(kPasswordMessage), kIconInformation | kButtonsOkCancel, Caption(kOkCaption),
                  Caption(kCancelCaption), {});
    box.SetPassword(true);
    // Any answer but OK leaves typed as it was. The box hands its text over in the global
    // g_szInputText, so it is copied here at once, before another input box can overwrite it.
    if (box.DoModal() != kIdOk) return false;
    typed = g_szInputText;
    return true;
}

// A router of another make: that it is one, and what UPnP told of its Internet link.
QString OtherRouterTip(const OtherRouter& other) {
    QString tip = TextWith(CauseRowOf(Cause::OtherMake).text, {other.address});
    // The two lines below are added only when UPnP answered and gave the value, so a router that
    // told nothing gets the first sentence alone.
    if (other.upnp && !other.wan.status.empty())
        tip += "\n" + Text(kInternetLinkCaption) + ": " +
               Text(other.wan.Connected() ? kLinkUpCaption : kLinkDownCaption);
    if (other.upnp && !other.wan.externalAddress.empty())
        tip += "\n" + Text(kWanAddressCaption) + ": " + QString::fromStdString(other.wan.externalAddress);
    return tip;
}

}  // namespace

CPspAdvanced::CPspAdvanced() : CPspEx(4021, kTemplate) {
    SetHeaderTexts(kTitle, kSubTitle);
    // One start gives one check. Starting the timer again while it is pending restarts the wait
    // instead of adding a second check.
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &CPspAdvanced::OnTimer);
}

void CPspAdvanced::OnInitDialog() {
    for (const auto& chain : kChainButtons) {
        auto* button = Control<CImageButton>(chain.control);
        button->SetBitmaps(chain.bitmap, QColor(255, 255, 255));
        button->SetAlign(CImageButton::kImageAbove);
        button->SetColor(CImageButton::kTextHover, ToneColour(Tone::Accent, palette()));
        button->SetBtnCursor(kCursorHand);
        // A caption, not the start of a sentence: "Computer", not "Computer: ".
        QString caption = Text(chain.caption).trimmed();
        // Both the ASCII colon and the full-width one (U+FF1A) of East Asian texts are cut. It
        // works because trimmed() has already taken off any blank after the colon.
        if (caption.endsWith(':') || caption.endsWith(QChar(0xFF1A))) caption.chop(1);
        button->setText(WithAccessKey(caption, AccessKeyOf(chain.caption)));
        button->SetTooltipText({}, true);
    }
    auto* refresh = Control<CImageButton>(kRefresh);
    refresh->setText(Caption(kRefreshCaption));
    connect(Control<CImageButton>(kPc), &CImageButton::clicked, this, &CPspAdvanced::OnPc);
    connect(Control<CImageButton>(kRouter), &CImageButton::clicked, this, &CPspAdvanced::OnRouter);
    connect(Control<CImageButton>(kWan), &CImageButton::clicked, this, &CPspAdvanced::OnWan);
    connect(refresh, &CImageButton::clicked, this, &CPspAdvanced::RefreshChain);
    auto* history = Control<CImageButton>(kHistory);
    history->setText(Caption(kHistoryCaption));
    connect(history, &CImageButton::clicked, this, &CPspAdvanced::OnHistory);
}

bool CPspAdvanced::OnSetActive() {
    BeginActivation(kActivation);
    Control<CStaticText>(kMessage)->setText(Text(kTopMessage));
    Control<CStaticText>(kStatusLine)->setText({});
    Control<CStaticText>(kAddressNote)->hide();
    Control<CStaticText>(kFix)->hide();
    // A check that still runs (the user went back and came here again meanwhile) keeps the
    // page busy and its login; this visit's check waits for it (RefreshChain).
    if (!m_bBusy) m_login = {};
    m_timer.start(kFirstCheckMs);
    // The buttons stay disabled until a RefreshChain runs to its end, so no click can act on the
    // flags of an earlier visit.
    EnableControls(false);
    return CPspEx::OnSetActive();
}

void CPspAdvanced::OnTimer() {
    // The first check is for the page the user sees; one left within 300 ms needs none.
    if (m_pSheet && m_pSheet->GetActivePage() != this) return;
    RefreshChain();
}

void CPspAdvanced::EnableControls(bool on) {
    // History is left out on purpose of the list: it reads what is stored on disk and needs no
    // result of the check.
    for (int id : {kPc, kRouter, kWan, kRefresh}) Control<QWidget>(id)->setEnabled(on);
}

void CPspAdvanced::SetTooltip(int button, uint32_t textId) {
    Control<CImageButton>(button)->SetTooltipText(textId ? Text(textId) : QString(), true);
}

void CPspAdvanced::RefreshChain() {
    // A check started by hand replaces the one the timer still had pending; otherwise a second
    // would follow right after it.
    m_timer.stop();
    // Back stays usable during a check; coming back starts another only once this one ends.
    if (m_bBusy) {
        m_timer.start(kFirstCheckMs);
        return;
    }
    m_bBusy = true;
    m_bPcOk = m_bRouterOk = m_bRouterReached = m_bInternetOk = false;
    // Painted at once: update() would only queue the paint for the event loop, and the check
    // starts before control gets back there.
    repaint();
    EnableControls(false);
    // A freshly made verdict carries the tips to show while nothing is known yet.
    const ChainVerdict checking;
    SetTooltip(kPc, 0);
    SetTooltip(kRouter, checking.routerTip);
    SetTooltip(kWan, checking.wanTip);
    Control<CStaticText>(kStatusLine)->setText({});
    Control<CStaticText>(kAddressNote)->hide();
    Control<CStaticText>(kFix)->hide();

    // Keeps the password beyond the hook's call, so that it can be offered for keeping once the
    // login is known to have worked. It stays empty when the user was not asked or cancelled; a
    // later prompt overwrites an earlier one.
    std::string typedPassword;
    const ChainHooks hooks = {
        .readPcAddress = [](PcAddressReading& pc) { return ReadPcAddress(pc, 1); },
        .ping = Ping,
        .askPassword =
            [this, &typedPassword](std::string& typed) {
                const bool given = AskRouterPassword(typed);
                repaint();
                if (given) typedPassword = typed;
                return given;
            },
        .search = PcRouterSearch(),
    };
    // m_login outlives this call, so a Refresh within the same visit goes on with the login memory
    // of the check before; OnSetActive empties it for the next visit.
    const ChainVerdict verdict = CheckChain(g_settings, m_login, hooks);
    // Offered only after routerOk, so a password that the router refused is not proposed for
    // keeping.
    if (verdict.routerOk) OfferToKeepRouterPassword(g_settings.routerAddress.str(), typedPassword);
    const Diagnosis diagnosis = Diagnose(g_settings, verdict, PcDiagnosis({}, Ping));
    const OtherRouter& other = diagnosis.other;
    m_bPcOk = verdict.pcOk;
    // A router of another make answers too, though only its own web page can set it up.
    m_bRouterOk = verdict.routerOk || other.present;
    // A router that refuses the login (or answers with an error) is reached all the same.
    m_bRouterReached = m_bRouterOk || verdict.message == kChainLoginRefused;
    m_routerWeb = other.present ? other.address : g_settings.routerAddress.str();
    m_bInternetOk = verdict.internetOk;
    // An Internet link that was not checked has no value and counts as not working. A break at a
    // link before kLinkWan does not turn this false: the second line can be green while something
    // nearer the PC is broken.
    m_bBeyondOk = diagnosis.links[kLinkInternet].works.value_or(false) &&
                  !(diagnosis.broken && *diagnosis.broken >= kLinkWan);
    SetTooltip(kPc, verdict.pcTip);
    Control<CImageButton>(kRouter)->SetTooltipText(
        other.present ? OtherRouterTip(other) : TextWithProblem(verdict.routerTip, verdict.problem),
        true);
    if (other.present)
        SetTooltip(kWan, m_bBeyondOk ? kChainInternetAnswers : kChainInternetSilent);
    else
        SetTooltip(kWan, verdict.wanTip);

    // The cursors follow the flags that OnRouter and OnWan test, so the hand appears where a click
    // can do something.
    Control<CImageButton>(kRouter)->SetBtnCursor(m_bRouterOk ? kCursorHand : kCursorNo);
    Control<CImageButton>(kWan)->SetBtnCursor(m_bInternetOk ? kCursorHand : kCursorNo);
    // A cause with its remedy takes the place of both the plain status and the address note. Only
    // without one do the check's own message and the note on the WAN address appear.
    if (!ShowCause(diagnosis)) {
        UpdateStatusLine(m_bInternetOk || (other.present && m_bBeyondOk), verdict.message);
        ShowAddressNote(other.present ? other.wan.externalAddress : verdict.wan.address.str());
    }
    m_bBusy = false;
    repaint();
    EnableControls(true);
    // Must come after EnableControls(true): disabling took the focus from Refresh, and a disabled
    // widget cannot hold it.
    Control<QWidget>(kRefresh)->setFocus();
}

bool CPspAdvanced::ShowCause(const Diagnosis& diagnosis) {
    const CauseRow& cause = CauseRowOf(diagnosis.cause);
    // A second translation of addresses is the address note's to tell.
    if (!cause.text || !cause.fix) return false;
    auto* line = Control<CStaticText>(kStatusLine);
    // A cause can be worth telling though no link is broken; it is then shown in the plain colour
    // instead of the bad one.
    line->SetTextColor(ToneColour(diagnosis.broken ? Tone::Bad : Tone::Plain, palette()));
    QString said = TextWith(cause.text, diagnosis.arguments);
    // The router's own problem is added only when the break is at the login or before it. For a
    // break further out it would not explain what the user sees.
    if (const uint32_t detail = RouterProblemText(diagnosis.verdict.problem);
        detail && diagnosis.broken && *diagnosis.broken <= kLinkLogin)
        said += " " + Text(detail).replace(
                          "%1", QString::fromStdString(RouterProblemArgument(diagnosis.verdict.problem)));
    line->setText(said);
    auto* fix = Control<CStaticText>(kFix);
    // Filled in two steps: the diagnosis's arguments go into the remedy first, and the finished
    // remedy then becomes the argument of the kWhatToDo sentence.
    fix->setText(TextWith(kWhatToDo, {TextWith(cause.fix, diagnosis.arguments).toStdString()}));
    fix->show();
    return true;
}

void CPspAdvanced::ShowAddressNote(const std::string& wanAddress) {
    auto* note = Control<CStaticText>(kAddressNote);
    const uint32_t text = AddressKindText(KindOfWanAddress(wanAddress));
    // A text id of 0 means that this kind of address calls for no remark; the note is then emptied
    // and hidden.
    note->setText(text ? Text(text).replace("%1", QString::fromStdString(wanAddress)) : QString());
    note->setVisible(text != 0);
}

void CPspAdvanced::UpdateStatusLine(bool result, uint32_t messageId) {
    auto* line = Control<CStaticText>(kStatusLine);
    if (result) {
        line->SetTextColor(ToneColour(Tone::Good, palette()));
        line->setText(Text(kChainInternetAnswers));
        return;
    }
    line->SetTextColor(ToneColour(Tone::Bad, palette()));
    const QString message = messageId ? Text(messageId) : QString();
    // Reads the flags, so RefreshChain must set them before it calls this. A fault of the PC gets
    // the PC's caption in front; one further along shows the message alone, which is empty for id
    // 0.
    if (!m_bPcOk)
        line->setText(Text(kPcCaption) + message);
    else if (!m_bRouterOk || !m_bInternetOk)
        line->setText(message);
}

QColor CPspAdvanced::LineColor(int line) const {
    return (line == 0 ? m_bRouterReached : m_bBeyondOk) ? kLineGood : kLineBroken;
}

void CPspAdvanced::paintEvent(QPaintEvent* event) {
    CPspEx::paintEvent(event);
    QPainter painter(this);
    // The line coordinates are for 96 dots per inch. At 120 the scale is 1.25, so the first line
    // runs from x 100 to 256.25 at y 112.5.
    const double scale = logicalDpiX() / 96.0;
    for (int i = 0; i < 2; ++i) {
        painter.setPen(QPen(LineColor(i), kLineWidth * scale));
        painter.drawLine(QPointF(kLines[i].x1 * scale, kLineY * scale),
                         QPointF(kLines[i].x2 * scale, kLineY * scale));
    }
}

void CPspAdvanced::OnPc() {
    CIpInfoDlg dialog(this);
    dialog.exec();
}

void CPspAdvanced::OnRouter() {
    // m_routerWeb comes from the last check and is this model's address or, where one was found,
    // that of the other make's router.
    if (m_bRouterOk && !m_routerWeb.empty())
        OpenWebAddress("http://" + QString::fromLocal8Bit(m_routerWeb.c_str()));
}

void CPspAdvanced::OnWan() {
    if (!m_bInternetOk) return;
    CConnTestDlg dialog(this);
    dialog.exec();
}

void CPspAdvanced::OnHistory() {
    CHistoryDlg dialog(HistoryFolder(), this);
    dialog.exec();
}

}  // namespace qarvel
