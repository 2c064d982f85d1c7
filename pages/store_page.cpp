#include "pages/store_page.h"

#include <QPushButton>
#include <QScrollBar>
#include <QTextDocument>

#include "app/access_keys.h"
#include "app/controls/ht_rich_edit_ctrl.h"
#include "app/controls/static_text.h"
#include "app/page_template.h"
#include "app/msg_dlg.h"
#include "app/psh_main.h"
#include "app/text.h"
#include "router/settings.h"
#include "setup/setup_lock.h"
#include "setup/store_sequence.h"
#include "setup/wan_types.h"

namespace qarvel {
namespace {

using C = CPspStore;

// Texts of this page.
enum : uint32_t {
    kTitle = 130002,
    kSubTitle = 130018,
    kReady = 130003,
    kResettingCaption = 130007,
    kWirelessHeading = 50002,
    kWirelessKept = 50010,
    kSsidLabel = 50011,
    kChannelLabel = 50012,
    kSecurityLabel = 50013,
    kWanHeading = 90002,
    kDynamicHeading = 270002,
    kProductTitle = 10009,
};

constexpr ControlSpec kTemplate[] = {
    {C::kStatus, ControlKind::StaticText, 5, 5, 310, 64},
    {C::kResetting, ControlKind::PushButton, 238, 114, 77, 19},
    {C::kUnused, ControlKind::CheckBox, 17, 134, 294, 16, "", true},
};

// The summary sits at fixed pixels, not in dialog units.
const QRect kSummaryRect(QPoint(50, 50), QPoint(350, 220) - QPoint(1, 1));

constexpr PageActivation kActivation = InteriorActivation(40);

// The name of each security mode in the summary; WEP by its key size.
struct SecurityName {
    int32_t security;
    int32_t wepKeySize;  // only for WEP
    uint32_t text;
};
constexpr SecurityName kSecurityNames[] = {
    {kSecurityNone, 0, 50015},         {kSecurityWep, kWepKey64, 50017},
    {kSecurityWep, kWepKey128, 50018}, {kSecurityWpaPsk, 0, 50021},
    {kSecurityWpa2Psk, 0, 50022},      {kSecurityWpaMixed, 0, 50023},
};

QString SecurityNameOf(const WirelessSettings& wireless) {
    for (const auto& name : kSecurityNames)
        if (name.security == wireless.security &&
            (name.security != kSecurityWep || name.wepKeySize == wireless.wepKeySize))
            return Text(name.text);
    return {};
}

QString Local(const std::string& text) {
    return RecordText(text);
}

}  // namespace

CPspStore::CPspStore() : CPspEx(4016, kTemplate) {
    SetHeaderTexts(kTitle, kSubTitle);
}

void CPspStore::OnInitDialog() {
    UseStatusControl(kStatus);
    Control<QWidget>(kUnused)->setEnabled(false);
    connect(Control<QPushButton>(kResetting), &QPushButton::clicked, this, &CPspStore::OnResetting);

    m_summary = CHTRichEditCtrl::CreateReport(this, kSummary, kSummaryRect);
    m_summary->setLineWrapMode(QTextEdit::NoWrap);
    // A line longer than the box (a long name) brings the scroll bar; others need none.
    m_summary->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_summary->show();
    // The text above the summary introduces it; a screen reader names the summary by it.
    Control<CStaticText>(kStatus)->setBuddy(m_summary);
}

bool CPspStore::OnSetActive() {
    BeginActivation(kActivation);
    ShowResult(kReady);
    auto* resetting = Control<QPushButton>(kResetting);
    resetting->setText(Caption(kResettingCaption));
    resetting->show();
    BuildSummary();
    m_summary->show();
    repaint();
    m_bBusy = false;
    return CPspEx::OnSetActive();
}

void CPspStore::BuildSummary() {
    m_summary->clear();
    // The colours of the box's own palette, like its background: blue and black in a light
    // theme, readable in a dark one.
    const QColor headingColour = m_summary->palette().color(QPalette::Link);
    const QColor valueColour = m_summary->palette().color(QPalette::Text);
    const auto line = [&](uint32_t label, const QString& value) {
        m_summary->AppendText("\n" + Text(label) + ": ", valueColour);
        m_summary->AppendText(value, valueColour);
    };
    const WizardSettings& s = g_settings;
    m_summary->AppendText(Text(kWirelessHeading), headingColour);
    if (s.storeWireless) {
        line(kSsidLabel, Local(s.wireless.ssid.str()));
        line(kChannelLabel, Local(s.wireless.channel.str()));
        line(kSecurityLabel, SecurityNameOf(s.wireless));
    } else {
        m_summary->AppendText("\n" + Text(kWirelessKept), valueColour);
    }

    if (s.storeWan) {
        m_summary->AppendText("\n\n", headingColour);
        m_summary->AppendText(Text(kWanHeading) + "  ", headingColour);
        // Each settings page's subtitle names its type; its fields are the summary's lines.
        const WanTypeRow* type = WanTypeOf(s.wanType);
        if (s.wanType == kWanDynamic) {
            m_summary->AppendText("(" + Text(kDynamicHeading) + ")", headingColour);
        } else if (type && !type->fields.empty()) {
            m_summary->AppendText("(" + Text(type->texts.subTitle) + ")", headingColour);
            for (const WanField& field : type->fields) {
                const QString value = Local(field.get(s));
                line(field.caption, field.secret ? QString(value.size(), '*') : value);
            }
        }
    }
    m_summary->verticalScrollBar()->setValue(0);
}

bool CPspStore::TakeSetupLock(SetupLock& lock) {
    LockHolder holder;
    std::string why;
    switch (lock.Take(g_settings.routerAddress.str(), holder, why)) {
        case SetupLock::Result::Taken: break;
        case SetupLock::Result::Busy:
            ShowMessage(Text(kProductTitle),
                        TextWith(kSetupBusy, {holder.program.empty() ? "?" : holder.program,
                                              std::to_string(holder.pid),
                                              holder.user.empty() ? "?" : holder.user}),
                        kIconWarning);
            return false;
        case SetupLock::Result::Unavailable:
            ShowMessage(Text(kProductTitle), TextWith(kLockUnavailable, {why}), kIconStop);
            return false;
        case SetupLock::Result::NotOurs:
            ShowMessage(Text(kProductTitle),
                        TextWith(kLockNotOurs, {lock.BlockedPath(), lock.BlockedOwner()}), kIconStop);
            return false;
    }
    return true;
}

bool CPspStore::StoreSettings() {
    ReadBack readBack;
    const uint32_t result = RunSequence(
        [&](const SequenceHooks& hooks) {
            return RunStoreSequence(g_settings, hooks, kRebootWaitMs, &readBack);
        },
        kActivation.enable);
    if (result != kSequencePassed) ShowText(StoreFailureText(result, readBack));
    // Stored with the link down: the WAN test tells why, and lets the user finish without it.
    return StoreGoesOnToTest(result, readBack);
}

PageStep CPspStore::OnWizardNext() {
    // One setup of this router at a time, whichever program or user runs the other one; held
    // until the read-back ends.
    SetupLock lock;
    if (!TakeSetupLock(lock)) return kStay;
    Control<QPushButton>(kResetting)->hide();
    m_summary->hide();
    repaint();
    return StoreSettings() ? LeaveWith() : kStay;
}

PageStep CPspStore::OnWizardBack() {
    return LeaveWith();
}

void CPspStore::OnResetting() {
    Choose(PageOutcome::ReSetting);
}

std::vector<StatusText> CPspStore::StatusTexts() const {
    std::vector<StatusText> texts = {{kReady, Text(kReady)},
                                     {kStoreRebooting, QString("%1.....%2").arg(Text(kStoreRebooting)).arg(25)}};
    for (const uint32_t failure : {kStoreNoRouter, kStoreWriteFailed, kStoreNotConfirmed, kStoreNotApplied})
        texts.push_back({failure, Text(failure)});
    texts.push_back({kStoreRebootRefused, Text(kStoreRebootRefused) + "\n" + Text(kStoreNotApplied)});
    // A field of the longest label with values as long as the router keeps.
    const std::string longest(32, 'W');
    texts.push_back({kStoreNotHeld, TextWith(kStoreNotHeld, {Text(kSsidLabel).toStdString(), longest, longest})});
    const std::string fields = (Text(90006) + ", " + Text(90007) + ", " + Text(90008)).toStdString();
    texts.push_back({kStoreNotConfirmedLinkDown, TextWith(kStoreNotConfirmedLinkDown, {fields})});
    return texts;
}

}  // namespace qarvel
