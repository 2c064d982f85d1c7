// The connectivity page itself, driven with Qt Test in the lab against the simulated router:
// each PC addressing and router login style, the password prompt, and the switch to
// automatic addressing for real.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>

#include "app/controls/static_text.h"
#include "app/msg_dlg.h"
#include "app/page_template.h"
#include "app/psh_main.h"
#include "app/text.h"
#include "pages/connectivity_page.h"
#include "pcnet/adapter_inventory.h"
#include "platform/keyring.h"
#include "platform/language_module.h"
#include "program/wizard_app.h"
#include "router/settings.h"
#include "tests/support/gui_test.h"
#include "tests/support/lab.h"

using namespace qarvel;

namespace {

class Connectivity : public test::GuiTest {
  protected:
    void Enter(const std::string& scenario) {
        ASSERT_TRUE(test::UseScenario(scenario)) << scenario;
        ResetSettings();
        modal_seam::Clear();
        m_sheet = OpenSheet();
        m_sheet->SetActivePage(m_sheet->Page(PageId::Connectivity));
        m_page = m_sheet->PageAs<CPspConnectivity>(PageId::Connectivity);
        ASSERT_EQ(Status(), Text(40004));
    }
    void TearDown() override {
        m_sheet.reset();
        unsetenv("QARVEL_DHCP_CLIENT");
        GuiTest::TearDown();
    }
    // Presses Next and answers how long the page took.
    double Next() {
        const auto start = std::chrono::steady_clock::now();
        QTest::mouseClick(m_sheet->Button(kCmdNext), Qt::LeftButton);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    QString Status() const { return m_page->Control<CStaticText>(6006)->text(); }
    QLineEdit* Field() const { return m_page->Control<QLineEdit>(6050); }
    // The check passed: the sheet shows the wireless page, which follows it in the lab's page
    // set (wireless pages on).
    bool MovedOn() const {
        return m_sheet->Page(PageId::WLan) &&
               m_sheet->GetActivePage() == m_sheet->Page(PageId::WLan);
    }

    std::unique_ptr<CPshMain> m_sheet;
    CPspConnectivity* m_page = nullptr;
};

}  // namespace

TEST_F(Connectivity, DirectPcAndOpenRouterPass) {
    struct Case {
        const char* scenario;
        uint8_t pcDhcp;
    } cases[] = {{"dhcp-open", 1}, {"fixed-same", 0}};
    for (const auto& c : cases) {
        Enter(c.scenario);
        Next();
        EXPECT_TRUE(MovedOn()) << c.scenario << ": " << Status().toStdString();
        EXPECT_EQ(g_settings.routerAddress.view(), "192.168.123.254");
        EXPECT_EQ(g_settings.routerPort, 80);
        EXPECT_EQ(g_settings.routerNeedsAuth, 0);
        EXPECT_EQ(g_settings.loginUser.view(), "admin");
        EXPECT_EQ(g_settings.loginPassword.view(), "qtrvw");
        EXPECT_EQ(g_settings.pcAddress[0], 192);
        EXPECT_EQ(g_settings.pcAddress[2], 123);
        EXPECT_EQ(g_settings.pcAdapterName.view(), "pc0");
    }
}

TEST_F(Connectivity, LoginCgiWithAnotherPasswordAsksForIt) {
    Enter("login-cgi-custom");
    Next();
    EXPECT_EQ(Status(), Text(40014));  // the refusal, said once
    EXPECT_TRUE(m_page->IsPasswordPrompt());
    EXPECT_TRUE(Field()->isVisible());
    EXPECT_EQ(m_page->Control<CStaticText>(6049)->text(), Text(40011) + ":");
    // The factory password first, then the empty field, before the field is shown.
    const std::string log = test::LabLog();
    const auto factory = log.find("/cgi-bin/logi?rc=@&PS=qtrvw&rd=menu");
    const auto empty = log.find("/cgi-bin/logi?rc=@&PS=&rd=menu");
    ASSERT_NE(factory, std::string::npos) << log;
    ASSERT_NE(empty, std::string::npos) << log;
    EXPECT_LT(factory, empty);

    QTest::keyClicks(Field(), "  MyRouter1  ");
    Next();
    EXPECT_EQ(Field()->text(), "MyRouter1");
    EXPECT_TRUE(MovedOn()) << Status().toStdString();
    EXPECT_EQ(g_settings.loginPassword.view(), "MyRouter1");
}

// A password the user typed and the router took is offered to the keyring, No the default:
// kept only on Yes, and not offered again once kept. Run by with_keyring.sh.
TEST_F(Connectivity, ATypedPasswordThatWorkedIsOfferedToTheKeyring) {
    if (!std::getenv("QARVEL_TEST_KEYRING")) GTEST_SKIP() << "needs a keyring of the test's own";
    const std::string router = "192.168.123.254";
    for (const int answer : {int{kIdNo}, int{kIdYes}, 0}) {
        Enter("login-cgi-custom");
        Next();
        QTest::keyClicks(Field(), "MyRouter1");
        modal_seam::QueueAnswer(answer ? answer : kIdNo);  // the last, used only if it asks again
        Next();
        EXPECT_TRUE(MovedOn()) << Status().toStdString();
        std::string kept;
        if (!answer) {
            EXPECT_TRUE(modal_seam::HasAnswers()) << "asked again for a password already kept";
            modal_seam::Clear();
            break;
        }
        ASSERT_EQ(modal_seam::Answered().size(), 1u) << answer;
        EXPECT_EQ(modal_seam::Answered()[0].text, TextWith(40017, {router}));
        EXPECT_EQ(modal_seam::Answered()[0].flags & kDefaultMask, kDefaultSecond);
        EXPECT_EQ(LookUpRouterPassword(router, kept), answer == kIdYes ? KeyringResult::Ok : KeyringResult::NotFound);
        if (answer == kIdYes) {
            EXPECT_EQ(kept, "MyRouter1");
        }
    }
}

TEST_F(Connectivity, BasicAuthenticationTakesTheTypedTextAsUserName) {
    Enter("login-basic-custom");
    Next();
    EXPECT_EQ(Status(), Text(40014));  // the refusal, said once
    EXPECT_EQ(g_settings.routerNeedsAuth, 1);
    QTest::keyClicks(Field(), "MyRouter1");
    Next();
    EXPECT_TRUE(MovedOn()) << Status().toStdString();
    EXPECT_EQ(g_settings.loginUser.view(), "MyRouter1");
    EXPECT_TRUE(g_settings.loginPassword.empty());
}

// The PC reaches the router only through a DHCP server; when the probe for one cannot even
// run (its port taken by another program once the router was found), the page keeps saying
// that it looks for one and offers nothing.
TEST_F(Connectivity, ProbeThatCannotRunLeavesItsStepShown) {
    Enter("fixed-other-subnet");
    int blocker = -1;
    std::function<void()> watch = [&] {
        if (Status() == Text(40008) && blocker < 0) {
            blocker = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
            sockaddr_in any{};
            any.sin_family = AF_INET;
            any.sin_port = htons(68);
            // No SO_REUSEADDR: nobody else can bind the port now.
            EXPECT_EQ(bind(blocker, reinterpret_cast<sockaddr*>(&any), sizeof(any)), 0);
        }
        if (blocker < 0) QTimer::singleShot(10, watch);
    };
    QTimer::singleShot(0, watch);
    Next();
    ASSERT_GE(blocker, 0) << "the probe step never showed";
    close(blocker);
    EXPECT_EQ(Status(), Text(40008));
    EXPECT_FALSE(m_page->IsOfferingDhcp());
    EXPECT_EQ(m_sheet->GetActivePage(), m_page);
}

TEST_F(Connectivity, FixedAddressInAnotherSubnetSwitchesToDhcp) {
    Enter("fixed-other-subnet");
    Next();
    EXPECT_EQ(Status(), Text(40009));
    EXPECT_TRUE(m_page->IsOfferingDhcp());

    const auto pc0 = [] {
        std::vector<AdapterEntry> adapters;
        ListAdapters(adapters);
        return adapters.empty() ? AdapterEntry{} : adapters.front();
    };
    const auto expectFixedSettings = [&] {
        EXPECT_EQ(pc0().ipAddress, "10.0.0.10");
        EXPECT_EQ(pc0().subnetMask, "255.255.255.0");
        EXPECT_EQ(pc0().gateway, "10.0.0.1");
    };
    // A switch the system refuses (no DHCP client to run): 40016, the offer stays, and the
    // PC keeps its settings.
    setenv("QARVEL_DHCP_CLIENT", "/nonexistent/dhclient", 1);
    Next();
    EXPECT_EQ(Status(), Text(40016));
    EXPECT_TRUE(m_page->IsOfferingDhcp());
    EXPECT_EQ(m_sheet->GetActivePage(), m_page);
    expectFixedSettings();

    // A client that never brings a lease: after the wait the PC has its fixed address and
    // its default route back, as before the switch, and the page says so.
    setenv("QARVEL_DHCP_CLIENT", "true", 1);
    Next();
    EXPECT_EQ(Status(), Text(910070));
    expectFixedSettings();
    unsetenv("QARVEL_DHCP_CLIENT");

    // For real: a DHCP client takes a lease from the simulated router. Meanwhile the page
    // is busy, so a second Next cannot start another switch.
    bool busyDuringSwitch = false, nextDisabled = false;
    QTimer::singleShot(300, [&] {
        busyDuringSwitch = m_page->IsBusy();
        nextDisabled = !m_sheet->Button(kCmdNext)->isEnabled();
    });
    Next();
    EXPECT_TRUE(busyDuringSwitch);
    EXPECT_TRUE(nextDisabled);
    EXPECT_TRUE(MovedOn()) << Status().toStdString();
    PcIpInfo info;
    ASSERT_TRUE(GetPcIpInfo(info));
    EXPECT_EQ(info.dhcpEnabled, 1);
    EXPECT_EQ(info.ipAddress.view().substr(0, 12), "192.168.123.");
    EXPECT_EQ(g_settings.pcAddress[2], 123);
}

// Where NetworkManager manages the PC (the lab's own), the switch goes through the active
// profile: NetworkManager takes a lease from the router, the page moves on, and the stored
// profile says automatic addressing, with nothing of the switch's own left in it.
TEST_F(Connectivity, FixedProfileInAnotherSubnetSwitchesThroughNetworkManager) {
    Enter("nm-fixed-other-subnet");
    Next();
    EXPECT_EQ(Status(), Text(40009));
    ASSERT_TRUE(m_page->IsOfferingDhcp());
    const double seconds = Next();
    EXPECT_TRUE(MovedOn()) << Status().toStdString();
    // A lease in a few seconds, well before the 20 s the switch waits for one at most (a bound
    // with room for a loaded machine: it tells the wait apart, not the speed).
    EXPECT_LT(seconds, 15.0);
    PcIpInfo info;
    ASSERT_TRUE(GetPcIpInfo(info));
    EXPECT_EQ(info.dhcpEnabled, 1);
    EXPECT_EQ(info.ipAddress.view().substr(0, 12), "192.168.123.");
    EXPECT_EQ(g_settings.pcAddress[2], 123);
    std::ifstream file(test::LabNetworkManagerProfiles() + "/Wired connection 1.nmconnection");
    const std::string keyfile{std::istreambuf_iterator<char>(file), {}};
    EXPECT_NE(keyfile.find("[ipv4]\nmethod=auto\n"), std::string::npos) << keyfile;
    for (const char* gone : {"address1=", "gateway=", "dns=", "dhcp-timeout="})
        EXPECT_EQ(keyfile.find(gone), std::string::npos) << gone << "\n" << keyfile;
}

// Without a default route a broadcast has no route either: the datagrams leave by the PC's
// adapter all the same, the router is found, and the DHCP offer follows.
TEST_F(Connectivity, FixedAddressWithoutGatewayStillFindsTheRouter) {
    for (const char* scenario : {"fixed-same-nogw", "fixed-other-nogw"}) {
        SCOPED_TRACE(scenario);
        Enter(scenario);
        Next();
        EXPECT_EQ(g_settings.routerAddress.view(), "192.168.123.254");
        EXPECT_EQ(Status(), Text(40009));
        EXPECT_TRUE(m_page->IsOfferingDhcp());
        m_sheet.reset();
    }
}

TEST_F(Connectivity, FixedAddressInAnotherSubnetWithoutDhcpServer) {
    Enter("fixed-other-nodhcp");
    Next();
    EXPECT_EQ(Status(), Text(40010));
    EXPECT_FALSE(m_page->IsOfferingDhcp());
    EXPECT_EQ(m_sheet->GetActivePage(), m_page);
}

// A router found whose web interface fails says how, in a line under the refusal.
TEST_F(Connectivity, TheLineUnderARefusalSaysWhatTheWebInterfaceDid) {
    const struct {
        const char* scenario;
        QString detail;
    } cases[] = {
        {"web-refused", Text(910031).replace("%1", "80")},
        {"web-not-http", Text(910033)},
        {"web-error", Text(910034).replace("%1", "500")},
    };
    // A web interface that does not work is said so, with how; no password is asked for.
    for (const auto& c : cases) {
        Enter(c.scenario);
        Next();
        EXPECT_EQ(Status(), Text(910046) + "\n" + c.detail) << c.scenario;
        EXPECT_FALSE(m_page->IsPasswordPrompt()) << c.scenario;
    }
}

TEST_F(Connectivity, SilentRouterAndMissingAddress) {
    Enter("router-silent");
    const double silent = Next();
    EXPECT_EQ(Status(), Text(40013) + "\n" + Text(910030));
    // Two half-second steps and the discovery's second, about 2 s: no further round of waits.
    EXPECT_LT(silent, 6.0);

    Enter("no-address");
    // Cancel while the check runs is refused without a question.
    modal_seam::QueueAnswer(kIdYes);
    bool visibleAfterCancel = false;
    QTimer::singleShot(2000, [&] {
        EXPECT_TRUE(m_page->IsBusy());
        m_sheet->PressCancel();
        visibleAfterCancel = m_sheet->isVisible();
    });
    const double unplugged = Next();
    EXPECT_TRUE(visibleAfterCancel);
    EXPECT_TRUE(modal_seam::HasAnswers()) << "the exit question must not be asked";
    modal_seam::Clear();
    EXPECT_EQ(Status(), Text(40012));
    EXPECT_GT(unplugged, 9.0);   // every try of reading the address, about 10 s
    EXPECT_LT(unplugged, 30.0);  // and then it gives up
}

int main(int argc, char** argv) {
    return test::RunGuiTests(argc, argv, /*inLab=*/true);
}
