// The wireless page and the WAN detection page themselves, driven with Qt Test against the
// simulated router (on loopback, inside the lab), with phone books of the test's own.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <memory>

#include "app/controls/static_text.h"
#include "app/msg_dlg.h"
#include "pages/detect_wan_page.h"
#include "pages/store_page.h"
#include "pages/wan_settings_pages.h"
#include "pages/wlan_page.h"
#include "router/settings.h"
#include "setup/wan_types.h"
#include "tests/support/gui_test.h"
#include "tests/support/phone_book.h"
#include "tests/support/sim_process.h"

using namespace qarvel;
using test::PppoeProfile;
using test::SimProcess;

namespace {

// The label colours KeyAndSsidRules expects: red for the label of a refused field, black for an
// accepted one. QColor compares exactly, so a slightly different red on the page fails the test.
const QColor kRed(200, 0, 0), kBlack(0, 0, 0);

// Shared ground for both pages' tests: each test starts a simulator, opens the sheet on one page,
// clicks its buttons, then checks the page, g_settings and the simulator's list of requests.
// Results are checked as soon as a click returns, so the tests count on a page finishing its work
// within the click.
class Pages : public test::GuiTest {
  protected:
    // A simulated router with these settings, a sheet that knows it, and the page shown.
    void Open(std::vector<std::string> sim, PageId page) {
        m_sim = std::make_unique<SimProcess>(std::move(sim));
        // An ASSERT ends only the function it stands in, and that function must return void; this
        // is why Open gives nothing back and leaves its results in the members.
        ASSERT_TRUE(m_sim->ok());
        // Each simulator has its own port, so both values are written again on every Open, before
        // the sheet exists. A test that resets the settings does so before calling Open; the
        // address and port written here then stand.
        g_settings.routerAddress = "127.0.0.1";
        g_settings.routerPort = static_cast<uint16_t>(m_sim->httpPort());
        m_sheet = OpenSheet();
        m_sheet->SetActivePage(m_sheet->Page(page));
        // Makes sure the sheet really settled on the page before a test starts to drive it.
        ASSERT_EQ(m_sheet->GetActivePage(), m_sheet->Page(page));
    }
    void TearDown() override {
        // The sheet goes first, while the simulator and the phone book folder its pages were
        // pointed at still exist. Left to the destructor, members would go in reverse order of
        // declaration, the folder before the sheet, and only after the base class's TearDown.
        m_sheet.reset();
        m_sim.reset();
        m_book.reset();
        GuiTest::TearDown();
    }
    void Next() { QTest::mouseClick(m_sheet->Button(kCmdNext), Qt::LeftButton); }
    bool On(PageId id) const { return m_sheet->GetActivePage() == m_sheet->Page(id); }
    // Counts requests, not occurrences: each target whose text contains the part adds one, however
    // often the part appears in it.
    int Requests(const std::string& part) const {
        int n = 0;
        for (const auto& target : m_sim->RequestTargets())
            n += target.find(part) != std::string::npos;
        return n;
    }
    // A phone book folder with these keyfiles (name → text).
    PhoneBookSource Book(const std::vector<std::pair<std::string, std::string>>& files) {
        // The fixture owns the folder, so the source returned is good only until the next call to
        // Book or a reset of m_book.
        m_book = std::make_unique<test::PhoneBookFolder>(files);
        return m_book->Source();
    }

    std::unique_ptr<SimProcess> m_sim;
    std::unique_ptr<CPshMain> m_sheet;
    std::unique_ptr<test::PhoneBookFolder> m_book;
};

// --- Wireless page ------------------------------------------------------------------------

class Wireless : public Pages {
  protected:
    // Opens the page and clicks Next once. On a page that has read nothing yet, that first Next
    // reads the router and stays, so a test's own Next after a successful Load is the one that
    // checks the entries.
    void Load(std::vector<std::string> sim) {
        Open(std::move(sim), PageId::WLan);
        m_page = m_sheet->PageAs<CPspWLan>(PageId::WLan);
        Next();
    }
    QString Status() const { return m_page->Control<CStaticText>(CPspWLan::kStatus)->text(); }
    QComboBox* List(int id) const { return m_page->Control<QComboBox>(id); }
    QLineEdit* Field(int id) const { return m_page->Control<QLineEdit>(id); }
    QColor Colour(int id) const { return m_page->Control<CStaticText>(id)->TextColor(); }
    QStringList Items(int id) const {
        QStringList items;
        for (int i = 0; i < List(id)->count(); ++i) items << List(id)->itemText(i);
        return items;
    }

    // Owned by the sheet and set by Load. It dangles after m_sheet.reset() until the next Load,
    // and stays null in a test that calls Open directly.
    CPspWLan* m_page = nullptr;
};

// Each row gives the simulator's raw security code, channel and hexadecimal channel mask, then
// what the page must make of them. Codes 4 and 8 both end as list entry 3, WPA2-PSK, so the list
// index alone doesn't tell which code the router sent.
TEST_F(Wireless, ShowsWhatTheRouterHas) {
    struct Case {
        const char *code, *channel, *mask;
        int index;
        int32_t security;
        const char* shownChannel;
        bool keyShown;
    } cases[] = {
        {"0", "6", "1FFF", 0, kSecurityNone, "6", false},
        {"1", "11", "07FF", 1, kSecurityWep, "11", true},
        {"3", "1", "0005", 2, kSecurityWpaPsk, "1", true},
        {"4", "0", "1FFF", 3, kSecurityWpa2Psk, "Auto", true},
        {"8", "13", "1FFF", 3, kSecurityWpa2Psk, "13", true},
        {"5", "3", "3FFF", 4, kSecurityWpaMixed, "3", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // Without this a value left by the row before could pass or fail a check. Row "3" stores
        // channel "1"; row "4" sends channel "0", which stores nothing, and expects the record to
        // hold "11".
        ResetSettings();
        Load({"--set", std::string("wireless.security=") + c.code, "--set",
              std::string("wireless.channel=") + c.channel, "--set",
              std::string("router.channels=") + c.mask, "--set", "wireless.ssid=Home Net", "--set",
              "wireless.key=0123456789"});
        EXPECT_TRUE(m_page->IsLoaded());
        EXPECT_EQ(Status(), Text(910080));  // the read has ended
        EXPECT_EQ(List(CPspWLan::kSecurity)->currentIndex(), c.index);
        EXPECT_EQ(g_settings.wireless.security, c.security);
        EXPECT_EQ(List(CPspWLan::kChannel)->currentText(), c.shownChannel);
        // Channel "0" leaves the record's channel as it was.
        EXPECT_EQ(g_settings.wireless.channel.view(),
                  std::string(c.channel) == "0" ? "11" : c.channel);
        EXPECT_EQ(Field(CPspWLan::kSsid)->text(), "Home Net");
        // The simulator sends a key in every row, so with security "0" this shows that the field
        // is hidden because of the security type, not because the key is missing.
        EXPECT_EQ(Field(CPspWLan::kKey)->isVisible(), c.keyShown);
        if (c.keyShown) {
            EXPECT_EQ(Field(CPspWLan::kKey)->text(), "0123456789");
        }
        EXPECT_TRUE(On(PageId::WLan));
        EXPECT_TRUE(m_sheet->Button(kCmdNext)->isEnabled());
        // Closes this row's sheet before the next Load replaces the simulator it talks to.
        m_sheet.reset();
    }
    // The channel table: "Auto" and the allowed channels in order.
    ResetSettings();
    // Bit n-1 of the mask allows channel n: 2005 in hexadecimal is 10 0000 0000 0101 in binary, so
    // bits 0, 2 and 13 are set. In the same way 07FF allows 1 to 11 and 1FFF allows 1 to 13.
    Load({"--set", "router.channels=2005"});  // channels 1, 3 and 14
    EXPECT_EQ(Items(CPspWLan::kChannel), QStringList({"Auto", "1", "3", "14"}));
}

TEST_F(Wireless, UnreadableRouterKeepsThePageWithFallbacks) {
    Load({"--set", "router.fault=500"});
    EXPECT_FALSE(m_page->IsLoaded());
    EXPECT_EQ(Items(CPspWLan::kChannel), QStringList({"Auto", "11"}));
    EXPECT_EQ(List(CPspWLan::kChannel)->currentText(), "11");
    EXPECT_EQ(Field(CPspWLan::kSsid)->text(), "Vantrock");
    EXPECT_EQ(List(CPspWLan::kSecurity)->currentIndex(), 0);
    EXPECT_EQ(Status(), Text(910081));  // said, not "Reading..." for ever
    // Every Next reads again.
    const int before = Requests("rf=0010");
    Next();
    // The count was taken after Load's failed read, so exactly one more means that this Next made
    // one new attempt and did not go on to check the fallback entries.
    EXPECT_EQ(Requests("rf=0010"), before + 1);
    EXPECT_TRUE(On(PageId::WLan));
}

// The rules the rows pin down: a WEP key is 5 or 13 characters of text, or 10 or 26 hexadecimal
// digits; a WPA key is 8 to 63 characters, or 64 hexadecimal digits; without security the key is
// not checked. A network name has 1 to 32 characters. keyIsText is 0 only for an accepted
// hexadecimal key; a refused key leaves it at 1.
TEST_F(Wireless, KeyAndSsidRules) {
    struct Case {
        int securityIndex;
        std::string ssid, key;
        bool ssidValid, keyValid;
        uint8_t keyIsText;
        int32_t wepKeySize;
    } cases[] = {
        {1, "net", "0123456789", true, true, 0, kWepKey64},
        {1, "net", "abcde", true, true, 1, kWepKey64},
        {1, "net", "0123456789abcdef0123456789", true, true, 0, kWepKey128},
        {1, "net", "thirteen char", true, true, 1, kWepKey128},
        {1, "net", "012345678g", true, false, 1, 0},  // ten, not all hexadecimal
        {1, "net", "abcdef", true, false, 1, 0},
        {2, "net", "seven77", true, false, 1, 0},
        {2, "net", "eight888", true, true, 1, 0},
        {3, "net", std::string(63, 'p'), true, true, 1, 0},
        {4, "net", std::string(64, 'a'), true, true, 0, 0},
        {4, "net", std::string(63, 'a') + "z", true, false, 1, 0},
        {0, "", "ignored", false, true, 1, 0},
        {0, std::string(32, 's'), "", true, true, 1, 0},
        {0, std::string(33, 's'), "", false, true, 1, 0},
    };
    Load({});
    ASSERT_TRUE(m_page->IsLoaded());
    EXPECT_EQ(m_sheet->focusWidget(), Field(CPspWLan::kSsid)) << "read: the network name comes first";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ssid + " / " + c.key);
        // The same page and settings serve all rows, so the size is cleared first. The rows that
        // expect 0 then prove that WPA, no security and a refused key don't set it, rather than
        // showing the size of an earlier WEP row.
        g_settings.wireless.wepKeySize = 0;
        List(CPspWLan::kSecurity)->setCurrentIndex(c.securityIndex);
        // Called directly, so the page follows the new type whichever of the list's signals it
        // listens to, and before the key is typed, since the key field depends on the type.
        m_page->OnSecurityChanged();
        Field(CPspWLan::kSsid)->setText(QString::fromStdString(c.ssid));
        Field(CPspWLan::kKey)->setText(QString::fromStdString(c.key));
        Next();
        const bool valid = c.ssidValid && c.keyValid;
        EXPECT_EQ(On(PageId::DetectWan), valid);
        EXPECT_EQ(Colour(CPspWLan::kSsidLabel), c.ssidValid ? kBlack : kRed);
        // Without security the key plays no part, so its label's colour is left unchecked.
        if (c.securityIndex) {
            EXPECT_EQ(Colour(CPspWLan::kKeyLabel), c.keyValid ? kBlack : kRed);
        }
        if (!valid) {
            EXPECT_EQ(Status(), Text(50024));
            EXPECT_EQ(m_sheet->focusWidget(), Field(c.ssidValid ? CPspWLan::kKey : CPspWLan::kSsid)) << "the field to correct";
        }
        EXPECT_EQ(g_settings.wireless.keyIsText, c.keyIsText);
        EXPECT_EQ(g_settings.wireless.wepKeySize, c.wepKeySize);
        if (valid) {
            EXPECT_EQ(g_settings.wireless.ssid.view(), c.ssid);
            m_sheet->SetActivePage(m_page);  // back: the page keeps what was read and typed
            ASSERT_TRUE(m_page->IsLoaded());
        }
    }
}

// The router's settings are read once: coming back (Back from the next page, or Re-Setting)
// shows what the user made of them, and Next checks them without reading the router again.
TEST_F(Wireless, ComingBackKeepsTheUsersEntries) {
    Load({"--set", "wireless.security=4", "--set", "wireless.key=0123456789"});
    ASSERT_TRUE(m_page->IsLoaded());
    Field(CPspWLan::kSsid)->setText("Mine");
    Field(CPspWLan::kKey)->setText("my own passphrase");
    Next();
    ASSERT_TRUE(On(PageId::DetectWan));

    // Counts requests of every kind, so the equal totals further down rule out any contact with
    // the router, not just a second read of the wireless settings.
    const int reads = static_cast<int>(m_sim->RequestTargets().size());
    QTest::mouseClick(m_sheet->Button(kCmdBack), Qt::LeftButton);
    ASSERT_TRUE(On(PageId::WLan));
    EXPECT_TRUE(m_page->IsLoaded());
    EXPECT_TRUE(Field(CPspWLan::kSsid)->isVisible());
    EXPECT_EQ(Field(CPspWLan::kSsid)->text(), "Mine");
    EXPECT_EQ(Field(CPspWLan::kKey)->text(), "my own passphrase");
    Next();
    EXPECT_TRUE(On(PageId::DetectWan));
    EXPECT_EQ(static_cast<int>(m_sim->RequestTargets().size()), reads) << "read again";
    EXPECT_EQ(g_settings.wireless.ssid.view(), "Mine");

    // Re-Setting on the store page leads here too, to the same entries.
    m_sheet->SetActivePage(m_sheet->Page(PageId::Store));
    QTest::mouseClick(m_sheet->Page(PageId::Store)->Control<QPushButton>(CPspStore::kResetting),
                      Qt::LeftButton);
    ASSERT_TRUE(On(PageId::WLan));
    EXPECT_EQ(Field(CPspWLan::kSsid)->text(), "Mine");
    EXPECT_EQ(Field(CPspWLan::kKey)->text(), "my own passphrase");
    EXPECT_EQ(static_cast<int>(m_sim->RequestTargets().size()), reads);
}

TEST_F(Wireless, KeepingTheSettingsReadsNothing) {
    // Open rather than Load, because Load's click on Next would read the router before the box
    // could be ticked.
    Open({}, PageId::WLan);
    m_sheet->Page(PageId::WLan)->Control<QCheckBox>(CPspWLan::kKeepSettings)->setChecked(true);
    Next();
    EXPECT_EQ(g_settings.storeWireless, 0);
    EXPECT_TRUE(On(PageId::DetectWan));
    EXPECT_TRUE(m_sim->RequestTargets().empty());
    // Back from the detection page returns here; Back from here to the setup type page.
    QTest::mouseClick(m_sheet->Button(kCmdBack), Qt::LeftButton);
    EXPECT_TRUE(On(PageId::WLan));
    QTest::mouseClick(m_sheet->Button(kCmdBack), Qt::LeftButton);
    EXPECT_TRUE(On(PageId::SetupType));
}

// --- WAN detection page -------------------------------------------------------------------

class Detection : public Pages {
  protected:
    // Unlike Load this doesn't click Next: the page must have the test's phone book before a
    // detection starts, and the tests check or change the page first.
    void Enter(std::vector<std::string> sim, const PhoneBookSource& book) {
        Open(std::move(sim), PageId::DetectWan);
        m_page = m_sheet->PageAs<CPspDetectWan>(PageId::DetectWan);
        m_page->SetPhoneBookSource(book);
    }
    QString Status() const { return m_page->Control<CStaticText>(CPspDetectWan::kStatus)->text(); }
    CPspDetectWan* m_page = nullptr;
};

// What the page does with a detection (which type each router answer and phone book gives is
// the detection's own test, WanDetection.RouterFirstThenThePhoneBook): it says the result,
// keeps Next, and the next Next opens the type's page with the account imported, or, where
// nothing was settled, detects again.
TEST_F(Detection, SaysTheResultAndOpensTheTypesPageOrDetectsAgain) {
    struct Case {
        const char* name;
        std::vector<std::string> sim;
        std::vector<std::pair<std::string, std::string>> book;
        uint32_t text;
        bool detected;
    } cases[] = {
        {"dynamic", {"--set", "wan.detected=1"}, {}, 60006, true},
        {"pppoe, its account imported",
         {"--set", "wan.detected=2"},
         {{"p.nmconnection", PppoeProfile("ISP", "me@isp")}},
         60007,
         true},
        {"no link, nothing", {"--set", "wan.link=down"}, {}, 60015, false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetSettings();
        Enter(c.sim, Book(c.book));
        EXPECT_EQ(Status(), Text(60004));
        Next();
        EXPECT_EQ(Status(), Text(c.text));
        EXPECT_EQ(m_page->IsDetected(), c.detected);
        EXPECT_TRUE(On(PageId::DetectWan));
        EXPECT_TRUE(m_sheet->Button(kCmdNext)->isEnabled());
        // Type and request count are taken between the two clicks, as the second may detect again
        // and change both.
        const int32_t type = g_settings.wanType;
        const int reads = static_cast<int>(m_sim->RequestTargets().size());
        Next();
        // A settled type must open its page without a request; an unsettled one must cause new
        // requests. Both sides are bools, so each row checks its own direction.
        EXPECT_EQ(static_cast<int>(m_sim->RequestTargets().size()) > reads, !c.detected);
        EXPECT_TRUE(On(c.detected ? WanTypeOf(type)->page : PageId::DetectWan));
        if (type == kWanPppoe && c.detected) {
            auto* page = m_sheet->PageAs<CPspWanSettings>(PageId::PPPoEWan);
            EXPECT_EQ(page->Edit("user")->text(), "me@isp");
            // The row names only the connection and the user; the service name comes from the text
            // PppoeProfile builds, which shows that the import takes more than the user name.
            EXPECT_EQ(page->Edit("service")->text(), "isp-svc");
        }
        m_sheet.reset();
        m_book.reset();
    }
}

// After a detection that settled a type, the box still leads to the choice by hand.
TEST_F(Detection, ChoosingMyselfAfterADetection) {
    Enter({"--set", "wan.detected=1"}, Book({}));
    Next();
    ASSERT_TRUE(m_page->IsDetected());
    EXPECT_EQ(g_settings.wanType, kWanDynamic);
    m_page->Control<QCheckBox>(CPspDetectWan::kChooseMyself)->setChecked(true);
    Next();
    EXPECT_TRUE(On(PageId::SelectEthernetWan));
}

TEST_F(Detection, ManualChoiceAndCancelWhileBusy) {
    Enter({}, Book({}));
    m_page->Control<QCheckBox>(CPspDetectWan::kChooseMyself)->setChecked(true);
    Next();
    EXPECT_TRUE(m_sim->RequestTargets().empty());  // no detection with the box ticked
    EXPECT_TRUE(On(PageId::SelectEthernetWan));
    m_sheet->SetActivePage(m_page);
    // Entering the page again clears the box. The rest of the test needs this: with the box still
    // ticked, the next Next would skip the detection.
    EXPECT_FALSE(m_page->Control<QCheckBox>(CPspDetectWan::kChooseMyself)->isChecked());

    // Cancel while the detection shows its first step (the window is alive then).
    modal_seam::QueueAnswer(kIdYes);
    bool busy = false, stayed = false;
    // Next() doesn't return until the detection ends, so the look at the busy page has to come
    // from a timer that fires in the event loop running meanwhile. The lambda holds references to
    // the two locals; both start false, so a timer that never fired in time fails the test.
    QTimer::singleShot(200, [&] {
        busy = m_page->IsBusy() && !m_sheet->Button(kCmdNext)->isEnabled() &&
               !m_sheet->Button(kCmdHelp)->isEnabled();
        m_sheet->PressCancel();
        stayed = m_sheet->isVisible();
    });
    Next();
    EXPECT_TRUE(busy);
    EXPECT_TRUE(stayed);
    EXPECT_TRUE(modal_seam::HasAnswers()) << "the exit question must not be asked";
    // Takes the unused Yes out of the queue, so that it can't answer a question in a later test.
    modal_seam::Clear();
    EXPECT_FALSE(m_page->IsBusy());
}

}  // namespace

int main(int argc, char** argv) {
    return test::RunGuiTests(argc, argv, /*inLab=*/true);
}
