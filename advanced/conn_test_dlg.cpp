#include "advanced/conn_test_dlg.h"

#include <QGroupBox>
#include <QPushButton>
#include <QTextDocument>

#include "app/access_keys.h"
#include "app/artwork.h"
#include "app/controls/ht_rich_edit_ctrl.h"
#include "app/page_template.h"
#include "app/text.h"
#include "app/tone.h"
#include "pcnet/ping.h"
#include "setup/connection_test.h"
#include "router/defaults.h"
#include "router/settings.h"

namespace qarvel {
namespace {

using C = CConnTestDlg;

// Texts of this dialog (the report's own are in router/connection_test.h).
enum : uint32_t {
    kTitle = 180002,
    kGroupCaption = 180003,
    kRefreshCaption = 180012,
    kCloseCaption = 190008,
};

constexpr ControlSpec kTemplate[] = {
    {C::kGroup, ControlKind::GroupBox, 4, 3, 136, 100},
    {C::kRefresh, ControlKind::PushButton, 26, 108, 55, 14},
    {C::kClose, ControlKind::PushButton, 85, 108, 55, 14},
};
constexpr int kWidth = 144, kHeight = 127;

// The report sits at fixed pixels of the dialog, inside the group box; it is the group box's
// child, so that a screen reader reads the group's caption as the report's label.
const QRect kReportRect(QPoint(15, 20), QPoint(225, 170) - QPoint(1, 1));
constexpr int kFirstTestMs = 300;


}  // namespace

CConnTestDlg::CConnTestDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint) {
    setFont(WizardFont());
    setWindowIcon(LoadIconById(101));
    BuildControls(this, kTemplate);
    setFixedSize(DialogUnits(font()).Size(kWidth, kHeight));

    auto* group = FindControl<QGroupBox>(this, kGroup);
    // Inside the group's frame, whatever the font makes of the group's dialog units.
    m_report = CHTRichEditCtrl::CreateReport(
        group, kReport,
        kReportRect.translated(-group->pos()).intersected(group->rect().adjusted(2, 0, -2, -2)));

    setWindowTitle(Text(kTitle));
    group->setTitle(Text(kGroupCaption));
    m_report->setAccessibleName(Text(kGroupCaption));
    auto* refresh = FindControl<QPushButton>(this, kRefresh);
    refresh->setText(Caption(kRefreshCaption));
    connect(refresh, &QPushButton::clicked, this, &CConnTestDlg::OnRefresh);
    auto* close = FindControl<QPushButton>(this, kClose);
    close->setText(Caption(kCloseCaption));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &CConnTestDlg::OnRefresh);
    m_timer.start(kFirstTestMs);
}

void CConnTestDlg::OnRefresh() {
    m_timer.stop();
    if (m_testing) return;
    m_testing = true;
    m_report->clear();
    m_report->repaint();
    auto* refresh = FindControl<QPushButton>(this, kRefresh);
    // Only Refresh waits (closing the window ends it once the test is over): the report stays
    // enabled, its words in their own colours, not the greyed ones of a disabled window.
    refresh->setEnabled(false);

    // The report's colours stand on its own background, a text box's.
    const auto ReportColour = [this](Tone tone) {
        return ToneColour(tone, m_report->palette(), QPalette::Base);
    };
    const ReportHooks hooks = {
        .append =
            [this, ReportColour](uint32_t textId, ReportTone tone) {
                if (tone == ReportTone::Label) {
                    // A step's label on a line of its own, a blank line after the one before.
                    const QString gap = m_report->TextLength() > 0 ? "\n\n" : "";
                    m_report->AppendText(gap + Text(textId) + ": ", ReportColour(Tone::Plain));
                } else {
                    m_report->AppendText(
                        Text(textId),
                        ReportColour(tone == ReportTone::Good ? Tone::Good : Tone::Bad));
                }
                m_report->repaint();
            },
        .ping = Ping,
    };
    RunConnectionTest(g_settings, GetRouterDefaults().webHost, hooks);

    refresh->setEnabled(true);
    refresh->setFocus();
    m_testing = false;
}

}  // namespace qarvel
