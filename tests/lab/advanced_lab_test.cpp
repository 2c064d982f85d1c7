// The advanced mode in the lab: the chain check of the advanced page per scenario (the PC's
// address, the router found and logged in to, the Internet answering), its password box,
// its buttons, and the PC information and connection test dialogs.

#include <gtest/gtest.h>

#include <cstdlib>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <memory>

#include "advanced/advanced_page.h"
#include "advanced/conn_test_dlg.h"
#include "advanced/ip_info_dlg.h"
#include "app/controls/ht_rich_edit_ctrl.h"
#include "app/controls/image_button.h"
#include "app/controls/static_text.h"
#include "app/finish_page.h"
#include "app/msg_dlg.h"
#include "platform/keyring.h"
#include "setup/connection_test.h"
#include "router/settings.h"
#include "tests/support/chain_faults.h"
#include "tests/support/gui_test.h"
#include "tests/support/lab.h"
#include "tests/support/sim_process.h"

using namespace qarvel;
using C = CPspAdvanced;

namespace {

const QColor kGreenLine(0, 255, 100), kRedLine(255, 0, 0);
const QColor kGreenText(0, 120, 0), kRedText(200, 0, 0);

class Advanced : public test::GuiTest {
  protected:
    // The lab in that scenario, the page shown and its first check run.
    void Enter(const std::string& scenario) {
        ASSERT_TRUE(test::UseScenario(scenario)) << scenario;
        ResetSettings();
        m_opened.clear();
        SetOpenUrlHandler([this](const QString& url) { m_opened << url; });
        m_echoes = test::InetEchoRequests();
        m_sheet = OpenSheet();
        m_sheet->SetActivePage(m_sheet->Page(PageId::Advanced));
        m_page = m_sheet->PageAs<C>(PageId::Advanced);
        EXPECT_FALSE(m_page->Control<QWidget>(C::kRefresh)->isEnabled());
        ASSERT_TRUE(QTest::qWaitFor(
            [this] { return m_page->Control<QWidget>(C::kRefresh)->isEnabled(); }, 60000));
    }
    void TearDown() override {
        m_sheet.reset();
        SetOpenUrlHandler([](const QString&) {});
        GuiTest::TearDown();
    }
    QString Tip(int button) const { return m_page->Control<CImageButton>(button)->toolTip(); }
    CStaticText* StatusLine() const { return m_page->Control<CStaticText>(C::kStatusLine); }
    // Clicks a button; answers whether a modal dialog came up (it is closed again).
    bool OpensDialog(int button) {
        bool opened = false;
        QTimer::singleShot(500, [&] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                opened = true;
                modal->close();
            }
        });
        QTest::mouseClick(m_page->Control<CImageButton>(button), Qt::LeftButton);
        QTest::qWait(600);
        return opened;
    }

    std::unique_ptr<CPshMain> m_sheet;
    C* m_page = nullptr;
    QStringList m_opened;
    long m_echoes = 0;
};

}  // namespace

TEST_F(Advanced, ChainPerScenario) {
    struct Case {
        const char* scenario;
        std::vector<std::pair<int, std::string>> answers;  // the password box's
        bool pc, router, internet;
        QString status;
        uint32_t routerTip, wanTip;
        uint32_t pcTip = 160005;  // a usable address
        QString routerDetail = {};  // the line under the router's tip that says why
    } cases[] = {
        {"dhcp-open", {}, true, true, true, Text(160014), 160009, 160014},
        // Links the check did not reach say so, not that they are being checked.
        {"no-address", {}, false, false, false, Text(910100), 910022, 910022, 160006},
        {"fixed-other-subnet",
         {},
         false,
         false,
         false,
         TextWith(910101, {"10.0.0.10", "192.168.123.254", "10.0.0.1"}),
         910022,
         910022,
         160007},
        // Said once: no line under the refusal repeats it.
        {"login-cgi-custom", {{kIdOk, "wrong"}}, true, false, false, Text(910106), 160011, 910022},
        {"login-cgi-custom",
         {{kIdOk, "MyRouter1"}},
         true,
         true,
         true,
         Text(160014),
         160009,
         160014},
        // A cancelled box: no password to try, the login stays refused.
        {"login-cgi-custom", {{kIdCancel, ""}}, true, false, false, Text(910106), 160011, 910022},
        {"web-error", {{kIdCancel, ""}}, true, false, false,
         Text(910106) + " " + Text(910034).replace("%1", "500"), 160011, 910022, 160005,
         Text(910034).replace("%1", "500")},
        {"internet-silent", {}, true, true, false, TextWith(910112, {"168.95.1.1"}), 160013, 160015},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.scenario) + " " +
                     (c.answers.empty() ? "" : c.answers.front().second));
        modal_seam::Clear();
        for (const auto& [result, text] : c.answers) modal_seam::QueueAnswer(result, text);
        Enter(c.scenario);
        EXPECT_FALSE(modal_seam::HasAnswers());
        EXPECT_EQ(m_page->IsPcOk(), c.pc);
        EXPECT_EQ(m_page->IsRouterOk(), c.router);
        EXPECT_EQ(m_page->IsInternetOk(), c.internet);
        EXPECT_EQ(StatusLine()->text(), c.status);
        EXPECT_EQ(StatusLine()->TextColor(), c.internet ? kGreenText : kRedText);
        EXPECT_EQ(Tip(C::kPc), Text(c.pcTip));
        EXPECT_EQ(Tip(C::kRouter),
                  Text(c.routerTip) + (c.routerDetail.isEmpty() ? "" : "\n" + c.routerDetail));
        EXPECT_EQ(Tip(C::kWan), Text(c.wanTip));
        EXPECT_FALSE(m_page->Control<CImageButton>(C::kPc)->text().contains(':')) << "a caption, not a sentence";
        // The first line is the PC's way to the router: it holds where the router refuses the
        // login or answers with an error.
        EXPECT_EQ(m_page->LineColor(0), c.router || c.routerTip == 160011 ? kGreenLine : kRedLine);
        EXPECT_EQ(m_page->LineColor(1), c.internet ? kGreenLine : kRedLine);
        EXPECT_EQ(m_page->Control<CImageButton>(C::kRouter)->cursor().shape(),
                  c.router ? Qt::PointingHandCursor : Qt::ForbiddenCursor);
        EXPECT_TRUE(m_page->Control<QWidget>(C::kRefresh)->hasFocus());

        // The Router button opens the router's page only over a good login; the WAN button
        // the connection test only over a good Internet link.
        QTest::mouseClick(m_page->Control<CImageButton>(C::kRouter), Qt::LeftButton);
        EXPECT_EQ(m_opened, c.router ? QStringList({"http://192.168.123.254"}) : QStringList());
        EXPECT_EQ(OpensDialog(C::kWan), c.internet);
        if (std::string(c.scenario) == "internet-silent") {
            // Three pings to the silent address reach nobody; one more goes to 60.8.1.7, and the
            // diagnosis asks the provider's gateway and DNS server once each.
            EXPECT_EQ(test::InetEchoRequests() - m_echoes, 3);
        }
        m_sheet.reset();
    }
}

// The password typed into the box, once the router took it, is offered to the keyring; kept on
// Yes. Run by with_keyring.sh.
TEST_F(Advanced, ATypedPasswordThatWorkedIsOfferedToTheKeyring) {
    if (!std::getenv("QARVEL_TEST_KEYRING")) GTEST_SKIP() << "needs a keyring of the test's own";
    modal_seam::Clear();
    modal_seam::QueueAnswer(kIdOk, "MyRouter1");
    modal_seam::QueueAnswer(kIdYes);
    Enter("login-cgi-custom");
    EXPECT_FALSE(modal_seam::HasAnswers());
    ASSERT_EQ(modal_seam::Answered().size(), 2u);
    EXPECT_EQ(modal_seam::Answered()[1].text, TextWith(40017, {"192.168.123.254"}));
    std::string kept;
    EXPECT_EQ(LookUpRouterPassword("192.168.123.254", kept), KeyringResult::Ok);
    EXPECT_EQ(kept, "MyRouter1");
}

// Under the links the page says why the chain breaks (or what is worth knowing of one that
// works) and what to do; the same rows as qarvel-cli diagnose's.
TEST_F(Advanced, SaysTheCauseAndWhatToDo) {
    for (const test::ChainFault& fault : test::ChainFaults()) {
        SCOPED_TRACE(fault.scenario);
        modal_seam::Clear();
        // The password box, where one comes up: the factory password (refused where the router
        // has another).
        modal_seam::QueueAnswer(kIdOk, "qtrvw");
        Enter(fault.scenario);
        const CauseRow& cause = CauseRowOf(fault.cause);
        const auto* fix = m_page->Control<CStaticText>(C::kFix);
        if (cause.text && cause.fix) {
            EXPECT_TRUE(StatusLine()->text().startsWith(TextWith(cause.text, fault.arguments)))
                << StatusLine()->text().toStdString();
            EXPECT_FALSE(fix->isHidden());
            EXPECT_EQ(fix->text(),
                      TextWith(kWhatToDo, {TextWith(cause.fix, fault.arguments).toStdString()}));
        } else {
            // A chain that works, where a second translation of addresses is the note's to tell.
            EXPECT_EQ(StatusLine()->text(), Text(160014));
            EXPECT_TRUE(fix->isHidden());
        }
        // Another make's router says what UPnP told of it.
        if (std::string_view(fault.scenario) == "other-make")
            EXPECT_TRUE(Tip(C::kRouter).contains("61.60.10.2")) << Tip(C::kRouter).toStdString();
        // The second line is red wherever the chain breaks beyond the router, in words too.
        const bool beyond = fault.breaksAt && std::string_view(fault.breaksAt) != "pc" &&
                            std::string_view(fault.breaksAt) != "router" &&
                            std::string_view(fault.breaksAt) != "login";
        if (m_page->IsRouterOk()) EXPECT_EQ(m_page->LineColor(1), beyond ? kRedLine : kGreenLine);
        m_sheet.reset();
    }
    // A row whose router asked for no password leaves its answer unused.
    modal_seam::Clear();
}

// Under the status line the page says what a private or shared WAN address means; a public
// one needs no words.
TEST_F(Advanced, SaysWhatTheRoutersWanAddressMeans) {
    const struct {
        const char* scenario;
        QString note;
    } cases[] = {
        {"double-nat", Text(910050).replace("%1", "10.0.0.2")},
        {"cgnat", Text(910051).replace("%1", "100.72.14.9")},
        {"dhcp-open", {}},
    };
    for (const auto& c : cases) {
        Enter(c.scenario);
        EXPECT_TRUE(m_page->IsInternetOk()) << c.scenario;
        auto* note = m_page->Control<CStaticText>(C::kAddressNote);
        EXPECT_EQ(note->isVisible(), !c.note.isEmpty()) << c.scenario;
        EXPECT_EQ(note->text(), c.note) << c.scenario;
        m_sheet.reset();
    }
}

TEST_F(Advanced, RefreshKeepsTheLoginOfTheVisitAndCancelWaitsForTheCheck) {
    // A Basic-authentication router refuses the factory password: the box asks once per
    // visit, and what is typed there (here nothing) is the password.
    modal_seam::Clear();
    modal_seam::QueueAnswer(kIdOk, "");
    Enter("login-basic");
    ASSERT_TRUE(m_page->IsRouterOk());
    EXPECT_FALSE(modal_seam::HasAnswers());
    EXPECT_EQ(g_settings.loginUser.view(), "admin");
    EXPECT_EQ(g_settings.loginPassword.view(), "");

    // Refresh logs in with what worked, without asking; Cancel meanwhile is refused.
    modal_seam::QueueAnswer(kIdYes);
    bool visibleAfterCancel = false;
    QTimer::singleShot(150, [&] {
        EXPECT_TRUE(m_page->IsBusy());
        m_sheet->PressCancel();
        visibleAfterCancel = m_sheet->isVisible();
    });
    QTest::mouseClick(m_page->Control<CImageButton>(C::kRefresh), Qt::LeftButton);
    EXPECT_TRUE(visibleAfterCancel);
    EXPECT_TRUE(modal_seam::HasAnswers()) << "no question while checking";
    modal_seam::Clear();
    EXPECT_TRUE(m_page->IsRouterOk());

    // From now on the visit remembers the good login: a refresh logs in without checking
    // the login first. A new visit checks it again.
    const auto requestsOfACheck = [this] {
        const std::size_t before = test::LabRequestTargets().size();
        QTest::mouseClick(m_page->Control<CImageButton>(C::kRefresh), Qt::LeftButton);
        EXPECT_TRUE(m_page->IsRouterOk());
        return test::LabRequestTargets().size() - before;
    };
    const std::size_t remembered = requestsOfACheck();
    EXPECT_EQ(requestsOfACheck(), remembered);
    const std::size_t beforeVisit = test::LabRequestTargets().size();
    m_sheet->SetActivePage(m_sheet->Page(PageId::SetupType));
    m_sheet->SetActivePage(m_page);
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return m_page->Control<QWidget>(C::kRefresh)->isEnabled(); }, 60000));
    EXPECT_TRUE(m_page->IsRouterOk());
    EXPECT_GT(test::LabRequestTargets().size() - beforeVisit, remembered);
}

// Leaving and coming back while a check runs: the page stays busy (Cancel is refused, and no
// second check starts inside the first), and the visit's own check follows once it has ended.
TEST_F(Advanced, ReturningDuringACheckWaitsForIt) {
    modal_seam::Clear();
    Enter("dhcp-open");
    ASSERT_TRUE(m_page->IsRouterOk());
    modal_seam::QueueAnswer(kIdYes);  // would end the wizard, were the exit question asked
    bool busyAfterReturn = false, visibleAfterCancel = false;
    QTimer::singleShot(150, [&] {
        m_sheet->SetActivePage(m_sheet->Page(PageId::SetupType));
        m_sheet->SetActivePage(m_page);
        busyAfterReturn = m_page->IsBusy();
        m_sheet->PressCancel();
        visibleAfterCancel = m_sheet->isVisible();
    });
    QTest::mouseClick(m_page->Control<CImageButton>(C::kRefresh), Qt::LeftButton);
    EXPECT_TRUE(busyAfterReturn);
    EXPECT_TRUE(visibleAfterCancel);
    EXPECT_TRUE(modal_seam::HasAnswers()) << "no exit question while checking";
    modal_seam::Clear();
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return !m_page->IsBusy() && m_page->Control<QWidget>(C::kRefresh)->isEnabled(); },
        60000));
    EXPECT_TRUE(m_page->IsRouterOk());
}

TEST_F(Advanced, PcInformation) {
    struct Case {
        const char* scenario;
        uint32_t mode;
        QString addressHead, mask, gateway;
    } cases[] = {
        {"dhcp-open", 170004, "192.168.123.1", "255.255.255.0", "192.168.123.254"},
        {"fixed-same", 170005, "192.168.123.10", "255.255.255.0", "192.168.123.254"},
        {"no-address", 170005, "0.0.0.0", "0.0.0.0", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scenario);
        ASSERT_TRUE(test::UseScenario(c.scenario));
        CIpInfoDlg dialog;
        dialog.show();
        const auto edit = [&](int id) { return FindControl<QLineEdit>(&dialog, id)->text(); };
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !FindControl<CStaticText>(&dialog, CIpInfoDlg::kMode)->text().isEmpty(); },
            5000));
        EXPECT_EQ(FindControl<CStaticText>(&dialog, CIpInfoDlg::kMode)->text(), Text(c.mode));
        EXPECT_TRUE(edit(CIpInfoDlg::kAddress).startsWith(c.addressHead))
            << edit(CIpInfoDlg::kAddress).toStdString();
        EXPECT_EQ(edit(CIpInfoDlg::kMask), c.mask);
        EXPECT_EQ(edit(CIpInfoDlg::kGateway), c.gateway);
        // The lab's PC has one DNS server: the second stays empty.
        EXPECT_EQ(edit(CIpInfoDlg::kDns1), "192.0.2.1");
        EXPECT_EQ(edit(CIpInfoDlg::kDns2), "");
        for (int id : {CIpInfoDlg::kAddressLabel, CIpInfoDlg::kDns2Label})
            EXPECT_FALSE(FindControl<CStaticText>(&dialog, id)->text().isEmpty());
    }
}

namespace {

// The report as "colour:text" runs: G green, R red, K black.
QStringList ReportRuns(const CHTRichEditCtrl* report) {
    QStringList runs;
    const QTextDocument* document = report->document();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QColor c = it.fragment().charFormat().foreground().color();
            const QString tag = c == kGreenText ? "G:" : c == kRedText ? "R:" : "K:";
            runs << tag + it.fragment().text();
        }
    return runs;
}

}  // namespace

TEST_F(Advanced, ConnectionTestReport) {
    const QString gateway = Text(180004) + ": ", dns = Text(180005) + ": ",
                  web = Text(180006) + ": ";
    const QString good = "G:" + Text(180007);
    struct Case {
        const char* name;
        std::vector<std::string> sim;
        QStringList runs;
        int reads;
        long echoes;  // echo requests the lab's Internet answered or took in
    } cases[] = {
        {"unreadable", {"--set", "router.fault=500"}, {"R:" + Text(180009)}, 1, 0},
        {"WAN down", {"--set", "wan.link=down"}, {"R:" + Text(180011)}, 6, 2},
        {"only DNS 2 answers",
         {"--set", "wan.dns1=192.0.2.53"},
         {"K:" + gateway, good, "K:" + dns, good, "K:" + web, good},
         1,
         3},  // gateway, DNS 2 and the web host; DNS 1 is nobody's
    };
    ASSERT_TRUE(test::UseScenario("dhcp-open"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::SimProcess sim(c.sim);
        ASSERT_TRUE(sim.ok());
        ResetSettings();
        g_settings.routerAddress = "127.0.0.1";
        g_settings.routerPort = static_cast<uint16_t>(sim.httpPort());
        const long echoes = test::InetEchoRequests();
        CConnTestDlg dialog;
        dialog.show();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !dialog.IsTesting() && dialog.Report()->TextLength() > 0; }, 60000));
        EXPECT_EQ(ReportRuns(dialog.Report()), c.runs);
        EXPECT_EQ(static_cast<int>(sim.RequestTargets().size()), c.reads);
        EXPECT_EQ(test::InetEchoRequests() - echoes, c.echoes);
        EXPECT_TRUE(FindControl<QPushButton>(&dialog, CConnTestDlg::kRefresh)->isEnabled());
    }
}

// A web host that does not resolve is reported bad without a ping to it.
TEST_F(Advanced, UnresolvedWebHostIsBadWithoutAPing) {
    test::SimProcess sim;
    ASSERT_TRUE(sim.ok());
    WizardSettings settings;
    ResetSettings(settings);
    settings.routerAddress = "127.0.0.1";
    settings.routerPort = static_cast<uint16_t>(sim.httpPort());
    std::vector<std::string> pinged;
    std::vector<std::pair<uint32_t, ReportTone>> report;
    RunConnectionTest(
        settings, "no-such-host.invalid",
        {.append = [&](uint32_t id, ReportTone tone) { report.emplace_back(id, tone); },
         .ping =
             [&](const std::string& address, int) {
                 pinged.push_back(address);
                 return true;
             }});
    EXPECT_EQ(pinged, std::vector<std::string>({"198.51.100.254", "192.0.2.1"}));
    ASSERT_EQ(report.size(), 6u);
    EXPECT_EQ(report.back(), std::make_pair(uint32_t{kReportUnreachable}, ReportTone::Bad));
}

int main(int argc, char** argv) {
    return test::RunGuiTests(argc, argv, /*inLab=*/true);
}
